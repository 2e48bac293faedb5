/*
 * Checks how a design map stores comments and their authors, and how both are changed and read
 * back. The tests call AddComment or EditComment on a loaded map, then compare the whole map text
 * with one assembled from expected records, so a stray change in another section fails too.
 * Comments point to their author by person id, and GetPersonInfoByID leads from that id back to
 * login, name and picture. Further cases cover the log written around a change, maps that lack a
 * section, and a manager that was never given a map.
 */
#include "VelPDMDHJsonManager.h"

#include "VelPDMDHJsonManagerLog.h"

#include "ManagerFixture.h"
#include "ScopedEnv.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The arguments go into the text as they are, so a caller expecting quotes, backslashes or line
// breaks must pass them already escaped. Member order matters, because the tests compare texts and
// not parsed records.
std::string PersonRecord(const std::string& id, const std::string& login, const std::string& name,
                         const std::string& image) {
  return "{\"id\":\"" + id + "\",\"on\":\"y\",\"login\":\"" + login + "\",\"name\":\"" + name +
         "\",\"image\":\"" + image + "\"}";
}

// "who" takes the id of a person record, not a login. "edited" stays empty until an edit supplies
// a date. Texts must come already escaped, as for PersonRecord.
std::string CommentRecord(const std::string& id, const std::string& who, const std::string& when,
                          const std::string& node, const std::string& text, const std::string& edited) {
  return "{\"id\":\"" + id + "\",\"on\":\"y\",\"who\":\"" + who + "\",\"when\":\"" + when + "\",\"node\":\"" +
         node + "\",\"text\":\"" + text + "\",\"editeddate\":\"" + edited + "\"}";
}

class VelPDMDHJsonManagerComments : public ManagerTest {
 protected:
  // The initial map with the people and comments sections filled.
  std::string WithComments(const std::string& people, const std::string& comments) const {
    return WithSection(WithSection(CompactInitialMapText(args), "people", people), "comments", comments);
  }
};

// With no people stored yet, the author gets id "1" and the comment, also the first of its
// section, names that id in "who".
TEST_F(VelPDMDHJsonManagerComments, FirstCommentOnANewMapMakesPersonOne) {
  map.AddComment("1", "jdoe", "Jane Doe", "http://pics/jdoe.png", "1700000000", "Looks good");
  EXPECT_EQ(MapText(map), WithComments(PersonRecord("1", "jdoe", "Jane Doe", "http://pics/jdoe.png"),
                                       CommentRecord("1", "1", "1700000000", "1", "Looks good", "")));
  EXPECT_EQ(map.GetNumPeople(), 1u);
}

// Three comments by two logins give comment ids 1, 2, 3 with "who" 1, 1, 2: the login alone
// decides whether a person is reused.
TEST_F(VelPDMDHJsonManagerComments, LaterCommentsReuseThePersonOfTheirLogin) {
  map.AddComment("1", "jdoe", "Jane Doe", "a.png", "100", "first");
  // Another name and picture for the same login: the person keeps the first
  // ones. Node "7" names no node and is stored as it is.
  map.AddComment("7", "jdoe", "J. Doe", "b.png", "200", "second");
  map.AddComment("1", "rroe", "Rick Roe", "c.png", "300", "third");
  EXPECT_EQ(MapText(map), WithComments(PersonRecord("1", "jdoe", "Jane Doe", "a.png") + "," +
                                           PersonRecord("2", "rroe", "Rick Roe", "c.png"),
                                       CommentRecord("1", "1", "100", "1", "first", "") + "," +
                                           CommentRecord("2", "1", "200", "7", "second", "") + "," +
                                           CommentRecord("3", "2", "300", "1", "third", "")));
}

TEST_F(VelPDMDHJsonManagerComments, UserTextsAreStoredEscapedAndTheMapLoadsBack) {
  // Guards against user texts stored raw, which break the stored map text,
  // and against a login looked up raw, which makes a second person.
  const std::string login = "dom\\jdoe";
  const std::string name = "Jane \"JD\" Doe";
  const std::string text = "line one\nsaid \"no\" \\ ok";
  map.AddComment("1", Bytes(login), Bytes(name), "C:\\pics\\jd.png", "100", Bytes(text));
  map.AddComment("1", Bytes(login), "Other", "other.png", "200", "again");

  // Stored texts carry one level of escaping, which the C++ literals double: the login dom\jdoe is
  // stored with two backslashes and written here with four. The second comment must name person
  // "1", which works only if the login is escaped before it is compared with the stored one.
  const std::string expected =
      WithComments(PersonRecord("1", "dom\\\\jdoe", "Jane \\\"JD\\\" Doe", "C:\\\\pics\\\\jd.png"),
                   CommentRecord("1", "1", "100", "1", "line one\\nsaid \\\"no\\\" \\\\ ok", "") + "," +
                       CommentRecord("2", "1", "200", "1", "again", ""));
  ASSERT_EQ(MapText(map), expected);

  VelPDMDHJsonManager reloaded;
  reloaded.SetToString(Bytes(expected), VelPDMDHString(), VelPDMDHString());
  EXPECT_EQ(MapText(reloaded), expected);
  VelPDMDHString storedLogin, storedName, storedImage;
  ASSERT_EQ(reloaded.GetPersonInfoByID("1", storedLogin, storedName, storedImage), S_OK);
  // GetPersonInfoByID hands out the stored, escaped form, so the caller has to restore the
  // characters before comparing with what the user typed.
  storedLogin.RestoreControlCharacters();
  storedName.RestoreControlCharacters();
  EXPECT_EQ(Text(storedLogin), login);
  EXPECT_EQ(Text(storedName), name);
}

TEST_F(VelPDMDHJsonManagerComments, AddCommentClearsTheErrorAndLogsAroundTheChange) {
  TempDir dir;
  ScopedEnv driveRoot("DESIGNMAP_DRIVE_ROOT", dir.Path().c_str());
  // The log is one object shared by the whole test program, so its active state is remembered here
  // and put back after the call.
  VelPDMDHJsonManagerLog* log = VelPDMDHJsonManagerLog::Singleton();
  const bool wasActive = log->IsActive();

  map.SetError("boom");
  const std::string before = MapText(map);
  // Logging is switched on after SetError and the first MapText and off before the last one, so
  // the file holds the entries of AddComment alone.
  log->SetActive(true);
  map.AddComment("1", "jdoe", "Jane Doe", "a.png", "100", "first");
  log->SetActive(wasActive);

  const std::string after =
      WithComments(PersonRecord("1", "jdoe", "Jane Doe", "a.png"), CommentRecord("1", "1", "100", "1", "first", ""));
  // The text logged at the start still holds "boom" and the one logged at the end does not, so the
  // error has to be cleared after the first entry is written.
  EXPECT_EQ(before, WithError(CompactInitialMapText(args), "boom"));
  EXPECT_EQ(MapText(map), after);
  EXPECT_EQ(dir.Read("VelPDMDHJsonManagerLog.txt"),
            "\n Log of state with comment Logging state at start of VelPDMDHJsonManager::AddComment:\n" + before +
                "\n\n\n Log of state with comment Logging state at end of VelPDMDHJsonManager::AddComment:\n" +
                after + "\n\n");
}

TEST_F(VelPDMDHJsonManagerComments, MissingSections) {
  const std::string initial = CompactInitialMapText(args);
  const std::string noPeople = WithoutSection(initial, "people");
  const std::string noComments = WithoutSection(initial, "comments");

  // Without "people" the author is not stored, yet the comment names the id
  // it was given; every such comment names "1".
  Load(noPeople);
  map.AddComment("1", "jdoe", "Jane Doe", "a.png", "100", "first");
  map.AddComment("1", "rroe", "Rick Roe", "b.png", "200", "second");
  EXPECT_EQ(MapText(map), WithSection(noPeople, "comments",
                                      CommentRecord("1", "1", "100", "1", "first", "") + "," +
                                          CommentRecord("2", "1", "200", "1", "second", "")));

  // Without "comments" the author is stored and the comment dropped.
  Load(noComments);
  map.AddComment("1", "jdoe", "Jane Doe", "a.png", "100", "first");
  EXPECT_EQ(MapText(map), WithSection(noComments, "people", PersonRecord("1", "jdoe", "Jane Doe", "a.png")));
  // The dropped comment left no record to find, so the edit fails and must leave the text as it
  // was.
  EXPECT_EQ(map.EditComment("1", "new", "200"), E_FAIL);
  EXPECT_EQ(MapText(map), WithSection(noComments, "people", PersonRecord("1", "jdoe", "Jane Doe", "a.png")));

  // Without a map nothing is made.
  VelPDMDHJsonManager empty;
  empty.AddComment("1", "jdoe", "Jane Doe", "a.png", "100", "first");
  EXPECT_EQ(empty.ToCharacterString(), nullptr);
  EXPECT_EQ(empty.EditComment("1", "new", "200"), E_FAIL);
  VelPDMDHString login("keep"), name("keep"), image("keep");
  EXPECT_EQ(empty.GetPersonInfoByID("1", login, name, image), E_FAIL);
}

// An empty text or date means "leave this field alone", so an edit cannot blank a stored value.
// Passing neither still succeeds as long as the comment exists.
TEST_F(VelPDMDHJsonManagerComments, EditComment) {
  struct Case {
    const char* what;
    const char* commentId;
    std::string text;
    std::string date;
    HRESULT hr;
    // The expected values are in stored form: where the input has a quote, these have a backslash
    // and a quote.
    std::string storedText;
    std::string storedDate;
  };
  const std::vector<Case> cases = {
      {"text and date", "1", "second", "200", S_OK, "second", "200"},
      {"only a date keeps the text", "1", "", "200", S_OK, "first", "200"},
      {"only a text keeps the date", "1", "second", "", S_OK, "second", ""},
      {"neither changes nothing", "1", "", "", S_OK, "first", ""},
      {"texts are stored escaped", "1", "say \"hi\"\n\\", "d\"1", S_OK, "say \\\"hi\\\"\\n\\\\", "d\\\"1"},
      {"an unknown comment", "2", "second", "200", E_FAIL, "first", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new map for each case keeps one edit from showing up in the next.
    Load(CompactInitialMapText(args));
    map.AddComment("1", "jdoe", "Jane Doe", "a.png", "100", "first");
    // The edit leaves the error setting alone.
    map.SetError("kept");
    EXPECT_EQ(map.EditComment(c.commentId, Bytes(c.text), Bytes(c.date)), c.hr);
    EXPECT_EQ(MapText(map), WithError(WithComments(PersonRecord("1", "jdoe", "Jane Doe", "a.png"),
                                                   CommentRecord("1", "1", "100", "1", c.storedText, c.storedDate)),
                                      "kept"));
  }
}

TEST_F(VelPDMDHJsonManagerComments, GetPersonInfoByID) {
  // The second person lacks "image", which then reads as empty.
  Load(WithSection(CompactInitialMapText(args), "people",
                   PersonRecord("1", "jdoe", "Jane Doe", "a.png") +
                       ",{\"id\":\"2\",\"on\":\"y\",\"login\":\"rroe\",\"name\":\"Rick Roe\"}"));
  struct Case {
    const char* personId;
    HRESULT hr;
    // The login, name and image after the call, joined with bars.
    std::string outputs;
  };
  const std::vector<Case> cases = {
      {"1", S_OK, "jdoe|Jane Doe|a.png"},
      {"2", S_OK, "rroe|Rick Roe|"},
      {"3", E_FAIL, "keep|keep|keep"},
      {"", E_FAIL, "keep|keep|keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.personId);
    // The preset "keep" tells an output that was not written from one set to empty: an unknown id
    // leaves all three alone, while the missing image of person "2" is overwritten with an empty
    // text.
    VelPDMDHString login("keep"), name("keep"), image("keep");
    EXPECT_EQ(map.GetPersonInfoByID(c.personId, login, name, image), c.hr);
    EXPECT_EQ(Text(login) + "|" + Text(name) + "|" + Text(image), c.outputs);
  }
}

}  // namespace
