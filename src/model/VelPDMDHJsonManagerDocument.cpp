// The map document: life of the manager, loading, the initial map, output,
// the error setting, the section accessors and state logging.
#include "VelPDMDHJsonManager.h"

#include "VelPDMDHJsonManagerLog.h"
#include "VelPDMDHMapLookups.h"

#include "VelEnvironment.h"
#include "VelMsgCatalog.h"
#include "VelString.h"
#include "VelUnicodeString.h"

namespace {

const char kCatalog[] = "VelPLMNexavo";

// The folder address under which the web view finds node images when the
// loader gives none: http://<server>/Branching/images/, the server being the
// setting DESIGNMAP_IMAGE_SERVER (default localhost:8080, where the designmap
// tool serves the web view).
VelPDMDHString DefaultImageFolderAddress() {
  const char* server = VelGetEnv("DESIGNMAP_IMAGE_SERVER");
  VelPDMDHString address("http://");
  address += (server && *server) ? server : "localhost:8080";
  address += "/Branching/images/";
  return address;
}

VelPDMDHString CatalogText(const char* key) {
  const VelUnicodeString text = VelMsgCatalog::BuildMessage(VelString(kCatalog), VelString(key), nullptr, 0,
                                                            VelUnicodeString());
  return VelPDMDHString(text.ConvertToChar());
}

// One context menu entry of the initial map: id, text, icon and, except for
// the separator, the external command flag and the node count.
void AppendMenuEntry(VelPDMDHString& out, const char* id, const VelPDMDHString& text, const char* icon,
                     bool separator) {
  out += "{\"id\":\"";
  out += id;
  out += "\",\"text\":\"";
  out += text;
  out += "\",\"icon\":\"";
  out += icon;
  out += "\"";
  if (!separator) out += ", \"externalcommand\":\"no\",\"maxnodes\":\"1\"";
  out += "}";
}

}  // namespace

VelPDMDHJsonManager::VelPDMDHJsonManager()
    : lookupsChangeCount_(0),
      lookupsRoot_(nullptr),
      classifiedChangeCount_(0),
      classifiedRoot_(nullptr) {}

VelPDMDHJsonManager::~VelPDMDHJsonManager() = default;

VelPDMDHJsonManager* VelPDMDHJsonManager::GetDHJsonManager() {
  static VelPDMDHJsonManager manager;
  return &manager;
}

void VelPDMDHJsonManager::SetToString(const VelPDMDHString& mapText, VelPDMDHString path,
                                      VelPDMDHString readonly) {
  SetToString(VelPDMDHString(mapText), path, readonly);
}

void VelPDMDHJsonManager::SetToString(VelPDMDHString&& mapText, VelPDMDHString path, VelPDMDHString readonly) {
  if (root_) LogState("Logging state at start of VelPDMDHJsonManager::SetToString");

  // The parse passes over white space itself: the text is parsed where it
  // stands, and kept.
  VelPDMDHString text;
  text.Swap(mapText);
  // The old tree goes before the new one is made, so the new root may reuse
  // its address; what was kept for the old tree is still not taken for the
  // new one, because the destruction raised the change count.
  root_.reset();
  root_ = std::make_unique<VelPDMDHDatum>(VelPDMDHString("root"), VelPDMDHString());
  root_->GetValue().Swap(text);
  root_->Parse();

  if (VelPDMDHDatum* settings = GetSettingsDatum()) {
    // Stored as every other text that reaches the map: a scratch folder whose
    // name holds a double quote would otherwise end the value early, and the
    // next load of the stored map would lose everything after it.
    if (path.Size()) settings->SetMemberValue("path", VelPDMDHString::MakeSafe(path));
    if (readonly.Size()) settings->SetMemberValue("readonly", VelPDMDHString::MakeSafe(readonly));
    settings->SetMemberValue("error", VelPDMDHString::MakeSafe(VelPDMDHString()));
  }

  LogState("Logging state at end of VelPDMDHJsonManager::SetToString");
}

void VelPDMDHJsonManager::SetToInitialString(const VelPDMDHString& name, const VelPDMDHString& imageUrl,
                                             const VelPDMDHString& description,
                                             const VelPDMDHString& productId, const VelPDMDHString& repId,
                                             const VelPDMDHString& repTime, const VelPDMDHString& path) {
  if (root_) LogState("Logging state at start of VelPDMDHJsonManager::SetToInitialString");

  const VelPDMDHString initial =
      InitialString(VelPDMDHString::MakeSafe(name), VelPDMDHString::MakeSafe(imageUrl),
                    VelPDMDHString::MakeSafe(description), VelPDMDHString::MakeSafe(productId),
                    VelPDMDHString::MakeSafe(repId), VelPDMDHString::MakeSafe(repTime));
  // SetToString escapes the path itself.
  SetToString(initial, path, VelPDMDHString());
  ClearError();

  LogState("Logging state at end of VelPDMDHJsonManager::SetToInitialString");
}

VelPDMDHString VelPDMDHJsonManager::InitialString(const VelPDMDHString& name, const VelPDMDHString& imageUrl,
                                                  const VelPDMDHString& description,
                                                  const VelPDMDHString& productId,
                                                  const VelPDMDHString& repId,
                                                  const VelPDMDHString& repTime) {
  // Menu texts come from the catalog and are inserted as they are.
  const VelPDMDHString viewReadOnly = CatalogText("NodeContextMenu.ViewReadOnly");
  const VelPDMDHString createBranch = CatalogText("NodeContextMenu.CreateConceptBranch");
  const VelPDMDHString comments = CatalogText("NodeContextMenu.Comments");
  const VelPDMDHString allComments = CatalogText("NodeContextMenu.AllComments");
  const VelPDMDHString createPoint = CatalogText("NodeContextMenu.CreateConceptPoint");
  const VelPDMDHString openEdit = CatalogText("NodeContextMenu.OpenEdit");
  const VelPDMDHString properties = CatalogText("NodeContextMenu.Properties");

  VelPDMDHString t;
  t += "{\"settings\":{\"format\":\"2\",\"refresh\":\"full\",\"direction\":\"south\",\"treetype\":\"balanced\",\"path\":\"";
  t += DefaultImageFolderAddress();
  t += "\",\"error\":\"\",\"readonly\":\"\"},\"nodes\":[{\"id\":\"1\",\"on\":\"y\",\"name\":\"";
  t += name;
  t += "\",\"imageurl\":\"";
  t += imageUrl;
  t += "\",\"rmbmenu\":\"1\",\"type\":\"leaf\",\"desc\":\"";
  t += description;
  t += "\",\"createdby\":\"\",\"createddate\":\"\",\"modifiedby\":\"\",\"modifieddate\":\"\",\"status\":\"none\"}],"
       "\"connections\":[],\"rmbmenuitems\":[";
  AppendMenuEntry(t, "0", VelPDMDHString("Separator"), "DovUiPDMViewReadOnly.png", true);
  t += ",";
  AppendMenuEntry(t, "1", viewReadOnly, "DovUiPDMViewReadOnly.png", false);
  t += ",";
  AppendMenuEntry(t, "2", createBranch, "DovUiPDMCreateBranch.png", false);
  t += ",";
  AppendMenuEntry(t, "3", comments, "DovUiPDMAddViewComment.png", false);
  t += ",";
  AppendMenuEntry(t, "4", allComments, "DovUiPDMAddViewComment.png", false);
  t += ",";
  AppendMenuEntry(t, "5", createPoint, "DovUiPDMCreateDesignPoint.png", false);
  t += ",";
  AppendMenuEntry(t, "6", openEdit, "DovUiPDMOpenModel.png", false);
  t += ",";
  AppendMenuEntry(t, "7", properties, "UmoLifecycleNexavoNodeProperties.png", false);
  t += "],\"rmbmenu\":[";
  t += "{\"id\":\"1\",\"rmbitems\":[{\"item\":\"6\"},{\"item\":\"2\"},{\"item\":\"5\"},{\"item\":\"0\"},{\"item\":\"3\"}]},";
  t += "{\"id\":\"2\",\"rmbitems\":[{\"item\":\"1\"},{\"item\":\"2\"},{\"item\":\"0\"},{\"item\":\"7\"},{\"item\":\"3\"}]}";
  t += "],\"people\":[],\"comments\":[],\"nodeproperties\":[{\"id\":\"1\",\"productid\":\"";
  t += productId;
  t += "\",\"repid\":\"";
  t += repId;
  t += "\",\"reptime\":\"";
  t += repTime;
  t += "\",\"vault\":\"normal\" ,\"savetimestampafterpreviousconceptpoint\":\"\"}]}";
  return t;
}

void VelPDMDHJsonManager::FromFile(const char* file, const VelPDMDHString& path) {
  VelPDMDHString text;
  text.FromFile(file);
  SetToString(text, path, VelPDMDHString());
}

char* VelPDMDHJsonManager::ToCharacterString() {
  if (!root_) return nullptr;
  root_->SerializeCompact(text_);
  return text_.ToCharString();
}

bool VelPDMDHJsonManager::WriteCharacterString(VelPDMDHString& text) {
  if (!root_) {
    text = VelPDMDHString();
    return false;
  }
  root_->SerializeCompact(text);
  return true;
}

void VelPDMDHJsonManager::ToFile(const char* file) {
  VelPDMDHString layout;
  if (root_) root_->Serialize(layout);
  layout.ToFile(file);
}

void VelPDMDHJsonManager::SetError(const VelPDMDHString& message) {
  if (root_) LogState("Logging state at start of VelPDMDHJsonManager::SetError");
  SetErrorPrivate(message);
  if (root_) LogState("Logging state at end of VelPDMDHJsonManager::SetError");
}

void VelPDMDHJsonManager::SetErrorPrivate(const VelPDMDHString& message) {
  if (VelPDMDHDatum* settings = GetSettingsDatum()) {
    // Clearing an error that is not there changes nothing, so it leaves the
    // map (and the lookups kept from it) as they are.
    SetMemberIfChanged(settings, "error", VelPDMDHString::MakeSafe(message));
  }
}

HRESULT VelPDMDHJsonManager::FailureReturn(const VelPDMDHString& /*message*/) { return E_FAIL; }

void VelPDMDHJsonManager::ClearError() { SetErrorPrivate(VelPDMDHString()); }

VelPDMDHDatum* VelPDMDHJsonManager::GetSettingsDatum() { return VelPDMDHDatum::FindChildOf(root_.get(), "settings"); }
VelPDMDHDatum* VelPDMDHJsonManager::GetNodesDatum() { return VelPDMDHDatum::FindChildOf(root_.get(), "nodes"); }
VelPDMDHDatum* VelPDMDHJsonManager::GetConnectionsDatum() {
  return VelPDMDHDatum::FindChildOf(root_.get(), "connections");
}
VelPDMDHDatum* VelPDMDHJsonManager::GetNodePropertiesDatum() {
  return VelPDMDHDatum::FindChildOf(root_.get(), "nodeproperties");
}
VelPDMDHDatum* VelPDMDHJsonManager::GetPeopleDatum() { return VelPDMDHDatum::FindChildOf(root_.get(), "people"); }
VelPDMDHDatum* VelPDMDHJsonManager::GetCommentsDatum() { return VelPDMDHDatum::FindChildOf(root_.get(), "comments"); }

void VelPDMDHJsonManager::LogState(char* comment) {
  // The state is written out only for an active log: nothing else reads the
  // buffer before ToCharacterString writes it again, and writing the map at
  // every logging point would cost each operation two writes of the whole
  // map.
  VelPDMDHJsonManagerLog* log = VelPDMDHJsonManagerLog::Singleton();
  if (!comment || !root_ || !log->IsActive()) return;
  root_->SerializeCompact(text_);
  if (text_.Size()) log->LogState(comment, text_.ToCharString());
}
