// VelPLMStore: the PLM database, as the PLM session sees it.
//
// One abstract interface over every backend (VelPLMSQLiteStore on a file,
// VelPLMPostgresStore on a server; VelPLMStoreOpen.h opens either), so that
// nothing above the store knows which one runs. The store owns its
// connection; callers own the records they pass and get.
//
// Rules every operation keeps:
//   - It returns an HRESULT and never throws.
//   - It is one transaction: on any failure the database is as it was, and
//     the out-parameters keep the caller's values.
//   - Unknown ids (and empty ones) give E_INVALIDARG; a database that cannot
//     be read or written (locked past the busy timeout, damaged, read-only)
//     gives E_FAIL. Every failure leaves a readable text in LastError.
//   - Every save of an object (creation, attribute change, new content,
//     put-back, restore) gives it a new modification stamp: unique in the
//     database, later saves give texts that sort after earlier ones, made only
//     of [0-9A-Za-z._-] so that it can be part of a file name.
#pragma once

#include "VelHRESULT.h"
#include "VelPLMMesh.h"
#include "VelPLMReservationTimeout.h"
#include "VelPLMStoreTypes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Takes in the bytes of a file, piece after piece (VelPLMStore::
// StreamDocumentState). S_OK to go on; a failure stops the stream.
using VelPLMByteSink = std::function<HRESULT(const char* bytes, std::size_t size)>;

class VelPLMStore {
 public:
  virtual ~VelPLMStore();

  // What the last failed operation said; empty after a success.
  virtual const std::string& LastError() const = 0;

  // Runs work inside one transaction: when work returns a failure (or
  // throws) everything it did through this store is undone and that failure
  // (E_FAIL for a throw) is returned; otherwise it is committed. Calls nest.
  virtual HRESULT Atomically(const std::function<HRESULT()>& work) = 0;

  // ---- Read scopes ----
  //
  // Between BeginReadScope and its EndReadScope the reads of this store see
  // one state of the database (one snapshot, taken at the first read), so
  // that a pass of many small reads pays for one read transaction instead
  // of one per read, and its values agree with each other. Scopes nest: the
  // outermost one holds the snapshot. Nothing may fail because of a scope:
  // a write inside one ends the snapshot first and then runs as it would
  // outside (so it never works on a stale state), and the reads after it
  // see a new snapshot that holds it; a backend that cannot hold a snapshot
  // reads as outside the scope. Inside Atomically the reads see the open
  // transaction, as always.
  virtual void BeginReadScope() = 0;
  virtual void EndReadScope() = 0;
  // Changes whenever what this store's reads see may have changed: a
  // snapshot ended, a write was made (or tried) through this store, a scope
  // ended. A value read inside a scope is still the database's value while
  // a scope is open and this number has not changed, so that callers may
  // keep what they read for that long.
  virtual std::uint64_t ReadGeneration() const = 0;

  // ---- Changes ----
  //
  // Which objects changed since an earlier look, whoever changed them, so
  // that a reader may keep what it read of the others from one read scope
  // to the next. mark is the mark of the earlier look (0 for none) and gets
  // the mark of this one; ids gets every object whose info, attributes,
  // representation kind or instances changed between the two (created and
  // deleted ones too; maybe more than once, maybe a few more). The look is a
  // read like the others: inside a read scope it sees the scope's state, so
  // what is read after it in the same generation is no older than the mark.
  //   S_OK     ids is complete: an object not in it reads as before;
  //   S_FALSE  the store cannot tell (no earlier mark, one from too long
  //            ago, or a backend that keeps no record of changes): take
  //            everything as changed; mark is still a mark to look from;
  //   failure  no look now (the database cannot be read, or a change is
  //            under way whose writes may yet be undone): mark is left as
  //            it was, and nothing read before the next generation may be
  //            kept.
  virtual HRESULT ChangesSince(std::uint64_t& mark, std::vector<std::string>& ids) = 0;

  // ---- PLM objects ----

  // A new object of type (not empty) with the attributes; id gets its
  // physical id. The object carries every standard attribute
  // (kVelPLMStandardAttributes) from then on: the value given, else the
  // empty text. So do the objects that CreateRepresentation and
  // CreateDocument make. E_INVALIDARG for an empty type or attribute name,
  // or a name given twice.
  virtual HRESULT CreateObject(const std::string& type, const VelPLMAttributes& attributes, std::string& id) = 0;
  virtual HRESULT GetObjectInfo(const std::string& id, VelPLMObjectInfo& info) = 0;
  // S_OK with the value, or S_FALSE with the empty text when the object has
  // no such attribute (never the case for a standard attribute).
  virtual HRESULT GetAttribute(const std::string& id, const std::string& name, std::string& value) = 0;
  virtual HRESULT GetAttributes(const std::string& id, VelPLMAttributes& attributes) = 0;
  // Sets each attribute (adding the missing ones; the empty text is a value)
  // and saves the object: stamp gets its new modification stamp.
  virtual HRESULT SetAttributes(const std::string& id, const VelPLMAttributes& attributes, std::string& stamp) = 0;
  // Removes the object with everything that hangs on it only (attributes,
  // content, iterations, links). E_FAIL while a product still aggregates a
  // representation to be deleted.
  virtual HRESULT DeleteObject(const std::string& id) = 0;
  // Ids of the objects of query.type whose attribute query.attribute matches
  // query.pattern (VelPLMSearch: wildcards, every other character exact, case
  // included), oldest creation first, at most query.limit. E_INVALIDARG for
  // an empty type or attribute, a limit below 1, or an escape character that
  // is not ASCII.
  virtual HRESULT Search(const VelPLMSearch& query, std::vector<std::string>& ids) = 0;
  // Ids of the objects of query.type whose attribute query.attribute is one
  // of query.values, each object once, oldest creation first; objects created
  // at the same time come in the order of the first value each matches, then
  // in creation order. At most query.limit: the same ids, in the same order,
  // as one Search per value (each with that limit) merged in creation order
  // and cut to the limit. No values find nothing. E_INVALIDARG for an empty
  // type or attribute or a limit below 1.
  virtual HRESULT SearchValues(const VelPLMValuesSearch& query, std::vector<std::string>& ids) = 0;

  // ---- Products and representations ----

  // A new representation reference: an object of type with the attributes,
  // the representation's type text (for example "VelPart" for the 3D shape)
  // and its yes/no flag. It has no content until the first save.
  virtual HRESULT CreateRepresentation(const std::string& type, const VelPLMAttributes& attributes,
                                       const std::string& representationType, bool flag, std::string& id) = 0;
  virtual HRESULT GetRepresentationKind(const std::string& id, std::string& representationType, bool& flag) = 0;
  // Aggregates an instance of the representation under the product, after
  // the ones it has; instanceId gets the instance's id.
  virtual HRESULT AddRepresentationInstance(const std::string& productId, const std::string& representationId,
                                            std::string& instanceId) = 0;
  // The product's instances in the order they were added.
  virtual HRESULT ListRepresentationInstances(const std::string& productId,
                                              std::vector<VelPLMRepInstance>& instances) = 0;

  // ---- Representation content and iterations ----
  //
  // A backend keeps one copy of each distinct content: the current content
  // and the iterations of every representation that are equal share it (a
  // save of unchanged content adds no copy), and a copy goes with the last
  // state that holds it. Metadata of a state (its stamp, dates, manual flag,
  // representation) is read and written without its content.

  // Saves mesh as the representation's content. When it had content, the
  // state it replaces is kept as an iteration under that state's stamp.
  // stamp gets the new one. E_INVALIDARG for a malformed mesh.
  virtual HRESULT SaveRepresentation(const std::string& id, const VelPLMMesh& mesh, std::string& stamp) = 0;
  // Saves the representation again with the content it has (the empty mesh
  // before the first save), as SaveRepresentation with that content would,
  // without the content passing through the caller. stamp gets the new one.
  virtual HRESULT SaveRepresentationAgain(const std::string& id, std::string& stamp) = 0;
  // S_OK with the content, or S_FALSE (mesh untouched) before the first save.
  virtual HRESULT GetRepresentationContent(const std::string& id, VelPLMMesh& mesh) = 0;
  // The representation's iterations, oldest first.
  virtual HRESULT ListIterations(const std::string& id, std::vector<VelPLMIteration>& iterations) = 0;
  // The iteration kept under stamp, with its content. E_INVALIDARG when no
  // iteration has that stamp.
  virtual HRESULT GetIteration(const std::string& stamp, VelPLMIteration& iteration, VelPLMMesh& mesh) = 0;
  // The same without the content.
  virtual HRESULT GetIterationInfo(const std::string& stamp, VelPLMIteration& iteration) = 0;
  // Marks the iteration manual (kept on purpose). S_OK also when it was.
  // A stamp that is a representation's current one marks its current state,
  // which stays manual when a later save makes it an iteration.
  virtual HRESULT MakeIterationManual(const std::string& stamp) = 0;
  // Makes the iteration's state current again: the representation takes the
  // iteration's content, stamp and manual flag, the iteration goes, and the
  // state it replaces is kept as an iteration in turn. Restoring the stamp
  // that was current before gives back exactly the former state.
  virtual HRESULT RestoreIteration(const std::string& stamp) = 0;

  // ---- Documents ----

  // A new document object (type "PLMDmtDocument") with the attributes and
  // one file. E_INVALIDARG for an empty file name.
  virtual HRESULT CreateDocument(const VelPLMAttributes& attributes, const std::string& fileName,
                                 const std::string& bytes, std::string& id) = 0;
  virtual HRESULT GetDocumentFile(const std::string& id, std::string& fileName, std::string& bytes) = 0;
  // The file's name alone, read without its bytes.
  virtual HRESULT GetDocumentFileName(const std::string& id, std::string& fileName) = 0;
  // The same and the document's modification stamp, read together without
  // waiting for writers: the bytes and the stamp are of one saved state.
  virtual HRESULT GetDocumentState(const std::string& id, std::string& fileName, std::string& bytes,
                                   std::string& stamp) = 0;
  // The same, with the bytes handed to sink in pieces, in order, instead of
  // held whole: the pieces, the name and the stamp are of one saved state,
  // read without waiting for writers. No piece for an empty file. S_OK;
  // the sink's failure when it refused a piece (the copy stops there; the
  // out-parameters keep the caller's values).
  virtual HRESULT StreamDocumentState(const std::string& id, const VelPLMByteSink& sink, std::string& fileName,
                                      std::string& stamp) = 0;
  // The user holding the reservation; the empty text when it is free.
  virtual HRESULT GetReservation(const std::string& id, std::string& holder) = 0;
  // The holder's login, process, machine and since when; every field empty
  // (pid 0) when the document is free.
  virtual HRESULT GetReservationHolder(const std::string& id, VelPLMHolder& holder) = 0;
  // Takes the reservation for user (not empty), atomically across processes,
  // and records this process (VelGetProcessId, VelGetMachineName) and the
  // time as its holder. S_OK when it was free or already user's (the holder
  // becomes this process); S_OK too when another user's reservation is taken
  // over: its holder process no longer runs on this machine (a holder on
  // another machine is never judged so), or it was taken longer ago than
  // VelPLMReservationTimeoutSeconds(). A takeover is read, decided and written
  // in one transaction, is recorded (ListTakeovers), and changes nothing
  // stored: the file stays as its holder last put it back.
  // VEL_E_PLM_RESERVED_BY_OTHER when another user holds it otherwise.
  virtual HRESULT Reserve(const std::string& id, const std::string& user) = 0;
  // Replaces the file's bytes (the name stays) and saves the document: stamp
  // gets its new stamp. The reservation stays unless release is true; a
  // release is part of the same change, so the bytes, the stamp and the
  // free reservation are stored together. Reserve and Release never write
  // the file's bytes.
  // Only the holder may: VEL_E_PLM_NOT_HOLDER otherwise (also when free, and
  // for a former holder whose reservation was taken over).
  virtual HRESULT PutBack(const std::string& id, const std::string& user, const std::string& bytes, bool release,
                          std::string& stamp) = 0;
  // Gives the reservation up. S_OK when user held it or it was free;
  // VEL_E_PLM_NOT_HOLDER when another user holds it.
  virtual HRESULT Release(const std::string& id, const std::string& user) = 0;
  // The document's takeovers, oldest first; kept as long as the document.
  virtual HRESULT ListTakeovers(const std::string& id, std::vector<VelPLMTakeover>& takeovers) = 0;
  // Links the document to the product, after its other documents. S_FALSE
  // when it was linked already.
  virtual HRESULT AttachDocument(const std::string& productId, const std::string& documentId) = 0;
  // Removes the link. S_FALSE when there was none.
  virtual HRESULT DetachDocument(const std::string& productId, const std::string& documentId) = 0;
  // The product's documents in the order they were attached.
  virtual HRESULT ListDocuments(const std::string& productId, std::vector<std::string>& documentIds) = 0;

  // ---- Persons ----

  // E_INVALIDARG for an empty login; E_FAIL when the login exists.
  virtual HRESULT AddPerson(const VelPLMPerson& person) = 0;
  // Replaces the name and picture. E_INVALIDARG for an unknown login.
  virtual HRESULT UpdatePerson(const VelPLMPerson& person) = 0;
  virtual HRESULT GetPerson(const std::string& login, VelPLMPerson& person) = 0;
  // Every person, by login.
  virtual HRESULT ListPersons(std::vector<VelPLMPerson>& persons) = 0;

  // ---- Settings (the connection: security texts, space) ----
  //
  // Shared by every process on the database; who is working is never one of
  // them (each process has its own current user).

  // E_INVALIDARG for an empty key.
  virtual HRESULT SetSetting(const std::string& key, const std::string& value) = 0;
  // S_OK with the value, or S_FALSE with the empty text when it is not set.
  virtual HRESULT GetSetting(const std::string& key, std::string& value) = 0;
};

// Setting names of the connection, kept with SetSetting.
namespace VelPLMSettings {
constexpr const char* kSecurityRole = "connection.role";
constexpr const char* kSecurityOrganization = "connection.organization";
constexpr const char* kSecurityProject = "connection.project";
constexpr const char* kSecurityContext = "connection.context";
constexpr const char* kCollaborativeSpace = "connection.space";
}  // namespace VelPLMSettings

// The PLM type of documents.
constexpr const char* kVelPLMDocumentType = "PLMDmtDocument";

// The standard attributes: the identity and the description that every PLM
// object carries, whoever made it, the empty text until a value is set.
// Every backend gives them at creation, and a database made before one of
// them was standard gets it (empty) when it is upgraded. The lifecycle
// attributes (maturity, project) come in two naming families, of which an
// object carries the one its type uses; they are not standard, and exist
// once set.
constexpr const char* kVelPLMStandardAttributes[] = {"name", "external_id", "revision", "title", "description"};
