// VelPLMIterationWebServices: iteration and access services addressed by a
// PLM object's physical id (32 hexadecimal characters), as a web page or
// the design-point command knows it.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelUnicodeString.h"

class DESIGNMAP_HOST_API VelPLMIterationWebServices {
 public:
  // Marks the state stamp of the representation physicalIdHex manual (kept
  // on purpose): one of its iterations, or its current state, which then
  // stays manual when a later save makes it an iteration. S_OK, also when it
  // was manual; E_INVALIDARG for an unknown representation or a stamp that
  // is neither one of its iterations nor its current stamp; E_FAIL without a
  // database; the armed failure of service "MakeManual". On failure nothing
  // changes.
  static HRESULT MakeManual(const VelUnicodeString& physicalIdHex, const VelUnicodeString& stamp);

  // Whether the current user may use the object physicalIdHex as
  // accessText says. The rule: "read" (any letter case) is granted on every
  // existing object; "write" is granted unless the object is reserved by
  // another user (a document's reservation, for other objects their
  // "V_CheckedOutUser" attribute); any other access text is never granted.
  // S_OK with granted set; E_INVALIDARG (granted false) for an unknown
  // object; E_FAIL without a database; the armed failure of service
  // "DoesUserHaveAccess" (granted false).
  static HRESULT DoesUserHaveAccess(const VelUnicodeString& physicalIdHex, const VelUnicodeString& accessText,
                                    bool& granted);
};
