// People and comments: comments on nodes, their authors in "people", editing
// a comment and reading a person back.
//
// A person is always looked up by "login" before one is made, so a login has
// one person record; its "name" and "image" are those of the login's first
// comment. Records are never removed, so person and comment ids run 1, 2, ...
// in document order.
#include "VelPDMDHJsonManager.h"

#include "VelPDMDHRecordIndex.h"

#include <memory>

using vel_pdmdh::Append;

void VelPDMDHJsonManager::AddComment(const VelPDMDHString& nodeId, const VelPDMDHString& login,
                                     const VelPDMDHString& name, const VelPDMDHString& imageUrl,
                                     const VelPDMDHString& time, const VelPDMDHString& text) {
  LogState("Logging state at start of VelPDMDHJsonManager::AddComment");

  // Logins, names and comment texts come from users: stored escaped, and the
  // login is looked up in the form it is stored in.
  const VelPDMDHString safeNodeId = VelPDMDHString::MakeSafe(nodeId);
  const VelPDMDHString safeLogin = VelPDMDHString::MakeSafe(login);
  const VelPDMDHString safeName = VelPDMDHString::MakeSafe(name);
  const VelPDMDHString safeImageUrl = VelPDMDHString::MakeSafe(imageUrl);
  const VelPDMDHString safeTime = VelPDMDHString::MakeSafe(time);
  const VelPDMDHString safeText = VelPDMDHString::MakeSafe(text);

  ClearError();

  // Without "people" the author is made only to give the comment its id.
  const bool peopleStored = GetPeopleDatum() != nullptr;
  VelPDMDHDatum* person = FindOrMakePerson(safeLogin, safeName, safeImageUrl);
  std::unique_ptr<VelPDMDHDatum> unstoredPerson(peopleStored ? nullptr : person);

  const VelPDMDHString commentId(GetNumComments() + 1);
  Append(GetCommentsDatum(),
         MakeComment(commentId, person->GetMemberValue("id"), safeTime, safeNodeId, safeText));

  LogState("Logging state at end of VelPDMDHJsonManager::AddComment");
}

HRESULT VelPDMDHJsonManager::EditComment(const VelPDMDHString& commentId, const VelPDMDHString& text,
                                         const VelPDMDHString& editDate) {
  const VelPDMDHString safeText = VelPDMDHString::MakeSafe(text);
  const VelPDMDHString safeEditDate = VelPDMDHString::MakeSafe(editDate);

  VelPDMDHDatum* comment = VelPDMDHDatum::FindElementOf(GetCommentsDatum(), "id", commentId);
  if (!comment) return E_FAIL;
  if (safeText.Size()) comment->SetMemberValue("text", safeText);
  if (safeEditDate.Size()) comment->SetMemberValue("editeddate", safeEditDate);

  UpdateVault();
  return S_OK;
}

HRESULT VelPDMDHJsonManager::GetPersonInfoByID(const VelPDMDHString& personId, VelPDMDHString& login,
                                               VelPDMDHString& name, VelPDMDHString& imageUrl) {
  const VelPDMDHDatum* person = VelPDMDHDatum::FindElementOf(GetPeopleDatum(), "id", personId);
  if (!person) return E_FAIL;
  login = person->GetMemberValue("login");
  name = person->GetMemberValue("name");
  imageUrl = person->GetMemberValue("image");
  return S_OK;
}

VelPDMDHDatum* VelPDMDHJsonManager::FindOrMakePerson(const VelPDMDHString& login, const VelPDMDHString& name,
                                                     const VelPDMDHString& imageUrl) {
  if (VelPDMDHDatum* person = GetPersonByLogin(login)) return person;
  VelPDMDHDatum* person = MakePerson(VelPDMDHString(GetNumPeople() + 1), login, name, imageUrl);
  // Without "people" the record stays with the caller.
  if (VelPDMDHDatum* people = GetPeopleDatum()) people->AddChild(person);
  return person;
}

VelPDMDHDatum* VelPDMDHJsonManager::MakePerson(const VelPDMDHString& id, const VelPDMDHString& login,
                                               const VelPDMDHString& name, const VelPDMDHString& imageUrl) {
  VelPDMDHDatum* person = new VelPDMDHDatum(VelPDMDHString(), VelPDMDHString());
  person->AddChild("id", id);
  person->AddChild("on", "y");
  person->AddChild("login", login);
  person->AddChild("name", name);
  person->AddChild("image", imageUrl);
  return person;
}

VelPDMDHDatum* VelPDMDHJsonManager::MakeComment(const VelPDMDHString& id, const VelPDMDHString& personId,
                                                const VelPDMDHString& time, const VelPDMDHString& nodeId,
                                                const VelPDMDHString& text) {
  VelPDMDHDatum* comment = new VelPDMDHDatum(VelPDMDHString(), VelPDMDHString());
  comment->AddChild("id", id);
  comment->AddChild("on", "y");
  comment->AddChild("who", personId);
  comment->AddChild("when", time);
  comment->AddChild("node", nodeId);
  comment->AddChild("text", text);
  comment->AddChild("editeddate", "");
  return comment;
}
