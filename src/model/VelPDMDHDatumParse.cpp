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

#include <vector>

namespace {

// Position of the double quote that closes the quoted text opening at open,
// or end when it does not close.
unsigned int ClosingQuote(const char* text, unsigned int open, unsigned int end) {
  for (unsigned int i = open + 1; i < end; ++i) {
    if (text[i] == '\\') ++i;
    else if (text[i] == '"') return i;
  }
  return end;
}

struct OpenContainer {
  VelPDMDHDatum* datum;
  char close;  // "}" or "]"
};

}  // namespace

void VelPDMDHDatum::Parse() {
  VelPDMDHString source;
  source.Swap(value_);
  const char* text = source.ToCharString();
  const unsigned int end = source.Size();

  if (end == 0 || (text[0] != '{' && text[0] != '[')) {
    // A quoted text: the value loses its first and last byte.
    if (end >= 2) value_ = VelPDMDHString(text + 1, end - 2);
    return;
  }

  std::vector<OpenContainer> open;
  open.push_back({this, text[0] == '{' ? '}' : ']'});
  unsigned int p = 1;
  bool first = true;  // right after the opening bracket

  while (!open.empty()) {
    VelPDMDHDatum* container = open.back().datum;
    const char close = open.back().close;
    if (p >= end) return;

    if (!first) {
      // After a value: the container closes, or a comma starts the next item.
      if (text[p] == close) {
        open.pop_back();
        ++p;
        continue;
      }
      if (text[p] != ',') return;
      ++p;
    } else if (text[p] == close) {
      open.pop_back();
      ++p;
      first = false;
      continue;
    }

    // One member (object) or element (array) starts at p.
    const char* key = text + p;  // no key for an array element
    unsigned int keyLength = 0;
    if (close == '}') {
      if (p >= end || text[p] != '"') return;
      const unsigned int keyEnd = ClosingQuote(text, p, end);
      if (keyEnd >= end) return;
      key = text + p + 1;
      keyLength = keyEnd - p - 1;
      p = keyEnd + 1;
      if (p >= end || text[p] != ':') return;
      ++p;
    }
    if (p >= end) return;

    if (text[p] == '"') {
      const unsigned int valueEnd = ClosingQuote(text, p, end);
      if (valueEnd >= end) return;
      container->children_.Append(new VelPDMDHDatum(key, keyLength, text + p + 1, valueEnd - p - 1));
      p = valueEnd + 1;
      first = false;
    } else if (text[p] == '{' || text[p] == '[') {
      VelPDMDHDatum* child = new VelPDMDHDatum(key, keyLength, text + p, 0);
      container->children_.Append(child);
      open.push_back({child, text[p] == '{' ? '}' : ']'});
      ++p;
      first = true;
    } else {
      return;
    }
  }
}
