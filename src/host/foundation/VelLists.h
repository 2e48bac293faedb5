// The host's named lists. All are indexed from 1 (see VelListVal and
// VelListPtr).
#pragma once

#include "VelBoolean.h"
#include "VelListPtr.h"
#include "VelListVal.h"
#include "VelString.h"
#include "VelUnicodeString.h"
#include "VelVar.h"

typedef VelListVal<VelUnicodeString> VelListValVelUnicodeString;
typedef VelListVal<VelString> VelListValVelString;
typedef VelListVal<VelBaseUnknown_var> VelListValVelBaseUnknown_var;
typedef VelListVal<VelBoolean> VelListValVelBoolean;
// Pointers to counted objects, without references (see VelListPtr).
typedef VelListPtr<VelBaseUnknown> VelListPtrVelBaseUnknown;
// Plain collections of integers and of untyped pointers.
typedef VelListVal<int> VelRawCollint;
typedef VelListVal<void*> VelRawCollPV;
