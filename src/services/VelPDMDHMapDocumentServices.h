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
// File names that the database gives are joined to MapFolderPath only when
// they are plain file names (VelPDMDHIsPlainFileName): a stored document can
// never make the library read or write outside the design map folder.
#pragma once

#include "VelHRESULT.h"
#include "VelIPLMComponent.h"
#include "VelIPLMDmtDocument.h"
#include "VelUnicodeString.h"

// True when name can be joined to a folder as one file inside it: not empty,
// no slash, backslash or colon (a drive), and not "." or "..". The names of
// map files and node images that come from the PLM database are checked with
// it before any file is touched.
bool VelPDMDHIsPlainFileName(const VelUnicodeString& name);

class VelPDMDHMapDocumentServices {
 public:
  virtual ~VelPDMDHMapDocumentServices();

  // The single instance, made on the first call: LocalMapFilePath empty and
  // MapFolderPath taken from VelPDMDHUtils::GetDesignMapFilePath (which makes
  // the folder). The scratch settings are read at that moment only.
  static VelPDMDHMapDocumentServices* GetMapDocumentServices();

  // The product's map document. E_FAIL for a null product, a product without
  // a documented reference, a failed listing, or a match that gives no
  // document. A product without documents, or whose documents all have
  // other names, gives a success with document null.
  HRESULT FindMapDocument(const VelIPLMComponent_var& product, VelIPLMDmtDocument_var& document);
  // FindMapDocument succeeded and gave a document.
  bool HasMapDocument(const VelIPLMComponent_var& product);

  // Copies the map file into MapFolderPath (LocalMapFilePath names the copy)
  // and reads it into text; stamp = the document's modification stamp.
  // S_OK for a null product (nothing touched); S_FALSE, text and stamp
  // empty, for a product without a map document; E_FAIL when the file name
  // cannot be had, is not a plain file name, or the copy fails (text
  // unchanged, LocalMapFilePath empty); otherwise the read's result.
  HRESULT ReadMapDocument(const VelIPLMComponent_var& product, VelUnicodeString& text, VelUnicodeString& stamp);
  // Writes text into a new file "ConceptMap_" + unique name + ".txt" in
  // MapFolderPath, makes a document of it, attaches it to product (saved) and
  // reads its stamp; the local file is then deleted (LocalMapFilePath names
  // it). A failed write returns its failure before any PLM call; a failed
  // creation returns its result with the local file left. document receives
  // the new document whenever one was made.
  HRESULT CreateMapDocument(const VelIPLMComponent_var& product, VelUnicodeString text,
                            VelIPLMDmtDocument_var& document, VelUnicodeString& stamp);
  // Reserves the map document for the current user and copies its file into
  // MapFolderPath (LocalMapFilePath). S_OK for a null product; the success
  // of FindMapDocument for a product without a map document; S_OK when the
  // document ends up reserved (one already reserved is not fetched again);
  // E_FAIL otherwise, also for a file name that is not a plain file name
  // (refused before the reservation is taken).
  HRESULT CheckOutMapDocument(const VelIPLMComponent_var& product);
  // Puts the file at LocalMapFilePath back into a reserved document, gives
  // the reservation up and saves the document. E_FAIL for a null document;
  // else the failure of the attribute read or of the put-back, or the
  // result of the final save.
  HRESULT CheckInMapDocument(const VelIPLMDmtDocument_var& document);
  // Stores text as the product's map: creates the document when there is
  // none (CreateMapDocument), else reserves it as CheckOutMapDocument does,
  // writes text into LocalMapFilePath and checks it in; stamp = the new
  // modification stamp. S_OK for a null product (nothing written); E_FAIL
  // when the document does not end up reserved (nothing written).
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
  // VelPDMDHUtils::DetachDocumentFromProduct.
  HRESULT DetachMapDocument(const VelIPLMComponent_var& product);
  // value = the document's attribute name (empty when the read fails or
  // gives nothing). Returns the read's result.
  HRESULT GetDocumentAttribute(const VelIPLMDmtDocument_var& document, const VelUnicodeString& name,
                               VelUnicodeString& value);
  // stamp = the document's modification stamp (emptied first). E_FAIL for a
  // document without a knowledge view; else the attribute read's result.
  HRESULT GetModificationStamp(const VelIPLMDmtDocument_var& document, VelUnicodeString& stamp);

  // The scratch folder of map files, fixed when the instance is made.
  VelUnicodeString MapFolderPath;
  // The full local path of the map file last copied out, reserved or
  // created; empty at first. ReadMapDocument, CheckOutMapDocument,
  // SaveMapDocument and CreateMapDocument write it; CheckInMapDocument and
  // SaveMapDocument read it. A new process starts with it empty.
  VelUnicodeString LocalMapFilePath;

 private:
  VelPDMDHMapDocumentServices();
  VelPDMDHMapDocumentServices(const VelPDMDHMapDocumentServices&) = delete;
  VelPDMDHMapDocumentServices& operator=(const VelPDMDHMapDocumentServices&) = delete;

  // The reservation of CheckOutMapDocument's step for a free document: the
  // checked file name joined to MapFolderPath, reserved and fetched there.
  HRESULT ReserveAndFetch(const VelIPLMDmtDocument_var& document);
};
