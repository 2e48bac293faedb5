// Design-history identifiers: type name "@@" name "@@" revision of a PLM
// object, made, taken apart, and read from PLM objects together with their
// modification stamp and title.
#include "VelPDMDHUtils.h"

#include "VelPDMDHAttributeNames.h"

#include "VelCkeObjectAttrReadServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelCkePLMNavPublicServices.h"
#include "VelICkeObject.h"
#include "VelIType.h"
#include "VelIZebNavObjAttrRead.h"
#include "VelPLMTypeH.h"
#include "VelString.h"

#include <utility>

namespace {

// The two separators, constant host strings that live as long as the
// library. Function-local statics, so that they exist whenever a caller
// (even another module's static initialiser) first asks for them.
const VelUnicodeString& FieldSeparator() {
  static const VelUnicodeString separator("@@");
  return separator;
}

const VelUnicodeString& ForbiddenInField() {
  static const VelUnicodeString at("@");
  return at;
}


bool IsGoodField(const VelUnicodeString& field) {
  return !field.IsEmpty() && field.SearchSubString(ForbiddenInField()) < 0;
}

// A failure code for a read that succeeded with the empty text, so that a
// path that stopped on an empty value never reports success.
HRESULT FailureOf(HRESULT hr) { return FAILED(hr) ? hr : E_FAIL; }

// The first reading path: the knowledge services. On success name and
// revision are set, stamp and title written; on failure the code of the step
// that failed (E_FAIL for an empty value).
HRESULT ReadThroughKnowledge(const VelIPLMComponent_var& object, VelUnicodeString& stamp, VelUnicodeString& name,
                             VelUnicodeString& revision, VelUnicodeString& title) {
  // One knowledge view for every read (VelPDMDHUtils::GetPLMAttribute
  // would ask the object for it at each).
  const VelICkeObject_var knowledge(object);
  const VelPDMDHAttributeNames& attributes = VelPDMDHAttributeNames::Get();
  const VelUnicodeString stampName = VelCkePLMNavPublicServices::GetModificationAttributeName(VelIType_var(object));
  HRESULT hr = VelCkeObjectAttrReadServices::GetValueAsString(knowledge, stampName, stamp);
  if (FAILED(hr) || stamp.IsEmpty()) return FailureOf(hr);

  hr = VelCkeObjectAttrReadServices::GetValueAsString(knowledge, attributes.name, name);
  if (FAILED(hr) || name.IsEmpty()) {
    hr = VelCkeObjectAttrReadServices::GetValueAsString(knowledge, attributes.externalId, name);
    if (FAILED(hr) || name.IsEmpty()) return FailureOf(hr);
  }

  hr = VelCkeObjectAttrReadServices::GetValueAsString(knowledge, attributes.revision, revision);
  if (FAILED(hr) || revision.IsEmpty()) return FailureOf(hr);

  hr = VelCkeObjectAttrReadServices::GetValueAsString(knowledge, attributes.title, title);
  if (FAILED(hr) || title.IsEmpty()) {
    hr = VelCkeObjectAttrReadServices::GetValueAsString(knowledge, attributes.vName, title);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The second reading path: the object's navigation reader, asked with 8-bit
// attribute names. Same outputs and codes as the first path.
HRESULT ReadThroughReader(const VelIZebNavObjAttrRead_var& reader, VelUnicodeString& stamp, VelUnicodeString& name,
                          VelUnicodeString& revision, VelUnicodeString& title) {
  // The reader's type names the modification attribute; a reader that
  // cannot say its type fails this step like an unreadable stamp.
  VelIType* type = nullptr;
  HRESULT hr = reader->GetReaderType(type);
  const VelIType_var readerType = VelIType_var::Adopt(type);
  if (FAILED(hr)) return E_FAIL;
  const VelUnicodeString stampName = VelCkePLMNavPublicServices::GetModificationAttributeName(readerType);
  hr = reader->GetAttributeValue(VelString(stampName), stamp);
  if (FAILED(hr) || stamp.IsEmpty()) return E_FAIL;

  hr = reader->GetAttributeValue(VelString(VelCkePLMDefinitions::Attribute_name), name);
  if (FAILED(hr) || name.IsEmpty()) {
    hr = reader->GetAttributeValue(VelString(VelCkePLMDefinitions::Attribute_PLM_ExternalID), name);
    if (FAILED(hr) || name.IsEmpty()) return E_FAIL;
  }

  hr = reader->GetAttributeValue(VelString(VelCkePLMDefinitions::Attribute_revision), revision);
  if (FAILED(hr) || revision.IsEmpty()) return E_FAIL;

  hr = reader->GetAttributeValue(VelString(VelCkePLMDefinitions::Attribute_Title), title);
  if (FAILED(hr) || title.IsEmpty()) {
    hr = reader->GetAttributeValue(VelString(VelCkePLMDefinitions::Attribute_V_Name), title);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

// The PLM type name of the object: its adaptor type made into a type handle,
// whose dictionary type gives the name. Empty when any step fails.
VelUnicodeString TypeNameOf(const VelIPLMComponent_var& object) {
  VelString adaptorType;
  if (FAILED(object->GetAdaptorType(adaptorType))) return VelUnicodeString();
  const VelIType_var type = VelPLMTypeH(adaptorType).GetIType();
  if (type.Get() == nullptr) return VelUnicodeString();
  VelString name;
  if (FAILED(type->GetName(name))) return VelUnicodeString();
  return name.ToUnicode();
}

}  // namespace

HRESULT VelPDMDHUtils::MakeDesignHistoryId(VelUnicodeString& type, VelUnicodeString& name, VelUnicodeString& revision,
                                           VelUnicodeString& id) {
  if (type.IsEmpty() || name.IsEmpty() || revision.IsEmpty()) return E_FAIL;
  // Appended to one text (id may be one of the fields).
  VelUnicodeString made = type;
  made += FieldSeparator();
  made += name;
  made += FieldSeparator();
  made += revision;
  id = std::move(made);
  return S_OK;
}

HRESULT VelPDMDHUtils::UnmakeDesignHistoryId(VelUnicodeString& id, VelUnicodeString& type, VelUnicodeString& name,
                                             VelUnicodeString& revision) {
  if (id.IsEmpty()) return E_FAIL;
  const int separatorLength = FieldSeparator().GetLengthInChar();

  const int first = id.SearchSubString(FieldSeparator());
  if (first < 0 || first + separatorLength >= id.GetLengthInChar()) return E_FAIL;
  type = id.SubString(0, first);
  const VelUnicodeString rest = id.SubString(first + separatorLength, id.GetLengthInChar());

  const int second = rest.SearchSubString(FieldSeparator());
  if (second < 0 || second + separatorLength >= rest.GetLengthInChar()) return E_FAIL;
  name = rest.SubString(0, second);
  revision = rest.SubString(second + separatorLength, rest.GetLengthInChar());

  return IsGoodField(type) && IsGoodField(name) && IsGoodField(revision) ? S_OK : E_FAIL;
}

HRESULT VelPDMDHUtils::GetDesignMapIDParams(const VelIPLMComponent_var& object, VelUnicodeString& id,
                                            VelUnicodeString& stamp, VelUnicodeString& title) {
  VelUnicodeString name;
  VelUnicodeString revision;
  const HRESULT first = ReadThroughKnowledge(object, stamp, name, revision, title);
  if (FAILED(first)) {
    const VelIZebNavObjAttrRead_var reader(object);
    if (reader.Get() == nullptr) return first;
    // The second path starts afresh: nothing the first one read is kept.
    name = VelUnicodeString();
    revision = VelUnicodeString();
    const HRESULT second = ReadThroughReader(reader, stamp, name, revision, title);
    if (FAILED(second)) return second;
  }

  VelUnicodeString typeName = TypeNameOf(object);
  return MakeDesignHistoryId(typeName, name, revision, id);
}

HRESULT VelPDMDHUtils::GetDesignMapProductRepRefIDParams(const VelIPLMComponent_var& product, VelUnicodeString& id,
                                                         VelUnicodeString& stamp, VelUnicodeString& title) {
  VelIPLMComponent_var representation;
  const HRESULT hr = GetProduct3DShapeRepReference(product, representation);
  if (FAILED(hr) || representation.Get() == nullptr) return FailureOf(hr);
  return GetDesignMapIDParams(representation, id, stamp, title);
}
