// VelPLMIterationServices: the iterations (kept past states) of one
// representation: opening, restoring and previewing them.
//
// An iteration is named by its stamp: the modification stamp the state had
// while it was current. Each save of a representation keeps the state it
// replaces as an iteration (VelAdpOpenSaveServices::Save). The object's only
// state is the representation selected with SetRepresentation. It may be
// made on the stack or with new, and derived from.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"
#include "VelIAdpPLMIdentificator.h"
#include "VelPixelImage.h"
#include "VelUnicodeString.h"

#include <string>

class DESIGNMAP_HOST_API VelPLMIterationServices {
 public:
  VelPLMIterationServices();
  virtual ~VelPLMIterationServices();

  // Selects the representation that the following calls address; null
  // unselects. S_OK; E_INVALIDARG (selection unchanged) when the object is
  // not a representation of the database; E_FAIL without a database; the
  // armed failure of service "SetRepresentation".
  HRESULT SetRepresentation(VelIAdpPLMIdentificator* representation);
  // The physical id of the selected representation, or the empty text.
  const std::string& GetRepresentationId() const { return representationId_; }

  // Opens a state for viewing: checks that it exists and remembers its
  // stamp (GetOpenedIteration); nothing in the database changes.
  // The text names the state by its stamp: with a representation selected,
  // one of its iterations or its current stamp; without, any iteration's.
  // A text that is no such stamp is read as a date-time, in UTC: either
  // "YYYY-MM-DDTHH:MM:SSZ" or "YYYY-MM-DDTHH:MM:SS.uZ" with 1 to 6 digits of
  // fraction (the form of the database's dates), or a decimal count of
  // seconds since 1970 (the form of the library's time texts). It opens the
  // selected representation's state (an iteration or the current one) whose
  // save is the latest at or before that time; a time without fraction
  // stands for its whole second, so a state saved within that second counts.
  // S_OK; E_INVALIDARG for a text that is neither a stamp it addresses nor
  // a date-time, for a date-time without a representation selected or
  // before the earliest state of the selected one, and for an iteration of
  // another representation; E_FAIL without a database; the armed failure
  // of service "OpenIteration".
  HRESULT OpenIteration(const VelUnicodeString& iteration);
  // The stamp last opened successfully, or the empty text.
  const std::string& GetOpenedIteration() const { return openedStamp_; }

  // Makes the iteration stamp of the selected representation its current
  // state (content, stamp and manual flag); the state it replaces is kept
  // as an iteration in turn, so restoring the stamp that was current before
  // gives the former state back. The current stamp itself: S_OK, nothing
  // changes. E_FAIL when no representation is selected or without a
  // database; E_INVALIDARG for a stamp that is no iteration of it; the armed
  // failure of service "RestoreIteration". On failure nothing changes.
  HRESULT RestoreIteration(const VelUnicodeString& stamp);

  // A new picture, width by height pixels (rounded), of the state named by
  // stamp as for OpenIteration: the iteration's shape, or for the current
  // stamp of the selected representation its current content, drawn by
  // VelMeshRenderer (a state without content is drawn as the empty mesh,
  // a plain background). S_OK with one reference for the caller in image;
  // E_INVALIDARG for an unknown stamp or a size outside
  // 1..VelPixelImage::kMaxSide; E_FAIL without a database; the armed
  // failure of service "GetIterationPreview". image is null on failure.
  HRESULT GetIterationPreview(const VelUnicodeString& stamp, float width, float height, VelPixelImage*& image);

 private:
  std::string representationId_;
  std::string openedStamp_;
};
