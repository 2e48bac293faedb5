/*
 * Reads an attribute as text by forwarding to the object, once the handle check and fault point
 * are passed.
 */
#include "VelCkeObjectAttrReadServices.h"

#include "VelPLMFaults.h"

HRESULT VelCkeObjectAttrReadServices::GetValueAsString(const VelICkeObject_var& object, const VelUnicodeString& name,
                                                       VelUnicodeString& value) {
  if (!object.Get()) return E_FAIL;
  VEL_PLM_FAULT_POINT(GetValueAsString);
  return object->GetAttributeText(name, value);
}
