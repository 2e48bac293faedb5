// Parsing of a map text into a datum tree.
//
// The text is the JSON that the map itself produces: objects, arrays and
// quoted texts, with no unquoted scalars.
//   object:      "{" "}" | "{" member ("," member)* "}"
//   member:      quoted-text ":" value
//   array:       "[" "]" | "[" value ("," value)* "]"
//   value:       object | array | quoted-text
//   quoted-text: '"' bytes, a backslash escaping the byte after it, '"'
// A quoted text becomes the value of its datum without its quotes and with
// its escape sequences left as they are; bytes after the outermost value are
// ignored.
//
// Outside quoted texts only the bytes of the grammar count ("{", "}", "[",
// "]", ",", ":" and the quote); every other byte there, white space or not,
// is passed over where it stands. The tree is the one that parsing the text
// compacted by VelPDMDHString::RemoveJsonWhitespace (which drops exactly
// those bytes) would build, without a pass that drops them first: a text the
// map wrote has none of them, and one with some gives the same tree.
//
// The text is read once, left to right, with an explicit stack of open
// containers instead of recursion, so a text of any nesting depth is safe.
//
// Text that breaks the grammar (an unclosed quote or bracket, a missing
// colon, a trailing comma, an unquoted scalar, stray bytes, a truncated map):
// parsing stops at the first byte that breaks it and never reads outside the
// text. Everything completed before that byte stays in the tree: each member
// or element whose value was read whole, and the containers that were open
// (with the children they had got). A member whose value is broken is not
// added. So a map cut short keeps every record before the cut.
#include "VelPDMDHDatum.h"

#include "VelPDMDHDatumArena.h"
#include "VelPDMDHTextScan.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

namespace {

using vel_pdmdh::ClosingQuote;

// The bytes that count outside quoted texts: those that RemoveJsonWhitespace
// keeps there.
struct GrammarBytes {
  bool counts[256] = {};
  GrammarBytes() {
    for (const unsigned char c : {'{', '}', '[', ']', ',', ':', '"'}) counts[c] = true;
  }
};
const GrammarBytes kGrammar;

// The first position from p on that holds a byte of the grammar, or end.
inline unsigned int NextCounting(const char* text, unsigned int p, unsigned int end) {
  while (p < end && !kGrammar.counts[static_cast<unsigned char>(text[p])]) ++p;
  return p;
}

struct OpenContainer {
  VelPDMDHDatum* datum;
  char close;          // "}" or "]"
  std::size_t first;   // where its children start in the list of made ones
};

}  // namespace

void VelPDMDHDatum::Parse() {
  // The value text moves to a block of its own, which this datum keeps; the
  // datums made from it live in the block too.
  CountChange();
  Texts& texts = Materialize();
  VelPDMDHString source;
  source.Swap(texts.value);
  const unsigned int start = NextCounting(source.ToCharString(), 0, source.Size());
  if (start == source.Size() || (source.ToCharString()[start] != '{' && source.ToCharString()[start] != '[')) {
    // A quoted text: the value of the compacted text loses its first and
    // last byte.
    source.RemoveJsonWhitespace();
    const unsigned int size = source.Size();
    if (size >= 2) texts.value = VelPDMDHString(source.ToCharString() + 1, size - 2);
    return;
  }
  const unsigned int end = source.Size();

  VelPDMDHDatumArena* arena = new VelPDMDHDatumArena(source);
  arena->next = texts.arenas;
  texts.arenas = arena;
  const char* text = arena->Text();

  // The children made so far of every open container, in order; a container
  // gets its own when it closes (or when parsing stops).
  std::vector<VelPDMDHDatum*> made;
  std::vector<OpenContainer> open;
  open.push_back({this, text[start] == '{' ? '}' : ']', 0});
  auto closeInnermost = [&]() {
    const OpenContainer& container = open.back();
    const std::size_t count = made.size() - container.first;
    VelPDMDHDatumList& children = container.datum->children_;
    if (container.datum == this || count == 0) {
      for (std::size_t i = container.first; i < made.size(); ++i) children.Append(made[i]);
    } else {
      auto** items = static_cast<VelPDMDHDatum**>(arena->Allocate(count * sizeof(VelPDMDHDatum*)));
      std::copy(made.begin() + static_cast<std::ptrdiff_t>(container.first), made.end(), items);
      children.Borrow(items, static_cast<unsigned int>(count));
    }
    made.resize(container.first);
    open.pop_back();
  };
  auto make = [&](const char* key, unsigned int keyLength, const char* value, unsigned int valueLength) {
    VelPDMDHDatum* datum = new (arena->Allocate(sizeof(VelPDMDHDatum)))
        VelPDMDHDatum(key, keyLength, value, valueLength);
    made.push_back(datum);
    return datum;
  };
  // Text that breaks the grammar: the open containers keep what they got.
  auto stop = [&]() {
    while (!open.empty()) closeInnermost();
  };

  unsigned int p = start + 1;
  bool first = true;  // right after the opening bracket

  while (!open.empty()) {
    const char close = open.back().close;
    p = NextCounting(text, p, end);
    if (p >= end) return stop();

    if (!first) {
      // After a value: the container closes, or a comma starts the next item.
      if (text[p] == close) {
        closeInnermost();
        ++p;
        continue;
      }
      if (text[p] != ',') return stop();
      p = NextCounting(text, p + 1, end);
    } else if (text[p] == close) {
      closeInnermost();
      ++p;
      first = false;
      continue;
    }

    // One member (object) or element (array) starts at p.
    const char* key = text + p;  // no key for an array element
    unsigned int keyLength = 0;
    if (close == '}') {
      if (p >= end || text[p] != '"') return stop();
      const unsigned int keyEnd = ClosingQuote(text, p, end);
      if (keyEnd >= end) return stop();
      key = text + p + 1;
      keyLength = keyEnd - p - 1;
      p = NextCounting(text, keyEnd + 1, end);
      if (p >= end || text[p] != ':') return stop();
      p = NextCounting(text, p + 1, end);
    }
    if (p >= end) return stop();

    if (text[p] == '"') {
      const unsigned int valueEnd = ClosingQuote(text, p, end);
      if (valueEnd >= end) return stop();
      make(key, keyLength, text + p + 1, valueEnd - p - 1);
      p = valueEnd + 1;
      first = false;
    } else if (text[p] == '{' || text[p] == '[') {
      VelPDMDHDatum* child = make(key, keyLength, text + p, 0);
      open.push_back({child, text[p] == '{' ? '}' : ']', made.size()});
      ++p;
      first = true;
    } else {
      return stop();
    }
  }
}
