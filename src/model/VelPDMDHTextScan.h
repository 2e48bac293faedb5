// Byte scans of map texts shared by compaction and parsing (internal to the
// model).
#pragma once

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vel_pdmdh {

// The first double quote or backslash in [from, end), or end. Quoted texts
// of a map run long between the two, so they are skipped sixteen bytes at a
// time where the processor allows (never reading outside [from, end)).
inline const char* FindQuoteOrBackslash(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (end - from >= 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const int hits =
        _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)));
    if (hits) return from + __builtin_ctz(static_cast<unsigned int>(hits));
    from += 16;
  }
#endif
  while (from < end && *from != '"' && *from != '\\') ++from;
  return from;
}

// The position of the double quote that closes the quoted text whose
// opening quote is at open, a backslash escaping the byte after it; end when
// it does not close within [open + 1, end).
inline unsigned int ClosingQuote(const char* text, unsigned int open, unsigned int end) {
  const char* p = text + open + 1;
  const char* const stop = text + end;
  for (;;) {
    p = FindQuoteOrBackslash(p, stop);
    if (p >= stop) return end;
    if (*p == '"') return static_cast<unsigned int>(p - text);
    p += 2;  // the backslash and the byte it escapes
    if (p >= stop) return end;
  }
}

}  // namespace vel_pdmdh
