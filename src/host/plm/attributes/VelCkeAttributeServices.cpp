// The attribute services: reads, writes and the names the database gives.
#include "VelCkeObjectAttrReadServices.h"
#include "VelCkeObjectAttrWriteServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelCkePLMNavPublicServices.h"
#include "VelIPLMComponent.h"
#include "VelPLMFaults.h"
#include "VelPLMSession.h"

// The handle is tested before anything else because -> on an empty one raises a VelError, whereas
// callers here get E_FAIL. An injected fault returns before the object is asked, so value stays as
// it was.
HRESULT VelCkeObjectAttrReadServices::GetValueAsString(const VelICkeObject_var& object, const VelUnicodeString& name,
                                                       VelUnicodeString& value) {
  if (!object.Get()) return E_FAIL;
  const HRESULT fault = VelPLMFaults::Check("GetValueAsString");
  if (FAILED(fault)) return fault;
  return object->GetAttributeText(name, value);
}

HRESULT VelCkeObjectAttrWriteServices::SetValueWithString(const VelICkeObject_var& object,
                                                          const VelUnicodeString& name,
                                                          const VelUnicodeString& value) {
  if (!object.Get()) return E_FAIL;
  const HRESULT fault = VelPLMFaults::Check("SetValueWithString");
  if (FAILED(fault)) return fault;
  const HRESULT hr = object->SetAttributeText(name, value);
  // Only a successful write marks the object dirty in the session. An object without a physical id
  // is skipped, and the write still counts as successful.
  if (SUCCEEDED(hr)) {
    const std::string id = VelPLMSession::PhysicalIdOf(object.Get());
    if (!id.empty()) VelPLMSession::Get().MarkDirty(id);
  }
  return hr;
}

// The type handle is ignored, so an empty one gives the same name.
VelUnicodeString VelCkePLMNavPublicServices::GetModificationAttributeName(const VelIType_var&) {
  return VelUnicodeString(VelCkePLMDefinitions::Attribute_ModificationStamp);
}

VelUnicodeString VelCkePLMNavPublicServices::GetProjectAttributeName(const VelIType_var&) {
  return VelUnicodeString(VelCkePLMDefinitions::Attribute_project);
}

// The object is not consulted: every object, even an empty handle, gets this fixed name.
VelUnicodeString VelCkePLMNavPublicServices::GetReservedByAttributeNameFromObject(const VelBaseUnknown_var&) {
  return VelUnicodeString("V_CheckedOutUser");
}
