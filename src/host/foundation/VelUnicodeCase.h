// Simple (one-to-one) lower-case mapping of code points (internal to the
// foundation library).
#pragma once

namespace VelUnicodeCase {

// The lower case of c for the capital letters of ASCII, Latin-1, Latin
// Extended-A, Latin Extended Additional, Greek, Cyrillic, Armenian and the
// full-width Latin letters; any other code point is returned unchanged.
char32_t LowerOf(char32_t c);

}  // namespace VelUnicodeCase
