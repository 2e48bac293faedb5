/*
 * Writes an attribute through the object, then marks its physical id dirty in the session. A
 * failed write marks nothing, and the object's own result is returned in either case.
 */
#include "VelCkeObjectAttrWriteServices.h"

#include "VelPLMFaults.h"
#include "VelPLMSession.h"

#include <string>

HRESULT VelCkeObjectAttrWriteServices::SetValueWithString(const VelICkeObject_var& object,
                                                          const VelUnicodeString& name,
                                                          const VelUnicodeString& value) {
  if (!object.Get()) return E_FAIL;
  VEL_PLM_FAULT_POINT(SetValueWithString);
  const HRESULT hr = object->SetAttributeText(name, value);
  if (SUCCEEDED(hr)) {
    const std::string id = VelPLMSession::PhysicalIdOf(object.Get());
    if (!id.empty()) VelPLMSession::Get().MarkDirty(id);
  }
  return hr;
}
