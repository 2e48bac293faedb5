/*
 * Answers each query with E_NOTIMPL and leaves its output argument unset.
 */
#include "VelPLMRepresentation.h"

HRESULT VelPLMRepresentation::IsAccompanying(bool&) { return E_NOTIMPL; }
HRESULT VelPLMRepresentation::IsPhysical(bool&) { return E_NOTIMPL; }
HRESULT VelPLMRepresentation::GetRepresentationType(VelUnicodeString&) { return E_NOTIMPL; }
