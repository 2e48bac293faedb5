// VelPLMDocument: the live object of a document (internal): its file, its
// reservation and its computed attributes "V_IsCheckedOut" ("TRUE" or
// "FALSE") and "V_CheckedOutUser" (the reserving login; writing the empty
// text gives the reservation up).
#pragma once

#include "VelILinkableObject.h"
#include "VelIPLMDmtDocument.h"
#include "VelPLMObject.h"

class VelPLMDocument : public VelPLMObject, public VelIPLMDmtDocument, public VelILinkableObject {
 public:
  VelPLMDocument(std::string id, std::string type) : VelPLMObject(std::move(id), std::move(type)) {}

  // VelIPLMDmtDocument, VelILinkableObject (VelPLMDocument.cpp)
  HRESULT GetAttributeValues(const VelListValVelString& names, VelListValVelUnicodeString& values) override;
  HRESULT GetFileName(VelUnicodeString& name) override;
  HRESULT CopyFileTo(const VelUnicodeString& localPath, bool replace) override;
  HRESULT CopyFileTo(const VelUnicodeString& localPath, bool replace, VelUnicodeString& stamp) override;
  HRESULT CopyFileTo(const VelUnicodeString& localPath, bool replace, VelUnicodeString& stamp,
                     std::string& bytes) override;
  HRESULT ReserveAndCopyFileTo(const VelUnicodeString& localPath, bool replace, bool keepLocal,
                               bool silent) override;
  HRESULT ReserveAndCopyFileTo(const VelUnicodeString& localPath, bool replace, bool keepLocal, bool silent,
                               VelUnicodeString& stamp) override;
  HRESULT Reserve(VelUnicodeString& stamp) override;
  HRESULT PutBackFileFrom(const VelUnicodeString& localPath, bool release) override;
  HRESULT PutBackFileFrom(const VelUnicodeString& localPath, bool release, VelUnicodeString& stamp) override;
  HRESULT PutBackFileBytes(const std::string& bytes, bool release, VelUnicodeString& stamp) override;
  VelBaseUnknown* GetLinkableObject(int flag) override;

 protected:
  HRESULT ReadKindAttribute(const std::string& name, std::string& value) override;
  HRESULT WriteKindAttribute(const std::string& name, const std::string& value) override;

 private:
  // The copy of both forms, after their fault point; bytes null: the copy is
  // streamed, else bytes receives the file whole.
  HRESULT Copy(const VelUnicodeString& localPath, bool replace, VelUnicodeString& stamp, std::string* bytes);
  // The put-back of both forms, after their fault points.
  HRESULT PutBack(const std::string& bytes, bool release, VelUnicodeString& stamp);
};
