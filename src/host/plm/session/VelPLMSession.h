// VelPLMSession: the process's PLM session over the PLM database.
//
// It owns the connection to the database (opened on first use from the
// DESIGNMAP_DB setting, or explicitly), keeps one live object per PLM object
// (so a product handed out twice is the same object), the components loaded
// in the session (what the editor holds), the editor windows that show
// components, and the current user. Everything here is process-local; the
// database holds everything that lasts, and never who is working.
//
// Used from one thread at a time, like the rest of the session.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMComponent.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class VelPLMStore;
class VelPLMObject;

class DESIGNMAP_HOST_API VelPLMSession {
 public:
  static VelPLMSession& Get();

  // The database, opened on first use at the DESIGNMAP_DB setting (or its
  // default); null when it cannot be opened (LastError says why).
  VelPLMStore* Store();
  // Opens the database at path (a file, or a server's connection URI:
  // VelPLMStoreOpen.h), closing the session first. S_OK or E_FAIL.
  HRESULT Open(const std::string& path);
  // Empties the session (components, windows) and closes the database.
  void Close();
  const std::string& LastError() const { return lastError_; }

  // The live object of the PLM object id (a product, representation or
  // document), made when none lives. S_OK; E_INVALIDARG for an id the
  // database does not know; E_FAIL without a database.
  HRESULT Bind(const std::string& id, VelIPLMComponent_var& component);

  // Components loaded in the session, in the order they were loaded. Load
  // keeps a reference; loading twice keeps one entry.
  void Load(VelIPLMComponent* component);
  void Unload(const std::string& id);
  bool IsLoaded(const std::string& id) const;
  std::vector<VelIPLMComponent_var> LoadedComponents() const;

  // Editor windows: a shown component is loaded too.
  void Show(VelIPLMComponent* component);
  void Hide(const std::string& id);
  bool IsShown(const std::string& id) const;

  // Components changed in the session since they were last saved (an
  // attribute written through the knowledge services marks its object).
  void MarkDirty(const std::string& id) { dirty_.insert(id); }
  void ClearDirty(const std::string& id) { dirty_.erase(id); }
  bool IsDirty(const std::string& id) const { return dirty_.count(id) != 0; }

  // Attribute changes of representations wait in the session until the
  // representation is saved (VelAdpOpenSaveServices::Save), so that the save
  // keeps the state they replace under its own stamp.
  void SetPendingAttribute(const std::string& id, const std::string& name, const std::string& value);
  // True with the value when a change of the attribute is pending.
  bool PendingAttribute(const std::string& id, const std::string& name, std::string& value) const;
  // The pending changes of id, in the order they were first made.
  std::vector<std::pair<std::string, std::string>> PendingAttributes(const std::string& id) const;
  void ClearPendingAttributes(const std::string& id) { pending_.erase(id); }

  // The login of the current user of this process: the login given to
  // SetCurrentUser, else the DESIGNMAP_USER setting when it is not empty,
  // else the system login of the process's real user id (its user id in
  // decimal when the system knows no name for it). Never empty. The
  // database keeps no current user: every process on it is a seat of its
  // own, and the login is what reservations are granted to, so one process
  // naming its user never changes the user of another.
  std::string CurrentUser() const;
  // Makes login the current user of this process's session, until it is
  // set again or ClearCurrentUser; opening and closing databases keep it.
  // Needs no database. S_OK; E_INVALIDARG for an empty login (the user
  // stays).
  HRESULT SetCurrentUser(const std::string& login);
  // The session names no user of its own again: CurrentUser falls back to
  // DESIGNMAP_USER, else the system login.
  void ClearCurrentUser() { user_.clear(); }

  // The physical id of the PLM object that object is or offers as a
  // component (any of its views); the empty text for null or for an object
  // that is none.
  static std::string PhysicalIdOf(VelBaseUnknown* object);

  // Called by a live object when it goes.
  void Forget(const std::string& id, VelPLMObject* object);

 private:
  VelPLMSession() = default;

  std::unique_ptr<VelPLMStore> store_;
  std::string lastError_;
  std::map<std::string, VelPLMObject*> live_;  // no references: objects unregister themselves
  std::vector<VelIPLMComponent_var> loaded_;
  std::set<std::string> shown_;
  std::set<std::string> dirty_;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> pending_;
  std::string user_;  // empty: none set in this session
};
