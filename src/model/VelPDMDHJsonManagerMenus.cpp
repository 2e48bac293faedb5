// Node context menus: another module of the host adds its own command to the
// menus that the web view shows on nodes.
//
// "rmbmenuitems" lists the items; "rmbmenu" lists the menus, each an id and
// an "rmbitems" array of entries naming items. The node menus are taken by
// their position in "rmbmenu", not by their "id": the first is the menu of
// leaves, the second that of non-leaves (a node's "rmbmenu" member names
// them "1" and "2").
#include "VelPDMDHJsonManager.h"

#include <string>

namespace {

// Items added by other modules are numbered from 1000 on, clear of the
// built-in ones.
const unsigned int kFirstAddedItemId = 1000;

// The entry of the separator line shown before each added item.
const char kSeparatorItemId[] = "0";

}  // namespace

VelPDMDHDatum* VelPDMDHJsonManager::GetRMBMenuItemsDatum() {
  return VelPDMDHDatum::FindChildOf(root_.get(), "rmbmenuitems");
}

VelPDMDHDatum* VelPDMDHJsonManager::GetRMBMenuDatum() { return VelPDMDHDatum::FindChildOf(root_.get(), "rmbmenu"); }

HRESULT VelPDMDHJsonManager::AddRMBMenuItem(VelPDMDHString text, VelPDMDHString icon, VelPDMDHString uniqueId,
                                            bool toNonLeafMenu, bool toLeafMenu, int maxNodes) {
  VelPDMDHDatum* items = GetRMBMenuItemsDatum();
  if (!items) return E_FAIL;

  const VelPDMDHString itemId(items->GetNumChildren() + kFirstAddedItemId);
  const std::string maxNodesText = std::to_string(maxNodes);
  // The map text writes values as they are stored: a label or icon path
  // holding a double quote or a backslash would break the stored map.
  items->AddChild(MakeMenu(itemId, VelPDMDHString::MakeSafe(text), VelPDMDHString::MakeSafe(icon),
                           VelPDMDHString::MakeSafe(uniqueId), VelPDMDHString(maxNodesText.c_str())));

  return AddMenuToNodeMenuList(itemId, toNonLeafMenu, toLeafMenu);
}

HRESULT VelPDMDHJsonManager::AddMenuToNodeMenuList(VelPDMDHString itemId, bool toSecondMenu, bool toFirstMenu) {
  if (!root_) return E_FAIL;
  const VelPDMDHDatum* menus = GetRMBMenuDatum();
  const unsigned int menuCount = menus ? menus->GetNumChildren() : 0;

  // Appends the separator and the item to the menu at this position; false
  // when there is no such menu or it has no entry list.
  auto addTo = [&](unsigned int position) {
    if (position >= menuCount) return false;
    VelPDMDHDatum* entries = VelPDMDHDatum::FindChildOf(menus->GetChild(position), "rmbitems");
    if (!entries) return false;
    entries->AddChild(MakeMenuItem(kSeparatorItemId));
    entries->AddChild(MakeMenuItem(itemId));
    return true;
  };

  // A menu that was not asked for counts as not reached.
  const bool firstReached = toFirstMenu && addTo(0);
  const bool secondReached = toSecondMenu && addTo(1);
  return (firstReached && secondReached) ? S_OK : E_FAIL;
}

VelPDMDHDatum* VelPDMDHJsonManager::MakeMenu(VelPDMDHString id, VelPDMDHString text, VelPDMDHString icon,
                                             VelPDMDHString uniqueId, VelPDMDHString maxNodes) {
  VelPDMDHDatum* item = new VelPDMDHDatum(VelPDMDHString(), VelPDMDHString());
  item->AddChild("id", id);
  item->AddChild("text", text);
  item->AddChild("icon", icon);
  item->AddChild("uniqueid", uniqueId);
  item->AddChild("externalcommand", "yes");
  item->AddChild("maxnodes", maxNodes);
  return item;
}

VelPDMDHDatum* VelPDMDHJsonManager::MakeMenuItem(VelPDMDHString itemId) {
  VelPDMDHDatum* entry = new VelPDMDHDatum(VelPDMDHString(), VelPDMDHString());
  entry->AddChild("item", itemId);
  return entry;
}
