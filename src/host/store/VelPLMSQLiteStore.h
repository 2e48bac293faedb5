// VelPLMSQLiteStore: the PLM database in one SQLite file.
//
// The file is shared by every process (user) that opens it: it runs in WAL
// mode with foreign keys on, and a call that finds the file busy waits up to
// the busy timeout. Every change is one IMMEDIATE transaction, so the write
// lock is held from the first read of a change to its commit. The schema
// carries its version in PRAGMA user_version; opening applies the missing
// migrations, in order, in one transaction.
//
// Opening looks before it writes: a file it refuses keeps its bytes, and
// gets no -wal or -journal companion from being looked at.
//
// Not safe to share between threads; each process opens its own store (a
// store must not be used in a child after fork).
#pragma once

#include "VelPLMStore.h"

#include <cstdint>
#include <memory>
#include <string>

class VelSQLiteBlob;
class VelSQLiteDatabase;
class VelSQLiteStatement;

class VelPLMSQLiteStore final : public VelPLMStore {
 public:
  struct Options {
    int busyTimeoutMs = 5000;
  };

  // The schema version this program writes.
  static int SchemaVersion();

  // Opens the database at path: a PLM database of this program's schema
  // version or an older one (brought up to date), or a new one made in a
  // zero-length file, in an SQLite database that holds nothing yet, or in a
  // missing file of an existing folder. S_OK with the store. E_FAIL, with a
  // message in error that names path and says what is wrong, and with the
  // file left as it was, when path is empty, its folder does not exist (it
  // is not made), it is a folder, it is not an SQLite database (random or
  // cut-short bytes, a damaged file), it holds another program's tables, its
  // schema is newer than this program knows, it is read-only, or it stays
  // locked.
  static HRESULT Open(const std::string& path, const Options& options, std::unique_ptr<VelPLMStore>& store,
                      std::string& error);
  static HRESULT Open(const std::string& path, std::unique_ptr<VelPLMStore>& store, std::string& error);
  // Opens the database of the setting DESIGNMAP_DB (VelPLMStoreLocation.h).
  // The folders of the default location (used when the setting is unset or
  // empty) are made first; a file named by the setting needs its folder.
  static HRESULT OpenDefault(std::unique_ptr<VelPLMStore>& store, std::string& error);

  ~VelPLMSQLiteStore() override;

  const std::string& LastError() const override { return lastError_; }
  HRESULT Atomically(const std::function<HRESULT()>& work) override;
  void BeginReadScope() override;
  void EndReadScope() override;
  std::uint64_t ReadGeneration() const override { return generation_; }
  HRESULT ChangesSince(std::uint64_t& mark, std::vector<std::string>& ids) override;

  HRESULT CreateObject(const std::string& type, const VelPLMAttributes& attributes, std::string& id) override;
  HRESULT GetObjectInfo(const std::string& id, VelPLMObjectInfo& info) override;
  HRESULT GetAttribute(const std::string& id, const std::string& name, std::string& value) override;
  HRESULT GetAttributes(const std::string& id, VelPLMAttributes& attributes) override;
  HRESULT SetAttributes(const std::string& id, const VelPLMAttributes& attributes, std::string& stamp) override;
  HRESULT DeleteObject(const std::string& id) override;
  HRESULT Search(const VelPLMSearch& query, std::vector<std::string>& ids) override;
  HRESULT SearchValues(const VelPLMValuesSearch& query, std::vector<std::string>& ids) override;

  HRESULT CreateRepresentation(const std::string& type, const VelPLMAttributes& attributes,
                               const std::string& representationType, bool flag, std::string& id) override;
  HRESULT GetRepresentationKind(const std::string& id, std::string& representationType, bool& flag) override;
  HRESULT AddRepresentationInstance(const std::string& productId, const std::string& representationId,
                                    std::string& instanceId) override;
  HRESULT ListRepresentationInstances(const std::string& productId,
                                      std::vector<VelPLMRepInstance>& instances) override;

  HRESULT SaveRepresentation(const std::string& id, const VelPLMMesh& mesh, std::string& stamp) override;
  HRESULT SaveRepresentationAgain(const std::string& id, std::string& stamp) override;
  HRESULT GetRepresentationContent(const std::string& id, VelPLMMesh& mesh) override;
  HRESULT ListIterations(const std::string& id, std::vector<VelPLMIteration>& iterations) override;
  HRESULT GetIteration(const std::string& stamp, VelPLMIteration& iteration, VelPLMMesh& mesh) override;
  HRESULT GetIterationInfo(const std::string& stamp, VelPLMIteration& iteration) override;
  HRESULT MakeIterationManual(const std::string& stamp) override;
  HRESULT RestoreIteration(const std::string& stamp) override;

  HRESULT CreateDocument(const VelPLMAttributes& attributes, const std::string& fileName, const std::string& bytes,
                         std::string& id) override;
  HRESULT GetDocumentFile(const std::string& id, std::string& fileName, std::string& bytes) override;
  HRESULT GetDocumentFileName(const std::string& id, std::string& fileName) override;
  HRESULT GetDocumentState(const std::string& id, std::string& fileName, std::string& bytes,
                           std::string& stamp) override;
  HRESULT StreamDocumentState(const std::string& id, const VelPLMByteSink& sink, std::string& fileName,
                              std::string& stamp) override;
  HRESULT GetReservation(const std::string& id, std::string& holder) override;
  HRESULT Reserve(const std::string& id, const std::string& user) override;
  HRESULT PutBack(const std::string& id, const std::string& user, const std::string& bytes, bool release,
                  std::string& stamp) override;
  HRESULT Release(const std::string& id, const std::string& user) override;
  HRESULT GetReservationHolder(const std::string& id, VelPLMHolder& holder) override;
  HRESULT ListTakeovers(const std::string& id, std::vector<VelPLMTakeover>& takeovers) override;
  HRESULT AttachDocument(const std::string& productId, const std::string& documentId) override;
  HRESULT DetachDocument(const std::string& productId, const std::string& documentId) override;
  HRESULT ListDocuments(const std::string& productId, std::vector<std::string>& documentIds) override;

  HRESULT AddPerson(const VelPLMPerson& person) override;
  HRESULT UpdatePerson(const VelPLMPerson& person) override;
  HRESULT GetPerson(const std::string& login, VelPLMPerson& person) override;
  HRESULT ListPersons(std::vector<VelPLMPerson>& persons) override;

  HRESULT SetSetting(const std::string& key, const std::string& value) override;
  HRESULT GetSetting(const std::string& key, std::string& value) override;

 private:
  struct Stamp {
    std::string text;         // the modification stamp
    std::string date;         // the same instant as a UTC date
    std::int64_t micros = 0;  // the same instant in microseconds since 1970
  };

  VelPLMSQLiteStore(std::unique_ptr<VelSQLiteDatabase> db, std::string path);

  // Runs body outside a write transaction (reads): in the scope's snapshot
  // inside a read scope, else each statement on its own. The frame of every
  // read operation.
  HRESULT Read(const char* what, const std::function<HRESULT()>& body);
  // Turns throws of body into E_FAIL; the frame that every operation runs
  // in. what names the operation in messages; LastError is cleared when
  // body succeeds.
  HRESULT Frame(const char* what, const std::function<HRESULT()>& body);
  // Runs body in one write transaction, in the same frame: every change
  // goes through it. A read scope's snapshot ends first. The work is committed only when body succeeds; a
  // failed begin or commit is E_FAIL with the database's message.
  HRESULT Change(const char* what, const std::function<HRESULT()>& body);

  // Failure helpers: record the message and return the code.
  HRESULT Fail(HRESULT hr, const std::string& message);
  HRESULT DbFail(int rc);
  // E_INVALIDARG with the message: no <thing> has the <key> "<value>".
  HRESULT FailUnknown(const char* thing, const char* key, const std::string& value);

  // Steps query, a look-up of one thing by its key. S_OK with the row
  // ready; E_INVALIDARG (FailUnknown) when there is no row; E_FAIL with the
  // database's message on any other failure.
  HRESULT FindRow(VelSQLiteStatement& query, const char* thing, const char* key, const std::string& value);
  // Runs update, a write to document id that its WHERE clause allows only
  // under a reservation condition. S_OK when it wrote the document; when it
  // wrote nothing, E_INVALIDARG (message set) if no document has the id,
  // else refused with message refusal; E_FAIL on a database failure.
  HRESULT RunReserved(VelSQLiteStatement& update, const std::string& id, HRESULT refused,
                      const std::string& refusal);

  // Inside a transaction: the next modification stamp of this database. Its
  // instant is also the database's "now": later than every stamp made
  // before, even by a machine whose clock runs ahead.
  HRESULT NextStamp(Stamp& stamp);
  // The UTC date text of micros ("YYYY-MM-DDTHH:MM:SS.uuuuuuZ"); the empty
  // text when it is out of the clock's range.
  static std::string DateText(std::int64_t micros);
  // Inside a transaction: makes a new stamp and gives it to object id. S_OK;
  // E_INVALIDARG (message set) when no object has the id; E_FAIL on a
  // database failure.
  HRESULT Touch(const std::string& id, Stamp& stamp);
  // Inside a transaction, the last step of a change that saves object id:
  // touches it and hands the new stamp's text back in stamp. Results as
  // Touch; stamp is left alone on failure.
  HRESULT FinishSave(const std::string& id, std::string& stamp);
  // The frame's body of GetDocumentState (and GetDocumentFile): the
  // document's file name, bytes and stamp of one saved state.
  HRESULT ReadDocumentState(const std::string& id, std::string& fileName, std::string& bytes, std::string& stamp);
  // The start of every read of a document's state: query (made from
  // kDocumentStateQuery) is stepped onto document id's row, whose columns
  // are the file name (0) and the stamp (1), and blob is opened on its file.
  // While query stays on its row, both read one snapshot. S_OK; failures as
  // FindRow, and E_FAIL (message set) when the file is missing or cannot be
  // opened.
  HRESULT OpenDocumentState(const std::string& id, VelSQLiteStatement& query, VelSQLiteBlob& blob);
  // Inside a transaction: contentId gets the id of the content with these
  // bytes and their digest (VelPLMContentKey), the one stored when there is
  // one, else a new one.
  HRESULT AddContent(const std::string& bytes, const std::string& digest, std::int64_t& contentId);
  // The mesh of content contentId, read from the database straight into
  // mesh; called while the statement that named it is on its row, so that
  // both are of one snapshot. S_OK; S_FALSE (mesh untouched) when the
  // content is missing or not one mesh; E_FAIL (message set) when the
  // database cannot be read.
  HRESULT ReadContent(std::int64_t contentId, VelPLMMesh& mesh);
  // Inside a transaction: keeps a replaced state of representationId as the
  // iteration stamp, naming its content.
  HRESULT KeepIteration(const std::string& stamp, const std::string& representationId, const std::string& modified,
                        const std::string& saved, std::int64_t manual, std::int64_t contentId);
  // Inside a transaction, the body of a save of representation id: the
  // content of bytes (with their digest), or with null bytes the content it
  // has (the empty mesh when it has none). stamp gets the new stamp.
  HRESULT SaveState(const std::string& id, const std::string* bytes, const std::string* digest, std::string& stamp);
  HRESULT InsertObject(const std::string& type, const VelPLMAttributes& attributes, std::string& id);
  HRESULT WriteAttributes(const std::string& id, const VelPLMAttributes& attributes);
  enum class Kind { Object, Product, Representation, Document };
  // S_OK when id names a thing of kind (a product is any object),
  // E_INVALIDARG (message set) when not, E_FAIL on a database failure.
  HRESULT Require(Kind kind, const std::string& id);

  // Inside a read scope, before a read: opens the scope's read transaction
  // when none is open. A deferred BEGIN, so that the snapshot is taken by
  // the first read and no lock is held before; when it cannot begin, the
  // reads go on one statement at a time.
  void HoldSnapshot();
  // Ends the read transaction of the scope, when one is open.
  void EndSnapshot();

  std::unique_ptr<VelSQLiteDatabase> db_;
  std::string path_;
  int readScopes_ = 0;             // read scopes open
  bool snapshot_ = false;          // the scope's read transaction is open
  std::uint64_t generation_ = 0;   // ReadGeneration
  std::string lastError_;
  const char* operation_ = "";
};
