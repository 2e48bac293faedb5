// VelError: the one error type that host calls raise.
//
// Host calls report ordinary failures through their HRESULT. A call raises a
// VelError only when it cannot go on at all: an empty handle used through ->
// or ThrowErrorNullVar (code E_POINTER), a list position outside 1..Size()
// (code E_BOUNDS). Callers that must survive such faults catch VelError.
#pragma once

#include "VelHRESULT.h"
#include "VelHostExport.h"

#include <exception>
#include <string>

class DESIGNMAP_HOST_API VelError : public std::exception {
 public:
  // code is the failure code (below 0); message says what went wrong.
  VelError(HRESULT code, std::string message);
  VelError(const VelError&);
  VelError& operator=(const VelError&);
  ~VelError() override;

  // The failure code given at construction.
  HRESULT GetCode() const noexcept { return code_; }
  // The message given at construction.
  const char* what() const noexcept override;

 private:
  HRESULT code_;
  std::string message_;
};

// Raises the null-handle error: a VelError with code E_POINTER.
[[noreturn]] DESIGNMAP_HOST_API void VelThrowErrorNullVar();
