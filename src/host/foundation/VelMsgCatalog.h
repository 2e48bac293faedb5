// VelMsgCatalog: the texts shown to users, looked up by catalog and key.
//
// A catalog is the UTF-8 file <catalog>.catalog in the catalog folder. Each
// line "Key = Text" gives the text of a key; blank lines and lines starting
// with "#" are ignored; a text in double quotes keeps its outer blanks; \n,
// \t, \" and \\ in a text stand for a line break, a tab, a double quote and
// a backslash. The placeholders /P1, /P2, ... in a text stand for the
// parameters.
//
// The catalog folder is the setting DESIGNMAP_CATALOG when it is set and not
// empty; otherwise the share/designmap/catalog folder installed beside the
// host library; otherwise the catalog folder of the source tree the library
// was built from. Catalogs are read once per process and file, and may be
// used from any thread.
#pragma once

#include "VelHostExport.h"
#include "VelString.h"
#include "VelUnicodeString.h"

#include <string>

class DESIGNMAP_HOST_API VelMsgCatalog {
 public:
  // The text of key in catalog, with /P1 .. /P<count> replaced by
  // parameters[0] .. parameters[count - 1]. When the catalog or the key is
  // missing (or the catalog name is not a plain file name), the result is
  // defaultText with the same replacements. Never fails.
  static VelUnicodeString BuildMessage(const VelString& catalog, const VelString& key,
                                       const VelUnicodeString* parameters = nullptr, int count = 0,
                                       const VelUnicodeString& defaultText = VelUnicodeString());

  // The folder catalogs are read from now (native path), as chosen above.
  static std::string CatalogFolder();
};
