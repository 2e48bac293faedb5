// Finding the product a design command names, for the branch manager's
// commands (design points, design branches). Internal to the workflow layer.
#pragma once

#include "VelIPLMComponent.h"
#include "VelOmbLifeCycleRootsBag.h"
#include "VelUnicodeString.h"

// The product with design-history id productId: the component of the PLM
// session that shows it in an editor window, else the object of that id
// found in the PLM database and opened into bag, which must outlive the
// product's use. repId is handed to the session look-up, which does not read
// it. Null when neither finds it (a component found but not opened does not
// count); the look-up's failures are not reported otherwise.
VelIPLMComponent_var VelPDMBranchLookUpProduct(const VelUnicodeString& productId, const VelUnicodeString& repId,
                                               VelOmbLifeCycleRootsBag& bag);
