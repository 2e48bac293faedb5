// One run of the tool is one host session of one user over one PLM
// database: the options every command takes, opening the database, the
// current user, and finding what the command line names.
#pragma once

#include "VelPLMFixture.h"

#include <string>
#include <vector>

// The options of every command (given before or after the command's name).
struct GlobalOptions {
  std::string database;  // --db; empty: the DESIGNMAP_DB setting, else the default file
  std::string user;      // --user; empty: the DESIGNMAP_USER setting, else the system login
  bool json = false;     // --json
  bool noColor = false;  // --no-color
};

GlobalOptions& Options();

// The database file the run works on: --db, else the DESIGNMAP_DB setting,
// else $XDG_DATA_HOME/designmap/plm.db (an absolute XDG_DATA_HOME only),
// else ~/.local/share/designmap/plm.db. An empty text when there is none
// (no setting and no home folder). Relative paths are made absolute.
std::string DatabasePath();
// Whether the file is the default one, chosen by no option or setting.
bool DatabaseIsDefault();

// Opens the session for a command. With create, a missing database file is
// made (the default file's folders too); without, a missing file is a
// failure that changes nothing. Then the current user of --user is set.
// Throws ToolFailure.
void OpenSession(bool create);

// The authoring API of the session (products, persons, shapes).
VelPLMFixture& Authoring();

// The login of this run's user.
std::string CurrentLogin();
// The person record of the current user; throws ToolFailure when the
// people directory does not know the login (changes to a design map are
// made in a person's name).
VelPLMPersonInfo CurrentPerson();
// The person of login; false when there is none.
bool FindPerson(const std::string& login, VelPLMPersonInfo& person);

// The product that a command line names: "name", or "name@revision" when
// the name has several revisions. Throws ToolFailure for an unknown or
// ambiguous name.
VelPLMProductInfo FindProduct(const std::string& reference);
// How the tool shows a product: "name" or, when the revision is not "A",
// "name@revision".
std::string ProductLabel(const VelPLMProductInfo& product);

// A positive node or comment number from the command line; throws a usage
// failure naming what (catalog key "Tool.Word.<what>") when text is no
// number.
unsigned ParseNumber(const std::string& text, const char* what);

// An absolute form of a path the user gave, checked to be usable by the
// host's file calls (which take a backslash as a separator too). Throws
// ToolFailure.
std::string UserPath(const std::string& path);
