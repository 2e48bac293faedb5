// Parsing of a map text into a datum tree.
//
// The text is the compacted JSON that the map itself produces: objects,
// arrays and quoted texts, with no white space and no unquoted scalars.
//   object:      "{" "}" | "{" member ("," member)* "}"
//   member:      quoted-text ":" value
//   array:       "[" "]" | "[" value ("," value)* "]"
//   value:       object | array | quoted-text
//   quoted-text: '"' bytes, a backslash escaping the byte after it, '"'
// A quoted text becomes the value of its datum without its quotes and with
// its escape sequences left as they are; bytes after the outermost value are
// ignored.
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
  const unsigned int end = source.Size();
  const char* whole = source.ToCharString();

  if (end == 0 || (whole[0] != '{' && whole[0] != '[')) {
    // A quoted text: the value loses its first and last byte.
    if (end >= 2) texts.value = VelPDMDHString(whole + 1, end - 2);
    return;
  }

  VelPDMDHDatumArena* arena = new VelPDMDHDatumArena(source);
  arena->next = texts.arenas;
  texts.arenas = arena;
  const char* text = arena->Text();

  // The children made so far of every open container, in order; a container
  // gets its own when it closes (or when parsing stops).
  std::vector<VelPDMDHDatum*> made;
  std::vector<OpenContainer> open;
  open.push_back({this, text[0] == '{' ? '}' : ']', 0});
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

  unsigned int p = 1;
  bool first = true;  // right after the opening bracket

  while (!open.empty()) {
    const char close = open.back().close;
    if (p >= end) return stop();

    if (!first) {
      // After a value: the container closes, or a comma starts the next item.
      if (text[p] == close) {
        closeInnermost();
        ++p;
        continue;
      }
      if (text[p] != ',') return stop();
      ++p;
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
      p = keyEnd + 1;
      if (p >= end || text[p] != ':') return stop();
      ++p;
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
