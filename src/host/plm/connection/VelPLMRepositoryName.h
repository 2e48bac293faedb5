// VelPLMRepositoryName: names a repository of PLM objects when asking the
// connection service for its connections. The session has one repository,
// the PLM database, which the empty text names.
#pragma once

#include "VelUnicodeString.h"

class VelPLMRepositoryName {
 public:
  VelPLMRepositoryName() = default;
  explicit VelPLMRepositoryName(const VelUnicodeString& name) : name_(name) {}

  const VelUnicodeString& Name() const { return name_; }
  // True for the name of the PLM database's repository (the empty text).
  bool IsDefault() const { return name_.IsEmpty(); }

 private:
  VelUnicodeString name_;
};
