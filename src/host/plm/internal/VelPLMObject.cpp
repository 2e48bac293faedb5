#include "VelPLMObject.h"

#include "VelCkePLMDefinitions.h"
#include "VelPLMDictionaryType.h"
#include "VelPLMIdentificator.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"

VelPLMObject::VelPLMObject(std::string id, std::string type) : id_(std::move(id)), type_(std::move(type)) {}

VelPLMObject::~VelPLMObject() { VelPLMSession::Get().Forget(id_, this); }

VelPLMStore* VelPLMObject::Store() { return VelPLMSession::Get().Store(); }

HRESULT VelPLMObject::ReadKindAttribute(const std::string&, std::string&) { return S_FALSE; }
HRESULT VelPLMObject::WriteKindAttribute(const std::string&, const std::string&) { return S_FALSE; }

HRESULT VelPLMObject::ReadAttribute(const std::string& name, std::string& value) {
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  const bool stamp = name == VelCkePLMDefinitions::Attribute_ModificationStamp;
  const bool created = name == VelCkePLMDefinitions::Attribute_C_created;
  const bool modified =
      name == VelCkePLMDefinitions::Attribute_modified || name == VelCkePLMDefinitions::Attribute_C_modified;
  if (stamp || created || modified) {
    const HRESULT hr = VelPLMSession::Get().ReadObjectInfo(id_, [&](const VelPLMObjectInfo& info) {
      value = stamp ? info.stamp : created ? info.created : info.modified;
    });
    return FAILED(hr) ? E_FAIL : S_OK;
  }
  const HRESULT kind = ReadKindAttribute(name, value);
  if (kind != S_FALSE) return kind;
  std::string stored;
  if (VelPLMSession::Get().GetAttribute(id_, name, stored) != S_OK) return E_FAIL;
  value = stored;
  return S_OK;
}

HRESULT VelPLMObject::WriteAttribute(const std::string& name, const std::string& value) {
  VelPLMStore* store = Store();
  if (!store || name.empty()) return E_FAIL;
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
  id = new VelPLMIdentificator(id_);
  return S_OK;
}

VelBaseUnknown* VelPLMObject::GetUnderlyingObject(int) { return static_cast<VelIPLMComponent*>(this); }

HRESULT VelPLMObject::GetAdaptorType(VelString& type) {
  if (type_.empty()) return E_FAIL;
  type = VelString(type_.c_str());
  return S_OK;
}

HRESULT VelPLMObject::GetAttributeText(const VelUnicodeString& name, VelUnicodeString& value) {
  std::string text;
  const HRESULT hr = ReadAttribute(name.ToUTF8(), text);
  if (SUCCEEDED(hr)) value = VelUnicodeString(text.c_str());
  return hr;
}

HRESULT VelPLMObject::SetAttributeText(const VelUnicodeString& name, const VelUnicodeString& value) {
  return WriteAttribute(name.ToUTF8(), value.ToUTF8());
}

HRESULT VelPLMObject::GetName(VelString& name) { return GetAdaptorType(name); }

HRESULT VelPLMObject::GetAttributeValue(const VelString& name, VelUnicodeString& value) {
  return GetAttributeText(VelUnicodeString(name.CastToCharPtr()), value);
}

HRESULT VelPLMObject::GetReaderType(VelIType*& type) {
  type = new VelPLMDictionaryType(VelString(type_.c_str()));
  return S_OK;
}
