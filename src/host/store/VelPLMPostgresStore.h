// VelPLMPostgresStore: the PLM database on a PostgreSQL server, shared by
// every seat of a team on every machine.
//
// It keeps what the SQLite store keeps, under the same contract
// (VelPLMStore.h), in the tables of the connection's current schema
// (VelPLMPostgresSchema.h). Opening applies the missing migrations, in order,
// in one transaction that no other opener of the same schema can enter.
//
// Every change is one transaction that first takes the database's write turn
// (a row lock on the stamp clock): changes of every process follow one
// another as they do on one SQLite file, so a change's reads and writes
// never interleave with another's, no two changes can wait on each other,
// and stamps are unique and ordered. Reads never wait: each statement reads
// one committed state, and a value read in pieces is read in one snapshot.
// Large values (document files, representation contents) travel in binary
// format, straight from and into the caller's memory, and come back in
// pieces of kPiece bytes, so that neither side ever holds a second whole
// copy.
//
// Values may be of any length (attribute values, files, contents, names of
// persons, setting values); names that the database keeps as keys (types,
// attribute names, logins, setting names) must stay under some 2,700 bytes,
// the longest key the server indexes: a longer one fails the operation with
// the server's message.
//
// A lost connection fails the operation it broke (its transaction is rolled
// back by the server); the next operation connects again. An operation whose
// first statement finds the connection gone (a server restarted while this
// process was idle) connects again and runs once more, since nothing of it
// reached the server.
//
// Not safe to share between threads; each process opens its own store (a
// store must not be used in a child after fork).
#pragma once

#include "VelPLMStore.h"
#include "VelPostgresParams.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class VelPostgresConnection;
class VelPostgresResult;

class VelPLMPostgresStore final : public VelPLMStore {
 public:
  // The schema version this program writes.
  static int SchemaVersion();

  // Opens the PLM database of the server that uri names (postgresql://...
  // or postgres://..., as libpq reads them; the password, when the server
  // asks for one, comes from libpq's environment or password file): a
  // schema of this program's version or an older one (brought up to date),
  // or a new one made in a schema that holds no table yet. S_OK with the
  // store. E_FAIL, with a message in error that names the database, its
  // host and port (never a password) and says what is wrong, and with the
  // schema left as it was, when uri is no connection URI or holds a
  // password, the server cannot be reached or refuses the login, the
  // database is not in UTF-8, the search path names no schema that exists,
  // the schema holds another program's tables or a newer schema than this
  // program knows, or the schema cannot be made (no right to).
  static HRESULT Open(const std::string& uri, std::unique_ptr<VelPLMStore>& store, std::string& error);

  ~VelPLMPostgresStore() override;

  const std::string& LastError() const override { return lastError_; }
  HRESULT Atomically(const std::function<HRESULT()>& work) override;
  // A read scope holds one REPEATABLE READ, READ ONLY transaction.
  void BeginReadScope() override;
  void EndReadScope() override;
  std::uint64_t ReadGeneration() const override { return generation_; }
  // This backend keeps no record of changes: S_FALSE, outside a change.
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

  // The size of the pieces in which large values are read.
  static constexpr std::size_t kPiece = 1024 * 1024;

 private:
  struct Stamp {
    std::string text;         // the modification stamp
    std::string date;         // the same instant as a UTC date
    std::int64_t micros = 0;  // the same instant in microseconds since 1970
  };

  // How an operation's frame runs its body.
  enum class Frame {
    Read,      // as it is: each statement reads one committed state
    Snapshot,  // in one read-only snapshot (or the open transaction), when
               // what it reads does not come with one statement
    Change,    // in one write transaction that holds the write turn
  };

  explicit VelPLMPostgresStore(std::unique_ptr<VelPostgresConnection> db);

  // The frame of every operation: runs body as frame says, turns throws into
  // E_FAIL, names the operation in messages (what) and clears LastError on
  // success. The outermost frame connects again first when the connection
  // is lost, and runs body once more when its first statement found the
  // connection gone. A change is committed only when body succeeds; a failed
  // begin or commit is E_FAIL with the server's message.
  HRESULT InFrame(const char* what, Frame frame, const std::function<HRESULT()>& body);
  HRESULT RunOnce(Frame frame, const std::function<HRESULT()>& body);

  // Failure helpers: record the message and return the code.
  HRESULT Fail(HRESULT hr, const std::string& message);
  // E_FAIL with the server's (or the lost connection's) message of result.
  HRESULT DbFail(const VelPostgresResult& result);
  // E_INVALIDARG with the message: no <thing> has the <key> "<value>".
  HRESULT FailUnknown(const char* thing, const char* key, const std::string& value);
  // S_OK when result ran and has a row; E_INVALIDARG (FailUnknown) when it
  // has none; E_FAIL (DbFail) when it failed.
  HRESULT FindRow(const VelPostgresResult& result, const char* thing, const char* key, const std::string& value);
  // S_OK when result, a statement that writes nothing but its rows, ran.
  HRESULT Ran(const VelPostgresResult& result);
  // After update, a write to document id that its WHERE clause allows only
  // under a reservation condition: S_OK when it wrote the document; when it
  // wrote nothing, E_INVALIDARG (message set) if no document has the id,
  // else refused with message refusal; E_FAIL on a database failure.
  HRESULT Reserved(const VelPostgresResult& update, const std::string& id, HRESULT refused,
                   const std::string& refusal);

  // Inside a change: the next modification stamp of the database, on the
  // server's clock, later than every stamp made before.
  HRESULT NextStamp(Stamp& stamp);
  // Inside a change: makes a new stamp and gives it to object id. S_OK;
  // E_INVALIDARG (message set) when no object has the id; E_FAIL on a
  // database failure.
  HRESULT Touch(const std::string& id, Stamp& stamp);
  // Inside a change, the last step of one that saves object id: touches it
  // and hands the new stamp's text back in stamp (left alone on failure).
  HRESULT FinishSave(const std::string& id, std::string& stamp);

  // Hands the bytes of a large value to take, in order, in pieces of at
  // most kPiece bytes. first is the result of the statement that found it,
  // whose column column holds its whole length and column + 1 its first
  // piece; piece is a statement that gives another piece with params(the
  // 1-based start, the length). Called in a snapshot frame, so that every
  // piece is of one state: when more pieces are needed than the first and
  // the frame has no snapshot open yet, it says so (needsSnapshot_) and
  // fails before handing anything out. S_OK; take's failure; E_FAIL
  // (message set) when a piece cannot be read.
  HRESULT ReadPieces(const VelPostgresResult& first, int column, const char* piece,
                     const std::function<VelPostgresParams(std::int64_t start, std::int64_t length)>& params,
                     const std::function<HRESULT(const char* bytes, std::size_t size)>& take);
  // The document's file name, stamp and file of one saved state, the bytes
  // handed to take as ReadPieces does. S_OK; E_INVALIDARG for an unknown
  // document; E_FAIL when its file is missing or cannot be read.
  HRESULT ReadDocumentState(const std::string& id, std::string& fileName, std::string& stamp,
                            const std::function<HRESULT(std::size_t total)>& start,
                            const std::function<HRESULT(const char* bytes, std::size_t size)>& take);
  // The mesh of the content that the first row of found names (its columns
  // column, column + 1 and column + 2: content id, length, first piece),
  // read into mesh, in a snapshot frame as ReadPieces is. S_OK; S_FALSE
  // (mesh untouched) when the content is missing or not one mesh; E_FAIL
  // (message set) when it cannot be read.
  HRESULT ReadContent(const VelPostgresResult& found, int column, VelPLMMesh& mesh);
  // Inside a change: contentId gets the id of the content with these bytes
  // and their digest, the one stored when there is one, else a new one.
  HRESULT AddContent(const std::string& bytes, const std::string& digest, std::int64_t& contentId);
  // Inside a change: keeps a replaced state of representationId as the
  // iteration stamp, naming its content.
  HRESULT KeepIteration(const std::string& stamp, const std::string& representationId, const std::string& modified,
                        const std::string& saved, std::int64_t manual, std::int64_t contentId);
  // Inside a change, the body of a save of representation id: the content
  // of bytes (with their digest), or with null bytes the content it has
  // (the empty mesh when it has none). stamp gets the new stamp.
  HRESULT SaveState(const std::string& id, const std::string* bytes, const std::string* digest, std::string& stamp);
  HRESULT InsertObject(const std::string& type, const VelPLMAttributes& attributes, std::string& id);
  HRESULT WriteAttributes(const std::string& id, const VelPLMAttributes& attributes);
  enum class Kind { Object, Product, Representation, Document };
  // S_OK when id names a thing of kind (a product is any object),
  // E_INVALIDARG (message set) when not, E_FAIL on a database failure.
  HRESULT Require(Kind kind, const std::string& id);

  std::unique_ptr<VelPostgresConnection> db_;
  std::string lastError_;
  const char* operation_ = "";
  int depth_ = 0;  // frames open
  // A snapshot's body runs first without a transaction (RunOnce), on the
  // chance that its value comes whole with its first statement.
  bool oneStatement_ = false;
  bool needsSnapshot_ = false;  // it did not: run it again in a snapshot

  // Inside a read scope, before a read: opens the scope's snapshot when no
  // transaction is open; when it cannot begin, the reads go on as outside.
  void HoldSnapshot();
  // Ends the scope's snapshot, when one is open.
  void EndSnapshot();
  int readScopes_ = 0;            // read scopes open
  bool snapshot_ = false;         // the scope's snapshot is open
  std::uint64_t generation_ = 0;  // ReadGeneration
};
