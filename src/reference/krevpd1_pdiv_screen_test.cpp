/*
 * Tests the range checks, the range search, the two update passes and the interactive screen
 * against real table files in temporary session folders. Ranges opens the range table directly for
 * the function tests. Folder adds N&As and TRANs and drives the screen with typed keys, then reads
 * the display or reopens the files to see what was stored.
 */
#include "reference/krevpd1_pdiv_screen.h"

#include <gtest/gtest.h>

#include "names/na_record.h"
#include "names/na_table.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/housekeeping.h"
#include "reference/reference_tables.h"
#include "support/driver.h"
#include "transactions/tran_table.h"

namespace krev::reference {
namespace {

using table::Table;

// A krevpd of its own in FOLDER with ROWS (ccode, from, to, pdiv, name; a leading "*" on the code
// marks the row for deletion) and both index files.
void make_ranges(const fs::path& folder, const std::vector<std::array<std::string, 5>>& rows) {
  std::error_code ec;
  // Old files go first so a test can call this again with other rows; the error code lets a file
  // that is not there pass without an exception.
  for (const char* f : {"krevpd.dbf", "krevpd1.idx", "krevpd2.idx"}) fs::remove(folder / f, ec);
  table::DbfFile::create(folder / "krevpd.dbf", krevpd_structure());
  Table t(folder / "krevpd.dbf", true, "pd");
  for (const auto& r : rows) {
    const bool del = r[0][0] == '*';
    t.append({{"pd_ccode", Value(del ? r[0].substr(1) : r[0])}, {"pd_pc1", Value(r[1])}, {"pd_pc2", Value(r[2])},
              {"pd_pdiv", Value(r[3])}, {"pd_pdname", Value(r[4])}});
    if (del) t.delete_record();
  }
  // These two keys define the orders the code under test relies on: by postcode within a country,
  // and by division within a country. They are built once all rows are in.
  t.index_on("pd_ccode + pd_pc1", folder / "krevpd1.idx");
  t.index_on("pd_ccode + pd_pdiv + pd_pc1", folder / "krevpd2.idx");
  t.set_order(1);
}

// The session is declared before the table, so it is created first and destroyed last. The index
// files are opened in sequence to become orders 1 and 2.
struct Ranges : ::testing::Test {
  test::Session s;
  std::unique_ptr<Table> pd;
  Ranges() {
    make_ranges(s.home(), {{"AU", "100", "199", "D1", "North"}, {"AU", "200", "399", "D2", "South"},
                           {"*AU", "600", "699", "D6", "Old"}, {"NZ", "6000", "6999", "W", "Wellington"}});
    pd = std::make_unique<Table>(s.home() / "krevpd.dbf", true, "pd");
    pd->open_index({s.home() / "krevpd1.idx"});
    pd->open_index({s.home() / "krevpd2.idx"});
  }
};

// All cases share one table, which works because check_pdiv never writes to it. The record number
// 1 in some cases is the range AU 100-199, which may shrink to 100-150 but not grow to 250, inside
// its neighbour.
TEST_F(Ranges, AddAndModifyChecks) {
  struct Case {
    PdivValues in;
    long except;  // 0: add; else the record modified
    const char* errors;
    const char* name;  // the name afterwards, when given
  } cases[] = {
      {{"AU", "150", "250", "D3", "X"}, 0, "duplicate, ", nullptr},
      {{"AU", "400", "499", "D4", "X"}, 0, "", nullptr},
      {{"AU", "050", "450", "D4", "X"}, 0, "duplicate, ", nullptr},  // encloses both ranges
      {{"AU", "0", "999", "D4", "X"}, 0, "duplicate, ", nullptr},    // encloses the marked one too
      {{"AU", "099", "100", "D4", "X"}, 0, "duplicate, ", nullptr},
      {{"AU", "650", "651", "D4", "X"}, 0, "duplicate, ", nullptr},  // inside a marked range
      {{"AU", "100", "150", "D1", "North"}, 1, "", nullptr},         // the range itself may change
      {{"AU", "100", "250", "D1", "North"}, 1, "duplicate, ", nullptr},
      {{"AU", "  450", "  460", "D4", "X"}, 0, "", nullptr},         // trimmed before the duplicate check
      {{"AU", "  150", "160", "D4", "X"}, 0, "duplicate, ", nullptr},
      {{"NZ", "150", "250", "D3", "X"}, 0, "", nullptr},               // another country
      {{"AU", "", "050", "D5", "X"}, 0, "", nullptr},                  // an empty from-postcode
      {{"AU", "450", "", "D5", "X"}, 0, "to, ", nullptr},
      {{"AU", "460", "450", "D5", "X"}, 0, "range, ", nullptr},
      {{"QQ", "1", "2", "D5", "X"}, 0, "ccode, ", nullptr},
      {{"AU", "450", "460", "  ", "X"}, 0, "pdiv, ", nullptr},
      {{"AU", "450", "460", "  ", ""}, 0, "pdiv, name, ", nullptr},
      {{"AU", "450", "460", " D1", ""}, 0, "", "North"},  // the division's name
      {{"AU", "450", "460", "D9", " "}, 0, "name, ", nullptr},
      {{"AU", "450", "460", "D9", "A \"b\""}, 0, "punctuation, ", nullptr},
      {{"AU", "45\"", "460", "D9", "Ab"}, 0, "punctuation, ", nullptr},
  };
  for (auto& c : cases) {
    // The check changes its argument, so it works on a copy and the failure message can still show
    // the values as given.
    PdivValues v = c.in;
    EXPECT_EQ(check_pdiv(v, *pd, c.except, [](const std::string& cc) { return cc == "AU" || cc == "NZ"; }), c.errors)
        << c.in.ccode << " " << c.in.pc1 << "-" << c.in.pc2;
    if (c.name) {
      EXPECT_EQ(rtrim(v.pdname), c.name);
    }
  }
}

// Checks both the answer and the row reached. AU 4 sorts after 399 and before 600, so it rests on
// 200. ZZ lies past every range and stays on the last; AA lies before them and stays on the first.
TEST_F(Ranges, FindingTheRangeOfAKey) {
  struct Case {
    const char* cc;
    const char* pc;
    bool held;
    const char* on;  // pd_pc1 of the range reached
  } cases[] = {{"AU", "150", true, "100"}, {"AU", "100", true, "100"}, {"AU", "399", true, "200"},
               {"AU", "4", false, "200"},  {"AU", "620", true, "600"}, {"AU", "099", false, "100"},
               {"NZ", "6500", true, "6000"}, {"ZZ", "1", false, "6000"}, {"AA", "1", false, "100"}};
  for (const auto& c : cases) {
    EXPECT_EQ(seek_range(*pd, c.cc, c.pc), c.held) << c.cc << c.pc;
    EXPECT_EQ(rtrim(pd->get("pd_pc1").text()), c.on) << c.cc << c.pc;
  }
}

// A data folder with N&As and TRANs, and ranges of its own in the home folder.
struct Folder : ::testing::Test {
  test::Session s;
  fs::path folder;
  Folder() {
    install_reference_tables(s.home(), KREV_DATA_DIR);
    make_ranges(s.home(), {{"AU", "100", "199", "D1", "North"}, {"*AU", "200", "399", "D2", "South"},
                           {"NZ", "6000", "6999", "W", "Wellington"}});
    folder = s.enter_folder("Parvane");
    names::create_na_table(folder);
    transactions::create_tran_table(folder);
    Table na(folder / "krevN&A.dbf", true, "Na");
    // Each N&A takes a different way through the pass: inside a live range, inside a marked one,
    // before and after the country's ranges, in countries without any, and with a status that the
    // TRAN refresh turns down.
    for (auto [code, aok, cc, pc] : std::vector<std::array<const char*, 4>>{
             {"AAAAA1", "Y", "AU", "120"},   {"BBBBB1", "D", "AU", "250"},  {"CCCCC1", "Y", "AU", "050"},
             {"DDDDD1", "N", "AU", "999"},   {"EEEEE1", "Y", "GB", "N1"},   {"FFFFF1", "Y", "NZ", "6011"},
             {"GGGGG1", "a", "AU", "120"},   {"HHHHH1", "Y", "ZZ", "1"}}) {
      names::NaRecord r;
      r.mcode = code;
      r.aok = aok;
      r.ccode = cc;
      r.pcode = pc;
      // Every division starts as "OLD", so a blanked field can be told from one that was never
      // touched.
      r.pdiv = "OLD";
      names::append_na(na, r.fitted());
    }
    Table tr(folder / "krevtr.dbf", true, "tr");
    // MISSN1 has no N&A, which exercises the failed lookup.
    for (const char* code : {"AAAAA1", "BBBBB1", "GGGGG1", "MISSN1", "FFFFF1"})
      tr.append({{"mcode", Value(code)}, {"cat", Value("M")}, {"pdiv", Value("OLD")}});
    // The printed list takes its company line and its rules from these two variables.
    s.app().vars.set("m_coy", Value("Parvane Inc"));
    s.app().vars.set("m_dashes", Value(std::string(130, '-')));
  }
  // Gives the table in record order as one string, such as "AAAAA1=D1 BBBBB1= ", so a single
  // comparison covers every row.
  std::string pdivs(const std::string& file) {
    Table t(folder / file, false, "x");
    std::string out;
    for (uint32_t r = 1; r <= t.reccount(); ++r) {
      t.go_to(r);
      out += rtrim(t.get("mcode").text()) + "=" + rtrim(t.get("pdiv").text()) + " ";
    }
    return out;
  }
  // Each call starts the screen afresh on the first range. When the keys run out before the screen
  // is left, the result is not finished and the display can be examined.
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    return s.run([](ui::App& a) { krevpd1(a); });
  }
};

TEST_F(Folder, UpdatePassAndTranRefresh) {
  Table na(folder / "krevN&A.dbf", true, "Na");
  na.open_index({folder / "krevN&A1.idx"});
  na.open_index({folder / "krevN&A2.idx"});
  Table pd(s.home() / "krevpd.dbf", true, "pd");
  pd.open_index({s.home() / "krevpd1.idx"});
  // The count covers all eight N&As, including those that end up blank.
  EXPECT_EQ(update_na_pdivs(na, pd), 8);
  // Closed before pdivs opens the same file again.
  na.close();
  // A marked range stays in force; postcodes outside every range, countries without ranges and
  // N&As after the last range get blanks.
  EXPECT_EQ(pdivs("krevN&A.dbf"), "AAAAA1=D1 BBBBB1=D2 CCCCC1= DDDDD1= EEEEE1= FFFFF1=W GGGGG1=D1 HHHHH1= ");
  Table na2(folder / "krevN&A.dbf", true, "Na");
  na2.open_index({folder / "krevN&A1.idx"});
  Table tr(folder / "krevtr.dbf", true, "tr");
  refresh_tran_pdivs(tr, na2);
  tr.close();
  // An alias record (status "a") and a missing member give blanks.
  EXPECT_EQ(pdivs("krevtr.dbf"), "AAAAA1=D1 BBBBB1=D2 GGGGG1= MISSN1= FFFFF1=W ");
}

TEST_F(Folder, ScreenStepsFindsAndLeaves) {
  auto r = run("");
  ASSERT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("Maintain PDIV file"));
  EXPECT_TRUE(s.contains("Find   AddModDel   List   Trim   Update-N&A-file   eXit")) << s.dump();
  EXPECT_EQ(s.row(PdivRows::ccode).substr(kPdivValueCol, 20), "AU  Australia       ");
  EXPECT_EQ(rtrim(s.row(PdivRows::pdname).substr(kPdivValueCol)), "North");
  // One step down from the first range reaches 200-399, the marked row.
  run("{Down}");
  EXPECT_EQ(s.row(PdivRows::ccode).substr(kPdivValueCol - 2, 1), "*");  // marked for deletion
  run("{Up}");
  EXPECT_EQ(rtrim(s.row(PdivRows::pc1).substr(kPdivValueCol)), "6000");  // before the first, the last
  run("Fnz6500{Enter}");
  EXPECT_EQ(rtrim(s.row(PdivRows::pdname).substr(kPdivValueCol)), "Wellington");
  const int bells = s.bells();
  // AU 050 lies before the first range, so the search fails. The bells are compared with the
  // earlier count because other steps may have rung too.
  run("Fau050{Enter}");
  EXPECT_EQ(s.bells(), bells + 1);  // no range holds it: the bell and the nearest range
  r = run("X");
  EXPECT_TRUE(r.finished);
  // Leaving without the update command must not start the TRAN refresh, so the old values remain.
  EXPECT_EQ(pdivs("krevtr.dbf"), "AAAAA1=OLD BBBBB1=OLD GGGGG1=OLD MISSN1=OLD FFFFF1=OLD ");  // no pass: untouched
  EXPECT_EQ(s.app().tables.find("pd"), nullptr);
}

TEST_F(Folder, AddRefusesOverlapsAndRenamesTheDivision) {
  // From a copy of the first range: 050 to 450 encloses the others.
  auto r = run("AAU{Ctrl-Y}050{Enter}{Ctrl-Y}450{Enter}{Ctrl-Y}D1{Enter}{Ctrl-Y}{Enter}");
  ASSERT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("Errors: duplicate.   Retry   eXit")) << s.dump();
  // 400-450 touches neither the live range nor the marked 200-399, so it is accepted.
  r = run("AAU{Ctrl-Y}400{Enter}{Ctrl-Y}450{Enter}{Ctrl-Y}D1{Enter}{Ctrl-Y}{Enter}");
  EXPECT_EQ(rtrim(s.row(PdivRows::pdname).substr(kPdivValueCol)), "North");  // the division's name
  // Changing the name of one range renames every range of the division.
  r = run("M{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}Northern{Enter}X");
  EXPECT_TRUE(r.finished);
  Table pd(s.home() / "krevpd.dbf", false, "pd");
  int north = 0;
  for (uint32_t i = 1; i <= pd.reccount(); ++i) {
    pd.go_to(i);
    if (rtrim(pd.get("pd_pdiv").text()) == "D1") {
      EXPECT_EQ(rtrim(pd.get("pd_pdname").text()), "Northern");
      ++north;
    }
  }
  // The first range and the one just added; a count of two shows that the new name reached both.
  EXPECT_EQ(north, 2);
}

TEST_F(Folder, DeleteTrimAndTheUpdatePassFromTheScreen) {
  // With a single range on file, the delete command has to refuse and explain.
  make_ranges(s.home(), {{"AU", "100", "199", "D1", "North"}});
  auto r = run("D");
  EXPECT_TRUE(s.contains("Can't delete the only record on file.")) << s.dump();
  make_ranges(s.home(), {{"AU", "100", "199", "D1", "North"}, {"*AU", "200", "399", "D2", "South"}});
  r = run("{Down}D");  // undeletes
  EXPECT_EQ(s.row(PdivRows::ccode).substr(kPdivValueCol - 2, 1), " ");
  // Marks the second range again, which is allowed because the first is still unmarked, and then
  // trims it away.
  r = run("{Down}DT");
  {
    Table pd(s.home() / "krevpd.dbf", false, "pd");
    EXPECT_EQ(pd.reccount(), 1u);
  }
  r = run("UX");
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("Updating PDIVs on N&A file.  Currently at record number"));
  // BBBBB1 held D2 as long as 200-399 was only marked; now that the row is gone, its postcode 250
  // gets a blank. NZ has no range in this table either.
  EXPECT_EQ(pdivs("krevN&A.dbf"), "AAAAA1=D1 BBBBB1= CCCCC1= DDDDD1= EEEEE1= FFFFF1= GGGGG1=D1 HHHHH1= ");
  // Leaving with X after the update carries the new divisions over to the TRANs.
  EXPECT_EQ(pdivs("krevtr.dbf"), "AAAAA1=D1 BBBBB1= GGGGG1= MISSN1= FFFFF1= ");
}

TEST_F(Folder, ListInEitherOrder) {
  run("LC");
  EXPECT_TRUE(s.showed("KREV PDIV file in country-code/pcode sequence.")) << s.dump();
  EXPECT_TRUE(s.showed("country-code-and-name   pcode-from-to     pdiv-code-and-name"));
  // Fixes the column positions: country at 0, its name at 3, the postcodes at 24 and 33, the
  // division at 42 and its name at 47.
  EXPECT_TRUE(s.showed("AU Australia            100      199      D1   North"));
}

TEST_F(Folder, HousekeepingEntryThreeRunsTheScreen) {
  s.app().vars.set("m_cpcode", Value("AU"));
  s.keys("3");
  auto r = s.run([](ui::App& a) { krev90a(a); });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("Maintain PDIV file")) << s.dump();
  // The first X leaves the division screen and the second leaves the housekeeping menu, so this
  // run finishes where the earlier one stopped inside the screen.
  s.keys("3XX");
  r = s.run([](ui::App& a) { krev90a(a); });
  EXPECT_TRUE(r.finished);
}

}  // namespace
}  // namespace krev::reference
