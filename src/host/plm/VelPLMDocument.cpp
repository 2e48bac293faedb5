/*
 * Answers the attribute and file calls with E_NOTIMPL, leaving their output arguments untouched.
 * The two kind-attribute calls return S_FALSE instead, which passes a SUCCEEDED test although
 * nothing was read or written, so callers must compare with S_OK.
 */
#include "VelPLMDocument.h"

HRESULT VelPLMDocument::GetAttributeValues(const VelListValVelString&, VelListValVelUnicodeString&) { return E_NOTIMPL; }
HRESULT VelPLMDocument::GetFileName(VelUnicodeString&) { return E_NOTIMPL; }
HRESULT VelPLMDocument::CopyFileTo(const VelUnicodeString&, bool) { return E_NOTIMPL; }
HRESULT VelPLMDocument::ReserveAndCopyFileTo(const VelUnicodeString&, bool, bool, bool) { return E_NOTIMPL; }
HRESULT VelPLMDocument::PutBackFileFrom(const VelUnicodeString&, bool) { return E_NOTIMPL; }
// The index is ignored, and the pointer comes back without an added reference.
VelBaseUnknown* VelPLMDocument::GetLinkableObject(int) { return static_cast<VelIPLMComponent*>(this); }
HRESULT VelPLMDocument::ReadKindAttribute(const std::string&, std::string&) { return S_FALSE; }
HRESULT VelPLMDocument::WriteKindAttribute(const std::string&, const std::string&) { return S_FALSE; }
