// What the branch manager's commands share about the map held and its
// document: the map model's texts of host texts and back, the snapshot that
// puts the map held back when a change could not be stored, and the tests of
// a map document that another user stored or holds. Internal to the
// workflow layer.
#pragma once

#include "VelHRESULT.h"
#include "VelIPLMComponent.h"
#include "VelPDMDHString.h"
#include "VelUnicodeString.h"


class VelPDMDHJsonManager;

namespace vel_branch {

// A host text as the map's bytes (UTF-8, as the host text holds them: no
// conversion).
VelPDMDHString ToMap(const VelUnicodeString& text);
// A text the map hands out raw (an identifier, a representation time) as a
// host text; bytes that are not UTF-8 are taken one character each.
VelUnicodeString FromMap(const VelPDMDHString& text);

// The map held as the host text a save stores, valid until the next call.
// The map is written into a block kept from one save to the next, and the
// host text is kept too: a map of megabytes then costs no fresh blocks (and
// their first writes) at every command.
const VelUnicodeString& HostMapText(VelPDMDHJsonManager& map);

// The map held, as text, so that a command whose change could not be stored
// can put the map back as it was: the map shown is then the map stored, and
// the next command does not store a change the user was told was not
// recorded. Written, like HostMapText, into a block kept from one snapshot
// to the next.
class MapSnapshot {
 public:
  explicit MapSnapshot(VelPDMDHJsonManager& map);
  ~MapSnapshot();
  MapSnapshot(const MapSnapshot&) = delete;
  MapSnapshot& operator=(const MapSnapshot&) = delete;
  void Restore();

 private:
  VelPDMDHJsonManager& map_;
  bool held_ = false;
  VelPDMDHString text_;
};

// True when the product's map document now has another stamp than stamp:
// another user stored a map between the refresh and the reservation. A
// product without a map document has not moved.
bool MapDocumentMoved(const VelIPLMComponent_var& product, const VelUnicodeString& stamp);

// The refusals of a map document that another user holds or stored anew.
bool RefusedForAnotherUser(HRESULT hr);

}  // namespace vel_branch
