// The image pass: node statuses, titles, representation stamps and pictures.
//
// After every load or refresh of the map the manager brings it in line with
// the PLM database: every leaf product is looked up (in an editor window, or
// else in the database), nodes whose product has gone are marked "deleted",
// the current title and 3D shape stamp of each product are taken over, and
// the pictures missing from the scratch folder are drawn: a live state from
// the product itself, a past state from the iteration service. A picture is
// named after its representation and that representation's stamp, so its
// presence in the folder says it was drawn for that state, by this process
// or an earlier one, and it is never drawn twice.
//
// Identifiers and stamps travel raw, as the PLM database gives them and as
// the map model takes and hands them out; node names are handed out as the
// map stores them (escaped), so a title is compared with a name in that form.
#include "VelPDMBranchGeneralManager.h"

#include "VelPDMBranchIterationServices.h"
#include "VelPDMBranchPictureDrawer.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHSessionProducts.h"
#include "VelPDMDHString.h"
#include "VelPDMDHUtils.h"

#include "VelPDMDHDatum.h"

#include "VelFile.h"
#include "VelFilePath.h"
#include "VelPLMBitmapServices.h"
#include "VelPLMSession.h"
#include "VelPixelImage.h"
#include "VelString.h"
#include "VelWatchedFolder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace {

// The iteration service's picture is asked for at this size and cropped to
// the node picture size, as the live pictures are.
constexpr float kIterationPreviewWidth = 1200.0f;
constexpr float kIterationPreviewHeight = 960.0f;
constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;
constexpr const char* kPictureFormat = "PNG";

constexpr const char* kStatusNone = "none";
constexpr const char* kStatusDeleted = "deleted";

// The bytes of a host text, as the map model takes them (UTF-8).
VelPDMDHString ToMapText(const VelUnicodeString& text) {
  const std::string& bytes = text.Bytes();
  return VelPDMDHString(bytes.data(), static_cast<unsigned int>(bytes.size()));
}

// A text of the map model as a host text.
VelUnicodeString FromMapText(const VelPDMDHString& bytes) {
  VelUnicodeString text;
  if (text.BuildFromUTF8(bytes.ToCharString(), bytes.Size()) < 0) text = VelUnicodeString(bytes.ToCharString());
  return text;
}

// The "reptime" of a node; empty when it has none.
VelPDMDHString RepTimeOf(VelPDMDHJsonManager& map, const VelPDMDHString& nodeId) {
  VelPDMDHString nodeProductId, nodeRepId, repTime, vault;
  map.GetNodeProperties(nodeId, nodeProductId, nodeRepId, repTime, vault);
  return repTime;
}

// Whether the bytes are all ASCII: a map text of them is its own host text,
// byte for byte.
bool IsAscii(const char* bytes, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<unsigned char>(bytes[i]) >= 0x80) return false;
  }
  return true;
}

// The bytes of the host text of a map text, as FromMapText gives them: the
// map text's own bytes when they are ASCII (an identifier or a stamp is, as
// a rule), else those of the host text, kept in storage.
std::string_view HostView(std::string_view text, std::string& storage) {
  if (IsAscii(text.data(), text.size())) return text;
  storage = FromMapText(VelPDMDHString(text.data(), static_cast<unsigned int>(text.size()))).Bytes();
  return storage;
}

std::string HostBytes(std::string_view text) {
  std::string storage;
  return std::string(HostView(text, storage));
}

// The host text of bytes that a host text gave (valid UTF-8).
VelUnicodeString HostText(std::string bytes) {
  VelUnicodeString text;
  text.BuildFromUTF8(std::move(bytes));
  return text;
}

// The picture file name of a representation state, from the bytes of the
// host texts: GetDesignMapImageFileName joins the same bytes.
std::string PictureName(std::string_view repId, std::string_view repTime) {
  std::string name;
  name.reserve(repId.size() + repTime.size() + 5);
  name += repId;
  name += '_';
  name += repTime;
  name += ".png";
  return name;
}

// VelPDMDHIsPlainFileName on the bytes of the name: not empty, not "." or
// "..", and no slash, backslash or colon (ASCII bytes, never part of another
// UTF-8 character).
bool IsPlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// Whether the node name stored in the map is the title, stored as the map
// stores it (escaped). A title without a byte to escape is compared as it
// is, without making its escaped copy.
bool IsStoredTitle(std::string_view name, const VelUnicodeString& title) {
  const std::string& bytes = title.Bytes();
  if (!VelPDMDHString::IsSafe(bytes.data(), bytes.size())) {
    const VelPDMDHString safe = VelPDMDHString::MakeSafe(ToMapText(title));
    return name == std::string_view(safe.ToCharString(), safe.Size());
  }
  return name == std::string_view(bytes);
}

// UpdateProductNodeTitle on the product's live node: the title is taken
// over when the node's name is another. titleStored: the node's name is the
// title (IsStoredTitle), looked at before the map changed.
HRESULT TakeOverTitle(VelPDMDHJsonManager& map, bool hasNode, bool titleStored, const VelPDMDHString& productId,
                      const VelPDMDHString& repId, const VelUnicodeString& title, bool& changed) {
  changed = false;
  // GetNodeData of the node's number fails without a node record.
  if (!hasNode) return E_FAIL;

  // The node keeps its name escaped: the title is compared in that form, so
  // that a title holding a quote or a backslash is not taken for a new one
  // on every pass.
  if (titleStored) return S_OK;

  // Only in memory: the next command that stores the map stores the name.
  map.RefreshProductInfo(productId, repId, VelPDMDHString(), VelPDMDHString(), ToMapText(title));
  changed = true;
  return S_OK;
}

// Whether a stored text (a view of the map) reads, in raw form, as the
// bytes raw: the stored text's own bytes unless it holds an escape.
bool ReadsAs(std::string_view stored, const VelPDMDHString& raw) {
  if (stored.find('\\') == std::string_view::npos) return stored == std::string_view(raw.ToCharString(), raw.Size());
  VelPDMDHString text(stored.data(), static_cast<unsigned int>(stored.size()));
  text.RestoreControlCharacters();
  return text == raw;
}

// The entry at position of a list that may be shorter: null beyond its end.
VelIPLMComponent_var EntryAt(const VelListValVelIPLMComponent_var& list, int position) {
  return position <= list.Size() ? list[position] : VelIPLMComponent_var();
}

// The physical id of a component; empty when it gives no identificator.
std::string PhysicalIdOf(const VelIPLMComponent_var& component) {
  if (component.Get() == nullptr) return std::string();
  VelIAdpPLMIdentificator* pointer = nullptr;
  const HRESULT hr = component->GetAdpIdentificator(pointer);
  const VelIAdpPLMIdentificator_var identificator = VelIAdpPLMIdentificator_var::Adopt(pointer);
  if (FAILED(hr) || identificator.Get() == nullptr) return std::string();
  return identificator->PhysicalId();
}

// The process's watch of the scratch folder, kept from pass to pass: a pass
// learns from it what changed in the folder since the last one instead of
// listing thousands of pictures. Made once and never deleted, like the
// other process-wide services.
VelWatchedFolder& WatchedScratchFolder() {
  static VelWatchedFolder* const folder = new VelWatchedFolder();
  return *folder;
}

// The pictures of the scratch folder. A pass over a large map asks for the
// picture of every node. Where the folder is watched, its names are those
// the watch keeps, brought up to date at the first look of the pass. Where
// it cannot be watched, one listing of the folder costs far less than a
// look at each of thousands of files, while a few pictures (the products
// shown in windows) are looked at one by one, which costs less than the
// listing: so the first kLooksBeforeListing are looked at on disk, and the
// folder is listed at the next one. Either way a name the folder's names
// lack is still looked for on disk, so that a picture drawn since (earlier
// in the same pass, or by another process) is found.
class ScratchPictures {
 public:
  explicit ScratchPictures(const VelUnicodeString& folder) : folder_(folder) {}
  const VelFilePath& Folder() const { return folder_; }
  // Whether the folder holds the picture file image (a plain file name).
  bool Has(const std::string& image) {
    Ask();
    if (watch_ == Watch::Watched) return WatchedScratchFolder().Contains(image) || OnDisk(image);
    if (looks_ == kLooksBeforeListing) List();
    if (looks_ <= kLooksBeforeListing) ++looks_;
    return listed_.count(image) != 0 || OnDisk(image);
  }
  // The same for a picture looked for again and again (those of past
  // states, kept from pass to pass): seenAt is the watch's removal count
  // when the watch last held the name, 0 when it did not. While no name
  // has left the watch since, the picture is there without a look.
  bool Has(const std::string& image, unsigned long long& seenAt) {
    Ask();
    if (watch_ != Watch::Watched) return Has(image);
    const VelWatchedFolder& watched = WatchedScratchFolder();
    if (seenAt == watched.RemovalCount()) return true;
    seenAt = watched.Contains(image) ? watched.RemovalCount() : 0;
    return seenAt != 0 || OnDisk(image);
  }

 private:
  static constexpr int kLooksBeforeListing = 32;
  enum class Watch { Unasked, Watched, Unwatched };
  // Brings the watch up to date at the first look of the pass.
  void Ask() {
    if (watch_ != Watch::Unasked) return;
    watch_ = WatchedScratchFolder().Update(folder_.ToUnicodeString()) == S_OK ? Watch::Watched : Watch::Unwatched;
  }
  bool OnDisk(const std::string& image) const { return (folder_ + HostText(image)).IsFile(); }
  void List() {
    std::vector<VelUnicodeString> names;
    if (FAILED(VelListFiles(folder_.ToUnicodeString(), names))) return;
    for (const VelUnicodeString& name : names) listed_.insert(name.Bytes());
  }

  VelFilePath folder_;
  Watch watch_ = Watch::Unasked;
  int looks_ = 0;
  std::unordered_set<std::string> listed_;
};

// A past state of the map: a node that is not a leaf, with the stamp of its
// representation (the bytes of its host text) and the name of its picture.
// drawable: the name can be a file in the scratch folder. The name is made
// of texts of a stored map: one that is not a plain file name would put the
// picture outside the folder, and a NUL would cut it short.
struct PastState {
  PastState(std::string_view repId, std::string_view repTime)
      : image(PictureName(repId, repTime)), repTimeAt(repId.size() + 1), repTimeSize(repTime.size()),
        drawable(IsPlainName(image) && image.find('\0') == std::string::npos),
        seenAt(0) {}
  // Whether this is the state of the representation repId at repTime (its
  // picture name is theirs).
  bool Is(std::string_view repId, std::string_view repTime) const {
    const std::string_view name(image);
    return repTimeAt == repId.size() + 1 && repTimeSize == repTime.size() &&
           name.size() == repTimeAt + repTimeSize + 4 && name.substr(0, repId.size()) == repId &&
           name.substr(repTimeAt, repTimeSize) == repTime;
  }
  std::string RepTime() const { return image.substr(repTimeAt, repTimeSize); }

  std::string image;
  // Where the stamp's bytes lie in image (repId "_" repTime ".png").
  std::size_t repTimeAt;
  std::size_t repTimeSize;
  bool drawable;
  unsigned long long seenAt;  // see ScratchPictures::Has
};
// The past states of each product (by the bytes of its host id), in node
// order.
typedef std::unordered_map<std::string, std::vector<PastState>> PastStates;

// One walk over the map's nodes, so that the pictures of every product's
// past states are found without a walk per product: on a map of thousands
// of products that walk would make the pass quadratic. The walk is kept for
// the next pass while no datum of the process changed since it was made
// (VelPDMDHDatum::ChangeCount stands still), which is the case after a
// command that left the map as it was: its states, names and links are
// then what they were.
//
// A past state is frozen: a later map (loaded anew, or grown) shows it as it
// was, and its picture is the same file. So a new walk takes over from the
// last one each state that the product still shows at the same place in
// its list, with what the pass learnt of its picture (ScratchPictures::Has),
// and makes only the others anew: after another user stored the map, most
// states are those of the map held before.
PastStates& PastStatesOf(VelPDMDHJsonManager& map) {
  static struct {
    const VelPDMDHJsonManager* map = nullptr;
    unsigned long long changeCount = 0;
    PastStates states;
  } kept;
  const unsigned long long changeCount = VelPDMDHDatum::ChangeCount();
  if (kept.map == &map && kept.changeCount == changeCount) return kept.states;

  kept.map = nullptr;
  std::vector<VelPDMDHJsonManager::PastState> past;
  map.GetPastStates(past);
  PastStates states;
  // A product's states mostly follow one another: the lists of the last
  // product are used again without a look-up by its id.
  std::string_view lastProduct;
  std::vector<PastState>* list = nullptr;
  std::vector<PastState>* before = nullptr;  // the product's states in the last walk
  for (const VelPDMDHJsonManager::PastState& node : past) {
    std::string idStorage, timeStorage;
    const std::string_view repId = HostView(node.repId, idStorage);
    const std::string_view repTime = HostView(node.repTime, timeStorage);
    if (!list || lastProduct != node.productId) {
      std::string productId = HostBytes(node.productId);
      const auto found = kept.states.find(productId);
      before = found != kept.states.end() ? &found->second : nullptr;
      list = &states[std::move(productId)];
      lastProduct = node.productId;
    }
    const std::size_t position = list->size();
    if (before && position < before->size() && (*before)[position].Is(repId, repTime)) {
      list->push_back(std::move((*before)[position]));
    } else {
      list->emplace_back(repId, repTime);
    }
  }
  kept.states.swap(states);
  kept.map = &map;
  kept.changeCount = changeCount;
  return kept.states;
}

// Draws the missing pictures of one product's past states, in node order:
// the product's representation is selected on the iteration service once,
// at the first state that needs a picture (a failed selection is tried
// again at the next one), and each picture is asked for at the preview size
// and cropped. changed is true when a picture was wanted, made or not. The
// result is that of the last step done.
HRESULT DrawPastStates(VelPDMBranchIterationServices* services, VelIPLMComponent_var& representation,
                       std::vector<PastState>& states, ScratchPictures& pictures, bool& changed) {
  HRESULT hr = S_OK;
  bool representationSet = false;
  for (PastState& state : states) {
    if (!state.drawable || pictures.Has(state.image, state.seenAt)) continue;

    if (!representationSet) {
      VelIAdpPLMIdentificator* pointer = nullptr;
      if (representation.Get() != nullptr) representation->GetAdpIdentificator(pointer);
      const VelIAdpPLMIdentificator_var identificator = VelIAdpPLMIdentificator_var::Adopt(pointer);
      if (services && identificator.Get() != nullptr) {
        hr = services->SetRepresentation(identificator);
        if (FAILED(hr)) {
          changed = true;
          continue;
        }
      }
      representationSet = true;
    }

    hr = E_FAIL;
    if (services) {
      const VelUnicodeString repTime = HostText(state.RepTime());
      VelPixelImage* previewPointer = nullptr;
      hr = services->GetIterationPreview(repTime, kIterationPreviewWidth, kIterationPreviewHeight, previewPointer);
      const VelPixelImage_var preview = VelPixelImage_var::Adopt(previewPointer);
      if (preview.Get() != nullptr) {
        VelPixelImage* croppedPointer = nullptr;
        VelPLMBitmapServices::PDMCropImage(preview.Get(), croppedPointer, kPictureWidth, kPictureHeight);
        const VelPixelImage_var cropped = VelPixelImage_var::Adopt(croppedPointer);
        if (cropped.Get() != nullptr) {
          const VelFilePath path = pictures.Folder() + HostText(state.image);
          cropped->WriteToFile(VelString(kPictureFormat), VelString(path.ToUnicodeString()));
        }
      }
    }
    // Also when no picture came: the node's picture is still missing and
    // the next pass tries again.
    changed = true;
  }
  return hr;
}

// The live node of an opened product takes the product's current 3D shape
// stamp and the picture name of that state (image), which is then drawn.
HRESULT TakeOverLiveState(VelPDMDHJsonManager* map, const VelIPLMComponent_var& product,
                          const VelUnicodeString& productId, const VelUnicodeString& repId, VelUnicodeString& repTime,
                          bool& changed, VelUnicodeString& image) {
  changed = false;
  if (product.Get() == nullptr) return E_FAIL;

  VelUnicodeString newRepId, newStamp, newTitle;
  const HRESULT hr = VelPDMDHUtils::GetDesignMapProductRepRefIDParams(product, newRepId, newStamp, newTitle);
  if (FAILED(hr)) return hr;

  repTime = newStamp;
  image = VelPDMDHUtils::GetDesignMapImageFileName(repId, newStamp);
  if (map) {
    map->RefreshProductInfo(ToMapText(productId), ToMapText(repId), ToMapText(newStamp), ToMapText(image),
                            VelPDMDHString());
    changed = true;
  }
  return hr;
}

// What the last pass left, for the next one:
//   - the map it ran on and the map's change count when it ended, and the
//     products (the bytes of their host ids) it marked deleted. Every other
//     product's nodes it left "none"; while the count stands still they
//     still are, and the next pass need not set them again;
//   - when it ended with S_OK and nothing changed (quiet), what else it saw:
//     the session, the database's changes as of its look, and the scratch
//     folder, watched, with the count of files gone from it. A pass that
//     finds the same map untouched, the same session, no change in the
//     database and no file gone would look up the same products and find
//     them as before, find every picture there, take over no title or
//     stamp, set the statuses as they are and end with S_OK and nothing
//     changed; so it is not made. (Under test, a failure armed at a fault
//     point always gets a whole pass.)
struct LastPass {
  const VelPDMDHJsonManager* map = nullptr;
  unsigned long long changeCount = 0;
  std::set<std::pair<std::string, std::string>> deleted;
  bool quiet = false;
  std::uint64_t sessionGeneration = 0;
  std::uint64_t storeMark = 0;
  std::string folder;
  unsigned long long removals = 0;
};
LastPass& TheLastPass() {
  static LastPass* const pass = new LastPass();
  return *pass;
}

}  // namespace

HRESULT VelPDMBranchGeneralManager::UpdateAllImages(bool& changed) {
  HRESULT hr = E_FAIL;
  changed = false;
  if (!JsonManager) return E_FAIL;

  // The pass reads the database thousands of times and writes nothing
  // unless it draws: one snapshot for all its reads, and the objects keep
  // what they read until it ends (or something is written).
  const VelPLMSession::ReadScope readScope;

  LastPass& last = TheLastPass();
  const bool mapUntouched = last.map == JsonManager && last.changeCount == VelPDMDHDatum::ChangeCount();

  // A pass that would find what the last one found is not made.
  std::uint64_t storeMark = last.storeMark;
  const bool databaseUnchanged = VelPLMSession::Get().DatabaseUnchangedSince(storeMark);
  const VelUnicodeString folder = VelPDMDHUtils::GetDesignMapFilePath();
  const bool watched = WatchedScratchFolder().Update(folder) == S_OK;
  const bool same = last.quiet && mapUntouched && databaseUnchanged && watched &&
                    last.sessionGeneration == VelPLMSession::Get().Generation() && last.folder == folder.Bytes() &&
                    last.removals == WatchedScratchFolder().RemovalCount();
  last.storeMark = storeMark;
  if (same) return S_OK;

  int count = 0;
  GetNumProducts(count);

  std::set<std::pair<std::string, std::string>> deletedBefore, deleted;
  deletedBefore.swap(last.deleted);
  last.map = nullptr;
  last.quiet = false;

  VelListValVelIPLMComponent_var openedProducts, openedReps;
  VelListValVelUnicodeString closedIds, closedRepIds;
  // One listing of the session for the look-ups of every product.
  VelPDMDHSessionProducts inSession;
  for (int p = 1; p <= count; ++p) {
    VelPDMDHString nodeId, leafProductId, leafRepId, repTime, vault;
    JsonManager->GetProduct(static_cast<unsigned int>(p), nodeId, leafProductId, leafRepId, repTime, vault);
    const VelUnicodeString productId = FromMapText(leafProductId);
    const VelUnicodeString repId = FromMapText(leafRepId);

    // Statuses are decided afresh on every pass: a product that a failed
    // look-up marked deleted before is "none" again once it is found.
    if (!mapUntouched || deletedBefore.count({productId.Bytes(), repId.Bytes()}) != 0) {
      JsonManager->SetStatusFlag(ToMapText(productId), ToMapText(repId), kStatusNone, VelPDMDHString());
    }

    VelIPLMComponent_var product;
    hr = inSession.Find(productId, product);
    if (SUCCEEDED(hr) && product.Get() != nullptr) {
      openedProducts.Append(product);
      VelIPLMComponent_var rep;
      hr = VelPDMDHUtils::GetProduct3DShapeRepReference(product, rep);
      if (SUCCEEDED(hr) && rep.Get() != nullptr) openedReps.Append(rep);
    } else {
      closedIds.Append(productId);
      closedRepIds.Append(repId);
    }
  }

  // The products shown in no window are looked up in the database; each
  // list has one entry per id, null for an object the database lacks.
  VelListValVelIPLMComponent_var closedProducts, closedReps;
  if (closedIds.Size() > 0) {
    hr = VelPDMDHUtils::GetListOfComponents(closedIds, closedProducts);
    if (SUCCEEDED(hr)) hr = VelPDMDHUtils::GetListOfComponents(closedRepIds, closedReps);
  }
  // A failed product look-up leaves the representation list empty: every
  // closed product then counts as not found, and the pass reports the
  // failure.
  for (int k = 1; k <= closedIds.Size(); ++k) {
    if (EntryAt(closedProducts, k).Get() == nullptr || EntryAt(closedReps, k).Get() == nullptr) {
      JsonManager->SetStatusFlag(ToMapText(closedIds[k]), ToMapText(closedRepIds[k]), kStatusDeleted,
                                 VelPDMDHString());
      deleted.insert({closedIds[k].Bytes(), closedRepIds[k].Bytes()});
    }
  }

  if (SUCCEEDED(hr)) {
    // The live pictures of both lists are drawn while the pass goes on; it
    // ends once they are in the folder, or, under a deferral, the command
    // that made it ends then.
    VelPDMBranchPictureDrawer own;
    VelPDMBranchPictureDrawer* const deferred = VelPDMBranchPictureDrawer::Deferred();
    VelPDMBranchPictureDrawer& drawer = deferred ? *deferred : own;
    bool openedChanged = false;
    hr = UpdateLeafAndIterationImages(openedProducts, openedReps, openedChanged, true, drawer);
    changed = openedChanged;
    if (SUCCEEDED(hr)) {
      bool closedChanged = false;
      hr = UpdateLeafAndIterationImages(closedProducts, closedReps, closedChanged, false, drawer);
      changed = openedChanged || closedChanged;
    }
    const HRESULT drawn = own.Finish();
    if (SUCCEEDED(hr) && FAILED(drawn)) hr = drawn;
  }
  last.map = JsonManager;
  last.changeCount = VelPDMDHDatum::ChangeCount();
  last.deleted.swap(deleted);
  if (hr == S_OK && !changed && storeMark != 0 && watched) {
    last.quiet = true;
    last.sessionGeneration = VelPLMSession::Get().Generation();
    last.folder = folder.Bytes();
    last.removals = WatchedScratchFolder().RemovalCount();
  }
  return hr;
}

HRESULT VelPDMBranchGeneralManager::UpdateLeafAndIterationImages(const VelListValVelIPLMComponent_var& products,
                                                                 const VelListValVelIPLMComponent_var& reps,
                                                                 bool& changed, bool opened) {
  VelPDMBranchPictureDrawer drawer;
  HRESULT hr = UpdateLeafAndIterationImages(products, reps, changed, opened, drawer);
  const HRESULT drawn = drawer.Finish();
  return SUCCEEDED(hr) && FAILED(drawn) ? drawn : hr;
}

HRESULT VelPDMBranchGeneralManager::UpdateLeafAndIterationImages(const VelListValVelIPLMComponent_var& products,
                                                                 const VelListValVelIPLMComponent_var& reps,
                                                                 bool& changed, bool opened,
                                                                 VelPDMBranchPictureDrawer& drawer) {
  changed = false;
  // An opened product whose 3D shape was not found leaves the lists of
  // different length: nothing can be paired, so nothing is done.
  if (products.Size() != reps.Size()) return E_FAIL;

  // A product with a 3D shape stamp: its past states are drawn at the end.
  struct Shaped {
    std::string productId;  // the bytes of its host text
    VelIPLMComponent_var rep;
  };
  // A live state whose picture is missing.
  struct Missing {
    VelIPLMComponent_var product;
    VelUnicodeString productId;
    VelUnicodeString repId;
    VelUnicodeString repTime;
  };
  std::vector<Shaped> shaped;
  std::vector<Missing> missing;

  HRESULT hr = S_OK;
  ScratchPictures pictures(VelPDMDHUtils::GetDesignMapFilePath());
  for (int i = 1; i <= products.Size(); ++i) {
    const VelIPLMComponent_var& product = products[i];
    VelIPLMComponent_var rep = reps[i];
    if (product.Get() == nullptr || rep.Get() == nullptr) continue;

    VelUnicodeString repId, repTime, repTitle;
    VelPDMDHUtils::GetDesignMapIDParams(rep, repId, repTime, repTitle);
    VelUnicodeString productId, productStamp, title;
    if (FAILED(VelPDMDHUtils::GetDesignMapIDParams(product, productId, productStamp, title))) continue;

    const VelPDMDHString mapProductId = ToMapText(productId);
    const VelPDMDHString mapRepId = ToMapText(repId);
    // The product's live node, looked up once: the refreshes below change
    // no identifier and no link, so it stays the node of the product. What
    // it shows is read before they change it.
    const VelPDMDHJsonManager::LiveNode live =
        JsonManager ? JsonManager->GetLiveNode(mapProductId, mapRepId) : VelPDMDHJsonManager::LiveNode();
    const bool titleStored = live.hasNode && IsStoredTitle(live.name, title);

    if (!repTime.IsEmpty()) {
      shaped.push_back({productId.Bytes(), rep});
      const std::string image = PictureName(repId.Bytes(), repTime.Bytes());
      // A product whose name holds a path separator gets a picture name that
      // cannot be a file in the folder: it goes without a picture rather
      // than failing the whole pass, and so keeps its map usable.
      if (IsPlainName(image) && !pictures.Has(image)) {
        missing.push_back({product, productId, repId, repTime});
      }
      if (JsonManager) {
        // The live node takes the current stamp and its picture. When the
        // picture for that stamp was drawn before (by another process that
        // shares the folder) nothing is drawn, but the node moved to it all
        // the same, and the caller must hear of it.
        // A node that has the stamp already keeps it (the refresh writes the
        // stamp's stored form, which reads back as the stamp): only another
        // stamp is looked at again.
        const VelPDMDHString mapRepTime = ToMapText(repTime);
        // GetNodeProperties gives the empty stamp without a record.
        const bool sameStamp = live.hasProperties ? ReadsAs(live.repTime, mapRepTime) : mapRepTime.Size() == 0;
        const VelPDMDHString nodeId(live.number);
        VelPDMDHString before;
        if (!sameStamp) before = RepTimeOf(*JsonManager, nodeId);
        JsonManager->RefreshProductInfo(mapProductId, mapRepId, mapRepTime,
                                        VelPDMDHString(image.data(), static_cast<unsigned int>(image.size())),
                                        VelPDMDHString());
        if (!sameStamp && RepTimeOf(*JsonManager, nodeId) != before) changed = true;
      }
    }

    bool titleChanged = false;
    hr = JsonManager ? TakeOverTitle(*JsonManager, live.hasNode, titleStored, mapProductId, mapRepId, title,
                                     titleChanged)
                     : E_FAIL;
    changed = changed || titleChanged;
  }

  // Products shown in no window are opened for drawing, all in one opening;
  // the bag keeps them loaded until they are drawn.
  std::unique_ptr<VelOmbLifeCycleRootsBag> bag;
  if (!opened && !missing.empty()) {
    bag = std::make_unique<VelOmbLifeCycleRootsBag>();
    VelListValVelIPLMComponent_var unopened, openedList;
    for (const Missing& entry : missing) unopened.Append(entry.product);
    hr = VelPDMDHUtils::OpenObjectsFromUnopenedComponentList(*bag, unopened, openedList);
    // The opening hands back only what it could open: each entry is paired
    // with its own opened product by identity, never by position, so that a
    // product that failed to open cannot shift another product's picture
    // and stamp onto its node. An entry left unopened is drawn next time.
    std::map<std::string, VelIPLMComponent_var> openedById;
    for (const VelIPLMComponent_var& component : openedList) openedById[PhysicalIdOf(component)] = component;
    for (Missing& entry : missing) {
      const auto found = openedById.find(PhysicalIdOf(entry.product));
      entry.product = found != openedById.end() ? found->second : VelIPLMComponent_var();
    }
  }

  if (SUCCEEDED(hr)) {
    for (Missing& entry : missing) {
      if (entry.product.Get() == nullptr) continue;
      bool drawnChanged = false;
      hr = UpdateOpenedLeafNodeDateAndImage(entry.product, entry.productId, entry.repId, entry.repTime,
                                            drawnChanged, drawer);
      changed = true;
    }
  }

  if (SUCCEEDED(hr) && !shaped.empty() && !JsonManager) hr = E_FAIL;
  if (SUCCEEDED(hr) && !shaped.empty()) {
    // The past states of every product, found in one walk; each product's
    // are drawn as UpdateIterationImages draws them.
    PastStates& states = PastStatesOf(*JsonManager);
    std::vector<PastState> none;
    for (Shaped& entry : shaped) {
      const auto found = states.find(entry.productId);
      bool pastChanged = false;
      hr = DrawPastStates(IterationServices, entry.rep, found != states.end() ? found->second : none, pictures,
                          pastChanged);
      changed = changed || pastChanged;
    }
  }
  return hr;
}

HRESULT VelPDMBranchGeneralManager::UpdateOpenedLeafNodeDateAndImage(const VelIPLMComponent_var& product,
                                                                     VelUnicodeString& productId,
                                                                     VelUnicodeString& repId,
                                                                     VelUnicodeString& repTime, bool& changed,
                                                                     bool& made) {
  made = false;
  VelUnicodeString image;
  const HRESULT hr = TakeOverLiveState(JsonManager, product, productId, repId, repTime, changed, image);
  if (FAILED(hr)) return hr;
  VelUnicodeString folder = VelPDMDHUtils::GetDesignMapFilePath();
  return VelPDMDHUtils::CreateDesignMapPreviewImage(product, folder, image, made);
}

HRESULT VelPDMBranchGeneralManager::UpdateOpenedLeafNodeDateAndImage(const VelIPLMComponent_var& product,
                                                                     VelUnicodeString& productId,
                                                                     VelUnicodeString& repId,
                                                                     VelUnicodeString& repTime, bool& changed,
                                                                     VelPDMBranchPictureDrawer& drawer) {
  VelUnicodeString image;
  HRESULT hr = TakeOverLiveState(JsonManager, product, productId, repId, repTime, changed, image);
  if (FAILED(hr)) return hr;
  // Prepared here, with every PLM call; drawn by the drawer.
  auto picture = std::make_unique<VelPDMDHPreviewPicture>();
  hr = picture->Prepare(product, VelPDMDHUtils::GetDesignMapFilePath(), image);
  if (SUCCEEDED(hr)) drawer.Draw(std::move(picture));
  return hr;
}

HRESULT VelPDMBranchGeneralManager::UpdateIterationImages(VelIPLMComponent_var& representation,
                                                          VelUnicodeString productId, bool& changed) {
  if (!JsonManager) return E_FAIL;
  changed = false;
  PastStates& states = PastStatesOf(*JsonManager);
  const auto found = states.find(productId.Bytes());
  if (found == states.end()) return S_OK;
  ScratchPictures pictures(VelPDMDHUtils::GetDesignMapFilePath());
  return DrawPastStates(IterationServices, representation, found->second, pictures, changed);
}

HRESULT VelPDMBranchGeneralManager::UpdateProductNodeTitle(const VelIPLMComponent_var& product,
                                                           VelUnicodeString productId, VelUnicodeString repId,
                                                           VelUnicodeString title, bool& changed) {
  changed = false;
  if (product.Get() == nullptr || !JsonManager) return E_FAIL;
  const VelPDMDHString mapProductId = ToMapText(productId);
  const VelPDMDHString mapRepId = ToMapText(repId);
  const VelPDMDHJsonManager::LiveNode live = JsonManager->GetLiveNode(mapProductId, mapRepId);
  return TakeOverTitle(*JsonManager, live.hasNode, live.hasNode && IsStoredTitle(live.name, title), mapProductId,
                       mapRepId, title, changed);
}
