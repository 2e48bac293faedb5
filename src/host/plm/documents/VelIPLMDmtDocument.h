// VelIPLMDmtDocument: a document of the PLM database: attributes, one file
// and a reservation.
#pragma once

#include "VelBaseUnknown.h"
#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelLists.h"

#include <string>

class DESIGNMAP_HOST_API VelIPLMDmtDocument : public virtual VelBaseUnknown {
 public:
  // values receives one text per name, in the order of names (the empty text
  // for an attribute the document lacks). S_OK; E_FAIL when the document is
  // gone (values untouched). "V_IsCheckedOut" reads "TRUE" while the document
  // is reserved, else "FALSE"; "V_CheckedOutUser" is the reserving login.
  virtual HRESULT GetAttributeValues(const VelListValVelString& names, VelListValVelUnicodeString& values) = 0;
  // The name of the document's file, without folder. S_OK or E_FAIL.
  virtual HRESULT GetFileName(VelUnicodeString& name) = 0;
  // Writes the file's bytes to localPath (replacing a file there). replace
  // must be true. S_OK; E_FAIL when the file cannot be written.
  virtual HRESULT CopyFileTo(const VelUnicodeString& localPath, bool replace) = 0;
  // The same, and stamp receives the modification stamp of the state whose
  // bytes were written, read together with them: another process's save
  // cannot come between the two. stamp is untouched on failure.
  virtual HRESULT CopyFileTo(const VelUnicodeString& localPath, bool replace, VelUnicodeString& stamp) = 0;
  // The same, and bytes receives the bytes written (the whole file, held in
  // memory), for a caller that reads the copy at once: they are the copy's
  // content without reading it back. bytes and stamp are untouched on
  // failure.
  virtual HRESULT CopyFileTo(const VelUnicodeString& localPath, bool replace, VelUnicodeString& stamp,
                             std::string& bytes) = 0;
  // Reserves the document for the current user and writes its file to
  // localPath. The library passes (true, false, false). Another user's
  // reservation is taken over when its holder process no longer runs or it
  // is older than the reservation timeout (VelPLMStore::Reserve: the
  // takeover is recorded, and the bytes written are those the holder last
  // put back). S_OK; VEL_E_PLM_RESERVED_BY_OTHER when another user holds it
  // otherwise (nothing written); E_FAIL when the file cannot be written (a
  // reservation this call took is then given up again) or the database
  // fails.
  virtual HRESULT ReserveAndCopyFileTo(const VelUnicodeString& localPath, bool replace, bool keepLocal,
                                       bool silent) = 0;
  // The same, and stamp receives the modification stamp of the state that
  // the reservation covers and whose bytes were written. stamp is untouched
  // on failure.
  virtual HRESULT ReserveAndCopyFileTo(const VelUnicodeString& localPath, bool replace, bool keepLocal, bool silent,
                                       VelUnicodeString& stamp) = 0;
  // Reserves the document for the current user as ReserveAndCopyFileTo
  // does (with the same takeovers), without writing its file anywhere: for
  // a caller that replaces the whole file before it puts it back. stamp
  // receives the modification stamp of the state that the reservation
  // covers, read in the same step as the reservation is taken. S_OK;
  // VEL_E_PLM_RESERVED_BY_OTHER when another user holds it otherwise;
  // E_FAIL when the database fails. stamp is untouched on failure.
  virtual HRESULT Reserve(VelUnicodeString& stamp) = 0;
  // Stores the bytes of the file at localPath as the document's file and
  // saves the document (a new modification stamp); with release the
  // reservation is given up in the same step, else it stays. S_OK;
  // VEL_E_PLM_NOT_HOLDER when the current user does not hold the reservation
  // (also when another user took it over); E_FAIL when the file cannot be
  // read or the database fails. Nothing changed on failure.
  virtual HRESULT PutBackFileFrom(const VelUnicodeString& localPath, bool release) = 0;
  // The same, and stamp receives the modification stamp of the state stored,
  // from the same step: it is this put-back's, even when another user saves
  // right after a release. stamp is untouched on failure.
  virtual HRESULT PutBackFileFrom(const VelUnicodeString& localPath, bool release, VelUnicodeString& stamp) = 0;
  // Stores bytes as the document's file, as PutBackFileFrom does with the
  // bytes of a local file (the same step, results and stamp): for a caller
  // that holds the bytes it has just written to its local copy, which is
  // then not read back. S_OK; VEL_E_PLM_NOT_HOLDER; E_FAIL when the database
  // fails. Nothing changed on failure; stamp is untouched then.
  virtual HRESULT PutBackFileBytes(const std::string& bytes, bool release, VelUnicodeString& stamp) = 0;
};
VEL_DECLARE_VAR(VelIPLMDmtDocument);
