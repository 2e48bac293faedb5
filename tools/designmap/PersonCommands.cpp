// designmap person add | list: the people directory, whose persons comment
// and make design points and branches.
#include "CommandSteps.h"
#include "Commands.h"
#include "Terminal.h"
#include "ToolSession.h"
#include "ToolText.h"

#include <filesystem>
#include <system_error>

namespace {

// Only the two lower-case prefixes count as an address: rfind with position 0 can match at the
// start and nowhere else. Any other non-empty picture is taken by RunPersonAdd as a local path.
bool IsAddress(const std::string& picture) {
  return picture.rfind("http://", 0) == 0 || picture.rfind("https://", 0) == 0;
}

// The loop variable is unsigned so that UTF-8 bytes from 0x80 up stay above 0x20; as signed chars
// they would be negative and every accented name would be refused.
bool HasControl(const std::string& text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

}  // namespace

// The arguments and the picture file are checked before the session opens, so bad input is refused
// without touching the database.
nlohmann::json RunPersonAdd(const std::string& login, const std::string& name, const std::string& picture) {
  if (login.empty() || HasControl(login) || login.find(' ') != std::string::npos) FailUsage("BadLogin", {login});
  if (HasControl(name)) FailUsage("BadPersonName", {Printable(name)});
  // The picture is kept as an address or as the full path of a local file,
  // which the map's web view shows.
  std::string kept = picture;
  if (!picture.empty() && !IsAddress(picture)) {
    kept = UserPath(picture);
    // The error_code overload makes an unreadable path count as "no file" instead of throwing.
    std::error_code error;
    if (!std::filesystem::is_regular_file(kept, error)) Fail("NoPictureFile", {picture});
  }
  OpenSession(false);
  VelPLMPersonInfo existing;
  if (FindPerson(login, existing)) Fail("PersonExists", {login});
  if (FAILED(Authoring().AddPerson(login, name, kept))) {
    Fail("DatabaseUnusable", {Authoring().LastError()}, "CheckDatabase");
  }
  // An empty name is stored as empty; the login stands in for it in the printed line, not in the
  // returned JSON.
  Out().Line(ToolText("Tool.Person.Added", {Printable(login), Printable(name.empty() ? login : name)}));
  return {{"login", login}, {"name", name}, {"picture", kept}};
}

nlohmann::json RunPersonList() {
  OpenSession(false);
  std::vector<VelPLMPersonInfo> persons;
  if (FAILED(Authoring().ListPersons(persons))) Fail("DatabaseUnusable", {Authoring().LastError()}, "CheckDatabase");
  nlohmann::json list = nlohmann::json::array();
  if (persons.empty()) Out().Line(ToolText("Tool.Person.None"));
  const std::string current = CurrentLogin();
  for (const VelPLMPersonInfo& person : persons) {
    std::string line = Out().Bold(Printable(person.login)) + "  " + Printable(person.name);
    if (!person.picture.empty()) line += "  " + Out().Dim(Printable(person.picture));
    if (person.login == current) line += "  " + Out().Green(ToolText("Tool.Person.You"));
    Out().Line(line);
    // The JSON takes the values as stored, while the printed line passes them through Printable.
    list.push_back({{"login", person.login}, {"name", person.name}, {"picture", person.picture},
                    {"current", person.login == current}});
  }
  return {{"persons", list}, {"currentUser", current}};
}

void AddPersonCommands(CLI::App& app) {
  CLI::App* person = app.add_subcommand("person", ToolText("Tool.Help.Person"));
  person->require_subcommand(1);

  CLI::App* add = person->add_subcommand("add", ToolText("Tool.Help.PersonAdd"));
  // CLI11 keeps references to these strings and fills them while parsing, after this function has
  // returned, so they have to be static. The callback reads them later still.
  static std::string login, name, picture;
  add->add_option("login", login, ToolText("Tool.Help.Login"))->required()->type_name("LOGIN");
  add->add_option("--name", name, ToolText("Tool.Help.PersonName"))->required();
  add->add_option("--picture", picture, ToolText("Tool.Help.Picture"))->type_name("FILE|URL");
  OnRun(add, [] { Out().Document(RunPersonAdd(login, name, picture)); });

  CLI::App* list = person->add_subcommand("list", ToolText("Tool.Help.PersonList"));
  OnRun(list, [] { Out().Document(RunPersonList()); });
}
