// VelPLMDocManager: the static document services of the PLM session: make a
// document from a local file, change its attributes, save it.
//
// Documents are the session's live objects (VelPLMSession::Bind); the
// document handed out by the creation carries one reference for the caller.
// Every operation is one transaction of the database: on failure nothing
// changed.
//
// Service names for fault injection (VelPLMFaults):
// "CreatePLMDmtDocumentFromFile", "ModifyAttributes", "SaveDocument".
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIPLMDmtDocument.h"
#include "VelLists.h"

class DESIGNMAP_HOST_API VelPLMDocManager {
 public:
  // Makes a document of type (which must be "PLMDmtDocument") whose file is
  // the file at path: its bytes are copied into the database, so the local
  // file may go right after; the file's name is the last element of path
  // (after its last slash or backslash). names[i] gets values[i] as a stored
  // attribute. The document is not reserved. format names the file's format
  // and is not kept; environment and instance must be null and flag 0 (the
  // database has no other choices).
  // S_OK with document (one reference for the caller). E_INVALIDARG (document
  // untouched) for another type, lists of different sizes, an empty or
  // repeated name, a name that the document computes ("V_IsCheckedOut",
  // "V_CheckedOutUser", the modification stamp and dates), a path without a
  // file name, a non-null environment or instance, or a flag other than 0;
  // E_FAIL when the file cannot be read or the database cannot be written.
  static HRESULT CreatePLMDmtDocumentFromFile(const VelListValVelUnicodeString& names,
                                              const VelListValVelUnicodeString& values,
                                              VelIPLMDmtDocument*& document, const VelUnicodeString& type,
                                              const VelUnicodeString& path, const VelUnicodeString& format,
                                              VelBaseUnknown* environment, int flag, VelBaseUnknown* instance);

  // Writes the attributes of document, all or none. "V_CheckedOutUser" set
  // to the empty text gives the current user's reservation up (S_OK also
  // when the document was free), set to the current user's login takes it
  // (taking over another user's whose holder is gone or timed out, as
  // VelPLMStore::Reserve does);
  // other names are stored attributes, and writing them saves the document.
  // S_OK. E_INVALIDARG for a null document or one that is not a document of
  // the session, lists of different sizes, or another login in
  // "V_CheckedOutUser"; VEL_E_PLM_NOT_HOLDER when giving up a reservation
  // that another user holds, VEL_E_PLM_RESERVED_BY_OTHER when taking one;
  // E_FAIL for a read-only name or a database failure.
  static HRESULT ModifyAttributes(const VelIPLMDmtDocument_var& document, const VelListValVelUnicodeString& names,
                                  const VelListValVelUnicodeString& values);

  // Saves document: it gets a new modification stamp and ends unreserved
  // (the current user's reservation is given up). S_OK exactly on success.
  // E_INVALIDARG for a null document or one that is not a document of the
  // session; VEL_E_PLM_RESERVED_BY_OTHER when another user holds it
  // (nothing changed); E_FAIL when the database cannot be written.
  static HRESULT SaveDocument(const VelIPLMDmtDocument_var& document);
};
