// Plain products made straight in the PLM session's database for the tests
// of the session services, and the write that leaves one changed since its
// save. The session must be open (PLMSessionTest); a call that fails fails
// the running test.
#pragma once

#include "PLMSessionObjects.h"
#include "PLMStoreObjects.h"

#include "VelCkeObjectAttrWriteServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelICkeObject.h"
#include "VelIPLMComponent.h"

#include <gtest/gtest.h>

#include <string>

// A product (DmProduct) named name, of revision "A", titled "T <name>",
// without representations; its id.
inline std::string MakeStoredProduct(const std::string& name) {
  return MakeObject(Store(), "DmProduct", {{"name", name}, {"revision", "A"}, {"title", "T " + name}});
}

// The same, bound into a live component.
inline VelIPLMComponent_var ProductComponent(const std::string& name) { return Component(MakeStoredProduct(name)); }

// Writes a new title through the knowledge services: the session then holds
// component as changed since its save.
inline void WriteTitle(const VelIPLMComponent_var& component) {
  ASSERT_EQ(VelCkeObjectAttrWriteServices::SetValueWithString(VelICkeObject_var(component),
                                                              VelCkePLMDefinitions::Attribute_Title, "changed"),
            S_OK);
}
