// Whether a text is a design map that can be loaded whole.
//
// The text is read once, left to right, as SetToString reads it after
// compaction: outside quoted texts every byte but the structure bytes
// {}[],: and the double quote is skipped on the way (that is what
// RemoveJsonWhitespace drops), and quoted texts are taken whole, a backslash
// taking the byte after it along. Nothing is copied and nothing is built, so
// the check costs less than the copy and compaction that a load starts with.
//
// What it asks of the text:
//   - one object that closes at its end (only skipped bytes after it);
//   - "settings", "nodes", "connections" and "nodeproperties" present: the
//     loader sets "path", "readonly" and "error" in the first, and every
//     query and change works on the other three;
//   - each map section in the shape the map text writes back unchanged:
//     "settings" one record, "rmbmenu" an array of menus (an id and a named
//     array of records), the other six sections arrays of records, a record
//     being an object whose members are all quoted texts. "rmbmenuitems",
//     "rmbmenu", "people" and "comments" may be missing (the operations on
//     them then do what they do for a missing section);
//   - any other member of the root may hold any value (it is dropped when
//     the map is written);
//   - records are not asked for particular members: maps stored by earlier
//     versions lack some (a node-properties record without its save time
//     stamp, settings without "readonly").
// A comma right before the root's closing brace is accepted: the map text
// writes one after "settings" and "rmbmenu" whatever follows them, and after
// any section that only members it does not write follow.
#include "VelPDMDHJsonManager.h"

#include "VelPDMDHTextScan.h"

#include <string_view>
#include <vector>

namespace {

class MapTextReader {
 public:
  MapTextReader(const char* text, unsigned int size) : text_(text), size_(size) {}

  // The next byte that compaction keeps, or NUL at the end of the text (a
  // NUL outside quoted texts is skipped, so it never stands for itself).
  char Peek() {
    while (at_ < size_ && !Kept(text_[at_])) ++at_;
    return at_ < size_ ? text_[at_] : '\0';
  }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  bool AtEnd() { return Peek() == '\0'; }

  // A quoted text; content receives the bytes between its quotes.
  bool Quoted(std::string_view* content = nullptr) {
    if (Peek() != '"') return false;
    const unsigned int close = vel_pdmdh::ClosingQuote(text_, at_, size_);
    if (close >= size_) return false;
    if (content) *content = std::string_view(text_ + at_ + 1, close - at_ - 1);
    at_ = close + 1;
    return true;
  }
  // A quoted key and its colon.
  bool Key(std::string_view* key = nullptr) { return Quoted(key) && Take(':'); }

  // An object whose members are all quoted texts.
  bool Record() {
    if (!Take('{')) return false;
    if (Take('}')) return true;
    for (;;) {
      if (!Key() || !Quoted()) return false;
      if (Take('}')) return true;
      if (!Take(',')) return false;
    }
  }
  // A menu: an id and a named array of records, nothing else.
  bool Menu() {
    return Take('{') && Key() && Quoted() && Take(',') && Key() && ArrayOf(&MapTextReader::Record) && Take('}');
  }
  bool ArrayOf(bool (MapTextReader::*element)()) {
    if (!Take('[')) return false;
    if (Take(']')) return true;
    for (;;) {
      if (!(this->*element)()) return false;
      if (Take(']')) return true;
      if (!Take(',')) return false;
    }
  }
  // Any value of the grammar, nested to any depth (without recursion).
  bool AnyValue() {
    std::vector<char> closers;
    for (;;) {
      // A value starts here.
      const char c = Peek();
      if (c == '"') {
        if (!Quoted()) return false;
      } else if (c == '{' || c == '[') {
        ++at_;
        const char closer = c == '{' ? '}' : ']';
        if (!Take(closer)) {
          closers.push_back(closer);
          if (closer == '}' && !Key()) return false;
          continue;
        }
      } else {
        return false;
      }
      // After a value: containers close, or a comma starts the next item.
      for (;;) {
        if (closers.empty()) return true;
        if (Take(closers.back())) {
          closers.pop_back();
          continue;
        }
        if (!Take(',')) return false;
        if (closers.back() == '}' && !Key()) return false;
        break;
      }
    }
  }

 private:
  static bool Kept(char c) {
    return c == '"' || c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':';
  }

  const char* const text_;
  const unsigned int size_;
  unsigned int at_ = 0;
};

}  // namespace

bool VelPDMDHJsonManager::IsDesignMapText(const VelPDMDHString& mapText) {
  MapTextReader reader(mapText.ToCharString(), mapText.Size());
  if (!reader.Take('{')) return false;
  bool settings = false, nodes = false, connections = false, nodeProperties = false;
  if (!reader.Take('}')) {
    for (;;) {
      std::string_view key;
      if (!reader.Key(&key)) return false;
      bool shaped;
      if (key == "settings") {
        shaped = reader.Record();
        settings = true;
      } else if (key == "rmbmenu") {
        shaped = reader.ArrayOf(&MapTextReader::Menu);
      } else if (key == "nodes" || key == "connections" || key == "nodeproperties" || key == "rmbmenuitems" ||
                 key == "people" || key == "comments") {
        shaped = reader.ArrayOf(&MapTextReader::Record);
        nodes = nodes || key == "nodes";
        connections = connections || key == "connections";
        nodeProperties = nodeProperties || key == "nodeproperties";
      } else {
        shaped = reader.AnyValue();
      }
      if (!shaped) return false;
      if (reader.Take('}')) break;
      if (!reader.Take(',')) return false;
      if (reader.Take('}')) break;
    }
  }
  return reader.AtEnd() && settings && nodes && connections && nodeProperties;
}
