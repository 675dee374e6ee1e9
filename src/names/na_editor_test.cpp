/*
 * Checks the editor's helper functions with tables of cases, then drives the editor itself with
 * scripted keys from the N&A screen. The screen tests share one fixture of four SMIT records, set
 * m_lkey to SMITJ1 before the run, and afterwards read back the stored records, the text that was
 * shown or the count of bells. Their keys end with an x that leaves the screen and lets the
 * session finish.
 */
#include "names/na_editor.h"

#include <gtest/gtest.h>

#include "names/krevna0_na_screen.h"
#include "names/na_table.h"
#include "names/row_journal.h"
#include "names/test_folder.h"
#include "ui/tables.h"

namespace krev::names {
namespace {

using table::Table;
using testing::alias_of;
using testing::member;

TEST(NaEditorCodes, ProposedCodeAndCharacterRules) {
  EXPECT_EQ(proposed_code("SMITJ1"), "SMITJ1");
  EXPECT_EQ(proposed_code("SMI   "), "SMI111");  // the trimmed key
  EXPECT_EQ(proposed_code("SMI"), "SMI111");
  EXPECT_EQ(proposed_code(""), "111111");

  // The same text can pass as an alias and fail as a member code: trailing blanks and the empty
  // string do. Position counts too, since & is refused as the first character and accepted as the
  // third.
  struct Case {
    const char* code;
    bool member_ok, alias_ok;
  } cases[] = {
      {"SMITJ1", true, true}, {"SMIT J", false, false}, {"ABC   ", false, true}, {"", false, true},
      {".XYZ.1", true, true}, {"-ABCD1", true, true},   {"&ABCD1", false, false}, {"O'BRJ1", true, true},
      {"AB&CD1", true, true}, {"SMITJ?", false, false}, {" ABCD1", false, false}, {"smitj1", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(code_characters_ok(c.code, true), c.member_ok) << c.code;
    EXPECT_EQ(code_characters_ok(c.code, false), c.alias_ok) << c.code;
  }
  EXPECT_EQ(first_free_suffix("123"), '4');
  EXPECT_EQ(first_free_suffix("123456789"), 'A');
  EXPECT_EQ(first_free_suffix(kSuffixes), 0);
}

TEST(NaEditorLines, PushedDownForAddAndModify) {
  NoiseWords noise({{"&", 'P', 'J'}, {"and", 'P', 'J'}});
  // Pads to the 30 characters of a name block line, in the input and the expected result alike,
  // because the arrays are compared whole, blanks included.
  auto lines = [](const char* a, const char* b, const char* c, const char* d, const char* e) {
    std::array<std::string, 5> l = {a, b, c, d, e};
    for (auto& s : l) s = fit(s, 30);
    return l;
  };
  // In the last two rows the & opens addr1 in one and ends the name in the other; both count as a
  // continued name and keep addr1 on top.
  struct Case {
    std::array<std::string, 5> in;
    bool modifying;
    std::array<std::string, 5> out;
  } cases[] = {
      // Add: the copied name and two address lines move to the bottom.
      {lines("John SMITH", "1 High St", "Town @", "", ""), false, lines("", "", "John SMITH", "1 High St", "Town @")},
      // Modify: the name stays on top, the address gathers at the bottom.
      {lines("John SMITH", "1 High St", "Town @", "", ""), true, lines("John SMITH", "", "", "1 High St", "Town @")},
      // Modify: an addr1 that carries on the name stays with it.
      {lines("John SMITH", "^& Mary", "Town @", "", ""), true, lines("John SMITH", "^& Mary", "", "", "Town @")},
      {lines("John &", "Mary SMITH", "Town @", "", ""), true, lines("John &", "Mary SMITH", "", "", "Town @")},
  };
  for (const Case& c : cases) {
    std::array<std::string, 5> l = c.in;
    push_lines_down(l, c.modifying, noise);
    EXPECT_EQ(l, c.out) << c.in[0] << "/" << c.in[1] << " modifying " << c.modifying;
  }
}

// A row holds one record and the exact words it must give, in order. The @ marks the place of the
// postcode, so the two are judged together: one @ beside a blank postcode is already too many. A
// wholly blank record gives name alone, with no word about a missing @.
TEST(NaEditorRecordChecks, EachErrorWordAndTheTidyingBeforeIt) {
  struct Case {
    std::vector<std::string> lines;  // name, addr1 .. addr4
    std::string pcode;
    std::vector<std::string> comms;  // kind letter + value
    std::string cen;
    std::vector<std::string> errs;
  } cases[] = {
      {{"John SMITH", "1 High St", "Town @"}, "3000", {}, "", {}},
      {{"John SMITH", "A very long street name here @"}, "3000", {}, "", {"long @line"}},
      {{"", "", "Town @"}, "3000", {}, "", {"name"}},
      {{"", "", "", "", ""}, "", {}, "", {"name"}},
      {{"John ^SMITH", "Town @"}, "3000", {}, "", {"name"}},
      {{"John SMITH", "Town"}, "3000", {}, "", {"no @"}},
      {{"John SMITH", "Town @"}, "", {}, "", {"too many @s"}},
      {{"John SMITH", "Town @", "Other @"}, "3000", {}, "", {"too many @s"}},
      {{"John SMITH", "Town @", "Street"}, "3000", {}, "", {"@ in wrong line"}},
      {{"John SMITH", "Ka^te", "Town @"}, "3000", {}, "", {"bad ^"}},
      {{"John \"Jack\" SMITH", "Town @"}, "3000", {}, "", {"punct"}},
      {{"John SMITH", "Town @"}, "3000", {"Ejohn@example.com.", "P12 Smith"}, "", {"comm1", "comm2"}},
      {{"John SMITH", "Town @"}, "3000", {"GDear John", "GDear Jack"}, "", {">1 G:line"}},
      {{"John SMITH", "Town @"}, "3000", {"Xsomething"}, "", {"comm1"}},
      {{"John SMITH", "Town @"}, "3000", {" 03-"}, "", {}},  // an untouched area-code stub
      {{"John SMITH", "Town @"}, "3000", {}, "A B", {"cen"}},
      {{"John SMITH", "Town @"}, "3000", {}, "A:", {"cen"}},
      {{"John SMITH", "Town @"}, "3000", {"A123 4567"}, "", {"comm1"}},
  };
  for (const Case& c : cases) {
    EditLines e;
    for (size_t i = 0; i < 5; ++i) e.name_block[i] = fit(i < c.lines.size() ? c.lines[i] : "", 30);
    e.pcode = fit(c.pcode, 8);
    for (size_t i = 0; i < 7; ++i) {
      const std::string line = i < c.comms.size() ? c.comms[i] : "";
      // The first character is the kind and the rest the value, so the row " 03-" gives a blank
      // kind with the value 03-. A comm line that a row leaves out becomes blanks of full width.
      e.kind[i] = fit(line.substr(0, std::min<size_t>(1, line.size())), 1);
      e.value[i] = fit(line.size() > 1 ? line.substr(1) : "", 49);
    }
    e.cen = fit(c.cen, 3);
    e.flags = fit("", 30);
    const auto errs = whole_record_errors(e, [](const std::string& v) { return v.rfind("(03)", 0) == 0; });
    EXPECT_EQ(errs, c.errs) << c.lines[0] << " " << c.pcode;
  }

  // The tidying: repeated lines blanked, blanks closed up, the e-mail lower-cased, the stub gone.
  EditLines e;
  // Two repeats at once, settled in opposite directions: addr1 gives way to the name above it, but
  // addr3 gives way to addr4 below it, which keeps the @ line at the bottom.
  e.name_block = {fit("John SMITH", 30), fit("John SMITH", 30), fit("  1  High St", 30), fit("Town @", 30), fit("Town @", 30)};
  e.pcode = fit("3000", 8);
  for (size_t i = 0; i < 7; ++i) e.kind[i] = " ", e.value[i] = fit("", 49);
  e.value[0] = fit("03-", 49);
  e.kind[1] = "E";
  e.value[1] = fit("John@Example.COM", 49);
  e.cen = "   ";
  e.flags = fit("  :A:", 30);
  EXPECT_EQ(whole_record_errors(e, [](const std::string&) { return true; }), std::vector<std::string>{});
  EXPECT_EQ(rtrim(e.name_block[0]), "John SMITH");
  EXPECT_EQ(rtrim(e.name_block[1]), "");  // it repeated the name
  EXPECT_EQ(rtrim(e.name_block[2]), "1 High St");
  EXPECT_EQ(rtrim(e.name_block[3]), "");  // it repeated addr4
  EXPECT_EQ(rtrim(e.value[0]), "");
  EXPECT_EQ(rtrim(e.value[1]), "john@example.com");
  EXPECT_EQ(rtrim(e.flags), ":A:");

  EXPECT_EQ(error_list({"name", "no @"}), "name, no @.");
  // The six words have 43 characters and their five separators 10, which makes 53 and passes the
  // limit of 50.
  EXPECT_EQ(error_list({"long @line", "long @line", "long @line", "name", "no @", "punct"}), "too many to detail.");
}

class NaEditor : public testing::SampleFolder {
 protected:
  void SetUp() override {
    SampleFolder::SetUp();
    // A save must stamp this date into hit_yymd. The N below keeps the postcode look-up from
    // starting; the test of the look-up sets Y for itself.
    app().vars.set("m_yymd", "20140601");
    app().vars.set("m_pc_lu", "N");
    // SMITJ1 goes in first and so has record number 1, which the duplicate test passes as self.
    // Suffixes 1, 2, 4 and A are in use, 4 by an alias and A by a member of status D, so 3 is the
    // first one free.
    members({member("SMITJ1", "John SMITH", {{"addr1", "1 High St"}, {"addr2", "Town @"}, {"pcode", "3000"},
                                             {"ccode", "GB"}, {"unq_id", "AA100"}, {"notes", "Y"}}),
             member("SMITJ2", "Jane SMITH", {{"ccode", "GB"}, {"unq_id", "AA101"}}),
             member("SMITJA", "Jack SMITH", {{"aok", "D"}, {"ccode", "GB"}, {"unq_id", "AA102"}}),
             alias_of("SMITJ4", "SMITJ2")});
  }
  // The keys are queued before the screen starts, so KEYS must answer everything the run asks,
  // down to the x that leaves the screen.
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    return s.run([](ui::App& a) { krevna0(a); });
  }
};

TEST_F(NaEditor, DuplicateCodesOfferTheFirstFreeSuffix) {
  Table na(folder / "krevN&A.dbf", true, "Na");
  na.open_index({folder / "krevN&A1.idx", kNaIndex1});
  na.reindex();
  // The alias SMITJ4 shows two rules apart: a member may take its code, yet its suffix is not
  // offered as free.
  struct Case {
    const char* code;
    long self;
    const char* message;
  } cases[] = {
      {"SMITJ1", 0, "Duplicate mcode, SMITJ3 available"},  // J1, J2, J4 (an alias) and JA taken
      {"SMITJ1", 1, ""},                                   // the N&A being modified
      {"SMITJ4", 0, ""},                                   // an alias record's code only
      {"SMITJA", 0, ""},                                   // deleted status D is still a real record
      {"JONEM1", 0, ""},
  };
  // A record of status D is a real record: it counts as a duplicate.
  cases[3].message = "Duplicate mcode, SMITJ3 available";
  for (const Case& c : cases) EXPECT_EQ(duplicate_message(na, c.code, c.self), c.message) << c.code;

  // Every suffix taken.
  na.set_order(0);
  for (const char* s = kSuffixes; *s; ++s) append_na(na, member(std::string("BUSYX") + *s, "X BUSY"));
  EXPECT_EQ(duplicate_message(na, "BUSYX1", 0), "Duplicate mcode, all 33 suffixes of BUSYX are taken");
}

TEST_F(NaEditor, ModifyingTheCodeOnTheScreenSavesTheMemberUnderTheNewCode) {
  app().vars.set("m_lkey", "SMITJ1");
  // M, Enter past the country and the postcode, type the new code, PgDn ends the read.
  const auto r = run("m{Enter}{Enter}SMITJ5{PgDn}{Space}x");
  EXPECT_TRUE(r.finished) << s.dump();
  const NaRecord now = stored("SMITJ5");
  EXPECT_EQ(rtrim(now.name), "John SMITH");
  EXPECT_EQ(rtrim(now.addr1), "1 High St");  // closed up again after the push-down
  EXPECT_EQ(rtrim(now.addr2), "Town @");
  // stored answers a blank record for a code that is not there, so this shows that the member was
  // renamed and not copied.
  EXPECT_EQ(rtrim(stored("SMITJ1").mcode), "");
  EXPECT_EQ(now.hit_yymd, "20140601");
}

TEST_F(NaEditor, ADuplicateCodeIsRefusedWithItsMessage) {
  app().vars.set("m_lkey", "SMITJ1");
  const auto r = run("m{Enter}{Enter}SMITJ2{Esc}x");
  EXPECT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Duplicate mcode, SMITJ3 available")) << s.dump();
  EXPECT_EQ(rtrim(stored("SMITJ1").mcode), "SMITJ1");
}

TEST_F(NaEditor, AddProposesTheKeyAndRefusesDeletedStatus) {
  app().vars.set("m_lkey", "SMITJ1");
  // Counted from here so that earlier bells do not matter. The two refusals, of the code and of
  // status D, must add at least two.
  const int bells = s.bells();
  // Add starts from SMITJ1: the proposed code is a duplicate, refused; SMITJ3 is typed instead.
  // "D" in the status is refused for a new member; "Y" is typed. A name goes in the first line,
  // the copied lines stand below it.
  const auto r = run("a{Enter}{Enter}{Enter}SMITJ3{Enter}{Enter}{Enter}DY" "Joan SMITH{PgDn}{Space}x");
  EXPECT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Adding a N&A record"));
  EXPECT_TRUE(s.showed("Duplicate mcode, SMITJ3 available"));
  EXPECT_GE(s.bells() - bells, 2);
  const NaRecord added = stored("SMITJ3");
  EXPECT_EQ(rtrim(added.name), "Joan SMITH");
  // Add pushed the three copied lines down to addr2, addr3 and addr4. With Joan SMITH typed on
  // top, the tidying closes the blank addr1 and each copied line moves up one place.
  EXPECT_EQ(rtrim(added.addr1), "John SMITH");
  EXPECT_EQ(rtrim(added.addr2), "1 High St");
  EXPECT_EQ(rtrim(added.addr3), "Town @");
  EXPECT_EQ(added.aok, "Y");
  EXPECT_EQ(added.notes, "N");
  EXPECT_FALSE(is_blank(added.unq_id));
  EXPECT_FALSE(fs::exists(folder / kSaveJournalName));
}

// Four Enters after the code pass the three aliases and the status. Both PgDn keys meet the same
// error; the first x gives up at the message and the second leaves the N&A screen.
TEST_F(NaEditor, WholeRecordErrorsRetryAndExitLeavesNothingWritten) {
  app().vars.set("m_lkey", "SMITJ1");
  // New: blank but the country; the name holds "@". Enter at the message retries, the second
  // time X gives up.
  const auto r = run("n{Enter}{Enter}SMITJ6{Enter}{Enter}{Enter}{Enter}Jo@n SMITH{PgDn}{Enter}{PgDn}xx");
  EXPECT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Errors: name.   Retry   eXit")) << s.dump();
  EXPECT_TRUE(s.showed("Retrying name.")) << s.dump();
  EXPECT_EQ(rtrim(stored("SMITJ6").mcode), "");
}

TEST_F(NaEditor, ACountryNotInTheTableIsRefused) {
  app().vars.set("m_lkey", "SMITJ1");
  const int bells = s.bells();
  const auto r = run("mQQ{Enter}{Esc}x");
  EXPECT_TRUE(r.finished) << s.dump();
  EXPECT_GT(s.bells(), bells);
  EXPECT_EQ(stored("SMITJ1").ccode, "GB");
}

// In message texts ^ marks the letter of a choice, so the ^ inside this error word has to be kept
// from being read as such a mark.
TEST_F(NaEditor, ACaretErrorWordReadsAsItIs) {
  app().vars.set("m_lkey", "SMITJ1");
  const auto r = run("n{Enter}{Enter}SMITJ6{Enter}{Enter}{Enter}{Enter}Joan SMITH{Enter}Ka^te{PgDn}xx");
  EXPECT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Errors: bad ^.   Retry   eXit")) << s.dump();
}

TEST_F(NaEditor, TheAutomaticPostcodeLookUpSaysItIsNotThereAndTheEditGoesOn) {
  app().vars.set("m_lkey", "SMITJ1");
  // Replaces the N of the fixture. The look-up then runs when the changed postcode is left, and
  // the 3001 typed must still reach the stored record.
  app().vars.set("m_pc_lu", "Y");
  const auto r = run("m{Enter}3001{Enter}{PgDn}{Space}x");
  EXPECT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("The postcode look-up is not available in this version.")) << s.dump();
  EXPECT_TRUE(s.showed("Modifying a N&A record"));
  EXPECT_EQ(rtrim(stored("SMITJ1").pcode), "3001");
}

}  // namespace
}  // namespace krev::names
