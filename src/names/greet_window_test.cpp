/*
 * Drives the greet window through the N&A screen with typed keys and checks the stored record, the
 * screen rows and the bell. The fixture's greet queues the keys and runs krevna0 on one member, so
 * each case first stores its members and then looks at what the run left. The first test needs no
 * screen and calls greeting_lines directly.
 */
#include "names/greet_window.h"

#include <gtest/gtest.h>

#include "names/krevna0_na_screen.h"
#include "names/test_folder.h"
#include "ui/colours.h"

namespace krev::names {
namespace {

using testing::member;

TEST(GreetingLines, SeventyFiveCharactersOverThreeLines) {
  EXPECT_EQ(greeting_lines("Dear John"), std::vector<std::string>{"Dear John"});
  // Exactly 75 characters, so the cut takes nothing off and the wrapping alone is tested: the
  // lines come to 28, 22 and 23 characters, and the two blanks lost at the breaks make up the 75.
  const std::string long_one = "Dear Alexandra, Bartholomew, Constantine, Dorothea, Evangeline & Fitzgerald";
  std::vector<std::string> lines = greeting_lines(long_one);
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& l : lines) EXPECT_LE(l.size(), 30u);
  std::string again;
  for (const std::string& l : lines) again += (again.empty() ? "" : " ") + l;
  EXPECT_EQ(again, long_one.substr(0, 75));
}

class GreetWindow : public testing::SampleFolder {
 protected:
  void SetUp() override {
    SampleFolder::SetUp();
    // Set after the base class has prepared the app. With AU as home, an address in NZ shows its
    // country and one at home does not.
    app().vars.set("m_homes", "AU");
  }
  // The N&A screen on MCODE, the keys, then X to leave it.
  test::Session::Result greet(const std::string& mcode, const std::string& keys) {
    // The keys go in as given: a case that must run to its end brings its own last x to leave the
    // N&A screen.
    app().vars.set("m_lkey", mcode);
    s.keys(keys);
    return s.run([](ui::App& a) { krevna0(a); });
  }
};

TEST_F(GreetWindow, TogglesAndWhatStaysAfterEachEndingKey) {
  struct Case {
    const char* start;
    const char* keys;
    const char* end;
    // Whether hit_yymd must have moved from the stored 20120505 to the working date.
    bool dated;
  };
  // In each key string g opens the window. With "gepx", e stores E, p stores P again and x ends
  // the window; the x added in the loop then leaves the screen.
  const Case cases[] = {
      {"P", "gepx", "P", false},        // turned twice, left with X: nothing changed
      {"P", "ge{Esc}", "P", false},     // turned once, Esc puts the letter back
      {"P", "ge{Enter}", "E", true},    // turned once, Enter keeps it and dates the record
      {"P", "gex", "E", true},
      {"P", "gepe{Enter}", "E", true},  // three turns
      {"P", "gx", "P", false},
      {"E", "gp{Enter}", "P", true},
      {"", "gp{Esc}", "", false},
      {"", "gpx", "P", true},
  };
  for (const Case& c : cases) {
    members({member("SMITJ1", "John Smith", {{"per_ent", c.start}, {"hit_yymd", "20120505"}})});
    test::Session::Result r = greet("SMITJ1", std::string(c.keys) + "x");
    ASSERT_TRUE(r.finished) << c.keys;
    // A window that closed too early or too late would shift the keys after it, so none may be
    // left over.
    ASSERT_EQ(r.keys_left, 0u) << c.keys;
    ASSERT_EQ(r.keys_left, 0u) << c.keys;
    NaRecord rec = stored("SMITJ1");
    EXPECT_EQ(rtrim(rec.per_ent), c.end) << c.start << " " << c.keys;
    EXPECT_EQ(rec.hit_yymd, c.dated ? "20140120" : "20120505") << c.start << " " << c.keys;
    // The date has to be redrawn on the screen as well as stored, and must not show up when
    // nothing changed.
    EXPECT_EQ(s.showed("hit_dmy  20jan14"), c.dated) << c.start << " " << c.keys;
    EXPECT_EQ(rtrim(rec.name), "John Smith");
    EXPECT_EQ(rtrim(rec.flags), "");
  }
}

TEST_F(GreetWindow, ShowsTheSalutationBesideTheLabelAndTheOffer) {
  // The letters in comms stand at the places of their lines: "P    P " puts a contact person in
  // comm1 and in comm6.
  members({member("SMITJ1", "John Smith", {{"comm1", "PNot shown on a person"}, {"comm6", "PNor here"},
                                           {"addr1", "1 High St"}, {"addr2", "Wellington @"}, {"pcode", "6011"},
                                           {"ccode", "NZ"}, {"per_ent", ""}, {"comms", "P    P "}}),
           member("JONEB1", "Bronwyn Jones", {{"addr1", "9 Pakington St"}})});
  // No key follows g, so the rows read below are those of the window while it waits.
  greet("JONEB1", "g");
  EXPECT_EQ(s.row(7).substr(1, 6), "PERSON");
  EXPECT_EQ(s.cell(7, 1).attr, ui::colours::inv(app()));
  EXPECT_NE(s.row(8).find("Greeting"), std::string::npos);
  // Row 8 is the top border of the Greeting box and row 9 its first line. The box ends on row 12,
  // and the label's border follows on row 13.
  EXPECT_NE(s.row(9).find("│Dear Bronwyn"), std::string::npos);
  EXPECT_NE(s.row(13).find("Label"), std::string::npos);
  EXPECT_NE(s.row(14).find("│Bronwyn Jones"), std::string::npos);
  EXPECT_NE(s.row(15).find("│9 Pakington St"), std::string::npos);
  EXPECT_NE(s.row(16).find("└"), std::string::npos);  // the home country is left off
  EXPECT_EQ(rtrim(s.row(29).substr(70)), "Change PERSON to ENTITY  <┘eXit");

  // An undecided N&A with a contact person is an entity that cannot become a person here.
  greet("SMITJ1", "g");
  EXPECT_EQ(s.row(7).substr(1, 6), "ENTITY");
  // The 70 blanks check that the locked menu line holds nothing before its column, so no offer is
  // left standing there.
  EXPECT_EQ(rtrim(s.row(29)), std::string(70, ' ') + "Any key");
  EXPECT_NE(s.row(14).find("│Not shown on a person"), std::string::npos);
  EXPECT_NE(s.row(15).find("│John Smith"), std::string::npos);
  // The @ in addr2 is replaced by the postcode. The contact, the name and addr1 fill rows 14 to
  // 16.
  EXPECT_NE(s.row(17).find("│Wellington 6011"), std::string::npos);
  EXPECT_NE(s.row(18).find("│New Zealand"), std::string::npos);
  EXPECT_FALSE(s.showed("│Nor here"));  // on the N&A screen, never on the label

  // An undecided N&A without contact persons shows as an entity and may become a person.
  members({member("BLANJ1", "Jo Blank", {{"per_ent", ""}})});
  greet("BLANJ1", "g");
  EXPECT_EQ(s.row(7).substr(1, 6), "ENTITY");
  EXPECT_EQ(rtrim(s.row(29).substr(70)), "Change ENTITY to PERSON  <┘eXit");
}

TEST_F(GreetWindow, EntitiesThatCannotBecomePersons) {
  struct Case {
    const char* what;
    NaRecord rec;
    bool locked;
  };
  const Case cases[] = {
      {"an entity with a contact person", member(".ACM.1", "Acme Widgets", {{"per_ent", "E"}, {"comm1", "PJo Bloggs"}}),
       true},
      {"an undecided N&A with a contact person",
       member(".ACM.1", "Acme Widgets", {{"per_ent", ""}, {"comm1", "PJo Bloggs"}}), true},
      {"an entity whose name greets oddly as a person",
       member(".ACM.1", "Sean O'Brien, secretary", {{"per_ent", "E"}}), true},
      {"an undecided N&A whose name greets oddly as a person",
       member(".ACM.1", "Sean O'Brien, secretary", {{"per_ent", " "}}), true},
      {"an entity with a proper person's name", member(".ACM.1", "John Smith", {{"per_ent", "E"}}), false},
  };
  for (const Case& c : cases) {
    members({c.rec});
    // Locked, P is any key and Enter leaves the N&A screen; otherwise P turns the letter over,
    // Enter ends the window and X leaves the screen.
    test::Session::Result r = greet(".ACM.1", c.locked ? "gp{Enter}" : "gp{Enter}x");
    ASSERT_TRUE(r.finished) << c.what;
    ASSERT_EQ(r.keys_left, 0u) << c.what;
    // Locked, the letter must come back as it was stored, a blank one included, which rtrim turns
    // into the empty text.
    const std::string want = c.locked ? rtrim(c.rec.per_ent) : "P";
    EXPECT_EQ(rtrim(stored(".ACM.1").per_ent), want) << c.what;
    EXPECT_EQ(s.showed("Change ENTITY to PERSON"), !c.locked) << c.what;
    if (c.locked) {
      // The stored date must survive too: P as any key is not a change.
      EXPECT_EQ(stored(".ACM.1").hit_yymd, "20130101") << c.what;
    }
  }
}

TEST_F(GreetWindow, AnOddSalutationRingsTheBellAndStillOpens) {
  members({member("ODDDD1", "Sean O'Brien, secretary", {{"per_ent", "P"}})});
  // The count is taken before the run, since the session's bells add up.
  const int bells = s.bells();
  greet("ODDDD1", "g");
  EXPECT_GT(s.bells(), bells);
  EXPECT_NE(s.row(9).find("odd <"), std::string::npos);
  // An odd greeting bars only the way to a person, so a person keeps the offer.
  EXPECT_EQ(rtrim(s.row(29).substr(70)), "Change PERSON to ENTITY  <┘eXit");
}

}  // namespace
}  // namespace krev::names
