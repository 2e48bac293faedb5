// Comments and the current user's identity: adding and editing comments
// stores the map, in the name of the user asked once; several users on one
// map; the user's identity for the web view.
#include "ScopedEnv.h"
#include "WorkflowFixture.h"

#include "VelMsgCatalog.h"
#include "VelPDMBranchGeneralManager.h"
#include "VelPDMDHJsonManager.h"
#include "VelPDMDHMapDocumentServices.h"
#include "VelPDMDHString.h"
#include "VelPLMFaults.h"
#include "VelPLMFixture.h"
#include "VelString.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The length is passed along with the pointer, so it does not depend on a terminating zero.
VelPDMDHString MapBytes(const std::string& text) {
  return VelPDMDHString(text.data(), static_cast<unsigned int>(text.size()));
}

// The map may hand back a null pointer, from which a std::string must not be built; that case
// becomes an empty text.
std::string TextOf(VelPDMDHJsonManager& map) {
  const char* text = map.ToCharacterString();
  return text ? text : "";
}

// The array of the section key of a compact map text, brackets included.
std::string Section(const std::string& text, const std::string& key) {
  // The match is exact, quotes and colon included, so the text must have no blanks there. A
  // comment that quotes a key cannot match by accident, because its quotes are stored with a
  // backslash before them.
  const std::string opening = "\"" + key + "\":[";
  const std::size_t at = text.find(opening);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no section " << key;
    return std::string();
  }
  // The index of the opening bracket itself. For "people" the opening is 10 characters long, so a
  // match at 5 gives 14. Starting on the bracket makes the first step of the loop raise depth to
  // 1.
  const std::size_t start = at + opening.size() - 1;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    // Brackets inside a string are text and must not be counted. A backslash skips the character
    // after it, so an escaped quote does not end the string.
    if (quoted) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == '[' || c == '{') {
      ++depth;
    } else if ((c == ']' || c == '}') && --depth == 0) {
      // Both kinds of bracket share one depth, which goes down only on a closing one. For
      // [{"a":"]"}] it runs 1, 2, 1, 0, and the bracket in the string is passed over.
      return text.substr(start, i - start + 1);
    }
  }
  ADD_FAILURE() << "section " << key << " not closed";
  return std::string();
}

// The expected text of one comment, compared character by character, so member order and the
// absence of blanks matter. Arguments go in as they are: a text with quotes, backslashes or line
// breaks must be passed already escaped. The argument who is the id of an entry in the people
// section, not a login, and edited stays empty until the comment is edited.
std::string Comment(const std::string& id, const std::string& who, const std::string& when, const std::string& node,
                    const std::string& text, const std::string& edited) {
  return "{\"id\":\"" + id + "\",\"on\":\"y\",\"who\":\"" + who + "\",\"when\":\"" + when + "\",\"node\":\"" + node +
         "\",\"text\":\"" + text + "\",\"editeddate\":\"" + edited + "\"}";
}

// The expected text of one entry of the people section, unescaped like that of Comment. Its id is
// what the who of a comment refers to.
std::string Person(const std::string& id, const std::string& login, const std::string& name,
                   const std::string& image) {
  return "{\"id\":\"" + id + "\",\"on\":\"y\",\"login\":\"" + login + "\",\"name\":\"" + name + "\",\"image\":\"" +
         image + "\"}";
}

// Expected messages are read from the catalog by key, so the tests do not depend on their wording.
std::string Catalog(const char* key) {
  return VelMsgCatalog::BuildMessage(VelString("VelPLMNexavo"), VelString(key), nullptr, 0, VelUnicodeString())
      .ToUTF8();
}

// The members of a JSON object whose values are all strings, decoded, in
// order; false when text is no such object (an unescaped control character
// or quote inside a string, an unknown escape, anything after the object).
bool ReadFlatJsonObject(const std::string& text, std::vector<std::pair<std::string, std::string>>& members) {
  // One cursor, shared by both lambdas and the loop below; each leaves it on the first character
  // it has not consumed. Only spaces count as blanks, so a tab or line break between two members
  // makes the result false.
  std::size_t i = 0;
  auto blanks = [&] {
    while (i < text.size() && text[i] == ' ') ++i;
  };
  // Reads one quoted string and appends its decoded characters to out, which therefore has to
  // start empty. On success the cursor stands just after the closing quote. After a failure
  // neither cursor nor out is of use, and the callers return at once.
  auto string = [&](std::string& out) {
    if (i >= text.size() || text[i] != '"') return false;
    for (++i; i < text.size(); ++i) {
      // Unsigned, because with a signed char the bytes of a UTF-8 sequence would be negative and
      // the control character check would refuse them.
      const unsigned char c = static_cast<unsigned char>(text[i]);
      if (c == '"') {
        ++i;
        return true;
      }
      if (c < 0x20) return false;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (++i >= text.size()) return false;
      switch (text[i]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          // The cursor is on the u, so the four digits are at i + 1 to i + 4 and the last one must
          // still be inside the text. Adding 4 afterwards leaves the cursor on the last digit, and
          // the loop steps past it.
          if (i + 4 >= text.size()) return false;
          const unsigned long code = std::stoul(text.substr(i + 1, 4), nullptr, 16);
          if (code >= 0x80) return false;  // enough for what is tested here
          out += static_cast<char>(code);
          i += 4;
          break;
        }
        default: return false;
      }
    }
    return false;
  };
  // The emptiness check has to come first, since the second operand already reads a character and
  // moves the cursor.
  if (text.empty() || text[i++] != '{') return false;
  // Each round needs a complete member, so a comma directly before the closing brace is refused.
  // Members read before a failure stay in the vector, and repeated names are all kept in order.
  for (;;) {
    std::pair<std::string, std::string> member;
    blanks();
    if (!string(member.first)) return false;
    blanks();
    if (i >= text.size() || text[i++] != ':') return false;
    blanks();
    if (!string(member.second)) return false;
    members.push_back(member);
    blanks();
    if (i >= text.size()) return false;
    // The brace must be the very last character; even a trailing space makes the result false.
    if (text[i] == '}') return i + 1 == text.size();
    if (text[i++] != ',') return false;
  }
}

// Runs the comment tests with a set clock, one known person and no picture settings taken from the
// machine. Expected results come from the helpers here, and what was really saved is read back
// from the store rather than from the manager under test.
class CommentsTest : public WorkflowTest {
 protected:
  void SetUp() override {
    WorkflowTest::SetUp();
    // Both variables take part in forming the image of a user, so they are unset before a test
    // runs; otherwise the expected default image would depend on the environment of the machine.
    pictureService = std::make_unique<ScopedEnv>("T3DKIVAER_URL", nullptr);
    serverDomain = std::make_unique<ScopedEnv>("DESIGNMAP_SERVER_DOMAIN", nullptr);
    ASSERT_EQ(fixture.AddPerson("ada", "Ada Lovelace"), S_OK);
    // The member time is the stamp expected under this clock: 1700000000 less one hour, 3600
    // seconds, is 1699996400.
    ASSERT_EQ(fixture.SetClock(1700000000, 1), S_OK);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, with the base class last because fixture is still
    // needed here.
    fixture.ResetClock();
    serverDomain.reset();
    pictureService.reset();
    WorkflowTest::TearDown();
  }

  // A new manager, with nothing cached.
  void NewManager() {
    // The pointer is fetched again right after the release, so that manager does not go on naming
    // the released object.
    VelPDMBranchGeneralManager::ReleaseBranchGeneralManager();
    manager = VelPDMBranchGeneralManager::GetBranchGeneralManager();
  }

  static std::string InitialMapOf(const WorkflowProduct& p) {
    // The map class itself writes the text, so it has the form the manager reads. The picture is
    // named from the shape's id and its stamp, joined by an underscore. Nothing is stored here.
    VelPDMDHJsonManager map;
    map.SetToInitialString(MapBytes(p.title.ToUTF8()), MapBytes(p.repId.ToUTF8() + "_" + p.repTime.ToUTF8() + ".png"),
                           MapBytes(p.title.ToUTF8()), MapBytes(p.id.ToUTF8()), MapBytes(p.repId.ToUTF8()),
                           MapBytes(p.repTime.ToUTF8()), "");
    return TextOf(map);
  }

  // A product selected with a map document holding its initial map; the
  // document's id.
  std::string SelectWithStoredMap(WorkflowProduct& p) {
    // The document is made before the product is selected, so that the map is already there when
    // the selection happens. Its file name carries the ConceptMap_ by which Stored finds it again.
    const std::string document =
        CreateDocument("map " + p.product, "ConceptMap_" + p.product + ".txt", InitialMapOf(p), p.product);
    // EXPECT rather than ASSERT, since the fatal form can only be used in a function that returns
    // nothing.
    EXPECT_EQ(Select(p), S_OK);
    return document;
  }

  struct StoredMap {
    std::string text;
    std::string stamp;
  };
  // The first document whose file name contains ConceptMap_ is taken. Text and stamp come from a
  // single call, so they describe the same state. A product without a map is reported as a test
  // failure, not passed off as an empty map.
  StoredMap Stored(const WorkflowProduct& p) {
    std::vector<std::string> documents;
    EXPECT_EQ(Store().ListDocuments(p.product, documents), S_OK);
    for (const std::string& id : documents) {
      StoredMap stored;
      std::string name;
      EXPECT_EQ(Store().GetDocumentState(id, name, stored.text, stored.stamp), S_OK);
      if (name.find("ConceptMap_") != std::string::npos) return stored;
    }
    ADD_FAILURE() << "no map document";
    return StoredMap();
  }

  // Stores text as the product's map in the name of another user, as that
  // user's session would.
  void StoreAsOtherUser(const std::string& document, const std::string& user, const std::string& text) {
    std::string stamp;
    // The document is reserved for the user before it is put back in that user's name. A failed
    // ASSERT leaves only this helper, not the test that called it.
    ASSERT_EQ(Store().Reserve(document, user), S_OK);
    ASSERT_EQ(Store().PutBack(document, user, text, true, stamp), S_OK);
  }

  // Held by pointer so that the settings can begin in SetUp and end in TearDown, at a chosen point
  // before the base class is torn down.
  std::unique_ptr<ScopedEnv> pictureService;
  std::unique_ptr<ScopedEnv> serverDomain;
  const std::string time = "1699996400";
  // The image expected for a known person who has no picture while no picture service is set.
  const std::string defaultImage = "./assets/icons/DovDefaultPersonImage.png";
};

TEST_F(CommentsTest, TwoCommentsByOneManagerAreStoredInTheNameOfTheUserAskedOnce) {
  // Guards against asking the user's identity for every comment: a lookup
  // that fails the second time makes the comment the default user's.
  WorkflowProduct p = MakeShapedProduct("bracket");
  ASSERT_EQ(Select(p), S_OK);
  VelUnicodeString message;
  EXPECT_EQ(manager->AddComment(1, VelUnicodeString("first \"quoted\"\nline"), message), S_OK);
  EXPECT_EQ(message, VelUnicodeString(""));
  // Armed only after the first comment, which has to look the user up. From here a lookup fails,
  // so the second comment can carry ada's name only if the manager kept the identity it already
  // had.
  VelPLMFaults::Arm(VelPLMFaultPoint::QueryPersons, E_FAIL, -1);
  EXPECT_EQ(manager->AddComment(3, VelUnicodeString("second"), message), S_OK);
  EXPECT_EQ(message, VelUnicodeString(""));

  const StoredMap stored = Stored(p);
  // Two comments by the same user share one entry, and both refer to it by the id 1.
  EXPECT_EQ(Section(stored.text, "people"), "[" + Person("1", "ada", "Ada Lovelace", defaultImage) + "]");
  // The quotes and the line break given to AddComment are stored escaped; the doubled backslashes
  // here are those of the C++ literal.
  EXPECT_EQ(Section(stored.text, "comments"),
            "[" + Comment("1", "1", time, "1", "first \\\"quoted\\\"\\nline", "") + "," +
                Comment("2", "1", time, "3", "second", "") + "]");
  EXPECT_EQ(MapText(), stored.text);
}

TEST_F(CommentsTest, EditCommentReplacesTheTextAndLeavesAMissingCommentAlone) {
  // Guards against a refused edit that keeps the map document reserved,
  // which locks every other user out of the map.
  WorkflowProduct p = MakeShapedProduct("bracket");
  const std::string document = SelectWithStoredMap(p);
  VelUnicodeString message;
  ASSERT_EQ(manager->AddComment(1, VelUnicodeString("draft"), message), S_OK);
  // The clock moves on by 100 seconds so that the date of the edit, 1699996500, can be told from
  // that of the comment, 1699996400.
  ASSERT_EQ(fixture.SetClock(1700000100, 1), S_OK);

  bool changed = false, second = false;
  EXPECT_EQ(manager->EditComment(VelUnicodeString("1"), VelUnicodeString("final \\ text"), changed, second, message),
            S_OK);
  EXPECT_TRUE(changed);
  EXPECT_EQ(message, VelUnicodeString(""));
  StoredMap stored = Stored(p);
  // The edit changes text and edited date but keeps id, author and the first date. The single
  // backslash that was passed in is stored as two.
  EXPECT_EQ(Section(stored.text, "comments"), "[" + Comment("1", "1", time, "1", "final \\\\ text", "1699996500") + "]");
  EXPECT_EQ(MapText(), stored.text);
  VelUnicodeString text, stamp;
  // The manager must also hold the stamp of its own save, not just the new text.
  ASSERT_EQ(manager->GetCurrentMap(text, stamp), S_OK);
  EXPECT_EQ(stamp.ToUTF8(), stored.stamp);

  // A comment the map does not have: its failure, no message, nothing
  // stored, and the map document left free for the other users.
  changed = true;
  EXPECT_EQ(manager->EditComment(VelUnicodeString("7"), VelUnicodeString("lost"), changed, second, message), E_FAIL);
  // The flag was set to true before the call, so this shows that the command itself clears it.
  EXPECT_FALSE(changed);
  EXPECT_EQ(message, VelUnicodeString(""));
  EXPECT_EQ(Stored(p).text, stored.text);
  // An unchanged stamp also rules out a save that wrote the same text again.
  EXPECT_EQ(Stored(p).stamp, stored.stamp);
  std::string holder;
  EXPECT_EQ(Store().GetReservation(document, holder), S_OK);
  EXPECT_EQ(holder, "");
}

// The three commands that change and store the map, each with the text it
// writes.
struct MapCommand {
  // The name shown in the trace, which tells the commands apart when a check in a loop fails.
  const char* what;
  // One signature for all three commands, so a test can loop over them. Just UpdateNodeData uses
  // the product; the flags that EditComment reports are dropped.
  std::function<HRESULT(VelPDMBranchGeneralManager&, WorkflowProduct&, const std::string&, VelUnicodeString&)> run;
};

// EditComment is aimed at the comment with id 1, so a test must add one before it runs these
// commands. The others work on node 1 and on the node of the product's current state.
std::vector<MapCommand> MapCommands() {
  return {{"AddComment",
           [](VelPDMBranchGeneralManager& m, WorkflowProduct&, const std::string& text, VelUnicodeString& message) {
             return m.AddComment(1, VelUnicodeString(text.c_str()), message);
           }},
          {"EditComment",
           [](VelPDMBranchGeneralManager& m, WorkflowProduct&, const std::string& text, VelUnicodeString& message) {
             bool changed = false, second = false;
             return m.EditComment(VelUnicodeString("1"), VelUnicodeString(text.c_str()), changed, second, message);
           }},
          {"UpdateNodeData",
           [](VelPDMBranchGeneralManager& m, WorkflowProduct& p, const std::string& text, VelUnicodeString& message) {
             return m.UpdateNodeData(p.id, p.repId, p.repTime, VelUnicodeString(text.c_str()), message,
                                     VelUnicodeString(), false);
           }}};
}

TEST_F(CommentsTest, ACommandWhileAnotherUserHoldsTheMapIsRefusedAndTheUserTold) {
  // Guards against storing over another user's reservation, and against a
  // refusal that the user is not told of.
  int made = 0;
  for (const MapCommand& command : MapCommands()) {
    SCOPED_TRACE(command.what);
    // A product of its own for each command, so that no command meets the map or the reservation
    // left by the one before.
    WorkflowProduct p = MakeShapedProduct("product" + std::to_string(++made));
    const std::string document = SelectWithStoredMap(p);
    VelUnicodeString message;
    // This gives EditComment the comment 1 it needs. It comes before bob's reservation, which
    // would refuse this save as well.
    ASSERT_EQ(manager->AddComment(1, VelUnicodeString("seed"), message), S_OK);
    ASSERT_EQ(Store().Reserve(document, "bob"), S_OK);
    const StoredMap stored = Stored(p);

    EXPECT_EQ(command.run(*manager, p, "refused", message), VEL_E_PLM_RESERVED_BY_OTHER);
    EXPECT_EQ(message.ToUTF8(), Catalog("CannotSaveProductMap"));
    // The refused text must not stay in the map the manager holds, where the next successful save
    // would store it.
    EXPECT_EQ(MapText().find("refused"), std::string::npos);
    EXPECT_EQ(Stored(p).stamp, stored.stamp);

    // Once bob gives the map up, the same command goes through.
    ASSERT_EQ(Store().Release(document, "bob"), S_OK);
    // Emptied because it still holds the refusal, so the check below shows that a success reports
    // nothing.
    message = VelUnicodeString();
    EXPECT_EQ(command.run(*manager, p, "accepted", message), S_OK);
    EXPECT_EQ(message, VelUnicodeString(""));
    // The accepted save must not bring the earlier refused change along with it.
    EXPECT_EQ(Stored(p).text.find("refused"), std::string::npos);
    EXPECT_NE(Stored(p).text.find("accepted"), std::string::npos);
  }
}

TEST_F(CommentsTest, ACommandWhoseSaveFailsLeavesTheMapAsStored) {
  // Guards against a change the user was told was not recorded staying in
  // the map held: shown, and stored by the next command.
  const HRESULT refused = static_cast<HRESULT>(0x80041003u);
  int made = 0;
  for (const MapCommand& command : MapCommands()) {
    SCOPED_TRACE(command.what);
    WorkflowProduct p = MakeShapedProduct("product" + std::to_string(++made));
    SelectWithStoredMap(p);
    VelUnicodeString message;
    ASSERT_EQ(manager->AddComment(1, VelUnicodeString("seed"), message), S_OK);
    const std::string before = MapText();
    const StoredMap stored = Stored(p);

    // Armed after the seed comment, whose own save must succeed. The second run below is expected
    // to go through without disarming, so the fault may hit the first save only.
    VelPLMFaults::Arm(VelPLMFaultPoint::PutBackFileBytes, refused);
    // The error of the failed store call must reach the caller unchanged, while the user gets the
    // general message.
    EXPECT_EQ(command.run(*manager, p, "not recorded", message), refused);
    EXPECT_EQ(message.ToUTF8(), Catalog("CannotSaveProductMap"));
    EXPECT_EQ(MapText(), before);
    EXPECT_EQ(Stored(p).stamp, stored.stamp);

    message = VelUnicodeString();
    EXPECT_EQ(command.run(*manager, p, "recorded", message), S_OK);
    EXPECT_EQ(message, VelUnicodeString(""));
    // This check gives the next one its meaning: "recorded" is also part of "not recorded", so
    // finding it proves the second save only once the longer text is known to be absent.
    EXPECT_EQ(Stored(p).text.find("not recorded"), std::string::npos);
    EXPECT_NE(Stored(p).text.find("recorded"), std::string::npos);
    EXPECT_EQ(MapText(), Stored(p).text);
  }
}

TEST_F(CommentsTest, ACommentGoesOntoTheMapAnotherUserStoredMeanwhile) {
  // Guards against a lost update: the comment stored over a map read before
  // another user's save, which then vanishes.
  WorkflowProduct p = MakeShapedProduct("bracket");
  const std::string document = SelectWithStoredMap(p);
  VelPDMDHJsonManager theirs;
  // Bob's version starts from the text now stored and adds his comment. The manager selected the
  // product before that, so the map it read then lacks his comment.
  theirs.SetToString(MapBytes(Stored(p).text), "", "");
  theirs.AddComment("1", "bob", "Bob", "", "5", "from bob");
  StoreAsOtherUser(document, "bob", TextOf(theirs));

  VelUnicodeString message;
  EXPECT_EQ(manager->AddComment(1, VelUnicodeString("from ada"), message), S_OK);
  EXPECT_EQ(message, VelUnicodeString(""));
  const StoredMap stored = Stored(p);
  // Bob's entry was there first and keeps the id 1, so ada becomes 2 and her comment refers to 2.
  // Had her comment gone onto the older map, both would be numbered 1 and bob's would be gone.
  EXPECT_EQ(Section(stored.text, "people"),
            "[" + Person("1", "bob", "Bob", "") + "," + Person("2", "ada", "Ada Lovelace", defaultImage) + "]");
  EXPECT_EQ(Section(stored.text, "comments"), "[" + Comment("1", "1", "5", "1", "from bob", "") + "," +
                                                  Comment("2", "2", time, "1", "from ada", "") + "]");
}

TEST_F(CommentsTest, ACommentWithoutAProductIsNotTriedAndNotTold) {
  VelUnicodeString message;
  // No product is selected in this test. The two commands refuse with different codes, and neither
  // sets a message.
  EXPECT_EQ(manager->AddComment(1, VelUnicodeString("nowhere"), message), E_INVALIDARG);
  EXPECT_EQ(message, VelUnicodeString(""));
  bool changed = true, second = false;
  EXPECT_EQ(manager->EditComment(VelUnicodeString("1"), VelUnicodeString("nowhere"), changed, second, message),
            E_FAIL);
  EXPECT_FALSE(changed);
  EXPECT_EQ(message, VelUnicodeString(""));
}

TEST_F(CommentsTest, LoginDataOfCurrentUserIsOneJsonObjectForTheWebView) {
  // Guards against values put into the text unescaped: a double quote in a
  // display name ends its string and the web view cannot read the user.
  const std::string pictures = dir.File("drive");
  std::filesystem::create_directories(pictures + "/pics");
  // The stream is a temporary, so the file is written and closed by the end of this statement,
  // before a case looks for it.
  std::ofstream(pictures + "/pics/ann.png") << "png";
  const ScopedEnv drive("DESIGNMAP_DRIVE_ROOT", pictures.c_str());
  struct Case {
    const char* what;
    std::string login;
    bool person;  // the people directory knows the login
    std::string name, picture;
    const char* service;  // T3DKIVAER_URL; null: unset
    const char* domain;   // DESIGNMAP_SERVER_DOMAIN; null: unset
    std::string json;
  };
  // Ends the image value and adds the last member. The blanks around its colon are part of the
  // exact text expected.
  const std::string tail = "\",\"on\" : \"y\"}";
  // A service address comes out in lower case, with a slash added if it lacks one, then the path
  // and login. If its host is the platform server, localhost when unset, port and first path are
  // dropped: u4 loses ":443/tallis", u6 keeps it. The separator after pics takes four backslashes
  // in the JSON for the existing file, two once decoded, but two and one for the missing file.
  const Case cases[] = {
      {"no picture service, no picture", "u1", true, "User One", "", nullptr, nullptr,
       "{\"login\":\"u1\",\"name\":\"User One\",\"image\":\"" + defaultImage + tail},
      {"an empty picture service", "u2", true, "User Two", "", "", nullptr,
       "{\"login\":\"u2\",\"name\":\"User Two\",\"image\":\"" + defaultImage + tail},
      {"a service in upper case without a final slash", "u3", true, "User Three", "", "HTTPS://Pics.Example.COM/Kiva",
       nullptr,
       "{\"login\":\"u3\",\"name\":\"User Three\",\"image\":\"https://pics.example.com/kiva/api/user/getpicture/login/"
       "u3" + tail},
      {"a service on the platform server", "u4", true, "User Four", "", "https://plm.example.com:443/tallis/",
       "plm.example.com",
       "{\"login\":\"u4\",\"name\":\"User Four\",\"image\":\"https://plm.example.com/api/user/getpicture/login/u4" +
           tail},
      {"a service on the default platform server", "u5", true, "User Five", "", "https://localhost:443/tallis",
       nullptr,
       "{\"login\":\"u5\",\"name\":\"User Five\",\"image\":\"https://localhost/api/user/getpicture/login/u5" + tail},
      {"a service on another server keeps its port", "u6", true, "User Six", "", "https://other.example.com:443/tallis",
       "plm.example.com",
       "{\"login\":\"u6\",\"name\":\"User Six\",\"image\":\"https://other.example.com:443/tallis/api/user/"
       "getpicture/login/u6" + tail},
      {"a picture that is an existing file", "ann", true, "Ann", "C:\\pics\\ann.png", "https://pics.example.com/",
       nullptr, "{\"login\":\"ann\",\"name\":\"Ann\",\"image\":\"C:\\\\\\\\\\\\\\\\pics\\\\\\\\ann.png" + tail},
      {"a picture that is no file", "u7", true, "User Seven", "C:\\pics\\none.png", nullptr, nullptr,
       "{\"login\":\"u7\",\"name\":\"User Seven\",\"image\":\"C:\\\\pics\\\\none.png" + tail},
      {"a name with a quote, a backslash and control characters", "u8", true, "Ann \"A\" \\ B\x01\t", "", nullptr,
       nullptr, "{\"login\":\"u8\",\"name\":\"Ann \\\"A\\\" \\\\ B\\u0001\\t\",\"image\":\"" + defaultImage + tail},
      {"a user the people directory does not know", "u9", false, "", "", nullptr, nullptr,
       "{\"login\":\"" + Catalog("DefaultUserLogin") + "\",\"name\":\"" + Catalog("DefaultUserName") +
           "\",\"image\":\"" + Catalog("DefaultUserImage") + tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // These override the fixture's settings for one round and end with it, so no case sees the
    // values of another.
    const ScopedEnv service("T3DKIVAER_URL", c.service);
    const ScopedEnv domain("DESIGNMAP_SERVER_DOMAIN", c.domain);
    // The last case skips this, so its login is unknown to the directory and the result is the
    // default user throughout, login included, not u9.
    if (c.person) {
      ASSERT_EQ(fixture.AddPerson(c.login, c.name, c.picture), S_OK);
    }
    // The user is set before the new manager is made. A manager keeps the identity it first looked
    // up, so the old one would answer with the previous user.
    ASSERT_EQ(fixture.SetUser(c.login), S_OK);
    NewManager();
    const std::string json = manager->LoginDataOfCurrentUser().ToUTF8();
    EXPECT_EQ(json, c.json);
    std::vector<std::pair<std::string, std::string>> members;
    // The comparison above fixes the exact text; this reads it independently, to show that it
    // decodes to the original values. It is fatal, like the count below, because the members are
    // then accessed by index.
    ASSERT_TRUE(ReadFlatJsonObject(json, members)) << json;
    ASSERT_EQ(members.size(), 4u);
    EXPECT_EQ(members[0], std::make_pair(std::string("login"), c.person ? c.login : Catalog("DefaultUserLogin")));
    if (c.person) {
      // For u8 this means that the quote, the backslash, the control character and the tab all
      // come back as they were entered.
      EXPECT_EQ(members[1], std::make_pair(std::string("name"), c.name));
    }
    EXPECT_EQ(members[3], std::make_pair(std::string("on"), std::string("y")));
  }
}

}  // namespace
