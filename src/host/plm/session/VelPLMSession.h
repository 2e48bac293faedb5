// VelPLMSession: the process's PLM session over the PLM database.
//
// It owns the connection to the database (opened on first use from the
// DESIGNMAP_DB setting, or explicitly), keeps one live object per PLM object
// (so a product handed out twice is the same object), the components loaded
// in the session (what the editor holds), the editor windows that show
// components, and the current user. Everything here is process-local; the
// database holds everything that lasts, and never who is working.
//
// Used from one thread at a time, like the rest of the session.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMComponent.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class VelPLMStore;
class VelPLMObject;
class VelUnicodeString;
struct VelPLMObjectInfo;
struct VelPLMRepInstance;
struct VelPLMValuesSearch;

class DESIGNMAP_HOST_API VelPLMSession {
  // What the reads of one read scope found about one object.
  struct Kept;

 public:
  static VelPLMSession& Get();

  // The database, opened on first use at the DESIGNMAP_DB setting (or its
  // default); null when it cannot be opened (LastError says why).
  VelPLMStore* Store();
  // Opens the database at path (a file, or a server's connection URI:
  // VelPLMStoreOpen.h), closing the session first. S_OK or E_FAIL.
  HRESULT Open(const std::string& path);
  // Empties the session (components, windows) and closes the database.
  void Close();
  const std::string& LastError() const { return lastError_; }

  // A read scope over the session's database (VelPLMStore::BeginReadScope):
  // while one lives, the reads of the session see one state of the
  // database, and what the live objects read (object info, attributes,
  // representation kinds and instances) is kept and handed out again
  // without asking the database, since that state cannot change under
  // them. Whenever the store says that its reads may see another state
  // (a write, from this session or through the store; a scope ended), the
  // session asks it which objects changed since (VelPLMStore::ChangesSince,
  // whoever changed them) and forgets what it kept of those, or of all
  // when the store cannot tell; the rest is handed out in later scopes
  // too. Nothing is kept outside a scope or inside a change. For passes of
  // many reads that write little. Scopes nest; without a database a scope
  // does nothing. Closing or opening the database forgets everything.
  class DESIGNMAP_HOST_API ReadScope {
   public:
    ReadScope();
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
  };
  bool InReadScope() const { return readScopes_ > 0; }

  // The store's reads that the live objects make, results and values as
  // the store gives them (E_FAIL without a database), kept inside a read
  // scope.
  HRESULT GetObjectInfo(const std::string& id, VelPLMObjectInfo& info);
  // The same, the info handed to read (and only while read runs) instead
  // of copied: for a caller that wants one field of it.
  HRESULT ReadObjectInfo(const std::string& id, const std::function<void(const VelPLMObjectInfo&)>& read);
  HRESULT GetAttribute(const std::string& id, const std::string& name, std::string& value);
  HRESULT GetRepresentationKind(const std::string& id, std::string& representationType, bool& flag);
  HRESULT ListRepresentationInstances(const std::string& id, std::vector<VelPLMRepInstance>& instances);
  // Where the session keeps what was read of one object, as a live object
  // remembers it between its reads: the entry found by the object's id at
  // an earlier read, and the session's count of forgettings then. While
  // that count stands still no kept entry went, so the entry is still the
  // one of that id and the next read takes it from here instead of looking
  // the id up. It holds no value itself, and is used only when the session
  // keeps reads at all (the same rules as for every read above).
  class KeptPlace {
   private:
    friend class VelPLMSession;
    Kept* kept_ = nullptr;
    std::uint64_t forgettings_ = 0;
  };
  // GetObjectInfo for a live object, without a copy: on success info points
  // at the kept info, or at scratch filled by the store, until the session
  // is next used. place speeds up finding what is kept of id.
  HRESULT ObjectInfoOf(const std::string& id, KeptPlace& place, VelPLMObjectInfo& scratch,
                       const VelPLMObjectInfo*& info);
  // GetAttribute for a live object, the value as a host text: S_OK with
  // value = VelUnicodeString(text.c_str()) of the text GetAttribute gives;
  // any other result of GetAttribute with value untouched. The host text of
  // a kept value is made once and kept with it. place as above.
  HRESULT GetAttributeText(const std::string& id, const std::string& name, KeptPlace& place,
                           VelUnicodeString& value);

  // VelPLMStore::SearchValues, kept inside a read scope like the reads
  // above: a kept answer is forgotten once an object it found changed, or
  // one changed whose type and attribute the search would now find.
  HRESULT SearchValues(const VelPLMValuesSearch& query, std::vector<std::string>& ids);

  // The live object of the PLM object id (a product, representation or
  // document), made when none lives. S_OK; E_INVALIDARG for an id the
  // database does not know; E_FAIL without a database.
  HRESULT Bind(const std::string& id, VelIPLMComponent_var& component);

  // Components loaded in the session, in the order they were loaded. Load
  // keeps a reference; loading twice keeps one entry.
  void Load(VelIPLMComponent* component);
  void Unload(const std::string& id);
  bool IsLoaded(const std::string& id) const;
  std::vector<VelIPLMComponent_var> LoadedComponents() const;

  // Editor windows: a shown component is loaded too.
  void Show(VelIPLMComponent* component);
  void Hide(const std::string& id);
  bool IsShown(const std::string& id) const;

  // Components changed in the session since they were last saved (an
  // attribute written through the knowledge services marks its object).
  void MarkDirty(const std::string& id) {
    dirty_.insert(id);
    ++generation_;
  }
  void ClearDirty(const std::string& id) {
    dirty_.erase(id);
    ++generation_;
  }
  bool IsDirty(const std::string& id) const { return dirty_.count(id) != 0; }

  // Attribute changes of representations wait in the session until the
  // representation is saved (VelAdpOpenSaveServices::Save), so that the save
  // keeps the state they replace under its own stamp.
  void SetPendingAttribute(const std::string& id, const std::string& name, const std::string& value);
  // True with the value when a change of the attribute is pending.
  bool PendingAttribute(const std::string& id, const std::string& name, std::string& value) const;
  // The pending changes of id, in the order they were first made.
  std::vector<std::pair<std::string, std::string>> PendingAttributes(const std::string& id) const;
  void ClearPendingAttributes(const std::string& id) {
    pending_.erase(id);
    ++generation_;
  }

  // A number that changes whenever what the session holds may have changed:
  // the database opened or closed, a component loaded, unloaded, shown or
  // hidden, marked changed or saved, an attribute change left pending. (The
  // database's own changes are VelPLMStore::ChangesSince's.) While it and
  // the database stand still, looking up what the session holds gives the
  // same answers.
  std::uint64_t Generation() const { return generation_; }
  // Whether nobody changed the database since the look that gave mark (0:
  // none): true only when the store can tell (VelPLMStore::ChangesSince)
  // that nothing changed. mark moves on to this look (0 when it failed).
  // Inside a read scope the look sees the scope's state. False too while a
  // failure is armed at a fault point (VelPLMFaults), so that work which
  // skips its reads when nothing changed still makes them under test.
  bool DatabaseUnchangedSince(std::uint64_t& mark);

  // The login of the current user of this process: the login given to
  // SetCurrentUser, else the DESIGNMAP_USER setting when it is not empty,
  // else the system login of the process's real user id (its user id in
  // decimal when the system knows no name for it). Never empty. The
  // database keeps no current user: every process on it is a seat of its
  // own, and the login is what reservations are granted to, so one process
  // naming its user never changes the user of another.
  std::string CurrentUser() const;
  // Makes login the current user of this process's session, until it is
  // set again or ClearCurrentUser; opening and closing databases keep it.
  // Needs no database. S_OK; E_INVALIDARG for an empty login (the user
  // stays).
  HRESULT SetCurrentUser(const std::string& login);
  // The session names no user of its own again: CurrentUser falls back to
  // DESIGNMAP_USER, else the system login.
  void ClearCurrentUser() { user_.clear(); }

  // The physical id of the PLM object that object is or offers as a
  // component (any of its views); the empty text for null or for an object
  // that is none.
  static std::string PhysicalIdOf(VelBaseUnknown* object);

  // Called by a live object when it goes.
  void Forget(const std::string& id, VelPLMObject* object);

 private:
  VelPLMSession() = default;

  struct KeptAttribute;
  // The entry of id while what is kept may be used, else null (then the
  // caller reads the store); place remembers it (KeptPlace).
  Kept* KeptOf(const std::string& id, KeptPlace& place);
  // kept with the attributes of id, read from the store at the first need;
  // null when the store failed.
  Kept* AttributesOf(Kept& kept, const std::string& id);
  // The kept attribute name, or null.
  static KeptAttribute* Find(Kept& kept, const std::string& name);
  // Whether reads may be kept now (inside a scope, what is kept brought up
  // to date with the store's changes first).
  bool Keeping();
  // Asks the store what changed since changeMark_ and forgets what was
  // kept of it.
  void CatchUp();
  void DropKept();
  static constexpr std::size_t kMaxKept = 200000;
  static constexpr std::size_t kMaxKeptSearches = 4096;

  std::unique_ptr<VelPLMStore> store_;
  int readScopes_ = 0;
  VelPLMStore* scopedStore_ = nullptr;  // the store the outermost scope began on
  std::uint64_t keptGeneration_ = 0;    // the store's ReadGeneration of the last look
  std::uint64_t changeMark_ = 0;        // the store's mark of the last look (ChangesSince)
  bool keeping_ = false;                // reads of this generation may be kept
  bool looked_ = false;                 // a look was made since what was kept was forgotten
  std::unordered_map<std::string, std::unique_ptr<Kept>> kept_;
  // Rises whenever entries of kept_ go (KeptPlace): when all are forgotten.
  // A changed object's entry is emptied instead, and stays.
  std::uint64_t forgettings_ = 1;
  // Kept answers of SearchValues, by query; and the objects changed since
  // they were last checked against them.
  struct KeptSearch;
  std::unordered_map<std::string, std::unique_ptr<KeptSearch>> searches_;
  std::vector<std::string> searchChecks_;
  // Forgets the kept searches that an object of searchChecks_ may change.
  void CheckSearches();
  std::string lastError_;
  std::unordered_map<std::string, VelPLMObject*> live_;  // no references: objects unregister themselves
  std::vector<VelIPLMComponent_var> loaded_;
  std::set<std::string> shown_;
  std::set<std::string> dirty_;
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> pending_;
  std::string user_;  // empty: none set in this session
  std::uint64_t generation_ = 0;
};
