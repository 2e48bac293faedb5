#include "VelPLMSession.h"

#include "VelPLMDocument.h"
#include "VelPLMFaults.h"
#include "VelPLMProduct.h"
#include "VelPLMRepresentation.h"
#include "VelPLMStore.h"
#include "VelPLMStoreOpen.h"

#include "VelEnvironment.h"
#include "VelUnicodeString.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <utility>
#include <vector>

struct VelPLMSession::KeptAttribute {
  std::string name;
  std::string value;
  // The value as a host text, made at the first read that asks for one.
  std::optional<VelUnicodeString> text;
};

struct VelPLMSession::Kept {
  bool hasInfo = false;
  VelPLMObjectInfo info;
  // Every stored attribute, read at once: one read for all the attributes
  // a pass asks of the object. In the store's order; a name the store gave
  // twice is read with its first value. Beside them, the tag of each name
  // (TagOf) in one small block, which a look-up scans before it compares
  // a name: a read touches the tags and the one attribute it asks for.
  bool hasAttributes = false;
  std::vector<KeptAttribute> attributes;
  std::vector<std::uint64_t> tags;
  bool hasKind = false;
  HRESULT kindResult = E_FAIL;
  std::string representationType;
  bool flag = false;
  bool hasInstances = false;
  std::vector<VelPLMRepInstance> instances;
};

struct VelPLMSession::KeptSearch {
  std::string type;
  std::string attribute;
  std::unordered_set<std::string> values;
  std::vector<std::string> ids;
  std::unordered_set<std::string> found;
};

namespace {

// The tag of an attribute name: its first seven bytes and its length, so
// that names of up to seven bytes have tags of their own, and longer ones
// mostly too.
std::uint64_t TagOf(const std::string& name) {
  std::uint64_t tag = 0;
  std::memcpy(&tag, name.data(), std::min<std::size_t>(name.size(), 7));
  return tag ^ (static_cast<std::uint64_t>(name.size() & 0xFF) << 56);
}

// The key of a values search: every part with its length, so that no two
// queries share one.
std::string SearchKey(const VelPLMValuesSearch& query) {
  std::string key;
  const auto add = [&key](const std::string& part) {
    key += std::to_string(part.size());
    key += ':';
    key += part;
  };
  add(query.type);
  add(query.attribute);
  add(std::to_string(query.limit));
  for (const std::string& value : query.values) add(value);
  return key;
}

}  // namespace

VelPLMSession& VelPLMSession::Get() {
  // Made on first use and never destroyed: live objects unregister from it
  // whenever they go, also while the process ends.
  static VelPLMSession* session = new VelPLMSession();
  return *session;
}

VelPLMStore* VelPLMSession::Store() {
  if (!store_) {
    std::string error;
    if (FAILED(VelPLMOpenDefaultStore(store_, error))) {
      store_.reset();
      lastError_ = error;
    }
  }
  return store_.get();
}

HRESULT VelPLMSession::Open(const std::string& path) {
  Close();
  ++generation_;
  std::string error;
  if (FAILED(VelPLMOpenStore(path, store_, error))) {
    store_.reset();
    lastError_ = error;
    return E_FAIL;
  }
  lastError_.clear();
  return S_OK;
}

void VelPLMSession::Close() {
  ++generation_;
  // A scope open now does not carry over to the next database.
  DropKept();
  scopedStore_ = nullptr;
  shown_.clear();
  dirty_.clear();
  pending_.clear();
  // Releasing may destroy objects, which call Forget: take the list out first.
  std::vector<VelIPLMComponent_var> loaded;
  loaded.swap(loaded_);
  loaded.clear();
  store_.reset();
}

VelPLMSession::ReadScope::ReadScope() {
  VelPLMSession& session = Get();
  if (session.readScopes_++ > 0) return;
  session.scopedStore_ = session.Store();
  if (session.scopedStore_) session.scopedStore_->BeginReadScope();
}

VelPLMSession::ReadScope::~ReadScope() {
  VelPLMSession& session = Get();
  if (--session.readScopes_ > 0) return;
  // What was kept stays for the next scope, which first asks the store
  // what changed in between.
  if (session.scopedStore_ && session.scopedStore_ == session.store_.get()) session.scopedStore_->EndReadScope();
  session.scopedStore_ = nullptr;
}

void VelPLMSession::DropKept() {
  kept_.clear();
  ++forgettings_;
  searches_.clear();
  searchChecks_.clear();
  changeMark_ = 0;
  keeping_ = false;
  looked_ = false;
}

void VelPLMSession::CatchUp() {
  std::vector<std::string> changed;
  std::uint64_t mark = changeMark_;
  const HRESULT hr = store_->ChangesSince(mark, changed);
  // The look itself may have begun the scope's snapshot.
  keptGeneration_ = store_->ReadGeneration();
  looked_ = true;
  if (FAILED(hr)) {
    // Nothing read in this generation is kept; what was kept before waits
    // for the next look, which starts from the same mark.
    keeping_ = false;
    return;
  }
  // A large session forgets rather than grows without end.
  if (hr == S_FALSE || kept_.size() > kMaxKept || searchChecks_.size() + changed.size() > kMaxKept) {
    kept_.clear();
    ++forgettings_;
    searches_.clear();
    searchChecks_.clear();
  } else {
    // What was kept of a changed object goes; its entry stays, empty, where
    // live objects find it (KeptPlace), and is filled again by later reads.
    for (const std::string& id : changed) {
      const auto entry = kept_.find(id);
      if (entry != kept_.end()) *entry->second = Kept();
    }
    // Checked when a search is asked next: most looks find no search kept,
    // or nothing changed.
    if (!searches_.empty()) searchChecks_.insert(searchChecks_.end(), changed.begin(), changed.end());
  }
  changeMark_ = mark;
  keeping_ = true;
}

bool VelPLMSession::DatabaseUnchangedSince(std::uint64_t& mark) {
  VelPLMStore* store = Store();
  std::vector<std::string> ids;
  const std::uint64_t earlier = mark;
  const HRESULT hr = store ? store->ChangesSince(mark, ids) : E_FAIL;
  if (FAILED(hr)) mark = 0;
  return earlier != 0 && hr == S_OK && ids.empty() && !VelPLMFaults::AnyArmed();
}

bool VelPLMSession::Keeping() {
  if (readScopes_ == 0 || !scopedStore_ || scopedStore_ != store_.get()) return false;
  if (!looked_ || store_->ReadGeneration() != keptGeneration_) CatchUp();
  return keeping_;
}

VelPLMSession::Kept* VelPLMSession::KeptOf(const std::string& id, KeptPlace& place) {
  if (!Keeping()) return nullptr;
  // Looked at after Keeping, which may forget entries.
  if (place.kept_ && place.forgettings_ == forgettings_) return place.kept_;
  std::unique_ptr<Kept>& entry = kept_[id];
  if (!entry) entry = std::make_unique<Kept>();
  place.kept_ = entry.get();
  place.forgettings_ = forgettings_;
  return entry.get();
}

VelPLMSession::Kept* VelPLMSession::AttributesOf(Kept& kept, const std::string& id) {
  if (kept.hasAttributes) return &kept;
  VelPLMAttributes attributes;
  if (FAILED(store_->GetAttributes(id, attributes))) return nullptr;
  std::vector<KeptAttribute> values;
  std::vector<std::uint64_t> tags;
  values.reserve(attributes.size());
  tags.reserve(attributes.size());
  for (auto& attribute : attributes) {
    tags.push_back(TagOf(attribute.first));
    values.push_back(KeptAttribute{std::move(attribute.first), std::move(attribute.second), std::nullopt});
  }
  kept.attributes = std::move(values);
  kept.tags = std::move(tags);
  kept.hasAttributes = true;
  return &kept;
}

VelPLMSession::KeptAttribute* VelPLMSession::Find(Kept& kept, const std::string& name) {
  const std::uint64_t tag = TagOf(name);
  for (std::size_t i = 0; i < kept.tags.size(); ++i) {
    if (kept.tags[i] == tag && kept.attributes[i].name == name) return &kept.attributes[i];
  }
  return nullptr;
}

HRESULT VelPLMSession::GetObjectInfo(const std::string& id, VelPLMObjectInfo& info) {
  KeptPlace place;
  VelPLMObjectInfo scratch;
  const VelPLMObjectInfo* found = nullptr;
  const HRESULT hr = ObjectInfoOf(id, place, scratch, found);
  if (SUCCEEDED(hr)) info = found == &scratch ? std::move(scratch) : *found;
  return hr;
}

HRESULT VelPLMSession::ReadObjectInfo(const std::string& id, const std::function<void(const VelPLMObjectInfo&)>& read) {
  KeptPlace place;
  VelPLMObjectInfo scratch;
  const VelPLMObjectInfo* info = nullptr;
  const HRESULT hr = ObjectInfoOf(id, place, scratch, info);
  if (SUCCEEDED(hr)) read(*info);
  return hr;
}

HRESULT VelPLMSession::ObjectInfoOf(const std::string& id, KeptPlace& place, VelPLMObjectInfo& scratch,
                                    const VelPLMObjectInfo*& info) {
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  Kept* kept = KeptOf(id, place);
  if (kept && kept->hasInfo) {
    info = &kept->info;
    return S_OK;
  }
  const HRESULT hr = store->GetObjectInfo(id, scratch);
  if (FAILED(hr)) return hr;
  // Failures are not kept: the caller reads the store's message with them.
  if (kept) {
    kept->hasInfo = true;
    kept->info = std::move(scratch);
    info = &kept->info;
  } else {
    info = &scratch;
  }
  return hr;
}

HRESULT VelPLMSession::GetAttribute(const std::string& id, const std::string& name, std::string& value) {
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  KeptPlace place;
  Kept* kept = KeptOf(id, place);
  if (Kept* read = kept ? AttributesOf(*kept, id) : nullptr) {
    // As the store answers: S_FALSE with the empty text for an attribute
    // the object has not.
    const KeptAttribute* found = Find(*read, name);
    value = found ? found->value : std::string();
    return found ? S_OK : S_FALSE;
  }
  return store->GetAttribute(id, name, value);
}

HRESULT VelPLMSession::GetAttributeText(const std::string& id, const std::string& name, KeptPlace& place,
                                        VelUnicodeString& value) {
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  Kept* kept = KeptOf(id, place);
  if (Kept* read = kept ? AttributesOf(*kept, id) : nullptr) {
    KeptAttribute* found = Find(*read, name);
    if (!found) return S_FALSE;
    if (!found->text) found->text.emplace(found->value.c_str());
    value = *found->text;
    return S_OK;
  }
  std::string text;
  const HRESULT hr = store->GetAttribute(id, name, text);
  if (hr == S_OK) value = VelUnicodeString(text.c_str());
  return hr;
}

HRESULT VelPLMSession::GetRepresentationKind(const std::string& id, std::string& representationType, bool& flag) {
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  KeptPlace place;
  Kept* kept = KeptOf(id, place);
  if (kept && kept->hasKind) {
    if (SUCCEEDED(kept->kindResult)) {
      representationType = kept->representationType;
      flag = kept->flag;
    }
    return kept->kindResult;
  }
  const HRESULT hr = store->GetRepresentationKind(id, representationType, flag);
  // A product is asked too (is it a representation?): its "no" is kept as
  // well, which holds for the snapshot. A database failure is not.
  if (kept && (SUCCEEDED(hr) || hr == E_INVALIDARG)) {
    kept->hasKind = true;
    kept->kindResult = hr;
    if (SUCCEEDED(hr)) {
      kept->representationType = representationType;
      kept->flag = flag;
    }
  }
  return hr;
}

HRESULT VelPLMSession::ListRepresentationInstances(const std::string& id, std::vector<VelPLMRepInstance>& instances) {
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  KeptPlace place;
  Kept* kept = KeptOf(id, place);
  if (kept && kept->hasInstances) {
    instances = kept->instances;
    return S_OK;
  }
  const HRESULT hr = store->ListRepresentationInstances(id, instances);
  if (kept && SUCCEEDED(hr)) {
    kept->hasInstances = true;
    kept->instances = instances;
  }
  return hr;
}

void VelPLMSession::CheckSearches() {
  std::vector<std::string> checks;
  checks.swap(searchChecks_);
  std::unordered_set<std::string> checked;
  for (const std::string& id : checks) {
    if (searches_.empty()) return;
    if (!checked.insert(id).second) continue;
    // A search that found the object may find it no more (or it is gone).
    for (auto it = searches_.begin(); it != searches_.end();) {
      it = it->second->found.count(id) ? searches_.erase(it) : std::next(it);
    }
    if (searches_.empty()) return;
    // One that did not may find it now: its type and attribute decide.
    VelPLMObjectInfo info;
    const HRESULT hr = store_->GetObjectInfo(id, info);
    if (hr == E_INVALIDARG) continue;  // deleted: it is found by none
    if (FAILED(hr)) {
      searches_.clear();
      return;
    }
    std::map<std::string, std::string> values;
    for (auto it = searches_.begin(); it != searches_.end();) {
      KeptSearch& search = *it->second;
      if (search.type != info.type) {
        ++it;
        continue;
      }
      auto value = values.find(search.attribute);
      if (value == values.end()) {
        std::string text;
        if (FAILED(store_->GetAttribute(id, search.attribute, text))) {
          searches_.clear();
          return;
        }
        value = values.emplace(search.attribute, text).first;
      }
      it = search.values.count(value->second) ? searches_.erase(it) : std::next(it);
    }
  }
}

HRESULT VelPLMSession::SearchValues(const VelPLMValuesSearch& query, std::vector<std::string>& ids) {
  VelPLMStore* store = Store();
  if (!store) return E_FAIL;
  if (!Keeping()) return store->SearchValues(query, ids);
  if (!searchChecks_.empty()) CheckSearches();
  const std::string key = SearchKey(query);
  const auto found = searches_.find(key);
  if (found != searches_.end()) {
    ids = found->second->ids;
    return S_OK;
  }
  const HRESULT hr = store->SearchValues(query, ids);
  if (SUCCEEDED(hr) && searches_.size() < kMaxKeptSearches) {
    auto search = std::make_unique<KeptSearch>();
    search->type = query.type;
    search->attribute = query.attribute;
    search->values.insert(query.values.begin(), query.values.end());
    search->ids = ids;
    search->found.insert(ids.begin(), ids.end());
    searches_.emplace(key, std::move(search));
  }
  return hr;
}

HRESULT VelPLMSession::Bind(const std::string& id, VelIPLMComponent_var& component) {
  auto live = live_.find(id);
  if (live != live_.end()) {
    component = static_cast<VelIPLMComponent*>(live->second);
    return S_OK;
  }
  if (!Store()) return E_FAIL;
  VelPLMObjectInfo info;
  const HRESULT hr = GetObjectInfo(id, info);
  if (FAILED(hr)) return hr;

  VelPLMObject* object = nullptr;
  std::string representationType;
  bool flag = false;
  if (info.type == kVelPLMDocumentType) {
    object = new VelPLMDocument(id, info.type);
  } else if (GetRepresentationKind(id, representationType, flag) == S_OK) {
    object = new VelPLMRepresentation(id, info.type);
  } else {
    object = new VelPLMProduct(id, info.type);
  }
  live_[id] = object;
  component = VelIPLMComponent_var::Adopt(object);
  return S_OK;
}

void VelPLMSession::Forget(const std::string& id, VelPLMObject* object) {
  auto live = live_.find(id);
  if (live != live_.end() && live->second == object) live_.erase(live);
}

std::string VelPLMSession::PhysicalIdOf(VelBaseUnknown* object) {
  VelIPLMComponent_var component(object);
  VelIAdpPLMIdentificator* id = nullptr;
  if (!component.Get() || FAILED(component->GetAdpIdentificator(id)) || !id) return std::string();
  const std::string text = id->PhysicalId();
  id->Release();
  return text;
}

void VelPLMSession::Load(VelIPLMComponent* component) {
  const std::string id = PhysicalIdOf(component);
  if (id.empty() || IsLoaded(id)) return;
  loaded_.push_back(VelIPLMComponent_var(component));
  ++generation_;
}

void VelPLMSession::Unload(const std::string& id) {
  ++generation_;
  shown_.erase(id);
  auto it = std::find_if(loaded_.begin(), loaded_.end(),
                         [&](const VelIPLMComponent_var& c) { return PhysicalIdOf(c.Get()) == id; });
  if (it == loaded_.end()) return;
  VelIPLMComponent_var gone = *it;  // released after the list no longer holds it
  loaded_.erase(it);
}

bool VelPLMSession::IsLoaded(const std::string& id) const {
  return std::any_of(loaded_.begin(), loaded_.end(),
                     [&](const VelIPLMComponent_var& c) { return PhysicalIdOf(c.Get()) == id; });
}

std::vector<VelIPLMComponent_var> VelPLMSession::LoadedComponents() const { return loaded_; }

void VelPLMSession::Show(VelIPLMComponent* component) {
  const std::string id = PhysicalIdOf(component);
  if (id.empty()) return;
  Load(component);
  shown_.insert(id);
  ++generation_;
}

void VelPLMSession::Hide(const std::string& id) {
  shown_.erase(id);
  ++generation_;
}

bool VelPLMSession::IsShown(const std::string& id) const { return shown_.count(id) != 0; }

std::string VelPLMSession::CurrentUser() const {
  if (!user_.empty()) return user_;
  if (const char* user = VelGetEnv("DESIGNMAP_USER")) {
    if (*user) return user;
  }
  // The reentrant look-up: the static entry of getpwuid may be overwritten
  // by any other caller in the process.
  const long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  passwd entry{};
  passwd* found = nullptr;
  const uid_t uid = getuid();
  int error = 0;
  while ((error = getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < (1u << 20)) {
    buffer.resize(buffer.size() * 2);
  }
  if (error == 0 && found && found->pw_name && *found->pw_name) return found->pw_name;
  // A user id without an entry (a container's arbitrary id) still tells
  // this process's user from the others; one fixed text would make all such
  // processes one user, each able to put back into another's reservation.
  return std::to_string(static_cast<unsigned long>(uid));
}

HRESULT VelPLMSession::SetCurrentUser(const std::string& login) {
  if (login.empty()) return E_INVALIDARG;
  user_ = login;
  return S_OK;
}

void VelPLMSession::SetPendingAttribute(const std::string& id, const std::string& name, const std::string& value) {
  ++generation_;
  auto& changes = pending_[id];
  for (auto& change : changes) {
    if (change.first == name) {
      change.second = value;
      return;
    }
  }
  changes.emplace_back(name, value);
}

bool VelPLMSession::PendingAttribute(const std::string& id, const std::string& name, std::string& value) const {
  auto it = pending_.find(id);
  if (it == pending_.end()) return false;
  for (const auto& change : it->second) {
    if (change.first == name) {
      value = change.second;
      return true;
    }
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> VelPLMSession::PendingAttributes(const std::string& id) const {
  auto it = pending_.find(id);
  return it == pending_.end() ? std::vector<std::pair<std::string, std::string>>() : it->second;
}
