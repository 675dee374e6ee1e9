// The look-up windows driven with keys on the in-memory screen, called as the screens call them:
// the record buffer variables set, the field being edited named, and what they write back read.
#include <gtest/gtest.h>

#include "names/na_table.h"
#include "platform/keycodes/key_codes.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/krevlu.h"
#include "reference/reference_tables.h"
#include "support/driver.h"
#include "ui/colours.h"
#include "ui/lookup_list.h"
#include "ui/tables.h"

namespace krev::reference {
namespace {

using table::Table;
using test::Session;

// Each look-up test starts from this fixture: fresh reference tables in the session's home, the
// folder Parvane entered, and the working variables set. A derived fixture's constructor runs
// after this one, so it can rely on `folder` and may overwrite variables set here.
struct LookupTest : ::testing::Test {
  Session s;
  fs::path folder;
  LookupTest() {
    install_reference_tables(s.home(), KREV_DATA_DIR);
    folder = s.enter_folder("Parvane");
    // working_vars returns a separate set, so its variables are copied one by one into the
    // application's. The date passed here is the one a record corrected through the postcode
    // look-up must carry afterwards in hit_yymd.
    const Vars working = test::working_vars("20140601");
    for (const auto& [k, v] : working.all()) app().vars.set(k, v);
  }
  ui::App& app() { return s.app(); }
  // field_name has to be set before F runs, because the look-ups take no field argument and behave
  // differently by the field being edited. With an empty KEYS the look-up is still waiting when
  // run returns, so finished is false and the open window can be read from the screen.
  Session::Result run(const std::string& field, const std::string& keys, std::function<void(ui::App&)> f) {
    app().field_name = field;
    s.keys(keys);
    return s.run(f);
  }
  // The text comes back with its padding, so a test that compares it directly also checks the
  // width of the field: "B  " is not "B".
  std::string var(const std::string& name) { return app().vars.text(name); }
  // The screen row R from column C, W characters.
  std::string at(int r, int c, int w) { return s.raw_row(r).substr(static_cast<size_t>(c), static_cast<size_t>(w)); }
};

// ---- Countries --------------------------------------------------------------------------------

struct CountryLookup : LookupTest {
  // The starting values are markers. Sixteen "x" in mcname and a filled lset_pc show whether the
  // look-up wrote to them, and lccode differs from mccode so that a test can tell which of the two
  // fields was served.
  CountryLookup() {
    app().vars.set("op1", "M");  // the N&A screen is modifying a record
    app().vars.set("mccode", "DE");
    app().vars.set("mcname", std::string(16, 'x'));
    app().vars.set("lset_cc", "DE");
    app().vars.set("lset_pc", "10115   ");
    app().vars.set("lccode", "AU");
  }
};

TEST_F(CountryLookup, OpensAtTheFieldsCountryOnTheMiddleRowAndTakesTheHighlightedOne) {
  auto r = run("mccode", "", lu_cc1);
  ASSERT_FALSE(r.finished);
  EXPECT_EQ(rtrim(at(3, 40, 23)), "DE    Germany") << s.dump();
  // The row starts at column 40 with the code and its name starts at 46. Highlighting 40 and not
  // 46 shows that the list is in code order.
  EXPECT_EQ(s.cell(3, 40).attr, ui::colours::inv(app()));  // the code, in the order by code
  EXPECT_NE(s.cell(3, 46).attr, ui::colours::inv(app()));
  EXPECT_TRUE(s.contains("ccode"));
  EXPECT_TRUE(s.contains("Find"));

  // The first run accepted nothing, so mccode is still DE and one step down reaches DJ.
  r = run("mccode", "{Down}{Enter}", lu_cc1);
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(var("mccode"), "DJ");
  EXPECT_EQ(var("mcname"), lookup::fill("Djibouti", 16));
  EXPECT_EQ(var("lset_cc"), "DJ");
  EXPECT_EQ(var("lset_pc"), std::string(8, ' ')) << "the postcode is not settled for the new country";
  EXPECT_EQ(app().tables.find("Ctry"), nullptr) << "a table the look-up opened is closed again";
}

// " D" becomes "D ": the blank moves to the end and the width of two stays. This happens even
// though Esc gives up the choice, while the name and the settled country and postcode keep their
// markers.
TEST_F(CountryLookup, EscChangesNothingButTheLeftTrimOfTheField) {
  app().vars.set("mccode", " D");
  run("mccode", "{Down}{Down}{Esc}", lu_cc1);
  EXPECT_EQ(var("mccode"), "D ");
  EXPECT_EQ(var("mcname"), std::string(16, 'x'));
  EXPECT_EQ(var("lset_cc"), "DE");
  EXPECT_EQ(var("lset_pc"), "10115   ");
}

TEST_F(CountryLookup, NearestCodeByPrefixOrTheTopAndFindInEitherOrder) {
  struct Case {
    const char* field;
    const char* keys;
    const char* code;
  } cases[] = {
      {"QZ", "{Enter}", "QA"},                     // not in the table: the nearest by prefix
      {"  ", "{Enter}", "AD"},                     // blank: the top
      {"DE", "x", "DE"},                           // X accepts too
      {"DE", "{Up}{Up}{Up}{Enter}", "CX"},
      {"AD", "{Up}{Enter}", "ZW"},                 // before the first, the last
      {"DE", "fnz{Enter}", "NZ"},                  // find by code
      {"DE", "{Right}ffrance{Enter}{Enter}", "FR"},  // by name: the name typed in capitals
      {"DE", "{Right}{Down}{Enter}", "DK"},          // Germany, then Denmark? no: the next name
  };
  // Only mccode is set again for each case, since it alone decides where the list opens. Three
  // steps up from DE pass CZ and CY and end on CX. In "ffrance" the first f opens the find and the
  // rest is the name; one Enter ends the typing and the next takes the row.
  for (const Case& c : cases) {
    app().vars.set("mccode", c.field);
    auto r = run("mccode", c.keys, lu_cc1);
    // For this case the expected code is read from the table itself through the index by name, one
    // record after GERMANY, so the check follows the installed country names.
    if (std::string(c.keys) == "{Right}{Down}{Enter}") {
      // The next country by name after Germany.
      Table t(s.home() / "krevctry.dbf", false, "C");
      t.open_index(table::IndexSpec{s.home() / "krevcn.idx"});
      t.seek(Value("GERMANY"));
      t.skip(1);
      EXPECT_EQ(var("mccode"), t.get("ccode").text()) << c.keys;
      continue;
    }
    EXPECT_TRUE(r.finished) << c.keys;
    EXPECT_EQ(var("mccode"), c.code) << c.field << " " << c.keys;
  }
}

TEST_F(CountryLookup, ThePhoneScreenGetsOnlyItsOwnCountryAndAnOpenTableStaysInCodeOrder) {
  app().tables.select(0);
  Table& ctry = app().tables.open(s.home() / "krevctry.dbf",
                                  {table::IndexSpec{s.home() / "krevctry.idx"}, table::IndexSpec{s.home() / "krevcn.idx"}},
                                  "Ctry", false);
  // The table is put in its second order, by name, so that the last check means something: after
  // the look-up it stands in order 1. This differs from kr_lu1, which gives the caller's order
  // back.
  ctry.set_order(2);
  // Without op1 no N&A record is being modified. The look-up must then write lccode alone and
  // leave mccode and lset_cc at DE.
  app().vars.release("op1");
  // Right changes to the order by name but keeps the country on which the list stood, so Enter
  // still takes AU.
  run("lccode", "{Right}{Enter}", lu_cc1);
  EXPECT_EQ(var("lccode"), "AU") << "the country where the list stood, in name order";
  EXPECT_EQ(var("mccode"), "DE");
  EXPECT_EQ(var("lset_cc"), "DE");
  ASSERT_NE(app().tables.find("Ctry"), nullptr) << "the caller's table stays open";
  EXPECT_EQ(app().tables.find("Ctry")->order(), 1);
}

TEST_F(CountryLookup, TheAcceptedCodeIsShownInTheCallersField) {
  // A place is row, column and width. The look-up finds the caller's fields through this slot and
  // writes the code and the name there, so the checks below read 2 characters at column 10 and 16
  // at column 14 of row 12.
  auto places = std::make_shared<ui::FieldPlaces>();
  places->places["mccode"] = {12, 10, 2};
  places->places["mcname"] = {12, 14, 16};
  app().slots.set(places);
  run("mccode", "fnz{Enter}{Enter}", lu_cc1);
  EXPECT_EQ(at(12, 10, 2), "NZ");
  EXPECT_EQ(s.cell(12, 10).attr, ui::colours::inv(app()));
  EXPECT_EQ(rtrim(at(12, 14, 16)), "New Zealand");
}

// ---- Member codes -----------------------------------------------------------------------------

struct MemberLookup : LookupTest {
  // The five records cover each mark the list must tell apart. ZZALI1 is the alias: its mark is a
  // small "y" and its name field holds the code it stands for, ADAMS1. The filter of kr_lu1
  // accepts only the capitals Y, N and D, so the alias stays out.
  MemberLookup() {
    names::create_na_table(folder);
    Table t(folder / "krevN&A.dbf", true, "N");
    for (const auto& [mcode, aok, name] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"ADAMS1", "Y", "Ann Adams"},
             {"BAKER1", "N", "Bob Baker"},
             {"CLARK1", "D", "Cy Clark"},
             {"DAVIS1", "Y", "Di Davis"},
             {"ZZALI1", "y", "ADAMS1"}}) {
      names::NaRecord rec;
      rec.mcode = mcode;
      rec.aok = aok;
      rec.name = name;
      names::append_na(t, rec.fitted());
    }
  }
  // kr_lu1 gets this by reference, so the code taken by one pick is where the next pick opens. A
  // test that calls pick several times has to be read as one chain.
  std::string value = "BAKER1";
  Session::Result pick(const std::string& keys) {
    return run("mmcode", keys, [&](ui::App& a) { kr_lu1(a, value); });
  }
};

TEST_F(MemberLookup, ListsRealRecordsStarringThoseNotLiveAndNeverAliases) {
  pick("");
  EXPECT_FALSE(s.contains("ZZALI1")) << s.dump();
  // The list opens on its middle row, 12, with the code from column 13, the star at 21 and the
  // name from 22. ADAMS1 and CLARK1 are therefore on rows 11 and 13.
  EXPECT_EQ(rtrim(at(5 + 7, 13, 40)), "BAKER1  *Bob Baker") << s.dump();  // the middle row
  EXPECT_EQ(at(12, 21, 1), "*");
  EXPECT_EQ(at(12 - 1, 21, 1), " ") << "ADAMS1 is live";
  EXPECT_EQ(at(12 + 1, 21, 1), "*") << "CLARK1 is deleted";
  // From BAKER1 two steps down give DAVIS1. The next pick goes one further and wraps to ADAMS1;
  // the one after it moves up to DAVIS1 again, but Esc leaves ADAMS1.
  pick("{Down}{Down}{Enter}");
  EXPECT_EQ(value, "DAVIS1");
  pick("{Down}x");
  EXPECT_EQ(value, "ADAMS1") << "after the last, the first";
  pick("{Up}{Esc}");
  EXPECT_EQ(value, "ADAMS1") << "Esc leaves the variable";
  pick("fcl{Enter}{Enter}");
  EXPECT_EQ(value, "CLARK1");
  // The bell count runs on through the session, so only the difference counts. F2 is in the key
  // set and kr_lu1 beeps for it; q is not in the set, and reading the key rings the second bell.
  int bells = s.bells();
  pick("{F2}q{Esc}");
  EXPECT_EQ(s.bells(), bells + 2);
}

TEST_F(MemberLookup, TheCallersTableComesBackAsItWas) {
  app().tables.select(0);
  Table& na = names::open_na_table(app(), false);
  na.set_order(2);
  na.set_filter("aok = \"Y\"");
  // Past the end there is no record to return to, so this takes the go_past_end branch of the
  // restoring code. The second half of the test, which stands on DAVIS1, takes the go_to branch.
  na.go_past_end();
  // Another work area is selected so that kr_lu1 must find the table by its alias and must also
  // come back to this area. The caller's filter hides BAKER1 and CLARK1, yet the list has to reach
  // both.
  app().tables.select(0);
  const int area = app().tables.selected();
  pick("{Down}{Enter}");
  EXPECT_EQ(value, "CLARK1");
  EXPECT_EQ(app().tables.selected(), area);
  EXPECT_EQ(na.order(), 2);
  EXPECT_EQ(na.filter(), "aok = \"Y\"");
  EXPECT_TRUE(na.eof());

  na.set_order(1);
  na.seek(Value("DAVIS1"));
  // The list goes from CLARK1 up to BAKER1 and takes it, while the caller's table must still stand
  // on DAVIS1: the choice travels in the variable, not in the record position.
  pick("{Up}{Enter}");
  EXPECT_EQ(na.get("mcode").text(), "DAVIS1");
}

// Here kr_lu1 finds no open N&A table and opens one with its three indexes. Its clean-up puts back
// filter, order and position but does not close the table.
TEST_F(MemberLookup, OpensTheTableWhenNoneIsOpenAndLeavesItOpen) {
  pick("{Enter}");
  EXPECT_EQ(value, "BAKER1");
  Table* na = app().tables.find("Na");
  ASSERT_NE(na, nullptr);
  EXPECT_EQ(na->index_count(), 3);
}

// ---- Centre codes and flags -------------------------------------------------------------------

struct CfLookup : LookupTest {
  // The rows mix ordinary codes, starred ones, a three-letter centre code and two special rows,
  // the blank one and "--D", which are not offered for choice. Only the Bowlers have a second line
  // in use among the one-letter codes, to show how both lines are joined.
  CfLookup() {
    table::DbfFile::create(folder / "krevcf.dbf",
                           {{"CEN_FLG", 'C', 3, 0}, {"CF_LN1", 'C', 30, 0}, {"CF_LN2", 'C', 20, 0}, {"CF_CNT", 'N', 6, 0}});
    Table t(folder / "krevcf.dbf", true, "Cf");
    for (const auto& [code, l1, l2] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"   ", "Centre/flag", ""},
             {"--D", "deleted", ""},
             {"  A", "Archers", ""},
             {"  B", "Bowlers", "weekends"},
             {"  X", "Xylophonists", ""},
             {"  Y", "Yodellers", ""},
             {" *B", "Board", ""},
             {" *C", "Choir", ""},
             {"MEL", "Melbourne", "centre"}})
      t.append({{"cen_flg", Value(code)}, {"cf_ln1", Value(l1)}, {"cf_ln2", Value(l2)}});
    // Short codes are aligned to the right, and a blank sorts before "*", "-" and the letters. The
    // order is therefore blank, A, B, X, Y, *B, *C, --D, MEL, and the numbers of arrow keys in the
    // tests below depend on it.
    t.index_on("cen_flg", folder / "krevcf.idx");
  }
  // lu_cf1 has no argument for its mode. The field name chooses it: mcen for the centre code,
  // mflags for the flags, n_sub for the function key.
  Session::Result cf(const std::string& field, const std::string& keys) {
    return run(field, keys, [](ui::App& a) { lu_cf1(a); });
  }
  // Opens the flags look-up on FLAGS (centre CEN), seeks CODE with the arrows from the top and
  // presses KEY, then Enter.
  std::string flags_after(const std::string& flags, const std::string& cen, const std::string& keys) {
    app().vars.set("mflags", flags);
    app().vars.set("mcen", cen);
    cf("mflags", keys);
    return rtrim(var("mflags"));
  }
};

TEST_F(CfLookup, CentreModeListsNeitherStarredNorSpecialCodes) {
  app().vars.set("mcen", "A");
  app().vars.set("mflags", std::string(30, ' '));
  cf("mcen", "");
  EXPECT_FALSE(s.contains("Board")) << s.dump();
  EXPECT_FALSE(s.contains("deleted"));
  EXPECT_FALSE(s.contains("Centre/flag"));
  EXPECT_TRUE(s.contains("Bowlers, weekends"));
  cf("mcen", "{Down}{Enter}");
  // The table holds "  B", aligned to the right, but the field receives the code aligned to the
  // left and filled to three characters.
  EXPECT_EQ(var("mcen"), "B  ");
  cf("mcen", "{Up}{Esc}");
  EXPECT_EQ(var("mcen"), "B  ");
  EXPECT_EQ(app().tables.find("Cf")->filter(), "") << "the filter is cleared; the table stays open";
}

TEST_F(CfLookup, SelectAndUnselectBuildTheFlagsThroughTheNormaliser) {
  // The list in flags mode, from the top: A B X Y *B *C MEL.
  struct Case {
    const char* flags;
    const char* cen;
    const char* keys;
    const char* result;
  } cases[] = {
      {"", "", "s{Enter}", ":A:"},                             // empty flags start at the top
      {":A:*C:", "", "{Down}{Down}{Down}{Down}s{Enter}", ":A:*BC:"},  // from A down to *B
      {":A:*BC:", "", "{Down}{Down}{Down}{Down}{Down}u{Enter}", ":A:*B:"},
      {":A:*B:", "", "{Down}{Down}{Down}{Down}u{Enter}", ":A:"},
      {":A:", "", "u{Enter}", ""},                             // the only code unselected: blank
      {":X:Y:", "X", "{Enter}", ":Y:"},                        // the centre code never stays a flag
      {":B:", "", "{Up}s{Esc}", ":B:"},                        // Esc drops the selection
  };
  // Starred codes share one star in the flags. From ":A:*C:" the list opens on A, four steps down
  // pass B, X and Y to *B, and selecting it gives ":A:*BC:" with B sorted before C. Unselecting
  // *C, one step further down, leaves ":A:*B:".
  for (const Case& c : cases)
    EXPECT_EQ(flags_after(c.flags, c.cen, c.keys), c.result) << c.flags << " " << c.keys << "\n" << s.dump();
}

TEST_F(CfLookup, TheMembersCentreCodeIsListedButNotSelectable) {
  app().vars.set("mflags", std::string(30, ' '));
  app().vars.set("mcen", "X");
  // With blank flags the list opens on A, and two steps down reach X, the member's own centre
  // code. No Enter follows, so the menu on the screen is the one for that row.
  cf("mflags", "{Down}{Down}");  // to X
  EXPECT_FALSE(s.contains("Select")) << s.dump();
  EXPECT_TRUE(s.contains("eXit"));
  app().vars.set("mflags", ":X:Y:");
  cf("mflags", "");  // starts on X, which stands in the selection
  EXPECT_TRUE(s.contains("Unselect")) << s.dump();
}

TEST_F(CfLookup, SelectOnFullFlagsSaysWhy) {
  const std::string full = ":C:D:E:F:G:H:I:J:K:L:M:N:O:P:";  // 29 characters: no room for MEL
  app().vars.set("mflags", full);
  app().vars.set("mcen", "");
  const int bells = s.bells();
  // A new code of three letters would need four more characters, "MEL:", which makes 33 where the
  // field has 30. C is not in the table, so the list opens on A and one step up wraps to the last
  // row, MEL.
  cf("mflags", "{Up}s");  // from C (the nearest: A) up to MEL
  EXPECT_TRUE(s.contains("No room in the flags (30 characters): :MEL: left out.")) << s.dump();
  EXPECT_GT(s.bells(), bells);
  cf("mflags", "{Up}s{Enter}");
  EXPECT_EQ(var("mflags"), full + " ") << "nothing else changed";
}

// In this mode the chosen code goes to function key 3 with a colon in front, and mcen keeps MEL.
// The text "kept" is a marker that shows Esc leaves the key's text alone.
TEST_F(CfLookup, SubModeSetsOnlyF3) {
  app().vars.set("mcen", "MEL");
  cf("n_sub", "{Enter}");
  EXPECT_EQ(app().kb.function_key_text(3), ":A");
  EXPECT_EQ(var("mcen"), "MEL");
  app().kb.program_function_key(3, "kept");
  cf("n_sub", "{Down}{Esc}");
  EXPECT_EQ(app().kb.function_key_text(3), "kept");
}

TEST_F(CfLookup, ATableWithOnlyItsSpecialRowsShowsAnEmptyList) {
  {
    Table t(folder / "krevcf.dbf", true, "x");
    // rfind("--", 0) is 0 only for a code that begins with two dashes, so the blank row and "--D"
    // are kept and the other rows are marked as deleted. The table is closed at the end of the
    // block, before the look-up opens the file.
    for (t.go_top(); !t.eof(); t.skip(1))
      if (!trim(t.get("cen_flg").text()).empty() && t.get("cen_flg").text().rfind("--", 0) != 0) t.delete_record();
    t.pack();
  }
  app().vars.set("mcen", "X");
  app().vars.set("mflags", ":A:");
  // With no row to stand on, the selecting and moving keys must do nothing, and Enter must still
  // end the look-up without clearing the flags.
  auto r = cf("mflags", "s{Down}{PgUp}{Enter}");
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("nothing to list")) << s.dump();
  EXPECT_EQ(rtrim(var("mflags")), ":A:") << "nothing to choose: the flags as they were";
  EXPECT_GE(s.bells(), 1) << "S is not offered";
}

TEST_F(CfLookup, AMissingTableIsReportedAndNothingOpens) {
  fs::remove(folder / "krevcf.dbf");
  fs::remove(folder / "krevcf.idx");
  app().vars.set("mcen", "A");
  auto r = cf("mcen", "x");
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("cannot be opened")) << s.dump();
  // The field still comes back aligned and filled to three characters although no list could be
  // shown.
  EXPECT_EQ(var("mcen"), "A  ");
}

}  // namespace
}  // namespace krev::reference

// ---- Postcodes and addresses ------------------------------------------------------------------

namespace krev::reference {
namespace {

// The "@" marks the place where the postcode goes; the postcode's own digits do not appear in the
// line. Layout 1 puts it between town and state, 2 after both and 3 before both. With a blank
// postcode there is no "@", and the three layouts give the same line.
TEST(PostcodeLocality, TownAndStateInTheThreeLayouts) {
  struct Case {
    const char* name;
    const char* pcode;
    int layout;
    const char* line;
  } cases[] = {
      {"Elmvale NTH", "3550", 1, "Elmvale @ NTH"},
      {"Elmvale NTH", "3550", 2, "Elmvale NTH @"},
      {"Elmvale NTH", "3550", 3, "@ Elmvale NTH"},
      {"Elmvale NTH", " ", 1, "Elmvale NTH"},
      {"Elmvale NTH", " ", 2, "Elmvale NTH"},
      {"Elmvale NTH", " ", 3, "Elmvale NTH"},
      {"Elmvale", "3550", 1, "Elmvale @"},  // no separator: all town
      {"ElmvaleNTH", "3550", 1, "Elmvale @ NTH"},  // a small letter followed by a capital
      {"St. Kilda,VIC", "3182", 2, "St. Kilda, VIC @"},
      {"North Elmvale", "3550", 3, "@ North Elmvale"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(lookup::postcode_locality(c.name, c.pcode, c.layout), c.line) << c.name << " " << c.layout;
}

TEST(PostcodeLocality, PhoneStubsAndLocalityLines) {
  // The leading P is dropped, and the stub runs up to and including the first "-" or ")".
  EXPECT_EQ(lookup::phone_stub("P07-555 123"), "07-");
  EXPECT_EQ(lookup::phone_stub("P(07) 555 123"), "(07)");
  EXPECT_EQ(lookup::phone_stub("P0755512-3"), "");  // no "-" or ")" among the first seven
  EXPECT_EQ(lookup::phone_stub(""), "");
  EXPECT_EQ(rtrim(lookup::locality_line("1 High St", "Elmvale @ NTH", "", "")), "Elmvale @ NTH");
  // Lines are counted from 1, so 0 is free to mean that no line holds an "@". The blank at the
  // start of the second line does not affect the count.
  EXPECT_EQ(lookup::locality_line_number("Lot 5", " Unit 3", "Elmvale @ NTH", ""), 3);
  EXPECT_EQ(lookup::locality_line_number("", "", "", ""), 0);
}

struct PostcodeLookup : LookupTest {
  // The towns, the range and the members are chosen to work together: 3600 has a town but no
  // member, 3550 and 3551 have both, and 3552 has only a member. The tests pick the list that
  // opens by setting one of these postcodes.
  PostcodeLookup() {
    app().vars.set("m_cpcode", "AU");
    app().vars.set("m_pclayout", 1.0);
    {
      // The test's own towns and ranges, in place of the installed ones.
      Table pc(s.home() / "krevpc.dbf", true, "Pc");
      pc.zap();
      for (const auto& [name, code] : std::vector<std::pair<std::string, std::string>>{
               {"Elmvale NTH", "3550"}, {"Westport NTH", "3551"}, {"Riverton STH", "3600"}, {"Zeehan", "7469"}})
        pc.append({{"pc_name", Value(name)}, {"pc_pcode", Value(code)}});
      Table pd(s.home() / "krevpd.dbf", true, "Pd");
      pd.zap();
      // Postcodes from 3500 to 3699 belong to VICN, so Riverton's 3600 gets that division.
      pd.append({{"pd_ccode", Value("AU")}, {"pd_pc1", Value("3500")}, {"pd_pc2", Value("3699")}, {"pd_pdiv", Value("VICN")}});
    }
    names::create_na_table(folder);
    Table t(folder / "krevN&A.dbf", true, "N");
    struct Row {
      const char *mcode, *aok, *name, *a1, *a2, *a3, *cc, *pcode, *comm1;
    };
    for (const Row& r : std::vector<Row>{
             {"AAA001", "Y", "Ann A", "1 High St", "Elmvale @ NTH", "", "AU", "3550", "P07-555 123"},
             {"BBB001", "Y", "Bob B", "Farm Rd", "Box 4", "Westport @ NTH", "AU", "3551", "P(07) 555 123"},
             {"CCC001", "Y", "Cy C", "Wellington @", "", "", "NZ", "6011", ""},
             {"DDD001", "Y", "Di D", "Lot 5", " Unit 3", "Elmvale @ NTH", "AU", "3552", ""},
             {"ZED001", "N", "Zed Z", "Elmvale @ NTH", "", "", "AU", "3550", ""}}) {
      names::NaRecord rec;
      rec.mcode = r.mcode;
      rec.aok = r.aok;
      rec.name = r.name;
      rec.addr1 = r.a1;
      rec.addr2 = r.a2;
      rec.addr3 = r.a3;
      rec.ccode = r.cc;
      rec.pcode = r.pcode;
      // This division is no result of the range table. A test that finds "OLD " in mpdiv knows
      // that it was copied from a member, and "VICN" that it was worked out from the postcode.
      rec.pdiv = "OLD ";
      rec.comm[0] = r.comm1;
      rec.comm[1] = std::string("E") + r.mcode + "@example.org";
      rec.hit_yymd = "20100101";
      names::append_na(t, rec.fitted());
    }
    app().vars.set("op1", "M");
    // NEW001 is not among the stored members, so none of the listed records is the one being
    // edited unless a test changes this.
    app().vars.set("mmcode", "NEW001");
    app().vars.set("mccode", "AU");
    app().vars.set("mpcode", "3600    ");
    app().vars.set("mcname", std::string(16, ' '));
    app().vars.set("mpdiv", "    ");
    // Each address line gets its own text, so a test can see which lines the look-up replaced and
    // which it left.
    for (int i = 1; i <= 4; ++i) app().vars.set("maddr" + std::to_string(i), lookup::fill("mine" + std::to_string(i), 30));
    for (int i = 1; i <= 7; ++i) app().vars.set("mcomm" + std::to_string(i), std::string(50, ' '));
    app().vars.set("lset_cc", "AU");
    app().vars.set("lset_pc", "3600    ");
  }
  Session::Result pc(const std::string& keys) { return run("mpcode", keys, [](ui::App& a) { lu_pc1(a); }); }
  // The table is opened again for each call, so the value comes from the stored record and not
  // from the variables on the screen. "?" stands for a member that was not found, which keeps it
  // apart from an empty field.
  std::string na_field(const std::string& mcode, const std::string& field) {
    Table t(folder / "krevN&A.dbf", false, "N");
    for (t.go_top(); !t.eof(); t.skip(1))
      if (t.get("mcode").text() == mcode) return rtrim(t.get(field).text());
    return "?";
  }
};

TEST_F(PostcodeLookup, AHomePostcodeNoLiveMemberHasOpensThePostcodeList) {
  pc("");
  EXPECT_TRUE(s.contains("addr4-ex-PCODE-file")) << s.dump();
  EXPECT_EQ(rtrim(at(3, 40, 32)), "AU 3600     Riverton STH");
  EXPECT_EQ(s.cell(3, 43).attr, ui::colours::inv(app())) << "the postcode, in the order by postcode";
  pc("{Enter}");
  EXPECT_EQ(var("mccode"), "AU");
  EXPECT_EQ(var("mpcode"), "3600    ");
  // The town list stores "Riverton STH"; layout 1, set by the fixture, turns it into this line.
  EXPECT_EQ(var("maddr4"), lookup::fill("Riverton @ STH", 30));
  EXPECT_EQ(var("mpdiv"), "VICN");
  EXPECT_EQ(rtrim(var("mcname")), "Australia");
  EXPECT_EQ(var("lset_pc"), "3600    ");
  // The stub comes from AAA001, whose first line is "P07-555 123". It is stored after one blank,
  // in the place of the P.
  EXPECT_EQ(var("mcomm1"), lookup::fill(" 07-", 50)) << "the stub of the N&A the other list stood on";
  EXPECT_EQ(var("maddr3"), lookup::fill("mine3", 30));
}

TEST_F(PostcodeLookup, APostcodeALiveMemberHasOpensTheMemberList) {
  // BBB001 is live and has this postcode, so the member list opens although Westport is also in
  // the town list. Its phone line would give the stub "(07)", but mcomm1 is already filled.
  app().vars.set("mpcode", "3551");
  app().vars.set("mcomm1", lookup::fill("Aown", 50));
  pc("");
  EXPECT_TRUE(s.contains("addr4-ex-N&A-file")) << s.dump();
  EXPECT_EQ(rtrim(at(3, 40, 39)), "AU 3551     BBB001 Westport @ NTH");
  EXPECT_FALSE(s.contains("ZED001")) << "only live N&As";
  pc("{Enter}");
  EXPECT_EQ(var("mpcode"), "3551    ");
  EXPECT_EQ(var("maddr4"), lookup::fill("Westport @ NTH", 30));
  EXPECT_EQ(var("mcomm1"), lookup::fill("Aown", 50)) << "no stub over a filled first line";
}

TEST_F(PostcodeLookup, ATownTypedInThePostcodeFieldFindsItInBothLists) {
  app().vars.set("mpcode", "ELM");
  pc("{Enter}");  // the postcode list in name order, at Elmvale
  EXPECT_EQ(var("mpcode"), "3550    ");
  EXPECT_EQ(var("maddr4"), lookup::fill("Elmvale @ NTH", 30));
  // The first pick replaced the typed letters with 3550, so they have to be set again.
  app().vars.set("mpcode", "ELM");
  pc("{Right}{Enter}");  // from the name order on to the N&As in the locality order, at Elmvale
  EXPECT_EQ(var("mccode"), "AU");
  // AAA001 and DDD001 have the same locality line; 3550 shows that the list stands on AAA001 and
  // not on DDD001, which has 3552.
  EXPECT_EQ(var("mpcode"), "3550    ") << s.dump();
}

TEST_F(PostcodeLookup, ForAForeignCountryOnlyTheMemberListIsReachable) {
  app().vars.set("mccode", "NZ");
  app().vars.set("mpcode", "6011");
  // Moving both ways through the orders must not bring up the town list while the country is NZ.
  pc("{Left}{Left}{Right}");
  EXPECT_FALSE(s.contains("PCODE")) << s.dump();
  pc("{Left}{Enter}");
  EXPECT_EQ(var("mccode"), "NZ");
  EXPECT_EQ(var("maddr4"), lookup::fill("Wellington @", 30));
  EXPECT_EQ(rtrim(var("mcname")), "New Zealand");
}

TEST_F(PostcodeLookup, AddrsAndCommsCopyAnotherMembersLinesAndStayAfterEsc) {
  app().vars.set("mpcode", "3550");
  pc("a{Esc}");  // AAA001: two lines into 3 and 4, the name into 2, line 1 kept
  EXPECT_EQ(var("maddr4"), lookup::fill("Elmvale @ NTH", 30));
  EXPECT_EQ(var("maddr3"), lookup::fill("1 High St", 30));
  EXPECT_EQ(var("maddr2"), lookup::fill("Ann A", 30));
  EXPECT_EQ(var("maddr1"), lookup::fill("mine1", 30));
  EXPECT_EQ(var("mpcode"), "3550    ");
  // Copying the address takes the member's own division, not the VICN that the range gives for
  // 3550.
  EXPECT_EQ(var("mpdiv"), "OLD ");
  EXPECT_EQ(var("lset_pc"), "3600    ") << "Esc leaves what was settled";
  app().vars.set("mpcode", "3551");
  pc("c{Enter}");
  // BBB001 was stored with its second communication line filled and its third empty, and the lines
  // keep their numbers when copied.
  EXPECT_EQ(rtrim(var("mcomm2")), "EBBB001@example.org");
  EXPECT_EQ(var("mcomm3"), std::string(50, ' '));
}

TEST_F(PostcodeLookup, ModCorrectsTheVeryLineTheLocalityComesFromAndDatesIt) {
  // DDD001's second line begins with a blank; its locality is its third line.
  app().vars.set("mpcode", "3552");
  // Only DDD001 has 3552, so the list opens on it. Ctrl-Y empties the line before the new text is
  // typed, Enter stores it in the member's record, and Esc then leaves the look-up.
  pc("m{Ctrl-Y}Elmvale East @ NTH{Enter}{Esc}");
  EXPECT_EQ(na_field("DDD001", "addr3"), "Elmvale East @ NTH");
  EXPECT_EQ(na_field("DDD001", "addr2"), " Unit 3");
  EXPECT_EQ(na_field("DDD001", "addr1"), "Lot 5");
  EXPECT_EQ(na_field("DDD001", "hit_yymd"), "20140601");
  // Taking the "@" out beeps and stores nothing.
  const int bells = s.bells();
  // Esc took nothing, so mpcode is still 3552 and the list opens on DDD001 again.
  pc("m{Ctrl-Y}Elmvale NTH{Enter}{Esc}");
  EXPECT_GT(s.bells(), bells);
  EXPECT_EQ(na_field("DDD001", "addr3"), "Elmvale East @ NTH");
  // Not on the member being edited.
  app().vars.set("mmcode", "DDD001");
  pc("");
  EXPECT_TRUE(s.contains("Comms▄mod▄eXit")) << s.dump();  // mod without its hot key
}

TEST_F(PostcodeLookup, EscPutsBothTablesFiltersBack) {
  // Both tables are opened with a filter before the look-up starts. It needs its own filters to
  // list live members and towns, so the caller's two must be put back, also when it ends with Esc.
  app().tables.select(0);
  Table& na = names::open_na_table(app(), false);
  na.set_filter("ccode = \"AU\"");
  app().tables.select(0);
  Table& pct = ui::open_direct(app(), "..\\krevpc index ..\\krevpca, ..\\krevpcn alias Pc", false);
  pct.set_filter("pc_pcode = \"3\"");
  pc("{Down}{Esc}");
  EXPECT_EQ(na.filter(), "ccode = \"AU\"");
  EXPECT_EQ(pct.filter(), "pc_pcode = \"3\"");
  EXPECT_EQ(var("mpcode"), "3600    ");
}

}  // namespace
}  // namespace krev::reference
