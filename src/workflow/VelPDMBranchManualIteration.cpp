#include "VelPDMBranchManualIteration.h"

#include "VelAdpOpenSaveServices.h"
#include "VelCkePLMDefinitions.h"
#include "VelPDMDHUtils.h"
#include "VelPLMIterationServices.h"
#include "VelPLMIterationWebServices.h"

namespace {

HRESULT ReadStamp(const VelIPLMComponent_var& representation, VelUnicodeString& stamp) {
  return VelPDMDHUtils::GetPLMAttribute(representation, VelCkePLMDefinitions::Attribute_ModificationStamp, stamp);
}

}  // namespace

HRESULT VelPDMBranchMakeManualIteration(const VelIPLMComponent_var& product, const VelUnicodeString& repTime,
                                        VelPDMBranchShapeState& state) {
  if (product.Get() == nullptr) return E_FAIL;
  VelIPLMComponent_var representation;
  HRESULT hr = VelPDMDHUtils::GetProduct3DShapeRepReference(product, representation);
  if (FAILED(hr) || representation.Get() == nullptr) return hr;

  VelUnicodeString before;
  hr = ReadStamp(representation, before);
  if (FAILED(hr)) return hr;
  const VelUnicodeString descriptionName(VelCkePLMDefinitions::Attribute_description);
  VelUnicodeString description;
  hr = VelPDMDHUtils::GetPLMAttribute(representation, descriptionName, description);
  if (FAILED(hr)) return hr;
  // The write gives the save a change to carry; whether it took is of no
  // consequence, the value being the one stored.
  VelPDMDHUtils::SetPLMAttribute(representation, descriptionName, description);

  state.representation = representation;
  state.before = before;
  state.saved = VelUnicodeString();
  VelListPtrVelBaseUnknown toSave;
  toSave.Append(representation.Get());
  hr = VelAdpOpenSaveServices::Save(toSave, nullptr);
  if (FAILED(hr)) return hr;
  // Known from here on, the stamp tells a later restore that the shape is
  // still in the state this save made.
  VelUnicodeString saved;
  if (SUCCEEDED(ReadStamp(representation, saved))) state.saved = saved;

  VelIAdpPLMIdentificator* identificator = nullptr;
  hr = representation->GetAdpIdentificator(identificator);
  if (SUCCEEDED(hr) && identificator != nullptr) {
    VelUnicodeString physicalId;
    const HRESULT read = VelPDMDHUtils::GetPhysicalId(identificator, physicalId);
    if (FAILED(read)) {
      hr = read;
    } else if (!physicalId.IsEmpty()) {
      hr = VelPLMIterationWebServices::MakeManual(physicalId, repTime);
    }
  }
  if (identificator != nullptr) identificator->Release();
  if (FAILED(hr)) VelPDMBranchRestoreShape(state);
  return hr;
}

HRESULT VelPDMBranchRestoreShape(const VelPDMBranchShapeState& state) {
  if (state.representation.Get() == nullptr || state.before.IsEmpty()) return S_OK;
  VelUnicodeString current;
  HRESULT hr = ReadStamp(state.representation, current);
  if (SUCCEEDED(hr)) {
    if (current == state.before) return S_OK;
    if (!state.saved.IsEmpty() && current != state.saved) return S_OK;
  }
  VelIAdpPLMIdentificator* identificator = nullptr;
  hr = state.representation->GetAdpIdentificator(identificator);
  if (SUCCEEDED(hr) && identificator == nullptr) hr = E_FAIL;
  if (SUCCEEDED(hr)) {
    // An object of its own: the manager's iteration services keep the
    // representation its other commands selected.
    VelPLMIterationServices iterations;
    hr = iterations.SetRepresentation(identificator);
    if (SUCCEEDED(hr)) hr = iterations.RestoreIteration(state.before);
  }
  if (identificator != nullptr) identificator->Release();
  return hr;
}
