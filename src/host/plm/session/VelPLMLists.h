// The host's named lists of PLM objects. Indexed from 1 (VelListVal,
// VelListPtr); pointer lists hold no references of their own: an operation
// that fills one says who releases the entries.
#pragma once

#include "VelIPLMComponent.h"
#include "VelIZebNavObjAttrRead.h"
#include "VelListPtr.h"
#include "VelListVal.h"

class VelIPLMNavEntity;

typedef VelListVal<VelIPLMComponent_var> VelListValVelIPLMComponent_var;
typedef VelListPtr<VelIPLMComponent> VelListPtrVelIPLMComponent;
typedef VelListPtr<VelIZebNavObjAttrRead> VelListPtrVelIZebNavObjAttrRead;
typedef VelListPtr<VelIPLMNavEntity> VelListPtrVelIPLMNavEntity;
