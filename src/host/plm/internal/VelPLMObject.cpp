/*
 * Answers the attribute, type and identity calls on one live PLM object, going by its id through
 * the session and its store. A read tries three sources in turn: the object info for the stamp and
 * dates, then the subclass's ReadKindAttribute, then the stored attributes. A write refuses the
 * first group, offers the name to WriteKindAttribute and otherwise goes to the store.
 * ReadAttribute and GetAttributeText each spell out the read order, so a change to it belongs in
 * both.
 */
#include "VelPLMObject.h"

#include "VelCkePLMDefinitions.h"
#include "VelPLMDictionaryType.h"
#include "VelPLMIdentificator.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

#include <string_view>
#include <utility>

VelPLMObject::VelPLMObject(std::string id, std::string type) : id_(std::move(id)), type_(std::move(type)) {}

// Runs before the members are destroyed, so id_ is still readable here.
VelPLMObject::~VelPLMObject() { VelPLMSession::Get().Forget(id_, this); }

VelPLMStore* VelPLMObject::Store() { return VelPLMSession::Get().Store(); }

// S_FALSE means that this kind does not compute the name, and the caller goes on to the stored
// attributes. Any other code, a failure included, ends the look-up there.
HRESULT VelPLMObject::ReadKindAttribute(const std::string&, std::string&) { return S_FALSE; }
HRESULT VelPLMObject::WriteKindAttribute(const std::string&, const std::string&) { return S_FALSE; }

namespace {

bool IsNamed(const std::string& name, std::string_view attribute) { return name == attribute; }

// The field of the object info that the computed attribute name gives (the
// modification stamp and the dates), or null for any other name.
std::string VelPLMObjectInfo::*InfoFieldOf(const std::string& name) {
  if (IsNamed(name, VelCkePLMDefinitions::Attribute_ModificationStamp)) return &VelPLMObjectInfo::stamp;
  if (IsNamed(name, VelCkePLMDefinitions::Attribute_C_created)) return &VelPLMObjectInfo::created;
  if (IsNamed(name, VelCkePLMDefinitions::Attribute_modified) ||
      IsNamed(name, VelCkePLMDefinitions::Attribute_C_modified)) {
    return &VelPLMObjectInfo::modified;
  }
  return nullptr;
}

// value = the field of the object's info, read through the session (kept
// at place).
HRESULT ReadInfoField(const std::string& id, VelPLMSession::KeptPlace& place, std::string VelPLMObjectInfo::*field,
                      std::string& value) {
  VelPLMObjectInfo scratch;
  const VelPLMObjectInfo* info = nullptr;
  if (FAILED(VelPLMSession::Get().ObjectInfoOf(id, place, scratch, info))) return E_FAIL;
  // Copied out before scratch goes, as info may point into it.
  value = info->*field;
  return S_OK;
}

}  // namespace

HRESULT VelPLMObject::ReadAttribute(const std::string& name, std::string& value) {
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  VelPLMSession& session = VelPLMSession::Get();
  if (const auto field = InfoFieldOf(name)) return ReadInfoField(id_, kept_, field, value);
  const HRESULT kind = ReadKindAttribute(name, value);
  if (kind != S_FALSE) return kind;
  std::string stored;
  // A missing attribute and an unreadable one both end as E_FAIL;
  // VelPLMDocument::GetAttributeValues asks the store again to tell them apart.
  if (session.GetAttribute(id_, name, stored) != S_OK) return E_FAIL;
  value = std::move(stored);
  return S_OK;
}

HRESULT VelPLMObject::WriteAttribute(const std::string& name, const std::string& value) {
  VelPLMStore* store = Store();
  if (!store || name.empty()) return E_FAIL;
  // Refused before the subclass or the store sees them: reads take these names from the object
  // info, so a stored value would never show.
  if (name == VelCkePLMDefinitions::Attribute_ModificationStamp || name == VelCkePLMDefinitions::Attribute_C_created ||
      name == VelCkePLMDefinitions::Attribute_modified || name == VelCkePLMDefinitions::Attribute_C_modified) {
    return E_FAIL;
  }
  const HRESULT kind = WriteKindAttribute(name, value);
  if (kind != S_FALSE) return kind;
  std::string stamp;
  return SUCCEEDED(store->SetAttributes(id_, {{name, value}}, stamp)) ? S_OK : E_FAIL;
}

HRESULT VelPLMObject::GetAdpIdentificator(VelIAdpPLMIdentificator*& id) {
  // The identificator gets its own copy of the id, so it does not depend on this object's
  // lifetime.
  id = new VelPLMIdentificator(id_);
  return S_OK;
}

VelBaseUnknown* VelPLMObject::GetUnderlyingObject(int) { return static_cast<VelIPLMComponent*>(this); }

HRESULT VelPLMObject::GetAdaptorType(VelString& type) {
  if (type_.empty()) return E_FAIL;
  type = VelString(type_.c_str());
  return S_OK;
}

// ReadAttribute, the value as a host text: the stored values straight from
// the texts the session keeps of them, without a copy of the bytes first.
HRESULT VelPLMObject::GetAttributeText(const VelUnicodeString& name, VelUnicodeString& value) {
  const std::string& bytes = name.Bytes();
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  VelPLMSession& session = VelPLMSession::Get();
  std::string text;
  if (const auto field = InfoFieldOf(bytes)) {
    if (FAILED(ReadInfoField(id_, kept_, field, text))) return E_FAIL;
    value = VelUnicodeString(text.c_str());
    return S_OK;
  }
  // Read into text first, so a failing kind attribute leaves value as it was.
  const HRESULT kind = ReadKindAttribute(bytes, text);
  if (kind != S_FALSE) {
    if (SUCCEEDED(kind)) value = VelUnicodeString(text.c_str());
    return kind;
  }
  return session.GetAttributeText(id_, bytes, kept_, value) == S_OK ? S_OK : E_FAIL;
}

HRESULT VelPLMObject::SetAttributeText(const VelUnicodeString& name, const VelUnicodeString& value) {
  return WriteAttribute(name.ToUTF8(), value.ToUTF8());
}

// The name given is the type's, so an object without a type fails here.
HRESULT VelPLMObject::GetName(VelString& name) { return GetAdaptorType(name); }

HRESULT VelPLMObject::GetAttributeValue(const VelString& name, VelUnicodeString& value) {
  return GetAttributeText(VelUnicodeString(name.CastToCharPtr()), value);
}

HRESULT VelPLMObject::GetReaderType(VelIType*& type) {
  // An empty type still succeeds here; the failure comes later, from the dictionary type's
  // GetName.
  type = new VelPLMDictionaryType(VelString(type_.c_str()));
  return S_OK;
}
