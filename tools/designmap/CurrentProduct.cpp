#include "CurrentProduct.h"

#include "Progress.h"
#include "Terminal.h"
#include "ToolSession.h"
#include "ToolText.h"

#include "VelFilePath.h"
#include "VelIAdpPLMIdentificator.h"
#include "VelIPLMComponent.h"
#include "VelPDMDHUtils.h"
#include "VelPLMSession.h"

namespace {

VelIPLMComponent_var Component(const std::string& id) {
  VelIPLMComponent_var component;
  if (FAILED(VelPLMSession::Get().Bind(id, component)) || component.Get() == nullptr) {
    Fail("DatabaseUnusable", {VelPLMSession::Get().LastError()}, "CheckDatabase");
  }
  return component;
}

}  // namespace

VelPDMBranchGeneralManager& Manager() { return *VelPDMBranchGeneralManager::GetBranchGeneralManager(); }

CurrentProduct SelectProduct(const std::string& reference) {
  CurrentProduct current;
  current.info = FindProduct(reference);
  const std::string label = ProductLabel(current.info);
  if (current.info.shape.empty()) Fail("ProductHasNoShape", {label}, "AddShape", {label});

  // The host shows the product the user works on in an editor window.
  if (FAILED(Authoring().ShowProduct(current.info.id))) {
    Fail("DatabaseUnusable", {Authoring().LastError()}, "CheckDatabase");
  }
  const VelIPLMComponent_var component = Component(current.info.id);
  VelUnicodeString stamp, shapeTitle;
  if (FAILED(VelPDMDHUtils::GetDesignMapIDParams(component, current.id, stamp, current.title)) ||
      FAILED(VelPDMDHUtils::GetDesignMapProductRepRefIDParams(component, current.repId, current.repTime,
                                                               shapeTitle))) {
    Fail("ProductUnreadable", {label}, "CheckDatabase");
  }

  // The panel hands the web view the user's identity as it opens; the
  // manager keeps it for the nodes and comments it records in the user's
  // name.
  Manager().LoginDataOfCurrentUser();

  bool known = false, changed = false;
  VelUnicodeString message;
  HRESULT hr;
  {
    Progress progress(ToolText("Tool.Progress.LoadingMap", {label}));
    hr = Manager().SetCurrentProduct(current.id, current.title, current.repId, current.repTime, known, changed,
                                     message);
  }
  if (FAILED(hr)) {
    FailWithText("CannotRetrieveMap",
                 message.IsEmpty() ? ToolText("Tool.Error.MapNotLoaded", {label, HexResult(hr)}) : message.ToUTF8(),
                 "CheckDatabase");
  }
  // The library started a new map over a stored one it could not read.
  if (!message.IsEmpty()) Out().Warning(message.ToUTF8());
  return current;
}

std::string CurrentMapText() {
  VelUnicodeString text, stamp;
  if (FAILED(Manager().GetCurrentMap(text, stamp))) Fail("NoMapLoaded");
  return text.ToUTF8();
}

MapView CurrentMap() {
  MapView map;
  if (!map.Read(CurrentMapText())) Fail("NoMapLoaded");
  return map;
}

const MapNode& RequireNode(const MapView& map, unsigned number, const CurrentProduct& product) {
  const MapNode* node = map.FindNode(std::to_string(number));
  if (!node) {
    Fail("UnknownNode", {std::to_string(number), ProductLabel(product.info), std::to_string(map.Nodes().size())},
         "ShowMap", {ProductLabel(product.info)});
  }
  return *node;
}

void RequireMapNotHeldByOther(const CurrentProduct& product) {
  bool locked = false;
  if (FAILED(VelPDMDHUtils::IsDesignedMapLockedByOther(Component(product.info.id), locked))) {
    Fail("ProductUnreadable", {ProductLabel(product.info)}, "CheckDatabase");
  }
  if (locked) Fail("MapHeldByOther", {ProductLabel(product.info)}, "WaitForHolder");
}

std::string NodePicturePath(const MapNode& node) {
  // A picture name is a plain file name in the scratch folder; a map text
  // that names anything else names no picture of ours.
  if (node.imageUrl.empty() || node.imageUrl.find('/') != std::string::npos ||
      node.imageUrl.find('\\') != std::string::npos || node.imageUrl == "." || node.imageUrl == "..") {
    return std::string();
  }
  return VelFilePath::NativeForm(VelPDMDHUtils::GetDesignMapFilePath()) + "/" + node.imageUrl;
}

std::string PhysicalIdOfProduct(const std::string& historyId) {
  VelUnicodeString id(historyId.c_str());
  VelIPLMComponent_var component;
  VelIAdpPLMIdentificator* identificator = nullptr;
  const HRESULT hr = VelPDMDHUtils::GetComponentAndAdpID(id, component, identificator);
  const VelIAdpPLMIdentificator_var held = VelIAdpPLMIdentificator_var::Adopt(identificator);
  if (FAILED(hr) || component.Get() == nullptr) return std::string();
  return VelPLMSession::PhysicalIdOf(component.Get());
}
