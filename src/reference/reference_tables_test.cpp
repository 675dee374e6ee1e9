/*
 * Installs the reference tables into throwaway home folders and checks them from three sides:
 * through the program's own table store, through the Python library dbfread and through the name
 * functions that depend on them. Each test but the parsing one begins with
 * install_reference_tables on the text in KREV_DATA_DIR, so expected values such as idd 61 for AU
 * or PJ for & are rows of that text and change with it. The tests share no state, as each one lays
 * out a home folder of its own.
 */
#include "reference/reference_tables.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>

#include "names/name_tables.h"
#include "names/text.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "platform/value/text.h"
#include "support/driver.h"

namespace krev::reference {
namespace {

// A fresh folder under the system's temporary directory, removed with its contents when the test
// body ends, also when a failed ASSERT returns early. The random number in the name keeps test
// runs at the same time apart.
class Home {
 public:
  Home() {
    std::random_device rd;
    path_ = fs::temp_directory_path() / ("krev-ref-test-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~Home() {
    // The error_code form of remove_all reports a failure instead of throwing; an exception
    // leaving a destructor would end the whole test program.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Runs python3-dbfread (an independent dBase reader) over a table and returns what it printed.
std::string dbfread(const fs::path& dbf, const std::string& code) {
  fs::path script = dbf.parent_path() / "read.py";
  // The stream is a temporary, closed and flushed at the end of this statement, so the script is
  // complete on disk before Python starts.
  std::ofstream(script) << "import sys\nfrom dbfread import DBF\n"
                        << "t = DBF(sys.argv[1], encoding='cp437', char_decode_errors='strict')\n"
                        << "rows = list(t)\n" << code << "\n";
  // Standard error is folded into the output, so a Python traceback or a missing dbfread shows up
  // in the failed comparison.
  std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + dbf.string() + "' 2>&1";
  std::string out;
  // When popen fails the result stays empty, which matches none of the expected texts.
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  return out;
}

TEST(ReferenceTables, InstalledTablesOpenHereAndInAnIndependentReader) {
  Home home;
  install_reference_tables(home.path(), KREV_DATA_DIR);
  for (const char* f : {"kr_nse.dbf", "kr_nse_w.idx", "kr_nse_p.idx", "kr_nse_a.idx", "kr_nse_u.idx",
                        "kr_attrs.dbf", "kr_attrs.idx", "krevctry.dbf", "krevctry.idx", "krevcn.idx", "krevtz.dbf",
                        "krevtz.idx", "krevpd.dbf", "krevpd1.idx", "krevpd2.idx", "krevpc.dbf", "krevpca.idx",
                        "krevpcn.idx"})
    EXPECT_TRUE(fs::exists(home.path() / f)) << f;
  // No scratch folder is left behind.
  int entries = 0;
  // Adds 1 for a subfolder and 0 for a plain file, so the installed files do not count.
  for (auto& e : fs::directory_iterator(home.path())) entries += e.is_directory();
  EXPECT_EQ(entries, 0);

  table::Table ctry(home.path() / "krevctry.dbf", false, "Ctry");
  ctry.open_index({home.path() / "krevctry.idx"});
  ctry.open_index({home.path() / "krevcn.idx"});
  EXPECT_GE(ctry.reccount(), 240u);
  // Orders are numbered from 1 in the sequence of the open_index calls above: 1 seeks by country
  // code, 2 by the name in capitals.
  ctry.set_order(1);
  ASSERT_TRUE(ctry.seek(Value("AU")));
  EXPECT_EQ(rtrim(ctry.get("cname").text()), "Australia");
  EXPECT_EQ(rtrim(ctry.get("idd").text()), "61");
  EXPECT_EQ(rtrim(ctry.get("intacc").text()), "0011");
  EXPECT_EQ(rtrim(ctry.get("trunkacc").text()), "0");
  ctry.set_order(2);
  ASSERT_TRUE(ctry.seek(Value("GERMANY")));
  EXPECT_EQ(ctry.get("ccode").text(), "DE");
  EXPECT_EQ(rtrim(ctry.get("cname_tl").text()), "Deutschland");

  EXPECT_EQ(dbfread(home.path() / "krevctry.dbf",
                    "au = [r for r in rows if r['CCODE'] == 'AU'][0]\n"
                    "print(len(rows) >= 240, au['IDD'], au['INTACC'], au['TRUNKACC'], au['LOCALNUM'])"),
            "True 61 0011 0 8\n");
  EXPECT_EQ(dbfread(home.path() / "kr_nse.dbf",
                    "amp = [r for r in rows if r['WORD'] == '&'][0]\n"
                    "print(len(rows) > 300, amp['PER_ENT'] + amp['ATTR'])"),
            "True PJ\n");
  EXPECT_EQ(dbfread(home.path() / "kr_attrs.dbf",
                    "wk = [r for r in rows if r['ATTR'] == 'P/WK'][0]\n"
                    "print(wk['PATT'], wk['COUNT'])"),
            "1 0\n");
  // The field lists, as another program sees them, and no row marked for deletion.
  EXPECT_EQ(dbfread(home.path() / "krevctry.dbf", "print(','.join(t.field_names), sum(1 for _ in t.deleted))"),
            "CCODE,CNAME,CNAME_TL,INTACC,IDD,TRUNKACC,AREACODE,LOCALNUM,OLD_CCODE 0\n");
  EXPECT_EQ(dbfread(home.path() / "kr_nse.dbf", "print(','.join(t.field_names), sum(1 for _ in t.deleted))"),
            "WORD,PER_ENT,ATTR,ATTRIB 0\n");
  EXPECT_EQ(dbfread(home.path() / "kr_attrs.dbf",
                    "print(','.join(t.field_names), sum(1 for _ in t.deleted), all(r['ATTR'][:2] in ('P/', 'E/') for r in rows))"),
            "ATTR,PATT,COUNT 0 True\n");
  // The time zones, postal divisions and postcodes have their layouts and indexes whatever rows
  // the installation ships.
  EXPECT_EQ(dbfread(home.path() / "krevtz.dbf", "print(','.join(t.field_names))"),
            "TZ_CCODE,TZ_AC1,TZ_STATE,TZ_GMT,TZ_STC,TZ_ZONE\n");
  EXPECT_EQ(dbfread(home.path() / "krevpd.dbf", "print(','.join(t.field_names))"),
            "PD_CCODE,PD_PC1,PD_PC2,PD_PDIV,PD_PDNAME\n");
  EXPECT_EQ(dbfread(home.path() / "krevpc.dbf", "print(','.join(t.field_names))"), "PC_NAME,PC_PCODE\n");
  table::Table pd(home.path() / "krevpd.dbf", false, "Pd");
  pd.open_index({home.path() / "krevpd1.idx"});
  pd.open_index({home.path() / "krevpd2.idx"});
  EXPECT_EQ(pd.index_count(), 2);
}

// The two greetings raise the counts of P/WK and P/PWK in memory only; save_greeting_counts puts
// them into the table, and a second load from the folder proves that they arrived there.
TEST(ReferenceTables, NameTablesLoadFromTheInstalledTablesAndKeepCounts) {
  Home home;
  install_reference_tables(home.path(), KREV_DATA_DIR);
  names::NameTables t = names::load_name_tables(home.path());
  EXPECT_EQ(names::kr_nse2(t.noise, "&"), "PJ");
  EXPECT_EQ(names::kr_nse2(t.noise, "Pty"), "ES");
  EXPECT_EQ(names::kr_grt4(t, "Dr John SMITH", "", "SMITJ1"), "Dr Smith");
  EXPECT_EQ(names::kr_grt4(t, "John SMITH", "", "SMITJ1"), "John");
  names::save_greeting_counts(home.path(), t.patterns);
  names::NameTables again = names::load_name_tables(home.path());
  EXPECT_EQ(again.patterns.row(again.patterns.find_exact("P/WK")).count, 1);
  EXPECT_EQ(again.patterns.row(again.patterns.find_exact("P/PWK")).count, 1);
}

TEST(ReferenceTables, TheRunningProgramLoadsTheNameTablesOnceAndReadsThemWhereTheyAreOpen) {
  test::Session s;
  install_reference_tables(s.home(), KREV_DATA_DIR);
  ui::App& app = s.app();
  names::NameTables& first = names::name_tables(app);
  // Compares addresses, so an equal but newly loaded copy would fail.
  EXPECT_EQ(&names::name_tables(app), &first);
  EXPECT_EQ(names::kr_nse2(first.noise, "&"), "PJ");
  // Held open exclusively (as the noise-word screen leaves it), kr_nse is read in its work area.
  table::Table& nse = app.tables.open(s.home() / "kr_nse.dbf", {}, "nse", true);
  nse.go_top();
  nse.replace("per_ent", Value(std::string("E")));
  // Whatever word go_top lands on serves the test, so it does not depend on which row comes first.
  std::string word = rtrim(nse.get("word").text());
  names::forget_name_tables(app);
  EXPECT_EQ(app.slots.get<names::NameTables>(), nullptr);
  // The result begins with per_ent, as P and J make PJ for &, so just the first letter is
  // compared; the E can only come from a reload that saw the replaced field.
  EXPECT_EQ(names::kr_nse2(names::name_tables(app).noise, word).substr(0, 1), "E");
}

TEST(ReferenceTables, MalformedTextIsRefused) {
  EXPECT_THROW(parse_countries("AU|Australia\n"), std::invalid_argument);
  // The comment line and the blank line give no row, and the nine columns give one.
  EXPECT_EQ(parse_countries("# c\n\nAU|Australia|Australia|0011|61|0|1|8|AU\n").size(), 1u);
  EXPECT_THROW(names::NoiseWords::parse("Mr X P\n"), std::invalid_argument);
  EXPECT_THROW(names::GreetingPatterns::parse("X/WK 1\n"), std::invalid_argument);
}

}  // namespace
}  // namespace krev::reference
