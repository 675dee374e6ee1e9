/*
 * Runs the N&A screen under scripted keys and checks what it drew, the variables it left and the
 * state of the application afterwards; the code list is also tested directly, without a screen.
 * The NaScreen fixture starts each test on the sample folder, and many tests first replace the N&A
 * table through members(). A test sets m_lkey to choose the opening member, calls run() with the
 * keys, then reads the final drawing through s.row, or any drawing of that run through s.showed.
 * Variables last from one run to the next within a test, so loops set m_lkey again before each
 * run.
 */
#include "names/krevna0_na_screen.h"

#include <gtest/gtest.h>

#include "names/test_folder.h"
#include "shell/areas.h"
#include "shell/main_menu.h"
#include "platform/keys/keys.h"
#include "ui/colours.h"

namespace krev::names {
namespace {

using testing::alias_of;
using testing::member;

// The brackets make blank entries and entry borders visible in a failure message: "A  " and "*X "
// come out as [A  ][*X ].
std::string joined(const std::vector<std::string>& entries) {
  std::string out;
  for (const std::string& e : entries) out += "[" + e + "]";
  return out;
}

TEST(CenFlagsList, EntriesEndOnTheLastRowUnderTheirHeading) {
  struct Case {
    const char* cen;
    const char* flags;
    std::vector<std::string> tail;  // the last entries, the heading first
  };
  const Case cases[] = {
      {"MEL", ":A:*XY:", {"-t-", "MEL", "A  ", "*X ", "*Y "}},
      {"", ":BD:NL:", {"-t-", "BD ", "NL "}},
      {"GEE", "", {"-t-", "GEE"}},
      {"", ":ABCD:?:", {"-t-", "ABC", "?  "}},  // a code longer than three is cut
      {"", ":*CX:", {"-t-", "*C ", "*X "}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> e = cen_flags_entries(c.cen, c.flags);
    ASSERT_EQ(e.size(), 18u);
    // Five tail entries, as for MEL with :A:*XY:, leave 18 - 5 = 13 blank entries to stand before
    // the heading.
    std::vector<std::string> want(18 - c.tail.size(), "   ");
    want.insert(want.end(), c.tail.begin(), c.tail.end());
    EXPECT_EQ(joined(e), joined(want)) << c.cen << c.flags;
  }
  // With no code at all the heading is left out too, so all eighteen entries are blank.
  EXPECT_EQ(joined(cen_flags_entries("", "")), joined(std::vector<std::string>(18, "   ")));

  // A centre code and more codes than rows: the heading on the first row, then the centre code
  // and the first sixteen flags.
  std::vector<std::string> e = cen_flags_entries("MEL", ":A:B:*CDEFGHIJKLMNOPQRSTUVWXY:");
  ASSERT_EQ(e.size(), 18u);
  EXPECT_EQ(e[0], "-t-");
  EXPECT_EQ(e[1], "MEL");
  EXPECT_EQ(e[2], "A  ");
  EXPECT_EQ(e[4], "*C ");
  // C is entry 4 and P thirteen letters later, hence entry 17; the letters Q to Y find no place
  // and are dropped.
  EXPECT_EQ(e[17], "*P ");
}

// The fixture for every test that runs the screen, with helpers that read the places NaPlaces
// names.
class NaScreen : public testing::SampleFolder {
 protected:
  // Queues KEYS and runs the screen until a key leaves it (finished) or the script runs out
  // (script_ended). In the second case the screen is still up, so its last drawing can be read; an
  // empty script therefore checks the opening drawing alone.
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    test::Session::Result r = s.run([](ui::App& a) { krevna0(a); });
    EXPECT_EQ(r.keys_left, 0u) << keys;  // every key read: none is left for the next run
    return r;
  }
  // The member code shown and the family indicator before it.
  std::string shown() {
    const std::string r = s.row(NaPlaces::mcode_row);
    // Row text is UTF-8, in which the plus-minus sign takes two bytes, the first of them C2. The
    // piece is then eight bytes long instead of seven: the indicator and six characters of code.
    return r.substr(NaPlaces::value_col - 1, r[NaPlaces::value_col - 1] == '\xC2' ? 8 : 7);
  }
  // The cen & flags list's text on row R, right-trimmed.
  std::string listed(int r) { return rtrim(s.row(r).substr(NaPlaces::list_col)); }
  // COL counts cells, whereas substr on s.row counts bytes; the two agree only while everything to
  // the left is ASCII.
  screen::Attr attr_at(int row, int col) { return s.cell(row, col).attr; }
};

TEST_F(NaScreen, TheSampleFolderOpensOnItsFirstMember) {
  test::Session::Result r = run("");
  // No key leaves the screen, so the run must end because the script ran out.
  ASSERT_TRUE(r.script_ended);
  EXPECT_NE(s.row(0).find("Parvane Inc"), std::string::npos);
  EXPECT_NE(s.row(0).find(" Name & Address "), std::string::npos);
  EXPECT_NE(s.row(0).find("Monday 20jan14"), std::string::npos);
  EXPECT_EQ(s.row(5).substr(0, 23), " mcode alias1-3  .BRU.1");
  EXPECT_EQ(s.row(6).substr(0, 18), "            aok  Y");
  EXPECT_EQ(s.row(7).substr(0, 34), " ENTITY    name  Brunswick Library");
  EXPECT_EQ(s.row(9).substr(0, 35), "              2  Brunswick VIC 3056");
  EXPECT_EQ(s.row(12).substr(0, 26), "        country  Australia");
  EXPECT_EQ(s.row(14).substr(0, 30), " ANDFEPGC comm1 D (3)9389-8600");
  EXPECT_EQ(s.row(16).substr(0, 48), "              3 P Karen Hughes, programs officer");
  EXPECT_EQ(s.row(22).substr(0, 20), "            cen  MEL");
  EXPECT_EQ(s.row(23).substr(0, 21), "          flags  :NL:");
  EXPECT_EQ(s.row(25).substr(0, 24), "        hit_dmy  03apr13");
  // The status block and the list: the heading just above the descriptions, the last on row 25.
  EXPECT_EQ(s.row(1).substr(70, 11), "01jan stat_");
  EXPECT_EQ(s.row(3).substr(70, 15), "L     M     N+3");
  EXPECT_EQ(listed(23), "─────────cen & flags─────────");
  EXPECT_EQ(listed(24), "Melbourne dance centre");
  EXPECT_EQ(listed(25), "Newsletter by post");
  // The row text can be shorter than 88 characters, and substr throws when it starts past the end;
  // the min turns that case into an empty piece, which counts as blank.
  EXPECT_EQ(s.row(22).substr(std::min<size_t>(88, s.row(22).size())).find_first_not_of(' '), std::string::npos);
  EXPECT_NE(s.row(29).find("«U∩»  Upg∩  Add  Content  Del  Find  Greet  Look  Mod  New  Phone  Skeleton  Trim  *print  <┘eXit"),
            std::string::npos);
  EXPECT_EQ(s.screen().size(), 35u);
  // Drawing also fills the record buffer: the code goes to mmcode and the country's name to
  // mcname.
  EXPECT_EQ(app().vars.text("mmcode"), ".BRU.1");
  EXPECT_EQ(app().vars.text("mcname").substr(0, 9), "Australia");
}

TEST_F(NaScreen, TheSampleShowsAFamilyAliasesAndMembersAbroad) {
  struct Case {
    const char* lkey;
    const char* shown;
    int row;
    size_t col;
    const char* text;
  };
  const Case cases[] = {
      {"TAYLJ1", "+TAYLJ1", 5, 0, " mcode alias1-3 +TAYLJ1"},
      {"TAYLJ2", "±TAYLJ2", 7, 0, " PERSON    name  Jack Taylor"},
      {"TAYLJ3", "-TAYLJ3", 5, 0, " mcode alias1-3 -TAYLJ3 TAYLJ5"},  // its alias does not count
      {"CHENL1", " CHENL1", 5, 0, " mcode alias1-3  CHENL1 WONGL1"},
      {"WALKE1", " WALKE1", 12, 0, "        country  New Zealand"},
      {"WHITR1", " WHITR1", 9, 0, "              2  London N1 2AN"},
      {"JONEB1", " JONEB1", 21, 88, "─────────cen & flags─────────"},
      {"JONEB1", " JONEB1", 22, 88, "Geelong dance group"},
      {"JONEB1", " JONEB1", 23, 88, "Volunteer"},
      {"JONEB1", " JONEB1", 24, 88, "Committee, current"},
      {"JONEB1", " JONEB1", 25, 88, "Christmas card list"},
  };
  // JONEB1 has four codes and the list ends on row 25, so its heading belongs on row 25 - 4 = 21.
  // TAYLJ3 has an alias, TAYLJ5, which sorts after it and yet must not turn its "-" into a
  // plus-minus.
  for (const Case& c : cases) {
    app().vars.set("m_lkey", c.lkey);
    run("");
    EXPECT_EQ(shown(), c.shown) << c.lkey;
    // Only as many bytes as the expected text has are compared, so a case may give just the
    // beginning of a row.
    EXPECT_EQ(rtrim(s.row(c.row).substr(c.col)).substr(0, std::string(c.text).size()), c.text) << c.lkey;
  }
}

TEST_F(NaScreen, FamilyIndicatorCountsRealMembersOnly) {
  // In code order SMITJ0 stands before SMITJ1, and SMITJ5 and SMITJ9 after SMITJ3; being aliases,
  // they must not give SMITJ1 a "-" or SMITJ3 a "+". SMITK1 shares only four characters with the
  // others, and TAYLJ1 has nothing but an alias beside it, so both stand alone.
  members({alias_of("SMITJ0", "TAYLJ1"), member("SMITJ1", "John Smith"), member("SMITJ2", "Jane Smith"),
           alias_of("SMITJ5", "SMITJ1"), member("SMITJ3", "Joe Smith"), alias_of("SMITJ9", "SMITJ3"),
           member("SMITK1", "Kim Smith"), member("TAYLJ1", "Jo Taylor"), alias_of("TAYLJ7", "TAYLJ1")});
  const std::pair<const char*, const char*> cases[] = {
      {"SMITJ1", "+SMITJ1"}, {"SMITJ2", "±SMITJ2"}, {"SMITJ3", "-SMITJ3"}, {"SMITK1", " SMITK1"}, {"TAYLJ1", " TAYLJ1"}};
  for (const auto& [lkey, want] : cases) {
    app().vars.set("m_lkey", lkey);
    run("");
    EXPECT_EQ(shown(), want) << lkey;
  }
  // Stepping down the family passes over the alias records between its members.
  app().vars.set("m_lkey", "SMITJ1");
  // The third step goes from SMITJ3 over SMITJ5 and SMITJ9 to SMITK1. The two stops on the way are
  // no longer on the final screen, so they are looked up with showed.
  run("{Down}{Down}{Down}");
  EXPECT_TRUE(s.showed("±SMITJ2"));
  EXPECT_TRUE(s.showed("-SMITJ3"));
  EXPECT_EQ(shown(), " SMITK1");
  EXPECT_NE(s.row(29).find("Greet"), std::string::npos);  // the menu line is back after each step
}

TEST_F(NaScreen, AnEmptyTableShowsBlankFieldsAndStillLeaves) {
  // A table holding only an alias has no real N&A to stand on. Down, Up and g must then do no
  // harm, x must still leave, and m_lkey must keep the code it had instead of turning blank.
  members({alias_of("WONGL1", "CHENL1")});
  app().vars.set("m_lkey", "CHENL1");
  test::Session::Result r = run("{Down}{Up}gx");
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(s.showed(" mcode alias1-3         "));
  EXPECT_FALSE(s.showed("WONGL1"));
  EXPECT_EQ(app().vars.text("m_lkey"), "CHENL1");
}

TEST_F(NaScreen, NextAndPreviousWrapOverRealRecords) {
  members({alias_of("AAAAA1", "CCCCC1"), member("BBBBB1", "Bea B"), member("CCCCC1", "Cal C"),
           member("DDDDD1", "Dee D", {{"aok", "D"}}), alias_of("ZZZZZ1", "BBBBB1")});
  struct Case {
    const char* lkey;
    const char* keys;
    const char* want;
  };
  const Case cases[] = {
      {"DDDDD1", "{Down}", " BBBBB1"},        // the last wraps to the first, over the alias at the end
      {"BBBBB1", "{Up}", " DDDDD1"},          // the first wraps to the last, over the alias at the top
      {"BBBBB1", "{Down}{Down}", " DDDDD1"},  // a deleted member is a real record
      {"BBBBB1", "{Down}{Down}{Down}{Down}", " CCCCC1"},
      {"CCCCC1", "{Up}{Up}{Up}", " CCCCC1"},
  };
  // Traced for four Downs from BBBBB1: CCCCC1, DDDDD1, over ZZZZZ1 and AAAAA1 to BBBBB1, then
  // CCCCC1. Three Ups from CCCCC1 go to BBBBB1, DDDDD1 and back to CCCCC1.
  for (const Case& c : cases) {
    app().vars.set("m_lkey", c.lkey);
    run(c.keys);
    EXPECT_EQ(shown(), c.want) << c.lkey << " " << c.keys;
  }
  app().vars.set("m_lkey", "DDDDD1");
  run("");
  EXPECT_EQ(s.row(6).substr(0, 18), " Deleted    aok  D");
  EXPECT_EQ(attr_at(6, 17).fg, ui::colours::fls(app()).fg | 8);
}

TEST_F(NaScreen, TheOpeningSeekFallsBackToTheLongestSharedBeginning) {
  members({member("SMITJ1", "John Smith"), member("SMITJ2", "Jane Smith"), member("TAYLJ1", "Jo Taylor"),
           alias_of("WONGL1", "SMITJ2")});
  struct Case {
    const char* lkey;
    const char* want;
    bool bell;
  };
  const Case cases[] = {
      {"SMITJ2", "SMITJ2", false}, {"SMITJ7", "SMITJ1", true}, {"TZZZZ9", "TAYLJ1", true},
      {"WONGL1", "SMITJ1", false},  // an alias code: shortened down to one letter, then the first
      {"", "SMITJ1", false},        {"QUINM1", "SMITJ1", true},
  };
  // SMITJ7 is not there, but its beginning SMITJ is, so the first such member opens; TZZZZ9 has to
  // be cut down to T. No code begins with Q, so QUINM1 ends on the first member. These three ring
  // the bell, while a blank key or an alias code does not.
  for (const Case& c : cases) {
    app().vars.set("m_lkey", c.lkey);
    // The bell count runs on from case to case, so each case compares it with the count just
    // before its own run.
    const int bells = s.bells();
    run("");
    // Dropping one byte removes the indicator, which works because no member wanted here has
    // family on both sides; a plus-minus would take two bytes.
    EXPECT_EQ(shown().substr(1), c.want) << c.lkey;
    EXPECT_EQ(s.bells() > bells, c.bell) << c.lkey;
    // mkey still holds the whole code asked for, even where a shorter beginning was what matched.
    EXPECT_EQ(app().vars.text("mkey"), c.lkey);
  }
}

TEST_F(NaScreen, ASavedFilterIsKeptOrDropped) {
  members({member("AUSTA1", "Al Aussie"), member("KIWIA1", "Ann Kiwi", {{"ccode", "NZ"}}),
           alias_of("KIWIA5", "KIWIA1"), member("KIWIA6", "Bob Kiwi", {{"ccode", "NZ"}}),
           member("ZEDDA1", "Zed Aussie")});
  // In these filters the part with $ tests whether aok is one of the letters y, n and d, which
  // lets alias records through whatever the first part says. A filter can therefore match records
  // and still leave no member to show.
  Vars& v = app().vars;

  // Matching nothing at the start: dropped without a word.
  v.set("m_par_na", "ccode = \"Q9\" or aok $ \"ynd\"");
  v.set("m_par_na_v", "Nobody");
  run("");
  EXPECT_FALSE(s.showed("No records match"));
  EXPECT_EQ(v.text("m_par_na"), "");
  EXPECT_NE(s.row(0).find(" Name & Address "), std::string::npos);
  EXPECT_EQ(shown(), " AUSTA1");

  // A filter that some members meet: its caption is the title, and only they are visited.
  v.set("m_par_na", "ccode = \"NZ\" or aok $ \"ynd\"");
  v.set("m_par_na_v", "Members in New Zealand");
  // Two members pass the filter: the first Down goes from KIWIA1 over the alias KIWIA5 to KIWIA6,
  // and the second wraps back to KIWIA1.
  run("{Down}{Down}");
  EXPECT_TRUE(s.showed("+KIWIA1"));
  EXPECT_EQ(shown(), "+KIWIA1");
  EXPECT_EQ(s.row(0).find("Name & Address"), std::string::npos);
  EXPECT_NE(s.row(0).find("Members in New Zealand"), std::string::npos);
  // AUSTA1 was drawn in the run before; showed looks only at the drawings of the latest run.
  EXPECT_FALSE(s.showed("AUSTA1"));

  // Met only by alias records: nothing to show, so the message, and the filter goes.
  v.set("m_par_na", "aok = \"y\" or aok $ \"ynd\"");
  v.set("m_par_na_v", "Aliases");
  // The Space answers the "Any key" of the message, after which the first member is drawn without
  // the filter.
  run("{Space}");
  EXPECT_TRUE(s.showed("No records match <C>ontent.  Any key"));
  EXPECT_EQ(v.text("m_par_na"), "");
  EXPECT_EQ(v.text("m_par_na_v"), "");
  EXPECT_EQ(shown(), " AUSTA1");
}

TEST_F(NaScreen, StatusBlockAndItsStatDate) {
  members({member("ABLEA1", "Al Able", {{"stat_m", "-2"}, {"stat_s", "+1"}}), member("BAKEB1", "Bo Baker")});
  Vars& v = app().vars;
  struct Case {
    const char* sta;
    bool flashing;
  };
  // The working date is 20 January 2014.
  const Case cases[] = {{"20140120", false}, {"20140220", false}, {"20140221", true}, {"20140119", true}};
  // The date is steady from the working date up to the same day of the next month, both ends
  // included; one day outside on either side makes it flash.
  for (const Case& c : cases) {
    v.set("m_sta_yymd", c.sta);
    // The text form is worked out from the same date as m_sta_yymd, so that the date shown and the
    // date tested agree.
    v.set("m_sta_dmmy", kr_dmmmy(v, krevdnum(v, Value(c.sta))));
    v.set("m_lkey", "ABLEA1");
    run("");
    EXPECT_EQ(s.row(1).substr(75, 6), " stat_") << c.sta;
    // Each status takes six columns, its letter followed by a value of two characters: M stands in
    // column 76, and its -2 in 77 and 78.
    EXPECT_EQ(s.row(3).substr(70, 15), "L     M-2   N  ") << c.sta;
    EXPECT_EQ(s.row(4).substr(70, 15), "P     R     S+1") << c.sta;
    // Comparing two truth values checks both directions: the date must flash when expected and
    // must not flash otherwise.
    EXPECT_EQ(attr_at(1, 70) == ui::colours::fls(app()), c.flashing) << c.sta;
    EXPECT_EQ(attr_at(1, 76), ui::colours::hdg(app()));
  }
  // No status block when all nine are blank.
  run("{Down}");
  // m_lkey is still ABLEA1 from the loop, so one Down reaches BAKEB1, which has no statuses.
  EXPECT_EQ(shown(), " BAKEB1");
  EXPECT_EQ(s.row(1).find("stat_"), std::string::npos);
  EXPECT_EQ(s.row(2).find("A     B"), std::string::npos);
}

TEST_F(NaScreen, DoubtfulFlagsFullFlagsAndAnUnknownCountry) {
  const std::string full = ":A:B:*CDEFGHIJKLMNOPQRSTUVWXY:";
  // Six characters for ":A:B:*", the 23 letters C to Y and the closing colon make 30.
  ASSERT_EQ(full.size(), 30u);
  members({member("DOUBT1", "Dee Doubtful", {{"flags", ":V:?:"}, {"cen", "MEL"}, {"notes", "!"}}),
           member("FULLF1", "Full Flags", {{"flags", full}, {"cen", "GEE"}, {"ccode", "Q9"},
                                           {"addr1", std::string(30, 'w')}, {"comm1", "C" + std::string(49, 'c')}})});
  app().vars.set("m_lkey", "DOUBT1");
  run("");
  EXPECT_EQ(s.row(23).substr(0, 22), "          flags  :V:?:");
  // The value starts in column 17, so the question mark, its fourth character, is in column 20;
  // column 17 checks that the flags before it keep the normal colour.
  EXPECT_EQ(attr_at(23, 20), ui::colours::fls(app()));  // ":?:" flashes where it stands
  EXPECT_EQ(attr_at(23, 17), ui::colours::nor(app()));
  EXPECT_EQ(listed(22), "─────────cen & flags─────────");
  EXPECT_EQ(listed(23), "Melbourne dance centre");
  EXPECT_EQ(listed(24), "Volunteer");
  EXPECT_EQ(listed(25), "mcode,greeting,state/pcode ?");
  EXPECT_EQ(attr_at(25, 88), ui::colours::fls(app()));
  EXPECT_EQ(attr_at(24, 88), ui::colours::hdg(app()));
  EXPECT_EQ(s.row(1).substr(60, 5), "notes");
  EXPECT_EQ(s.row(2).substr(62, 1), "!");

  // Thirty characters of flags: the heading on row 8, seventeen entries down to row 25, codes
  // without a description shown as themselves; the country row blank for a code the country
  // table does not hold; nothing outside the window.
  run("{Down}");
  EXPECT_EQ(shown(), " FULLF1");
  EXPECT_EQ(listed(8), "─────────cen & flags─────────");
  EXPECT_EQ(listed(9), "Geelong dance group");
  EXPECT_EQ(listed(10), "A");
  // Row 8 holds entry 0, so row 12 shows entry 4, the *C of the star group, and row 25 entry 17,
  // *P.
  EXPECT_EQ(listed(12), "Committee, current");
  EXPECT_EQ(listed(25), "*P");
  EXPECT_EQ(s.row(12).substr(0, 17), "        country  ");
  // From the value column on, the first thing found is the list in column 88, so the country's
  // place is blank.
  EXPECT_EQ(s.row(12).find_first_not_of(' ', 17), 88u);
  for (int r = 26; r <= 28; ++r) EXPECT_EQ(s.row(r).find_first_not_of(' '), std::string::npos) << r;
  // The kind letter, a blank, the 49 characters of the value and one blank after it make the 52
  // compared.
  EXPECT_EQ(s.row(14).substr(16, 52), "C " + std::string(49, 'c') + " ");
  ASSERT_EQ(s.screen().size(), 35u);
  for (int r = 0; r < 35; ++r) EXPECT_EQ(s.raw_row(r).size(), 120u) << r;
}

TEST_F(NaScreen, LeavingKeepsTheMemberShownAndTheKey) {
  const std::pair<const char*, int> cases[] = {
      {"x", 'x'}, {"{Esc}", keys::kEsc}, {"{Enter}", keys::kEnter}, {"{Left}", keys::kLeft}, {"{Right}", keys::kRight}};
  for (const auto& [key, code] : cases) {
    app().vars.set("m_lkey", ".BRU.1");
    // The second Down passes .CEL.1 and stops on .GEE.1, so m_lkey must follow the steps and not
    // keep the opening code.
    test::Session::Result r = run(std::string("{Down}{Down}") + key);
    ASSERT_TRUE(r.finished) << key;
    EXPECT_EQ(app().vars.text("m_lkey"), ".GEE.1") << key;
    EXPECT_EQ(app().kb.last_key(), code) << key;
    // Na is opened early and pa last, so finding neither shows that the closing reaches both ends
    // of the row of tables. The checks after it cover op1 and the main screen's size and window,
    // which the menu needs back.
    EXPECT_EQ(app().tables.find("Na"), nullptr);
    EXPECT_EQ(app().tables.find("pa"), nullptr);
    EXPECT_FALSE(app().vars.has("op1"));
    EXPECT_EQ(app().scr.main_rows(), 25);
    EXPECT_EQ(app().scr.main_cols(), 80);
    EXPECT_EQ(app().scr.active_window(), 0);
  }
}

TEST_F(NaScreen, OpensWithoutTheHomeFoldersPhoneAndPostcodeTables) {
  // The files go before the screen starts, since it looks for them when it opens its tables; the
  // step down shows that drawing manages without them too.
  for (const char* f : {"krevtz.dbf", "krevpd.dbf", "krevpc.dbf"}) fs::remove(s.home() / f);
  test::Session::Result r = run("{Down}x");
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(s.showed(" mcode alias1-3  .CEL.1"));
}

TEST_F(NaScreen, AKeyTheScreenDoesNotOfferRingsTheBellAndChangesNothing) {
  app().vars.set("m_lkey", "ADAMR1");
  // ADAMR1 is found exactly, which rings no bell on opening, so a higher count afterwards comes
  // from the q.
  const int bells = s.bells();
  run("q");
  EXPECT_GT(s.bells(), bells);
  EXPECT_EQ(shown(), " ADAMR1");
}

}  // namespace
}  // namespace krev::names

namespace krev::names {
namespace {

TEST_F(NaScreen, PgDnAndPgUpOpenTheMembersNotesAndComeBackToTheSameMember) {
  for (const char* key : {"{PgDn}", "{PgUp}"}) {
    app().vars.set("m_lkey", "ADAMR1");
    // Esc must close only the notes window. If it left the N&A screen as well, the x would stay
    // unread and the check in run() would fail.
    test::Session::Result r = run(std::string(key) + "{Esc}x");
    EXPECT_TRUE(r.finished) << key;
    EXPECT_TRUE(s.showed("Notes - ADAMR1")) << key;
    EXPECT_TRUE(s.showed("Runs the door roster for the Saturday socials.")) << key;
    EXPECT_EQ(app().vars.text("m_lkey"), "ADAMR1") << key;
  }
  // After the notes window the arrows step on as before.
  app().vars.set("m_lkey", "ADAMR1");
  run("{PgDn}{Esc}{Down}x");
  EXPECT_NE(app().vars.text("m_lkey"), "ADAMR1");
}

TEST_F(NaScreen, MainMenuNOpensItAndTheArrowsGoToTheTranScreenAndBack) {
  const Date today = Date::from_ymd(2014, 1, 20);
  // m_date and the clock function handed to the main menu give the same fixed day, so the result
  // does not depend on the day the test runs.
  app().vars.set("m_date", today);
  // The flagged-N&A box, N, one step down, the right arrow to the TRAN screen, which starts on
  // the member shown; its left arrow comes back to the N&A screen on that member.
  s.keys("{Enter}n{Down}{Right}{Left}");
  test::Session::Result r =
      s.run([today](ui::App& a) { shell::main_menu(a, shell::areas(), [today] { return today; }); });
  // The script runs out while the N&A screen is up again, which is why 35 rows are expected and
  // not the menu's 25.
  EXPECT_TRUE(r.script_ended);
  EXPECT_TRUE(s.showed(" mcode alias1-3  .CEL.1"));
  EXPECT_TRUE(s.showed("TRANs and P&Rs"));
  EXPECT_TRUE(s.showed("│.CEL.1   Y   AU"));
  EXPECT_EQ(s.screen().size(), 35u);
  EXPECT_EQ(shown(), " .CEL.1");
}

}  // namespace
}  // namespace krev::names

namespace krev::names {
namespace {

TEST_F(NaScreen, LeavingByEnterRedrawsTheMainMenu) {
  const Date today = Date::from_ymd(2014, 1, 20);
  app().vars.set("m_date", today);
  // The second script goes through the notes window first, to show that a window opened on top of
  // the N&A screen does not spoil the way back to the menu.
  for (const char* keys : {"{Enter}n{Enter}{Enter}", "{Enter}n{PgDn}{Esc}{Enter}{Enter}"}) {
    s.keys(keys);
    test::Session::Result r =
        s.run([today](ui::App& a) { shell::main_menu(a, shell::areas(), [today] { return today; }); });
    EXPECT_TRUE(r.script_ended) << keys;
    EXPECT_EQ(s.screen().size(), 25u) << keys;
    EXPECT_TRUE(s.contains("Names & Addresses (N&As)")) << keys << s.dump();
    // The label was drawn during the run, so the test asks contains, which looks at the final
    // screen, and not showed.
    EXPECT_FALSE(s.contains("mcode alias1-3")) << keys << s.dump();
  }
}

}  // namespace
}  // namespace krev::names
