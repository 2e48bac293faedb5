// VelPLMRepresentation: the live object of a representation reference
// (internal): its kind (physical or accompanying, and its type text, such as
// "VelPart" for the 3D shape) and, for a shape, its mesh content with the
// iterations that saves keep. Attribute changes are saved with the
// content, so one save keeps the whole former state under its stamp.
#pragma once

#include "VelIPLMNavRepReference.h"
#include "VelIPsiRepresentationReference.h"
#include "VelPLMObject.h"

class VelPLMRepresentation : public VelPLMObject,
                             public VelIPLMNavRepReference,
                             public VelIPsiRepresentationReference {
 public:
  VelPLMRepresentation(std::string id, std::string type) : VelPLMObject(std::move(id), std::move(type)) {}

  // VelIPLMNavRepReference, VelIPsiRepresentationReference
  // (VelPLMRepresentation.cpp)
  HRESULT IsAccompanying(bool& yes) override;
  HRESULT IsPhysical(bool& yes) override;
  HRESULT GetRepresentationType(VelUnicodeString& type) override;

 protected:
  // Attribute changes wait in the session until the representation is saved
  // (VelPLMSession::SetPendingAttribute); reads see them at once.
  HRESULT ReadKindAttribute(const std::string& name, std::string& value) override;
  HRESULT WriteKindAttribute(const std::string& name, const std::string& value) override;
};
