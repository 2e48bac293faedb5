// VelPDMDHMapDocumentServices: the design map of a product as a document of
// the PLM database.
//
// The map of a product is the first document attached to the product
// reference whose file name holds "ConceptMap_"; its one text file holds the
// map text. This object is the only code that touches that document: it
// finds it, copies its file into the design map folder and reads it, creates
// it for a product that has none, reserves it, writes the file and puts it
// back, reports its modification stamp and whether another user holds it,
// attaches it to a further product and detaches it.
//
// One instance per process, made by the first GetMapDocumentServices and
// never deleted. Not exported: the library's own layers and its tests use it;
// other modules reach it through VelPDMDHUtils::DoesDesignMapExist,
// IsDesignedMapLockedByOther and RemoveProductMap.
//
// A product is a VelIPLMComponent_var naming a product reference open in the
// PLM session; a document is a VelIPLMDmtDocument_var. Every operation
// returns an HRESULT (a value below 0 is a failure) and sets no message text.
// Used from the host's command thread only; nothing here is guarded.
//
// Several users, each in a process of their own, work on one database; a
// change of the map runs as "read the map, reserve it, change, save". So
// that no process ever stores a map made from a state it did not read, the
// instance remembers, for each map document (by physical id), the
// modification stamp of the state whose text this process last read or
// stored, and for each product read without a map document that it had
// none. SaveMapDocument stores only over the remembered state.
//
// Local files. Every file that this process reads, writes or puts back is
// its own, named for this machine and process, so that two processes that
// share one scratch folder never read or store each other's bytes. With
// <tag> = <machine>-<process id> (the machine name with every character
// other than a letter, digit, ".", "_" or "-" made "_"):
//   - the local map file of a document whose file is <name>:
//       MapFolderPath\<name>.<tag>.local
//   - the copy from which a new map document is made (the database takes the
//     document's file name from it, so it keeps the plain name) in the
//     process's own folder: MapFolderPath\<tag>\<name>
// File names that the database gives are joined to MapFolderPath only when
// they are plain file names (VelPDMDHIsPlainFileName): a stored document can
// never make the library read or write outside the design map folder.
#pragma once

#include "VelHRESULT.h"
#include "VelIPLMComponent.h"
#include "VelIPLMDmtDocument.h"
#include "VelUnicodeString.h"

#include <map>
#include <string>

// The map document changed since this process read it (or this process never
// read that state): nothing was stored; read the map again before saving.
constexpr HRESULT VEL_E_PDMDH_MAP_CHANGED = static_cast<HRESULT>(0x80040210u);

// True when name can be joined to a folder as one file inside it: not empty,
// no slash, backslash or colon (a drive), and not "." or "..". The names of
// map files and node images that come from the PLM database are checked with
// it before any file is touched.
bool VelPDMDHIsPlainFileName(const VelUnicodeString& name);

class VelPDMDHMapDocumentServices {
 public:
  virtual ~VelPDMDHMapDocumentServices();

  // The single instance, made on the first call: LocalMapFilePath empty,
  // nothing remembered, and MapFolderPath taken from
  // VelPDMDHUtils::GetDesignMapFilePath (which makes the folder). The
  // scratch settings are read at that moment only, and RemoveLeftoverFiles
  // runs on the folder then.
  static VelPDMDHMapDocumentServices* GetMapDocumentServices();

  // The product's map document. E_FAIL for a null product, a product without
  // a documented reference, a failed listing, a document before the match
  // whose file name cannot be read (it may be the map), or a match that
  // gives no document. A product without documents, or whose documents all
  // have other names, gives a success with document null.
  HRESULT FindMapDocument(const VelIPLMComponent_var& product, VelIPLMDmtDocument_var& document);
  // FindMapDocument succeeded and gave a document.
  bool HasMapDocument(const VelIPLMComponent_var& product);

  // Copies the map file into this process's local map file (LocalMapFilePath
  // names it) and gives its bytes as text (taken from the copy as it is
  // written, not read back); stamp = the modification stamp of the state
  // copied, read with its bytes. That state is remembered as the one this
  // process read.
  // S_OK for a null product (nothing touched); S_FALSE, text and stamp
  // empty, for a product without a map document (remembered as read with
  // none); the look-up's failure (text and stamp unchanged); E_FAIL when the
  // file name cannot be had, is not a plain file name, or the copy fails
  // (text and stamp unchanged, LocalMapFilePath empty); E_FAIL when the
  // bytes copied are not UTF-8 (text and stamp unchanged, nothing
  // remembered; LocalMapFilePath names the copy).
  HRESULT ReadMapDocument(const VelIPLMComponent_var& product, VelUnicodeString& text, VelUnicodeString& stamp);
  // Makes the product's first map document: writes text into the local map
  // file of "ConceptMap_" + unique name + ".txt" and into the process's own
  // copy of that name, makes a document of the copy, attaches it to product
  // (saved), and looks the product's map up again. Both local files are
  // deleted on every way out; LocalMapFilePath names the local map file when
  // a document was made.
  // S_OK with stamp = the new document's stamp (remembered as this process's
  // state) only when the product's map document is then the one made. A
  // failed write returns its failure before any PLM call; a failed creation
  // returns its result. When the attach or the look-up after it fails, or the
  // product's first map document is another one (another process made its
  // map at the same time), the document made is detached again, so one
  // product never keeps two map documents: the failure, or
  // VEL_E_PDMDH_MAP_CHANGED. stamp is unchanged on every failure; document
  // receives the new document whenever one was made.
  HRESULT CreateMapDocument(const VelIPLMComponent_var& product, VelUnicodeString text,
                            VelIPLMDmtDocument_var& document, VelUnicodeString& stamp);
  // Reserves the map document for the current user and copies its file into
  // the local map file (LocalMapFilePath). Nothing is remembered: the text
  // fetched is not handed to the caller, so a save still starts from the
  // state the caller read. S_OK for a null product; the success of
  // FindMapDocument for a product without a map document; S_OK when the
  // document is reserved by the current user (one that was already, and
  // whose local map file this object last wrote, is not fetched again);
  // VEL_E_PLM_RESERVED_BY_OTHER when another user holds it; E_FAIL
  // otherwise, also for a file name that is not a plain file name (refused
  // before the reservation is taken).
  HRESULT CheckOutMapDocument(const VelIPLMComponent_var& product);
  // Puts the file at LocalMapFilePath back into document and gives the
  // reservation up, in one step: the put-back's result is the result. Only
  // this object's local map file of that very document goes back (the one
  // that its last read, check-out or save of the document wrote, while
  // LocalMapFilePath still names it): E_FAIL, nothing stored, for a null
  // document or any other file. Nothing is remembered: the next
  // SaveMapDocument of the document needs a new ReadMapDocument.
  HRESULT CheckInMapDocument(const VelIPLMDmtDocument_var& document);
  // Stores text as the product's map; stamp = the new modification stamp.
  // Without a map document it creates one (CreateMapDocument). Else it
  // reserves the document (without fetching its file, which text replaces
  // whole) and stores text only when the state under the reservation is the
  // one this process remembers: text is written into the local map file
  // (LocalMapFilePath names it from then on) and put back with the
  // reservation given up in the same step. When nothing was written there,
  // LocalMapFilePath is left empty.
  // S_OK only when text is stored (the new state is remembered). S_OK for a
  // null product (nothing written). Otherwise nothing is stored and stamp is
  // unchanged:
  //   the look-up's failure (nothing created);
  //   VEL_E_PDMDH_MAP_CHANGED when the document's state is not the one this
  //     process read or stored (also when it never read that document, or,
  //     for a product without a map document now, when it read one for the
  //     product);
  //   VEL_E_PLM_RESERVED_BY_OTHER when another user holds the document;
  //   E_FAIL for a file name that is not a plain file name (refused before
  //     the reservation) or a failed reservation;
  //   the failure of the reserved-by read, of the local write or of the
  //     put-back.
  // A reservation that the call took is given back on each failure after
  // it; one the current user held before (CheckOutMapDocument) stays.
  HRESULT SaveMapDocument(const VelIPLMComponent_var& product, const VelUnicodeString& text,
                          VelUnicodeString& stamp);
  // The modification stamp of the product's map document. E_FAIL for a null
  // product, a failed look-up or no map document.
  HRESULT GetMapDocumentModificationStamp(const VelIPLMComponent_var& product, VelUnicodeString& stamp);
  // locked = another user reserves the product's map document. The look-up's
  // failure, its success for a product without a map document (locked
  // false), else the result of VelPDMDHUtils::IsItemLocked.
  HRESULT IsMapDocumentLockedByOther(const VelIPLMComponent_var& product, bool& locked);
  // Attaches source's map document to target as well (saved when save).
  // The look-up's failure, its success when source has no map document,
  // E_FAIL for a document without a component view, else the result of
  // VelPDMDHUtils::AttachDocumentToProduct.
  HRESULT AttachMapDocument(const VelIPLMComponent_var& source, const VelIPLMComponent_var& target, bool save);
  // Detaches the product's map document from it. The look-up's failure, its
  // success when there is no map document, else the result of
  // VelPDMDHUtils::DetachDocumentFromProduct. After a success the product
  // counts as read with no map document, so this process may make it a new
  // one.
  HRESULT DetachMapDocument(const VelIPLMComponent_var& product);
  // value = the document's attribute name (empty when the read fails or
  // gives nothing). Returns the read's result.
  HRESULT GetDocumentAttribute(const VelIPLMDmtDocument_var& document, const VelUnicodeString& name,
                               VelUnicodeString& value);
  // stamp = the document's modification stamp (emptied first). E_FAIL for a
  // document without a knowledge view; else the attribute read's result.
  HRESULT GetModificationStamp(const VelIPLMDmtDocument_var& document, VelUnicodeString& stamp);

  // Removes from MapFolderPath what processes of this machine that no longer
  // run (VelIsProcessRunning) left behind: their local map files, their own
  // folders with the files in them, and the foundation's temporary files
  // ("<target>.~<pid>-<n>.tmp") of a local map file of this machine. Never a
  // file of a running process, of another machine, or of any other name.
  // S_OK; E_FAIL when the folder cannot be listed (nothing removed). A file
  // that cannot be removed is left.
  HRESULT RemoveLeftoverFiles();

  // The scratch folder of map files, fixed when the instance is made.
  VelUnicodeString MapFolderPath;
  // The full path of the local map file last copied out, reserved or
  // created; empty at first. ReadMapDocument, CheckOutMapDocument,
  // SaveMapDocument and CreateMapDocument write it; CheckInMapDocument and
  // SaveMapDocument read it. A new process starts with it empty.
  VelUnicodeString LocalMapFilePath;

 private:
  VelPDMDHMapDocumentServices();
  VelPDMDHMapDocumentServices(const VelPDMDHMapDocumentServices&) = delete;
  VelPDMDHMapDocumentServices& operator=(const VelPDMDHMapDocumentServices&) = delete;

  // documentId = document's physical id; path = this process's local map
  // file of it, from its file name. E_FAIL, LocalMapFilePath emptied, when
  // the id or the name cannot be had or the name is not a plain file name.
  HRESULT LocalMapFileOf(const VelIPLMDmtDocument_var& document, std::string& documentId, VelUnicodeString& path);
  // held = the current user holds document's reservation. The reserved-by
  // read's result, else that of the login read (held false on failure).
  HRESULT IsHeldByCurrentUser(const VelIPLMDmtDocument_var& document, bool& held);
  // LocalMapFilePath = path, now holding documentId's file (empty: none).
  void SetLocalMapFile(const VelUnicodeString& path, const std::string& documentId);
  // The check-in, with stored = the stamp of the state stored. written, when
  // not null, holds the bytes this object has just written into the local
  // map file: they go back as they are, without reading the file again.
  HRESULT PutBackAndRelease(const VelIPLMDmtDocument_var& document, const std::string* written,
                            VelUnicodeString& stored);
  // The rest of SaveMapDocument for a product with a map document.
  HRESULT StoreOverReadState(const VelIPLMDmtDocument_var& document, const VelUnicodeString& text,
                             VelUnicodeString& stamp);

  // <machine>-<process id>, fixed when the instance is made.
  std::string processTag_;
  // Map document id -> stamp of the state this process last read or stored.
  std::map<std::string, std::string> readStates_;
  // Product id -> id of the map document it had when this process last read
  // it (empty: it had none).
  std::map<std::string, std::string> readProducts_;
  // The document whose file LocalMapFilePath holds, and the path as this
  // object set it: a check-in puts back nothing else.
  std::string localMapDocument_;
  VelUnicodeString localMapFile_;
};
