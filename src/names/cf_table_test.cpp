#include "names/cf_table.h"

#include <gtest/gtest.h>

#include "names/krev35d_cf_screen.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "output/catalogue.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/reference_tables.h"
#include "shell/skeleton.h"
#include "support/driver.h"
#include "ui/colours.h"

namespace krev::names {
namespace {

using table::Table;

TEST(CfCodes, WhatOneRecordCounts) {
  struct Case {
    std::string cen, flags;
    std::vector<std::string> codes;
  } cases[] = {
      {"ABC", ":X:*PQ:?:", {"ABC", "  X", " *P", " *Q", "  ?"}},
      {"", ":A:B7:", {"  A", " B7"}},
      {"K", "", {"  K"}},
      {"", "", {}},
      {"", ":NEWS:AB:", {"NEW", " AB"}},  // a long code counts under its first three
      {"ABCD", ":X", {"ABC", "  X"}},      // a flags field without its last colon
      // Flags at the full width of 30 characters, with and without their last colon.
      {"", ":1:2:3:4:5:6:7:8:9:AB:CD:*XYZ:",
       {"  1", "  2", "  3", "  4", "  5", "  6", "  7", "  8", "  9", " AB", " CD", " *X", " *Y", " *Z"}},
      {"", ":1:2:3:4:5:6:7:8:9:ABCDEFGHIJK", {"  1", "  2", "  3", "  4", "  5", "  6", "  7", "  8", "  9", "ABC"}},
  };
  for (const Case& c : cases) EXPECT_EQ(cf_codes_of(c.cen, c.flags), c.codes) << c.cen << c.flags;
  std::map<std::string, std::string> cut;
  cf_codes_of("ABCD", ":NEWS:X:", &cut);
  EXPECT_EQ(cut, (std::map<std::string, std::string>{{"ABCD", "ABC"}, {"NEWS", "NEW"}}));
}

TEST(CfCodes, ACentresSecondLineNeverPassesTwentyCharacters) {
  struct Case {
    std::string cont, country, code, line2;
  } cases[] = {
      {"", "Australia", "AU", "Australia"},
      {"Geelong", "Australia", "AU", "Geelong, Australia"},        // 7 + 9 = 16
      {"Geelong West", "Austria", "AT", "Geelong West Austria"},   // 12 + 7 = 19
      {"Friends of Dance", "Australia", "AU", "Friends of Dance, AU"},
      {"Friends of the Dance in the West", "Australia", "AU", "Friends of the Da AU"},
      {"Friends of the Dance", "Deutschland", "DE", "Friends of the Da DE"},
  };
  for (const Case& c : cases) {
    const std::string got = cf_centre_line2(c.cont, c.country, c.code);
    EXPECT_EQ(got, c.line2) << c.cont;
    EXPECT_LE(got.size(), 20u);
  }
}

TEST(CfCodes, TheEditRightAlignsTheTypedCode) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {{"a b", " AB"}, {"A  ", "  A"}, {"AB ", " AB"}, {" A ", "  A"}, {"  A", "  A"},
               {"ABC", "ABC"}, {"*P ", " *P"}, {"   ", "   "}, {"A", "  A"}};
  for (const Case& c : cases) EXPECT_EQ(cf_typed_code(upper(c.typed)), c.stored) << c.typed;
}

// A data folder with the N&As of the tally's cases, a krevcf with described, undescribed, marked
// and unused rows, the country table and the noise words.
struct CfTest : ::testing::Test {
  test::Session s;
  fs::path folder;
  CfTest() {
    output::ensure_catalogue(s.home());
    folder = s.enter_folder("TESTCO");
    app().vars = test::working_vars("20140310");
    app().vars.set("m_dmmy", "10mar14");

    table::DbfFile::create(s.home() / "kr_nse.dbf", kr_nse_structure());
    {
      Table t(s.home() / "kr_nse.dbf", true, "n");
      t.append({{"word", Value("and")}, {"per_ent", Value("P")}, {"attr", Value("J")}});
    }
    table::DbfFile::create(s.home() / "kr_attrs.dbf", kr_attrs_structure());
    table::DbfFile::create(s.home() / "krevctry.dbf", reference::krevctry_structure());
    {
      Table t(s.home() / "krevctry.dbf", true, "c");
      t.append({{"ccode", Value("AU")}, {"cname", Value("Australia")}, {"cname_tl", Value("Australia")}});
      t.append({{"ccode", Value("DE")}, {"cname", Value("Germany")}, {"cname_tl", Value("Deutschland")}});
    }

    create_na_table(folder);
    add("SMITJ1", "Y", "ABC", ":X:*PQ:?:");
    add("GONEA1", "D", "ABC", ":X:");
    add("NOTOK1", "N", "", "");
    add("LONGC1", "Y", "", ":NEWS:");
    add("ALIAS1", "y", "", "", "SMITJ1");
    add(".ABC.1", "Y", "ABC", "", "Abbey Ballroom Club and", "Friends of Dance", "AU");
    add(".XYZ.1", "Y", "XYZ", ":X:", "Xylophone Society", "", "DE");

    table::DbfFile::create(folder / "krevcf.dbf", krevcf_structure());
    Table cf(folder / "krevcf.dbf", true, "cf");
    auto row = [&](const char* code, const char* l1, double cnt, bool marked = false) {
      cf.append({{"cen_flg", Value(code)}, {"cf_ln1", Value(l1)}, {"cf_cnt", Value(cnt)}});
      if (marked) cf.delete_record();
    };
    row("  X", "Members flag X", 9);
    row("ABC", "", 0);
    row("ZZZ", "Described, unused", 3);
    row("QQQ", "", 5);
    row("XYZ", "Xylophone", 0, true);  // a mark left by a visit that never ended
    row("OLD", "Old code", 0, true);
    cf.index_on("cen_flg", folder / "krevcf.idx");
  }
  ui::App& app() { return s.app(); }

  void add(const std::string& mcode, const std::string& aok, const std::string& cen, const std::string& flags,
           const std::string& name = "A member", const std::string& addr1 = "", const std::string& ccode = "AU",
           const std::string& table = "krevN&A") {
    Table t(folder / (table + ".dbf"), true, "x");
    NaRecord r;
    r.set("mcode", mcode);
    r.set("aok", aok);
    r.set("cen", cen);
    r.set("flags", flags);
    r.set("name", name);
    r.set("addr1", addr1);
    r.set("ccode", aok == "y" ? "zz" : ccode);
    append_na(t, r.fitted());
  }

  // krevcf in code order: "code|line 1|line 2|count|Del".
  std::vector<std::string> rows() {
    Table t(folder / "krevcf.dbf", false, "look");
    t.open_index({folder / "krevcf.idx", "cen_flg"});
    std::vector<std::string> out;
    for (t.go_top(); !t.eof(); t.skip())
      out.push_back(t.get("cen_flg").text() + "|" + rtrim(t.get("cf_ln1").text()) + "|" + rtrim(t.get("cf_ln2").text()) +
                    "|" + std::to_string(static_cast<long>(t.get("cf_cnt").number())) + (t.deleted() ? "|Del" : ""));
    return out;
  }
  std::vector<std::string> listing() {
    std::string text = os::read_file(folder / "krev-cf1.txt");
    std::vector<std::string> out;
    for (size_t at = 0, nl; (nl = text.find("\r\n", at)) != std::string::npos; at = nl + 2) out.push_back(text.substr(at, nl - at));
    return out;
  }
  test::Session::Result tally(const std::string& keys = "X", const std::string& file = "KREVN&A") {
    s.keys(keys);
    return s.run([file](ui::App& a) { cf_option(a, file); });
  }
};

TEST_F(CfTest, TheTallyOverTheNaTable) {
  auto r = tally();
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Cen-&-Flags - tally"));
  EXPECT_TRUE(s.showed("At record number ........      6"));  // six real records, the alias passed over
  const std::vector<std::string> got = rows();
  ASSERT_EQ(got.size(), 14u) << ::testing::PrintToString(got);
  EXPECT_EQ(got[0].rfind("   |Cen-&-Flags usage on KREVN&A|", 0), 0u) << got[0];
  EXPECT_NE(got[0].find(" at "), std::string::npos);
  EXPECT_EQ(got[1], "   |||0");
  EXPECT_EQ(std::vector<std::string>(got.begin() + 2, got.end()),
            (std::vector<std::string>{
                "  ?|mcode,greeting,state/pcode ?||1",
                "  X|Members flag X||2",
                " *P|||1",
                " *Q|||1",
                "--C|No entry in CEN||2",
                "--D|N&A records with AOK=\"D\"||1",
                "--F|No entry in FLAGS||2",
                "--N|N&A records with AOK=\"N\"||1",
                "ABC|Abbey Ballroom Club and|Friends of Dance, AU|2",  // named from .ABC.1
                "NEW|||1",
                "XYZ|Xylophone Society|Deutschland|1",  // in use: its old mark is gone
                "ZZZ|Described, unused||0",
            }));
}

TEST_F(CfTest, TheListingAndItsCatalogueRow) {
  tally();
  const std::vector<std::string> l = listing();
  ASSERT_EQ(l.size(), 17u) << os::read_file(folder / "krev-cf1.txt");
  EXPECT_EQ(l[0].rfind("    Cen-&-Flags usage on KREVN&A", 0), 0u) << l[0];
  EXPECT_EQ(l[0].size(), 4u + 30 + 1 + 16);  // the date and " at " and the time in line 2's column
  EXPECT_EQ(l[1], "");
  // Code, line 1 and line 2 in their widths, the count right-aligned in six, blanks between.
  EXPECT_EQ(l[2], "  ? mcode,greeting,state/pcode ?                             1");
  EXPECT_EQ(l[10], "ABC Abbey Ballroom Club and        Friends of Dance, AU      2");
  EXPECT_EQ(l[13], "ZZZ Described, unused");  // a count of 0 is blank
  EXPECT_EQ(l[14], "");
  EXPECT_EQ(l[15], "Codes longer than 3 characters are counted under their first three:");
  EXPECT_EQ(l[16], "  NEWS counted as NEW");

  Table cat(output::catalogue_path(s.home()), false, "cat");
  int found = 0;
  for (cat.go_top(); !cat.eof(); cat.skip())
    if (rtrim(cat.get("fname").text()) == "krev-cf1") {
      ++found;
      EXPECT_EQ(rtrim(cat.get("fext").text()), "txt");
      EXPECT_EQ(rtrim(cat.get("fdesc").text()), "CENs and FLAGs");
      EXPECT_EQ(rtrim(cat.get("fdir").text()), "\\krev02\\testco\\");
    }
  EXPECT_EQ(found, 1);
}

TEST_F(CfTest, ASecondTallyKeepsOneHeaderAndOneSeparator) {
  tally();
  tally();
  const std::vector<std::string> got = rows();
  ASSERT_EQ(got.size(), 14u);
  EXPECT_EQ(got[0].rfind("   |Cen-&-Flags usage on KREVN&A|", 0), 0u) << got[0];
  EXPECT_EQ(got[1], "   |||0");
  EXPECT_EQ(got[2].substr(0, 3), "  ?");
}

TEST_F(CfTest, AnotherCurrentFileLeavesTheDescriptions) {
  create_na_table(folder, "krevnax");
  add("SMITJ1", "Y", "ABC", ":X:", "Smith", "", "AU", "krevnax");
  add(".ABC.1", "Y", "ABC", "", "Abbey Ballroom Club", "", "AU", "krevnax");
  tally("X", "KREVNAX");
  const std::vector<std::string> got = rows();
  EXPECT_EQ(got[0].rfind("   |Cen-&-Flags usage on KREVNAX|", 0), 0u) << got[0];
  auto abc = std::find_if(got.begin(), got.end(), [](const std::string& r) { return r.rfind("ABC", 0) == 0; });
  ASSERT_NE(abc, got.end());
  EXPECT_EQ(*abc, "ABC|||2");
}

TEST_F(CfTest, TheMaintenanceScreenAfterTheTally) {
  auto r = tally("");
  ASSERT_TRUE(r.script_ended);
  EXPECT_TRUE(s.contains("Cen-&-Flags - browse/maintain LookUp file"));
  EXPECT_EQ(s.row(2).substr(0, 73), "Cen-&-Flags   Description line 1              Description line 2    Count");
  EXPECT_EQ(s.row(3), std::string("\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500   ") +
                          [] { std::string l; for (int i = 0; i < 30; ++i) l += "\u2500"; return l; }() + "  " +
                          [] { std::string l; for (int i = 0; i < 20; ++i) l += "\u2500"; return l; }() + "  " +
                          "\u2500\u2500\u2500\u2500\u2500" + std::string(7, ' '));
  EXPECT_EQ(rtrim(s.row(kCfFirstLine + 12)), "      XYZ     Xylophone Society               Deutschland               1");
  EXPECT_EQ(rtrim(s.row(kCfFirstLine + 6)), "      --C     No entry in CEN                                           2");
  EXPECT_TRUE(s.contains("Bar-to-top  AddModDelNew  eXit"));
}

// Over the sample organisation the tally finds the counts that the sample builder wrote.
TEST(CfSample, TheTallyAgreesWithTheSampleBuilder) {
  test::Session s;
  output::ensure_catalogue(s.home());
  fs::path folder = s.enter_folder("Parvane");
  shell::build_skeleton(fs::path(KREV_DATA_DIR) / "skeleton", folder);
  s.app().vars = test::working_vars("20140120");
  std::map<std::string, long> built;
  {
    Table cf(folder / "krevcf.dbf", true, "b");
    for (cf.go_top(); !cf.eof(); cf.skip()) built[cf.get("cen_flg").text()] = static_cast<long>(cf.get("cf_cnt").number());
  }
  ASSERT_GT(built.size(), 5u);
  // The builder also counts the centre of the deleted member MORRK1 (BAL); the tally counts
  // nothing of a deleted member but its "--D" use.
  built["BAL"] -= 1;
  s.keys("X");
  ASSERT_TRUE(s.run([](ui::App& a) { cf_option(a); }).finished);
  Table cf(folder / "krevcf.dbf", true, "a");
  std::map<std::string, long> counted;
  for (cf.go_top(); !cf.eof(); cf.skip())
    if (!is_blank(cf.get("cen_flg").text())) counted[cf.get("cen_flg").text()] = static_cast<long>(cf.get("cf_cnt").number());
  EXPECT_EQ(counted, built);
}

// krevcf with its index selected under Cf, of the rows given (code, line 1).
struct CfScreenTest : ::testing::Test {
  test::Session s;
  fs::path folder;
  CfScreenTest() {
    output::ensure_catalogue(s.home());
    folder = s.enter_folder("TESTCO");
    app().vars = test::working_vars("20140310");
  }
  ui::App& app() { return s.app(); }
  Table& open(const std::vector<std::pair<std::string, std::string>>& rows) {
    app().tables.close("Cf");
    table::DbfFile::create(folder / "krevcf.dbf", krevcf_structure());
    {
      Table t(folder / "krevcf.dbf", true, "x");
      for (const auto& [code, l1] : rows) t.append({{"cen_flg", Value(code)}, {"cf_ln1", Value(l1)}});
      t.index_on("cen_flg", folder / "krevcf.idx");
    }
    app().tables.select(0);
    return app().tables.open(folder / "krevcf.dbf", {{folder / "krevcf.idx", "cen_flg"}}, "Cf", true);
  }
  std::vector<std::string> codes() {
    Table& t = *app().tables.find("Cf");
    std::vector<std::string> out;
    for (t.go_top(); !t.eof(); t.skip()) out.push_back(t.get("cen_flg").text() + (t.deleted() ? "*" : ""));
    return out;
  }
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    return s.run([](ui::App& a) { krev35d(a); });
  }
  // The window line drawn in the inverse colour (-1 when none).
  int highlighted() {
    for (int i = 0; i < kCfLines; ++i)
      if (s.cell(kCfFirstLine + i, kCfCodeCol).attr == ui::colours::inv(app()) &&
          s.cell(kCfFirstLine + i, 0).attr == ui::colours::inv(app()))
        return i;
    return -1;
  }
  std::string code_on(int line) { return s.row(kCfFirstLine + line).substr(kCfCodeCol, 3); }
};

TEST_F(CfScreenTest, NewAddAndModifyWithTheirChecks) {
  open({{"   ", "Cen-&-Flags usage on KREVN&A"}, {"  X", "Flag X"}, {"ABC", "Centre ABC"}});
  // New: a, a blank and b stores " AB"; A copies the current row, whose code is taken: the bell.
  run("Na bAlpha Beta{Enter}{Enter}A{Enter}{Enter}{Enter}X");
  EXPECT_EQ(codes(), (std::vector<std::string>{"   ", "  X", " AB", "ABC"}));
  EXPECT_EQ(s.bells(), 1);
  Table& t = *app().tables.find("Cf");
  t.set_order(1);
  t.seek(Value(" AB"));
  EXPECT_EQ(rtrim(t.get("cf_ln1").text()), "Alpha Beta");
  EXPECT_EQ(t.get("cf_cnt").number(), 0);
  // Modify " AB" to a new code; then a line 1 with a leading blank, and a code that another row
  // holds, are refused.
  run("{Down}{Down}M  Q{Enter}{Enter}M{Enter} Lead{Enter}{Enter}M  X{Enter}{Enter}X");
  EXPECT_EQ(codes(), (std::vector<std::string>{"   ", "  Q", "  X", "ABC"}));
  EXPECT_EQ(s.bells(), 3);
}

TEST_F(CfScreenTest, EveryCheckOfTheEditRefusesWithTheBell) {
  open({{"   ", "Cen-&-Flags usage on KREVN&A"}, {"  X", "Flag X"}, {" AB", "Flag AB"}});
  const std::vector<std::string> before = codes();
  struct Case {
    const char* keys;
    const char* why;
  } cases[] = {
      {"N{Enter}Name{Enter}{Enter}", "a blank code"},
      {"NX  Name{Enter}{Enter}", "the code of another row"},
      {"Na bName{Enter}{Enter}", "the code of another row, typed with a blank"},
      {"NQ  {Enter}{Enter}", "an empty line 1"},
      {"NQ   Name{Enter}{Enter}", "line 1 beginning with a blank"},
      {"NQ  Name{Enter} Town{Enter}", "line 2 beginning with a blank"},
  };
  for (const Case& c : cases) {
    const int bells = s.bells();
    run(std::string(c.keys) + "X");
    EXPECT_EQ(s.bells(), bells + 1) << c.why;
    EXPECT_EQ(codes(), before) << c.why;
  }
  // A row marked for removal still holds its code.
  open({{"  X", "Flag X"}, {" AB", "Flag AB"}});
  const int bells = s.bells();
  run("DNX  Again{Enter}{Enter}X");  // "  X" comes first in code order and is marked
  EXPECT_EQ(s.bells(), bells + 1);
  EXPECT_EQ(codes(), std::vector<std::string>{" AB"});  // refused, then the marked row packed away
}

TEST_F(CfScreenTest, TheMenuLineDimsWhatCannotMove) {
  open({{"  A", "One"}, {"  B", "Two"}});
  auto attr_of = [&](const std::string& word) {
    const std::string row = s.raw_row(24);
    const size_t at = row.find(word);
    return at == std::string::npos ? screen::Attr{} : s.cell(24, static_cast<int>(at)).attr;
  };
  run("");
  const screen::Attr inv = ui::colours::inv(app());
  EXPECT_NE(attr_of("Bar-to-top"), inv);  // the current row is on the top line
  EXPECT_EQ(attr_of("Add"), inv);
  EXPECT_NE(attr_of("\xEF "), inv);       // the first row: up is dimmed
  EXPECT_EQ(attr_of("U\xEF"), inv);       // down is not
  run("{Down}");
  EXPECT_EQ(attr_of("Bar-to-top"), inv);
  EXPECT_NE(attr_of("U\xEF"), inv);       // the last row: down is dimmed
}

TEST_F(CfScreenTest, MarksAndTheHeaderRow) {
  open({{"   ", "Cen-&-Flags usage on KREVN&A"}, {"  X", "Flag X"}, {"ABC", "Centre ABC"}});
  // D and M on the header row do nothing; D on X marks it, " Del " shows; M on a marked row does
  // nothing.
  run("DM{Down}DM");
  EXPECT_EQ(codes(), (std::vector<std::string>{"   ", "  X*", "ABC"}));
  EXPECT_EQ(s.row(kCfFirstLine + 1).substr(0, 20), "        X Del Flag X");
  EXPECT_EQ(highlighted(), 1);
  // Leaving packs the marked row away and writes the listing.
  run("X");
  EXPECT_EQ(codes(), (std::vector<std::string>{"   ", "ABC"}));
  std::string text = os::read_file(folder / "krev-cf1.txt");
  EXPECT_EQ(text, "    Cen-&-Flags usage on KREVN&A\r\nABC Centre ABC\r\n");
}

TEST_F(CfScreenTest, TheOnlyRowCannotBeMarked) {
  open({{"  X", "Flag X"}});
  run("DX");
  EXPECT_EQ(codes(), std::vector<std::string>{"  X"});
}

TEST_F(CfScreenTest, PagingAndBarToTop) {
  std::vector<std::pair<std::string, std::string>> rows;  // AA0 .. AD9
  for (int i = 0; i < 40; ++i)
    rows.push_back({"A" + std::string(1, static_cast<char>('A' + i / 10)) + std::to_string(i % 10), "Row"});
  open(rows);
  struct Step {
    std::string keys;
    std::string top;  // the code on the window's top line
    int line;         // the highlighted line
  } steps[] = {
      {"", "AA0", 0},
      {"{Up}{PgUp}", "AA0", 0},                    // nothing above the first row
      {"{PgDn}", "AA0", 15},                       // to the bottom line
      {"{PgDn}{PgDn}", "AB5", 15},                 // a page on: the current row at the top
      {"{PgDn}{PgDn}{Up}{Up}B", "AC8", 0},         // bar to top
      {"{PgDn}{PgDn}{Up}{Up}B{PgUp}", "AB3", 0},   // 15 rows higher
      {"{PgDn}{PgDn}{Up}{Up}B{PgUp}{PgUp}{PgUp}", "AA0", 0},
      {"{PgDn}{PgDn}{PgDn}", "AD0", 9},            // the last row ends the page
      {"{PgDn}{PgDn}{PgDn}{PgDn}{Down}{Down}", "AD0", 9},  // and nothing moves past it
      {"{Down}{Down}{Up}", "AA0", 1},
  };
  for (const Step& st : steps) {
    run(st.keys);
    EXPECT_EQ(code_on(0), st.top) << st.keys;
    EXPECT_EQ(highlighted(), st.line) << st.keys;
  }
}

}  // namespace
}  // namespace krev::names
