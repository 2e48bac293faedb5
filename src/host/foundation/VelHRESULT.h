// Result codes of every host and library operation that can fail.
// A value below 0 is a failure; 0 and above are successes.
#pragma once

#include <cstdint>

typedef std::int32_t HRESULT;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
// An object lacks the interface asked for.
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
// A handle or pointer that must not be empty was empty.
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
// A position outside a list or text.
constexpr HRESULT E_BOUNDS = static_cast<HRESULT>(0x8000000Bu);

// Results of the PLM session beyond the common ones, for callers that tell a
// refused reservation apart from other failures.
// The document is reserved by another user.
constexpr HRESULT VEL_E_PLM_RESERVED_BY_OTHER = static_cast<HRESULT>(0x80040201u);
// The caller does not hold the reservation that the operation needs.
constexpr HRESULT VEL_E_PLM_NOT_HOLDER = static_cast<HRESULT>(0x80040202u);

constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }
