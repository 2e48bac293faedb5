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
#include "VelPDMDHDatum.h"

#include <cstring>

namespace {

// The punctuation and indents of the layout, shared by every datum.
const char kIndent[] = "    ";
const char kIndent2[] = "        ";

bool KeyIs(const VelPDMDHString& key, const char* name) {
  return std::strlen(name) == key.Size() && std::memcmp(key.ToCharString(), name, key.Size()) == 0;
}

bool IsArraySection(const VelPDMDHString& key) {
  return KeyIs(key, "nodes") || KeyIs(key, "connections") || KeyIs(key, "nodeproperties") ||
         KeyIs(key, "people") || KeyIs(key, "comments") || KeyIs(key, "rmbmenuitems");
}

void OpenSection(const VelPDMDHString& key, VelPDMDHString& out) {
  out += kIndent;
  out += "\"";
  out += key;
  out += "\":\n";
  out += kIndent;
  out += "[\n";
}

}  // namespace

void VelPDMDHDatum::SerializeMembers(VelPDMDHString& out) const {
  const unsigned int count = children_.Count();
  for (unsigned int i = 0; i < count; ++i) {
    const VelPDMDHDatum* member = children_.GetAt(i);
    if (i) out += ",";
    out += "\"";
    out += member->key_;
    out += "\":\"";
    out += member->value_;
    out += "\"";
  }
}

void VelPDMDHDatum::SerializeCompactArray(VelPDMDHString& out) const {
  out += "\"";
  out += key_;
  out += "\":[";
  const unsigned int count = children_.Count();
  for (unsigned int i = 0; i < count; ++i) {
    if (i) out += ",";
    out += "{";
    children_.GetAt(i)->SerializeMembers(out);
    out += "}";
  }
  out += "]";
}

void VelPDMDHDatum::Serialize(VelPDMDHString& out) const {
  out = VelPDMDHString();
  out += "{\n";
  const unsigned int sections = children_.Count();
  for (unsigned int s = 0; s < sections; ++s) {
    const VelPDMDHDatum* section = children_.GetAt(s);
    const VelPDMDHString& key = section->key_;
    const unsigned int count = section->children_.Count();

    if (KeyIs(key, "settings")) {
      out += kIndent;
      out += "\"settings\":{";
      section->SerializeMembers(out);
      out += "},\n";
    } else if (KeyIs(key, "rmbmenu")) {
      OpenSection(key, out);
      for (unsigned int i = 0; i < count; ++i) {
        const VelPDMDHDatum* menu = section->children_.GetAt(i);
        const unsigned int parts = menu->children_.Count();
        out += kIndent2;
        out += "{\"id\":\"";
        // A menu is an id and a named list of entries. A menu that lacks
        // either (only a damaged text gives one) is written with what it has.
        if (parts > 0) out += menu->children_.GetAt(0)->value_;
        out += "\"";
        if (parts > 1) {
          out += ",";
          menu->children_.GetAt(1)->SerializeCompactArray(out);
        }
        out += (i + 1 < count) ? "},\n" : "}\n";
      }
      out += kIndent;
      out += "],\n";
    } else if (IsArraySection(key)) {
      OpenSection(key, out);
      for (unsigned int i = 0; i < count; ++i) {
        out += kIndent2;
        out += "{";
        section->children_.GetAt(i)->SerializeMembers(out);
        out += (i + 1 < count) ? "},\n" : "}\n";
      }
      out += kIndent;
      out += (s + 1 < sections) ? "],\n" : "]\n";
    }
  }
  out += "}";
}
