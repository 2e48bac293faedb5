// The objects of the PLM session's database as the session hands them out:
// the database itself, live components bound by id, their physical ids and
// their modification stamps read the way the library reads them. For the
// tests over a PLMSessionTest (PLMSessionFixture.h) and the helpers they
// share; the session must be open. A session call that fails fails the
// running test, and the helper then gives an empty value.
#pragma once

#include "VelBaseUnknown.h"
#include "VelCkeObjectAttrReadServices.h"
#include "VelCkePLMNavPublicServices.h"
#include "VelICkeObject.h"
#include "VelIPLMComponent.h"
#include "VelIType.h"
#include "VelPLMSession.h"
#include "VelPLMStore.h"
#include "VelUnicodeString.h"

#include <gtest/gtest.h>

#include <string>

// The session's database.
inline VelPLMStore& Store() { return *VelPLMSession::Get().Store(); }

// The live component of the PLM object id.
inline VelIPLMComponent_var Component(const std::string& id) {
  VelIPLMComponent_var component;
  EXPECT_EQ(VelPLMSession::Get().Bind(id, component), S_OK);
  return component;
}

// The physical id of object; empty when object is no PLM component. Gives
// no failure, so that it may be asked of anything.
inline std::string IdOf(VelBaseUnknown* object) { return VelPLMSession::PhysicalIdOf(object); }

// The modification stamp of object, read through the knowledge services
// under the attribute name that the object's type gives.
inline std::string ObjectStamp(const VelICkeObject_var& object) {
  VelUnicodeString stamp;
  EXPECT_EQ(VelCkeObjectAttrReadServices::GetValueAsString(
                object, VelCkePLMNavPublicServices::GetModificationAttributeName(VelIType_var(object)), stamp),
            S_OK);
  return stamp.ToUTF8();
}
