// VelPLMObject: the live object of one PLM object of the database (internal
// to the host). It offers the component, knowledge, type and reader views;
// the kinds (VelPLMProduct, VelPLMRepresentation, VelPLMDocument) add theirs.
// Attributes are read from and written to the database on every call, so
// every view and every process sees the same values (inside a read scope,
// the values the session keeps for that state: VelPLMSession::ReadScope).
#pragma once

#include "VelICkeObject.h"
#include "VelIPLMComponent.h"
#include "VelIType.h"
#include "VelIZebNavObjAttrRead.h"
#include "VelPLMSession.h"

#include <string>

class VelPLMStore;

class VelPLMObject : public VelIPLMComponent,
                     public VelICkeObject,
                     public VelIType,
                     public VelIZebNavObjAttrRead {
 public:
  const std::string& Id() const { return id_; }

  // Reads one attribute: a computed one (the modification stamp, dates and
  // what the kind adds) or a stored one. S_OK with the value; E_FAIL when
  // the object has no such attribute, is gone, or there is no database.
  HRESULT ReadAttribute(const std::string& name, std::string& value);
  // Writes one stored attribute and saves the object (or what the kind does
  // for its own computed ones). S_OK; E_FAIL for a read-only attribute or a
  // database failure (nothing changed).
  HRESULT WriteAttribute(const std::string& name, const std::string& value);

  // VelIPLMComponent
  HRESULT GetAdpIdentificator(VelIAdpPLMIdentificator*& id) override;
  VelBaseUnknown* GetUnderlyingObject(int flag) override;
  HRESULT GetAdaptorType(VelString& type) override;
  // VelICkeObject
  HRESULT GetAttributeText(const VelUnicodeString& name, VelUnicodeString& value) override;
  HRESULT SetAttributeText(const VelUnicodeString& name, const VelUnicodeString& value) override;
  // VelIType
  HRESULT GetName(VelString& name) override;
  // VelIZebNavObjAttrRead
  HRESULT GetAttributeValue(const VelString& name, VelUnicodeString& value) override;
  HRESULT GetReaderType(VelIType*& type) override;

 protected:
  VelPLMObject(std::string id, std::string type);
  ~VelPLMObject() override;

  // The database, or null (then every call fails with E_FAIL).
  static VelPLMStore* Store();

  // A kind's computed attributes: S_OK or a failure when it handled name,
  // S_FALSE when name is not one of them.
  virtual HRESULT ReadKindAttribute(const std::string& name, std::string& value);
  virtual HRESULT WriteKindAttribute(const std::string& name, const std::string& value);

 private:
  std::string id_;
  std::string type_;
  // Where the session keeps what it read of this object, so that a pass of
  // many reads finds it without a look-up of the id per read.
  VelPLMSession::KeptPlace kept_;
};
