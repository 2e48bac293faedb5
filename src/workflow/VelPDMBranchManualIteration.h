// The manual iteration of a product's 3D shape that design points (and the
// design branches made from the current state) record, and how a command
// that fails after it puts the shape back. Internal to the workflow layer.
#pragma once

#include "VelHRESULT.h"
#include "VelIPLMComponent.h"
#include "VelUnicodeString.h"

// A product's 3D shape as it was before a design command saved it.
struct VelPDMBranchShapeState {
  VelIPLMComponent_var representation;  // the 3D shape representation reference; null: not reached
  VelUnicodeString before;               // its modification stamp before the save
  VelUnicodeString saved;                // the stamp the save gave it; empty: not known
};

// Saves the product's 3D shape as a new iteration (its description written
// back, so that the save keeps the state it replaces under that state's
// stamp) and marks the state stamp repTime manual through the iteration web
// service. The shape's stamp before the save goes into state first.
// Returns the first failing PLM call's result (E_FAIL for a null product);
// a shape that gives no identificator or an empty physical id after a
// successful save ends with success and no manual mark. A failure after the
// save puts the shape back (VelPDMBranchRestoreShape) before it is returned,
// so on failure the shape is as it was.
HRESULT VelPDMBranchMakeManualIteration(const VelIPLMComponent_var& product, const VelUnicodeString& repTime,
                                        VelPDMBranchShapeState& state);

// Puts the shape back into the state it had before the save that state
// describes, for a command that fails after that save: when the shape's
// current stamp is the one the save gave (or that one is not known), the
// state the save replaced becomes current again, with its content, stamp
// and date (the state given up is kept as an iteration, as every restore
// keeps it). A shape still at its earlier stamp, or one saved again since
// (another user's save, whose state stays), is left as it is. S_OK when
// the shape is in its earlier state or was left; else the failure of the
// read or the restore.
HRESULT VelPDMBranchRestoreShape(const VelPDMBranchShapeState& state);
