/*
 * Looks up people by login through the access service and the person query service, then reads
 * names and images from the answers. The fixture stores three people, and its Query helper walks
 * the same chain of services a caller would. Answers are appended to the caller's list in the
 * order of the logins, and logins without a person add nothing. The last test makes each service
 * on the way fail once and checks what the caller is left with.
 */
#include "NoDatabase.h"
#include "PLMSessionFixture.h"

#include "PLMIPosAccessService.h"
#include "PLMIPosPerson.h"
#include "PLMIPosPersonQueryService.h"
#include "VelOmbLifeCycleRootsBag.h"

#include <string>

namespace {

class PLMPeopleTest : public PLMSessionTest {
 protected:
  void SetUp() override {
    PLMSessionTest::SetUp();
    ASSERT_EQ(Store().AddPerson({"ada", "Ada Byron", "/pictures/ada.png"}), S_OK);
    // Name, login and address hold characters beyond ASCII or percent escapes, which have to come
    // back exactly as stored.
    ASSERT_EQ(Store().AddPerson({"zoë", "Zoë Ångström-Łukasz 山田", "https://img.example.org/z%C3%AB.png"}),
              S_OK);
    ASSERT_EQ(Store().AddPerson({"kim", "Kim", ""}), S_OK);
  }

  // The person query service, reached as callers reach it.
  static PLMIPosPersonQueryService_var Query() {
    PLMIPosAccessService* access = nullptr;
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return one. The empty holder below covers the failure.
    EXPECT_EQ(GetPosAccessService(access), S_OK);
    if (!access) return PLMIPosPersonQueryService_var();
    // Adopt takes over the reference received without adding one, so the access service is
    // released when this function returns.
    const auto held = PLMIPosAccessService_var::Adopt(access);
    PLMIPosPersonQueryService* query = nullptr;
    EXPECT_EQ(held->GetPersonQueryService(query), S_OK);
    return PLMIPosPersonQueryService_var::Adopt(query);
  }
};

TEST_F(PLMPeopleTest, QueryAnswersTheKnownLoginsInOrder) {
  VelListValVelBaseUnknown_var answers;
  answers.Append(VelBaseUnknown_var());  // entries already there stay
  VelOmbLifeCycleRootsBag bag;
  // Five logins give three answers, since "nobody" and the empty login add no entry. With the
  // entry already there the list has four.
  const VelListValVelUnicodeString logins{"zoë", "nobody", "", "ada", "kim"};
  ASSERT_EQ(Query()->QueryPersons(logins, answers, bag), S_OK);
  ASSERT_EQ(answers.Size(), 4);
  EXPECT_EQ(answers[1].Get(), nullptr);
  EXPECT_EQ(bag.Size(), 0);

  struct Expected {
    const char* login;
    const char* name;
    const char* image;
  };
  const Expected expected[] = {{"zoë", "Zoë Ångström-Łukasz 山田", "https://img.example.org/z%C3%AB.png"},
                               {"ada", "Ada Byron", "/pictures/ada.png"},
                               {"kim", "Kim", ""}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].login);
    // The list counts from 1 and entry 1 is the earlier null, so i = 0 reads answers[2].
    const PLMIPosPerson_var person(answers[i + 2]);
    ASSERT_NE(person.Get(), nullptr);
    EXPECT_EQ(person->Login(), VelUnicodeString(expected[i].login));
    // The dashes show that the getters really write: Kim's image must become empty, not stay as it
    // was.
    VelUnicodeString name("-"), image("-");
    EXPECT_EQ(person->GetImage(image), S_OK);
    EXPECT_EQ(person->GetName(name), S_OK);
    EXPECT_EQ(name, VelUnicodeString(expected[i].name));
    EXPECT_EQ(image, VelUnicodeString(expected[i].image));
  }
}

TEST_F(PLMPeopleTest, AnUnknownLoginGivesNoAnswer) {
  VelListValVelBaseUnknown_var answers;
  VelOmbLifeCycleRootsBag bag;
  EXPECT_EQ(Query()->QueryPersons({"nobody"}, answers, bag), S_OK);
  EXPECT_EQ(answers.Size(), 0);
  // Logins are matched exactly.
  EXPECT_EQ(Query()->QueryPersons({"ADA", "zoe"}, answers, bag), S_OK);
  EXPECT_EQ(answers.Size(), 0);
}

TEST_F(PLMPeopleTest, QueryWithoutADatabaseFails) {
  // The service is fetched while there is still a database, so the failure below comes from the
  // query itself.
  PLMIPosPersonQueryService_var query = Query();
  const NoDatabase none;
  VelListValVelBaseUnknown_var answers;
  VelOmbLifeCycleRootsBag bag;
  EXPECT_EQ(query->QueryPersons({"ada"}, answers, bag), E_FAIL);
  EXPECT_EQ(answers.Size(), 0);
}

TEST_F(PLMPeopleTest, PeopleServicesFailWhenFaultsAreArmed) {
  VelPLMFaults::Arm(VelPLMFaultPoint::GetPosAccessService, E_OUTOFMEMORY);
  PLMIPosAccessService* access = nullptr;
  EXPECT_EQ(GetPosAccessService(access), E_OUTOFMEMORY);
  EXPECT_EQ(access, nullptr);

  // An armed fault fails one call only, so the same call now succeeds.
  ASSERT_EQ(GetPosAccessService(access), S_OK);
  VelPLMFaults::Arm(VelPLMFaultPoint::GetPersonQueryService, E_FAIL);
  PLMIPosPersonQueryService* query = nullptr;
  EXPECT_EQ(access->GetPersonQueryService(query), E_FAIL);
  EXPECT_EQ(query, nullptr);
  access->Release();

  VelPLMFaults::Arm(VelPLMFaultPoint::QueryPersons, E_INVALIDARG);
  VelListValVelBaseUnknown_var answers;
  VelOmbLifeCycleRootsBag bag;
  EXPECT_EQ(Query()->QueryPersons({"ada"}, answers, bag), E_INVALIDARG);
  EXPECT_EQ(answers.Size(), 0);

  // The person has to be fetched before the getters are made to fail.
  ASSERT_EQ(Query()->QueryPersons({"ada"}, answers, bag), S_OK);
  const PLMIPosPerson_var person(answers[1]);
  ASSERT_NE(person.Get(), nullptr);
  VelPLMFaults::Arm(VelPLMFaultPoint::GetPersonImage, E_FAIL);
  VelPLMFaults::Arm(VelPLMFaultPoint::GetPersonName, E_OUTOFMEMORY);
  VelUnicodeString name("-"), image("-");
  EXPECT_EQ(person->GetImage(image), E_FAIL);
  EXPECT_EQ(person->GetName(name), E_OUTOFMEMORY);
  // A getter that fails leaves the caller's text untouched.
  EXPECT_EQ(name, VelUnicodeString("-"));
  EXPECT_EQ(image, VelUnicodeString("-"));
}

}  // namespace
