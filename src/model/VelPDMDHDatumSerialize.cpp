// Writing a datum tree as map text.
//
// Serialize lays out the root of a design map: it knows the eight map
// sections by name and writes each in its fixed multi-line form ("LF" is one
// line feed):
//   {LF
//       "settings":{<members>},LF                 comma always written
//       "rmbmenu":LF
//       [LF
//           {"id":"<first member's value>",<second member as named array>},LF
//       ],LF                                      comma always written
//       "<array section>":LF                      nodes, connections,
//       [LF                                       nodeproperties, people,
//           {<members>},LF                        comments, rmbmenuitems
//       ]<comma unless the root's last child>LF
//   }
// The last element of a section has no comma after it. A root child with any
// other key is not written. No escaping is done: keys and values are written
// byte for byte, as they were read.
// SerializeCompact writes the same bytes through a filter that does what
// RemoveJsonWhitespace does to them, as they are written: the result is that
// of Serialize followed by RemoveJsonWhitespace in every case, also when a
// value holds an unbalanced double quote. Keys and values that Parse took
// from a text run from one unescaped double quote to the next and are copied
// whole; texts set since go through the filter byte by byte.
#include "VelPDMDHDatum.h"

#include "VelPDMDHDatumArena.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace {

const char kIndent[] = "    ";
const char kIndent2[] = "        ";

// A growing buffer that becomes the bytes of a VelPDMDHString at the end.
// It may start in the bytes of the string it will become: a text written
// again and again (the map text of every command) then stays in one block
// instead of a new block of megabytes, fresh from the system, each time.
class Buffer {
 public:
  Buffer() = default;
  explicit Buffer(std::size_t capacity) { Grow(capacity); }
  Buffer(VelPDMDHString& reused, std::size_t capacity) {
    storage_.Swap(reused);
    if (Room() < capacity) Grow(capacity);
  }
  Buffer(const Buffer&) = delete;
  Buffer& operator=(const Buffer&) = delete;

  char* Reserve(std::size_t more) {
    if (Room() - size_ < more) Grow(more);
    return storage_.ToCharString() + size_;
  }
  void Commit(std::size_t count) { size_ += count; }
  void Write(const char* bytes, std::size_t count) {
    std::memcpy(Reserve(count), bytes, count);
    size_ += count;
  }

  // Hands the bytes to out (replacing its text).
  void MoveTo(VelPDMDHString& out) {
    Reserve(1)[0] = '\0';
    storage_.Set(static_cast<unsigned int>(size_), storage_.Capacity(), storage_.ToCharString());
    out.Swap(storage_);
    size_ = 0;
  }
  // Appends the bytes to out.
  void AppendTo(VelPDMDHString& out) const {
    out.Append(storage_.ToCharString(), static_cast<unsigned int>(size_));
  }

 private:
  // The bytes that can be written with room left for the closing NUL (a
  // string's capacity counts that byte in some strings and not in others).
  std::size_t Room() const { return storage_.Capacity() > 0 ? storage_.Capacity() - 1 : 0; }
  void Grow(std::size_t more) {
    std::size_t capacity = Room() ? 2 * Room() : 4096;
    while (capacity - size_ < more) capacity *= 2;
    char* grown = new char[capacity + 2];
    if (size_) std::memcpy(grown, storage_.ToCharString(), size_);
    grown[size_] = '\0';
    storage_.Set(static_cast<unsigned int>(size_), static_cast<unsigned int>(capacity + 1), grown);
  }

  VelPDMDHString storage_;
  std::size_t size_ = 0;
};

// One member of a compact member list, "key":"value", after a comma unless
// it is the first, written as it stands.
void WriteMember(Buffer& out, bool first, std::string_view key, std::string_view value) {
  char* to = out.Reserve(key.size() + value.size() + 6);
  char* const start = to;
  if (!first) *to++ = ',';
  *to++ = '"';
  std::memcpy(to, key.data(), key.size());
  to += key.size();
  *to++ = '"';
  *to++ = ':';
  *to++ = '"';
  std::memcpy(to, value.data(), value.size());
  to += value.size();
  *to++ = '"';
  out.Commit(static_cast<std::size_t>(to - start));
}

// Writes every byte as it is.
class LayoutSink {
 public:
  explicit LayoutSink(Buffer& out) : out_(out) {}
  void Put(const char* literal) { out_.Write(literal, std::strlen(literal)); }
  void Put(std::string_view bytes) { out_.Write(bytes.data(), bytes.size()); }
  void Text(std::string_view bytes, bool /*parsed*/) { Put(bytes); }
  void Member(bool first, std::string_view key, std::string_view value, bool /*parsed*/) {
    WriteMember(out_, first, key, value);
  }

 private:
  Buffer& out_;
};

// Writes what RemoveJsonWhitespace keeps of the bytes: outside quoted texts
// only the structure bytes and the double quotes, inside them every byte, a
// backslash taking the byte after it along.
class CompactSink {
 public:
  explicit CompactSink(Buffer& out) : out_(out) {}
  void Put(const char* literal) { Put(std::string_view(literal)); }
  void Put(std::string_view bytes) {
    char* to = out_.Reserve(bytes.size());
    std::size_t kept = 0;
    for (const char c : bytes) {
      switch (state_) {
        case kOutside:
          if (c == '"') {
            to[kept++] = c;
            state_ = kQuoted;
          } else if (c == '{' || c == '}' || c == '[' || c == ']' || c == ',' || c == ':') {
            to[kept++] = c;
          }
          break;
        case kQuoted:
          to[kept++] = c;
          if (c == '\\') state_ = kEscaped;
          else if (c == '"') state_ = kOutside;
          break;
        case kEscaped:
          to[kept++] = c;
          state_ = kQuoted;
          break;
      }
    }
    out_.Commit(kept);
  }
  // A key or value right after its opening quote. One that Parse took from a
  // text leaves a quoted text quoted, so it is copied whole.
  void Text(std::string_view bytes, bool parsed) {
    if (parsed && state_ == kQuoted) out_.Write(bytes.data(), bytes.size());
    else Put(bytes);
  }
  // A member whose key and value Parse took from a text, outside quoted
  // text, is written as it stands and leaves the filter outside.
  void Member(bool first, std::string_view key, std::string_view value, bool parsed) {
    if (!parsed || state_ != kOutside) {
      Put(first ? "\"" : ",\"");
      Text(key, parsed);
      Put("\":\"");
      Text(value, parsed);
      Put("\"");
      return;
    }
    WriteMember(out_, first, key, value);
  }

 private:
  enum State { kOutside, kQuoted, kEscaped };
  Buffer& out_;
  State state_ = kOutside;
};

bool KeyIs(std::string_view key, const char* name) { return key == name; }

bool IsArraySection(std::string_view key) {
  return KeyIs(key, "nodes") || KeyIs(key, "connections") || KeyIs(key, "nodeproperties") ||
         KeyIs(key, "people") || KeyIs(key, "comments") || KeyIs(key, "rmbmenuitems");
}

}  // namespace

struct VelPDMDHDatum::Layout {
  template <typename Sink>
  static void Key(const VelPDMDHDatum& datum, Sink& out) {
    out.Text(datum.KeyView(), datum.texts_ == nullptr);
  }
  template <typename Sink>
  static void Value(const VelPDMDHDatum& datum, Sink& out) {
    out.Text(datum.ValueView(), datum.texts_ == nullptr);
  }

  template <typename Sink>
  static void Members(const VelPDMDHDatum& datum, Sink& out) {
    const unsigned int count = datum.children_.Count();
    for (unsigned int i = 0; i < count; ++i) {
      const VelPDMDHDatum* member = datum.children_.GetAt(i);
      out.Member(i == 0, member->KeyView(), member->ValueView(), member->texts_ == nullptr);
    }
  }

  template <typename Sink>
  static void CompactArray(const VelPDMDHDatum& datum, Sink& out) {
    out.Put("\"");
    Key(datum, out);
    out.Put("\":[");
    const unsigned int count = datum.children_.Count();
    for (unsigned int i = 0; i < count; ++i) {
      out.Put(i ? ",{" : "{");
      Members(*datum.children_.GetAt(i), out);
      out.Put("}");
    }
    out.Put("]");
  }

  template <typename Sink>
  static void OpenSection(const VelPDMDHDatum& section, Sink& out) {
    out.Put(kIndent);
    out.Put("\"");
    Key(section, out);
    out.Put("\":\n");
    out.Put(kIndent);
    out.Put("[\n");
  }

  template <typename Sink>
  static void Map(const VelPDMDHDatum& root, Sink& out) {
    out.Put("{\n");
    const unsigned int sections = root.children_.Count();
    for (unsigned int s = 0; s < sections; ++s) {
      const VelPDMDHDatum* section = root.children_.GetAt(s);
      const std::string_view key = section->KeyView();
      const unsigned int count = section->children_.Count();

      if (KeyIs(key, "settings")) {
        out.Put(kIndent);
        out.Put("\"settings\":{");
        Members(*section, out);
        out.Put("},\n");
      } else if (KeyIs(key, "rmbmenu")) {
        OpenSection(*section, out);
        for (unsigned int i = 0; i < count; ++i) {
          const VelPDMDHDatum* menu = section->children_.GetAt(i);
          const unsigned int parts = menu->children_.Count();
          out.Put(kIndent2);
          out.Put("{\"id\":\"");
          // A menu is an id and a named list of entries. A menu that lacks
          // either (only a damaged text gives one) is written with what it
          // has.
          if (parts > 0) Value(*menu->children_.GetAt(0), out);
          out.Put("\"");
          if (parts > 1) {
            out.Put(",");
            CompactArray(*menu->children_.GetAt(1), out);
          }
          out.Put((i + 1 < count) ? "},\n" : "}\n");
        }
        out.Put(kIndent);
        out.Put("],\n");
      } else if (IsArraySection(key)) {
        OpenSection(*section, out);
        for (unsigned int i = 0; i < count; ++i) {
          out.Put(kIndent2);
          out.Put("{");
          Members(*section->children_.GetAt(i), out);
          out.Put((i + 1 < count) ? "},\n" : "}\n");
        }
        out.Put(kIndent);
        out.Put((s + 1 < sections) ? "],\n" : "]\n");
      }
    }
    out.Put("}");
  }
};

void VelPDMDHDatum::SerializeMembers(VelPDMDHString& out) const {
  Buffer buffer;
  LayoutSink sink(buffer);
  Layout::Members(*this, sink);
  buffer.AppendTo(out);
}

void VelPDMDHDatum::SerializeCompactArray(VelPDMDHString& out) const {
  Buffer buffer;
  LayoutSink sink(buffer);
  Layout::CompactArray(*this, sink);
  buffer.AppendTo(out);
}

// About the size of the text a tree parsed from: the text it writes is
// rarely much longer, so writing it seldom moves the bytes.
std::size_t VelPDMDHDatum::ParsedTextSize() const {
  std::size_t size = 0;
  if (texts_) {
    for (const VelPDMDHDatumArena* arena = texts_->arenas; arena; arena = arena->next) size += arena->TextSize();
  }
  return size;
}

void VelPDMDHDatum::Serialize(VelPDMDHString& out) const {
  const std::size_t parsed = ParsedTextSize();
  Buffer buffer(out, parsed + parsed / 8 + 1024);
  LayoutSink sink(buffer);
  Layout::Map(*this, sink);
  buffer.MoveTo(out);
}

void VelPDMDHDatum::SerializeCompact(VelPDMDHString& out) const {
  Buffer buffer(out, ParsedTextSize() + 1024);
  CompactSink sink(buffer);
  Layout::Map(*this, sink);
  buffer.MoveTo(out);
}
