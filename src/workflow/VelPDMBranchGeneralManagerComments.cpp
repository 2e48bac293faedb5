// Comments and the current user's identity.
//
// Adding or editing a comment stores the map document at once. Several users
// work on one map: a command first brings the map held up to date, then
// reserves the map document (refused while another user holds it) and, when
// another user stored the map between those two steps, reads it again under
// the reservation, so the comment goes onto the newest map. A save that the
// map document services refuse all the same (the map changed since it was
// read, or another user holds it) is reported as "CannotSaveProductMap", and
// the map held is put back as it was: what the user sees is what is stored,
// and the next command reads the map again.
//
// The user's identity (login, display name, picture) is asked of the PLM
// connection and the people directory once per manager and kept.
#include "VelPDMBranchGeneralManager.h"

#include "VelPDMBranchMapTexts.h"
#include "VelPDMBranchMessages.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHString.h"
#include "VelPDMDHUtils.h"

#include "VelEnvironment.h"
#include "VelFilePath.h"

#include <cstdio>
#include <string>

namespace {

using vel_branch::MapDocumentMoved;
using vel_branch::MapSnapshot;
using vel_branch::RefusedForAnotherUser;
using vel_branch::ToMap;

// The platform server whose address the picture service's address may
// carry with its port and path; the deployment names it.
const char* const kServerDomainSetting = "DESIGNMAP_SERVER_DOMAIN";
const char* const kDefaultServerDomain = "localhost";

const char* const kDefaultPersonImage = "./assets/icons/DovDefaultPersonImage.png";

VelUnicodeString Setting(const char* name) {
  const char* value = VelGetEnv(name);
  return VelUnicodeString(value ? value : "");
}

// text as the content of a JSON string: the double quote, the backslash and
// every control character escaped; all other bytes (UTF-8) kept.
std::string JsonStringContent(const VelUnicodeString& text) {
  std::string out;
  for (const char c : text.Bytes()) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  return out;
}


}  // namespace

HRESULT VelPDMBranchGeneralManager::AddComment(int node, const VelUnicodeString& text, VelUnicodeString& message) {
  if (!JsonManager) return E_FAIL;
  VelOmbLifeCycleRootsBag bag;
  VelIPLMComponent_var product;
  HRESULT hr = VelPDMDHUtils::GetInSessionProduct(CurrentProduct, product);
  if (FAILED(hr) || !product) {
    product = nullptr;
    VelIPLMComponent_var component;
    VelIAdpPLMIdentificator* identificator = nullptr;
    hr = VelPDMDHUtils::GetComponentAndAdpID(ProductId, component, identificator);
    if (identificator) identificator->Release();
    if (component) hr = GetOpenedLeafComponentFromUnopened(bag, component, product);
    if (FAILED(hr)) product = nullptr;
  }
  // Nothing was tried: no message.
  if (!product) return FAILED(hr) ? hr : E_FAIL;

  VelPDMDHMapDocumentServices* services = VelPDMDHMapDocumentServices::GetMapDocumentServices();
  bool changed = false, second = false;
  hr = UpdateCurrentMap(product, changed, second);
  if (SUCCEEDED(hr)) hr = services->CheckOutMapDocument(product);
  if (SUCCEEDED(hr) && MapDocumentMoved(product, MapStamp)) hr = UpdateCurrentMap(product, changed, second);
  if (SUCCEEDED(hr)) {
    VelUnicodeString nodeId, login, name, picture;
    nodeId.BuildFromNum(node, "%d");
    GetCurrentUserInfo(login, name, picture);
    MapSnapshot before(*JsonManager);
    JsonManager->AddComment(ToMap(nodeId), ToMap(login), ToMap(name), ToMap(picture),
                            ToMap(GetCurrentTimeString()), ToMap(text));
    // The new stamp is not kept: the next refresh reads the map stored.
    VelUnicodeString stamp;
    hr = services->SaveMapDocument(product, vel_branch::HostMapText(*JsonManager), stamp);
    if (FAILED(hr)) before.Restore();
  }
  if (FAILED(hr)) message = VelPDMBranchMessage("CannotSaveProductMap");
  return hr;
}

HRESULT VelPDMBranchGeneralManager::EditComment(VelUnicodeString commentId, VelUnicodeString text, bool& changed,
                                                bool& second, VelUnicodeString& message) {
  changed = false;
  if (!CurrentProduct || !JsonManager) return E_FAIL;
  VelOmbLifeCycleRootsBag bag;
  VelIPLMComponent_var product;
  HRESULT hr = VelPDMDHUtils::GetInSessionProduct(CurrentProduct, product);
  if (FAILED(hr) || !product) {
    product = nullptr;
    hr = GetOpenedLeafComponentFromUnopened(bag, CurrentProduct, product);
    if (FAILED(hr)) return hr;
    if (!product) return E_FAIL;
  }

  hr = UpdateCurrentMap(product, changed, second);
  if (FAILED(hr)) return hr;
  const VelPDMDHString id = ToMap(commentId);
  const VelPDMDHString newText = ToMap(text);
  // A comment the map does not have is refused before the map document is
  // reserved, so that a refused edit leaves it free for other users.
  {
    VelPDMDHJsonManager probe;
    const char* map = JsonManager->ToCharacterString();
    probe.SetToString(map ? map : "", "", "");
    if (FAILED(probe.EditComment(id, VelPDMDHString(), VelPDMDHString()))) return E_FAIL;
  }

  VelPDMDHMapDocumentServices* services = VelPDMDHMapDocumentServices::GetMapDocumentServices();
  hr = services->CheckOutMapDocument(product);
  if (FAILED(hr)) {
    // Another user holds or has just stored the map: the user is told, as
    // for a refused save; other failures of the reservation say nothing.
    if (RefusedForAnotherUser(hr)) message = VelPDMBranchMessage("CannotSaveProductMap");
    return hr;
  }
  if (MapDocumentMoved(product, MapStamp)) {
    bool reloaded = false;
    hr = UpdateCurrentMap(product, reloaded, second);
    if (FAILED(hr)) return hr;
    changed = changed || reloaded;
  }

  MapSnapshot before(*JsonManager);
  hr = JsonManager->EditComment(id, newText, ToMap(GetCurrentTimeString()));
  if (FAILED(hr)) return hr;
  hr = services->SaveMapDocument(product, vel_branch::HostMapText(*JsonManager), MapStamp);
  if (SUCCEEDED(hr)) {
    changed = true;
  } else {
    before.Restore();
    message = VelPDMBranchMessage("CannotSaveProductMap");
  }
  return hr;
}

VelUnicodeString VelPDMBranchGeneralManager::LoginDataOfCurrentUser() {
  VelUnicodeString login, name, picture;
  if (FAILED(GetCurrentUserInfo(login, name, picture))) return VelUnicodeString();
  // The web view parses the text as JSON: a display name with a double
  // quote, or a picture path with backslashes, must not end its string.
  const std::string json = "{\"login\":\"" + JsonStringContent(login) + "\",\"name\":\"" + JsonStringContent(name) +
                           "\",\"image\":\"" + JsonStringContent(picture) + "\",\"on\" : \"y\"}";
  return VelUnicodeString(json.c_str());
}

HRESULT VelPDMBranchGeneralManager::GetCurrentUserInfo(VelUnicodeString& login, VelUnicodeString& name,
                                                       VelUnicodeString& picture) {
  if (!UserInfoCached) {
    const HRESULT hr = VelPDMDHUtils::GetCurrentUserInfo(UserLogin, UserName, UserImage);
    if (FAILED(hr)) {
      UserLogin = VelPDMBranchMessage("DefaultUserLogin");
      UserName = VelPDMBranchMessage("DefaultUserName");
      UserImage = VelPDMBranchMessage("DefaultUserImage");
    } else {
      if (UserImage.IsEmpty()) {
        const VelUnicodeString base = GetKIVAURL();
        UserImage = base.IsEmpty() ? VelUnicodeString(kDefaultPersonImage)
                                   : base + VelUnicodeString("api/user/getpicture/login/") + UserLogin;
      } else if (VelFilePath(UserImage).IsFile()) {
        // A local picture goes to the web view as a path with its
        // backslashes doubled and the drive's colon followed by two more.
        UserImage.ReplaceAll(VelUnicodeString("\\"), VelUnicodeString("\\\\"));
        UserImage.ReplaceSubString(VelUnicodeString(":"), VelUnicodeString(":\\\\"));
      }
      if (UserLogin.IsEmpty()) UserLogin = VelPDMBranchMessage("DefaultUserLogin");
      if (UserName.IsEmpty()) UserName = VelPDMBranchMessage("DefaultUserName");
    }
    UserInfoCached = true;
  }
  login = UserLogin;
  name = UserName;
  picture = UserImage;
  return S_OK;
}

VelUnicodeString VelPDMBranchGeneralManager::GetKIVAURL() {
  VelUnicodeString address = Setting("T3DKIVAER_URL");
  VelUnicodeString domain = Setting(kServerDomainSetting);
  if (domain.IsEmpty()) domain = VelUnicodeString(kDefaultServerDomain);
  // The platform server is reached without its port and application path.
  address.ReplaceSubString(domain + VelUnicodeString(":443/tallis"), domain);
  return FixURL(address);
}

VelUnicodeString VelPDMBranchGeneralManager::FixURL(const VelUnicodeString& address) {
  VelUnicodeString fixed(address);
  fixed.ToLower();
  if (!fixed.IsEmpty() && fixed[fixed.GetLengthInChar() - 1] != U'/') fixed += VelUnicodeString("/");
  return fixed;
}
