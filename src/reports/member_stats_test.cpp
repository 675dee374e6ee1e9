/*
 * Checks the member statistics from the pure counting up to the finished report. The first tests
 * feed status_bucket, comparison_date, StatCounts and member_stat_rows with literal values and
 * need no tables. The MemberStatsRun fixture then fills krevtr and krevpa in a test folder and
 * makes an extract from them. On that data one test calls member_stat_inputs directly, and the
 * others drive krevsts1 with scripted keys and read back the screen, the PDF and the krevtmm
 * files. The expected figures follow from the fixture's rows, so changing a TRAN or a rate line
 * there changes the printed totals as well.
 */
#include "reports/member_stats.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/test_folder.h"
#include "reports/testing.h"
#include "ui/colours.h"

namespace krev::reports {
namespace {

using names::testing::member;

// The cases sit on the edges of the buckets: -1 stands alone, -2 and -4 bound the next bucket, -5
// and -9 the last. A sign or digit alone is not enough: "-0" and "x1" both fall to none.
TEST(MemberStats, StatusBuckets) {
  struct Case {
    const char* stat;
    Bucket want;
  } cases[] = {{"+0", Bucket::current}, {"+9", Bucket::current}, {"-1", Bucket::od_1m}, {"-2", Bucket::od_2_4m},
               {"-4", Bucket::od_2_4m}, {"-5", Bucket::od_5_9m}, {"-9", Bucket::od_5_9m}, {"  ", Bucket::none},
               {"", Bucket::none},      {"-0", Bucket::none},    {"x1", Bucket::none}};
  // The quotes around the status in the failure message tell the empty text from the two blanks.
  for (const Case& c : cases) EXPECT_EQ(status_bucket(c.stat), c.want) << '"' << c.stat << '"';
}

// Month ends map to month ends, so 30 April gives 31 March and not 30 March. Any other day keeps
// its number unless the earlier month is too short, which is why 30 and 31 March 2014 both give 28
// February.
TEST(MemberStats, ComparisonDateOneMonthBack) {
  struct Case {
    const char* stat;
    const char* want;
  } cases[] = {
      {"20140331", "20140228"},  // a month's last day: the last day of the month before
      {"20140330", "20140228"},  // 30 February does not exist
      {"20140515", "20140415"},
      {"20140430", "20140331"},  // 30 April is its month's end
      {"20160331", "20160229"},  // leap year
      {"20140115", "20131215"},  // across the year
      {"20140132", ""},
      {"2014013", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(comparison_date(c.stat), c.want) << c.stat;
}

TEST(MemberStats, PercentRoundsToTheNearestWhole) {
  // The initialiser order is current, od_1m, od_2_4m, od_5_9m, fresh. Here 1 overdue of 3 is 33.3,
  // rounded down to 33.
  StatCounts one_of_three{2, 1, 0, 0, 0};
  EXPECT_EQ(one_of_three.percent(), 33);
  // 2 overdue of 3 is 66.7, which must round up to 67; plain integer division would give 66.
  StatCounts two_of_three{1, 0, 1, 1, 0};
  EXPECT_EQ(two_of_three.percent(), 67);
  // With no members the divisor would be 0, so the result has to be settled before any division.
  EXPECT_EQ(StatCounts{}.percent(), 0);
  StatCounts half{1, 0, 0, 1, 0};
  EXPECT_EQ(half.percent(), 50);
}

TEST(MemberStats, RowsByCountryAndStateWithTotals) {
  // US comes before AU and the two CA entries are apart, so the rows come out right only if the
  // input is sorted before it is grouped. The blank status adds to no bucket, which keeps VIC at 2
  // rather than 3.
  const auto rows = member_stat_rows({{"US", "CA ", "+1", true},
                                      {"AU", "VIC", "-1", false},
                                      {"US", "NY ", "-9", false},
                                      {"US", "CA ", "-3", false},
                                      {"AU", "VIC", "+0", true},
                                      {"AU", "VIC", "  ", false}});  // a blank status: no bucket
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].kind, StatRow::line);
  EXPECT_EQ(rows[0].ccode, "AU");
  EXPECT_EQ(rows[0].counts.current, 1);
  EXPECT_EQ(rows[0].counts.od_1m, 1);
  EXPECT_EQ(rows[0].counts.total(), 2);
  EXPECT_EQ(rows[0].counts.fresh, 1);
  EXPECT_EQ(rows[1].kind, StatRow::country);
  EXPECT_EQ(rows[1].counts.total(), 2);
  EXPECT_EQ(rows[2].state, "CA ");
  EXPECT_EQ(rows[2].counts.od_2_4m, 1);
  EXPECT_EQ(rows[3].state, "NY ");
  EXPECT_EQ(rows[3].counts.od_5_9m, 1);
  EXPECT_EQ(rows[4].kind, StatRow::country);
  EXPECT_EQ(rows[4].ccode, "US");
  EXPECT_EQ(rows[4].counts.total(), 3);
  // The US statuses are +1, -9 and -3: 2 overdue of 3, so 67.
  EXPECT_EQ(rows[4].counts.percent(), 67);
  EXPECT_EQ(rows[5].kind, StatRow::grand);
  // The grand total adds AU's 2 and US's 3. A sum that also took in the country rows would come to
  // 10.
  EXPECT_EQ(rows[5].counts.total(), 5);
  EXPECT_EQ(rows[5].counts.overdue(), 3);
  EXPECT_EQ(rows[5].counts.fresh, 2);
  EXPECT_EQ(member_stat_rows({}).size(), 1u);  // the grand total alone
}

// A TRAN extract of seven TRANs in three places, each TRAN's rate lines chosen to show what makes
// a member new since the comparison date (28feb14 for the stat-date 31mar14).
struct MemberStatsRun : testing::ReportTest {
  void SetUp() override {
    ReportTest::SetUp();
    members({member("NSW001", "One", {{"ccode", "AU"}})});
    // 31 March is its month's last day, so krevsts1 compares with 28 February 2014, the date that
    // the rate lines below are placed around.
    app().vars.set("m_sta_yymd", std::string("20140331"));
    app().vars.set("m_sta_dmmy", std::string("31mar14"));
    struct Tran {
      const char* mcode;
      double rate;
      const char* stat;
      const char* ccode;
      const char* state;
    } trans[] = {
        {"VIC001", 30, "+0", "AU", "VIC"},   // rate line of 2013: not new
        {"NSW001", 30, "+2", "AU", "NSW"},
        {"VIC002", 30, "-1", "AU", "VIC"},   // its only rate line after the comparison date: new
        {"ADHOC1", 0, "+0", "AU", "VIC"},    // rate 0: counted nowhere
        {"NSW002", 30, "+1", "AU", "NSW"},   // a struck-out 0.00 line passed over: not new
        {"VIC003", 30, "-9", "AU", "VIC"},   // its latest live rate line is 0.00: new
        {"ZZZ001", 10, "-3", "ZZ", "   "},   // a country the table lacks; no rate line: new
        {"NSW003", 30, "-2", "AU", "NSW"},
    };
    {
      // The inner block ends the life of this table object before krevpa is filled; krevpa is
      // closed by hand further down. Both are thus finished with before the extract is made.
      table::Table tr(folder / "krevtr.dbf", true, "Tr");
      tr.open_index({folder / "krevtr.idx", ""});
      tr.zap();
      for (const Tran& t : trans)
        tr.append({{"mcode", Value(t.mcode)}, {"cat", Value("M")}, {"rate", Value(t.rate)}, {"per", Value(12)},
                   {"stat", Value(t.stat)}, {"ccode", Value(t.ccode)}, {"state", Value(t.state)},
                   {"patron", Value(t.mcode)}});
    }
    table::Table pa(folder / "krevpa.dbf", true, "Pa");
    pa.open_index({folder / "krevpa.idx", ""});
    pa.zap();
    // Appends one line with effect "/", which is what makes it count as a rate line. A struck line
    // is marked deleted straight after the append, while it is still the current record.
    auto rate_line = [&](const char* mcode, const char* yymd, double amt, bool struck = false) {
      pa.append({{"mcode", Value(mcode)}, {"cat", Value("M")}, {"amt", Value(amt)}, {"yymd", Value(yymd)},
                 {"eff", Value("/")}, {"ind", Value("/")}, {"sub", Value("Year")}});
      if (struck) pa.delete_record();
    };
    // These four were already at 30 in January 2013, so they have a rate above 0 on 28 February
    // 2014 and are not new.
    for (const char* m : {"VIC001", "NSW001", "NSW002", "NSW003"}) rate_line(m, "20130101", 30);
    // If deleted lines were read, this later 0 would replace the 30 and turn NSW002 into a new
    // member.
    rate_line("NSW002", "20130601", 0, true);
    // Dated one day after the comparison date, so the rate as at 28 February is 0.
    rate_line("VIC002", "20140301", 30);
    rate_line("VIC003", "20130101", 30);
    // Tests that the comparison date itself is included: with a strict "before", the rate would
    // still be the 30 of 2013 and VIC003 would not be new.
    rate_line("VIC003", "20140228", 0);  // on the comparison date
    pa.append({{"mcode", Value("VIC003")}, {"cat", Value("M")}, {"amt", Value(30.0)}, {"yymd", Value("20140110")},
               {"eff", Value("R")}, {"ind", Value("C")}});  // a payment is no rate line
    pa.close();
    // The title and "T1" given here come back in the page head and in the report-id line that the
    // print tests expect.
    define(Kind::tran, "T1", "Members by place", "", "mcode&");
    extract(Kind::tran, "T1");
  }

  // Cuts each line at its carriage return; a line without one is kept whole, since find then
  // returns npos.
  std::vector<std::string> text_lines(const std::string& file) {
    std::istringstream in(os::read_file(folder / file));
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l.substr(0, l.find('\r')));
    return out;
  }
};

TEST_F(MemberStatsRun, RatesAsAtTheComparisonDateMakeMembersNew) {
  // Closes what the setup left open before the test opens the extract and krevpa itself.
  ui::kr_close(app());
  table::Table trx(folder / "krevtrx.dbf", false, "X");
  table::Table pa(folder / "krevpa.dbf", false, "P");
  pa.open_index({folder / "krevpa.idx", ""});
  const std::vector<StatInput> in = member_stat_inputs(trx, pa, "20140228");
  std::string got;
  for (const StatInput& i : in) got += rtrim(i.ccode) + "/" + rtrim(i.state) + (i.is_new ? "+ " : "- ");
  // Stored order, the rate-0 TRAN left out.
  EXPECT_EQ(got, "AU/VIC- AU/NSW- AU/VIC+ AU/NSW- AU/VIC+ ZZ/+ AU/NSW- ");
}

TEST_F(MemberStatsRun, PrintsStateAndCountryRowsAndWritesTheStateRowsInThreeForms) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const Value before = app().vars.get("m_pr_file");
  s.keys("{Enter}P{Enter}{Enter}X");
  auto r = s.run(krevsts1);
  ASSERT_TRUE(r.finished) << s.dump();
  ASSERT_NE(app().vars.get("m_pr_file"), before);
  const auto pages = testing::pdf_pages(folder / (app().vars.text("m_pr_file") + ".pdf"));
  ASSERT_EQ(pages.size(), 1u);
  // NSW has +2, +1 and -2, so 1 overdue of 3. VIC has +0, -1 and -9, so 2 of 3, with VIC002 and
  // VIC003 new; ADHOC1 would have raised its current figure to 2. The grand total is 4 of 7, 57.1,
  // printed as 57%.
  EXPECT_EQ(pages[0], testing::expected({
                          "Parvane Inc Members by place",
                          std::string(80, '-'),
                          "member statistics STAT-date = 31mar14 Monday 20jan14 Page 1",
                          std::string(80, '-'),
                          "current --------overdue-------- total odue NEW-since",
                          "country state members 1m 2-4m 5-9m total members %age 28feb14",
                          std::string(80, '-'),
                          "Australia NSW 2 0 1 0 1 3 33% 0",  // one overdue of three
                          "Australia VIC 1 1 0 1 2 3 67% 2",
                          "Australia *** 3 1 1 1 3 6 50% 2",
                          "ZZ 0 0 1 0 1 1 100% 1",
                          "ZZ *** 0 0 1 0 1 1 100% 1",
                          "**************** *** 3 1 2 1 4 7 57% 3",
                          std::string(80, '-'),
                          "report-id ....... TR/T1 /REP4 - TRANs member statistics",
                          "content .........",
                          std::string(80, '-'),
                      }));
  // Only the country-and-state rows are written: no "***" rows, and the percentage is a bare
  // number.
  EXPECT_EQ(text_lines("krevtmm.txt"), (std::vector<std::string>{"\"Australia\",\"NSW\",2,0,1,0,1,3,33,0",
                                                                   "\"Australia\",\"VIC\",1,1,0,1,2,3,67,2",
                                                                   "\"ZZ\",\"\",0,0,1,0,1,1,100,1"}));
  EXPECT_EQ(testing::independent_read(folder / "krevtmm.dbf", "CTRY"), "Australia Australia ZZ|");
  // xlrd returns numeric cells as floats, hence 2.0 for 2. Error output is joined to the result so
  // that a Python failure shows up in the comparison.
  const std::string cells = testing::command_output(
      "/usr/bin/python3 -c 'import sys, xlrd\ns = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "for r in range(s.nrows): print(\"|\".join(str(v) for v in s.row_values(r)))' '" +
      (folder / "krevtmm.xls").string() + "' 2>&1");
  EXPECT_EQ(cells,
            "CTRY|STATE|MEMS_CURR|OD_1M|OD_2_4M|OD_5_9M|OD_TOT|MEMS_TOT|OD_PCENT|MEMS_NEW\n"
            "Australia|NSW|2.0|0.0|1.0|0.0|1.0|3.0|33.0|0.0\n"
            "Australia|VIC|1.0|1.0|0.0|1.0|2.0|3.0|67.0|2.0\n"
            "ZZ||0.0|0.0|1.0|0.0|1.0|1.0|100.0|1.0\n");
  EXPECT_FALSE(fs::exists(folder / "temp1.dbf"));
  EXPECT_FALSE(fs::exists(folder / "temp2.dbf"));
  EXPECT_EQ(app().tables.find("TRX"), nullptr);  // every table closed
}

// Enough states to fill more than a page: every page carries the whole head, rows stop ten
// lines short of the page's end, and the trailer follows the grand total.
TEST_F(MemberStatsRun, ALongTablePrintsOnPagesEachWithItsHead) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  {
    // Replaces the seven TRANs but leaves krevpa alone. None of the new codes has a rate line
    // there, so all 90 count as new.
    table::Table tr(folder / "krevtr.dbf", true, "Tr");
    tr.open_index({folder / "krevtr.idx", ""});
    tr.zap();
    for (int i = 1; i <= 90; ++i) {
      char code[16], state[8];
      std::snprintf(code, sizeof code, "M%05d", i);
      std::snprintf(state, sizeof state, "S%02d", i);
      // A state of its own gives each TRAN its own row. Odd numbers are current and even ones a
      // month overdue: 45 of each, 50%.
      tr.append({{"mcode", Value(code)}, {"cat", Value("M")}, {"rate", Value(10.0)}, {"per", Value(12)},
                 {"stat", Value(i % 2 ? "+1" : "-1")}, {"ccode", Value("AU")}, {"state", Value(state)}});
    }
  }
  // The extract made in the setup still holds the old TRANs, so it is made again.
  extract(Kind::tran, "T1");
  s.keys("{Enter}P{Enter}{Enter}X");
  auto r = s.run(krevsts1);
  ASSERT_TRUE(r.finished) << s.dump();
  const auto pages = testing::pdf_pages(folder / (app().vars.text("m_pr_file") + ".pdf"));
  ASSERT_GE(pages.size(), 2u);
  const int lns = static_cast<int>(app().vars.number("m_pr_lns"));
  size_t state_rows = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    ASSERT_GE(pages[p].size(), 7u);
    EXPECT_EQ(pages[p][2], "member statistics STAT-date = 31mar14 Monday 20jan14 Page " + std::to_string(p + 1));
    EXPECT_EQ(pages[p][5], "country state members 1m 2-4m 5-9m total members %age 28feb14");
    size_t here = 0;
    // The "S" begins the state codes, so the "Australia ***" total is not counted.
    for (const std::string& l : pages[p]) here += l.rfind("Australia S", 0) == 0 ? 1 : 0;
    if (p + 1 < pages.size()) {
      // With 66 lines to a page, for example, the bound is 49 rows. The last page is left out of
      // this check.
      EXPECT_LE(static_cast<int>(here), lns - 10 - 8 + 1) << "page " << p + 1;
    }
    state_rows += here;
  }
  // Catches rows lost or printed twice at a page break.
  EXPECT_EQ(state_rows, 90u);
  const testing::Page& last = pages.back();
  EXPECT_NE(std::find(last.begin(), last.end(), "**************** *** 45 45 0 0 45 90 50% 90"), last.end());
  // The report-id is third from the end, before the content line and the closing rule.
  EXPECT_EQ(last[last.size() - 3], "report-id ....... TR/T1 /REP4 - TRANs member statistics");
  EXPECT_EQ(text_lines("krevtmm.txt").size(), 90u);
}

TEST_F(MemberStatsRun, TheAdviceFlashesAStatDateBeforeTheMonthsEndAndXLeaves) {
  struct Case {
    std::string yymd, dmmy;
    bool flashed;
  } cases[] = {{"20140331", "31mar14", false}, {"20140330", "30mar14", true}, {"20140228", "28feb14", false}};
  for (const Case& c : cases) {
    app().vars.set("m_sta_yymd", c.yymd);
    app().vars.set("m_sta_dmmy", c.dmmy);
    const Value before = app().vars.get("m_pr_file");
    s.keys("X");
    auto r = s.run(krevsts1);
    ASSERT_TRUE(r.finished) << s.dump();
    EXPECT_TRUE(s.showed("Note that STAT-date is currently set to " + c.dmmy + ".")) << s.dump();
    EXPECT_TRUE(s.showed("\"member statistics\" reports into a SpreadSheet.  Please"));
    // The prompt is 40 characters long and starts at column 10, so this is column 50, the first
    // character of the date.
    const int col = 10 + static_cast<int>(std::string("Note that STAT-date is currently set to ").size());
    EXPECT_EQ(s.cell(16, col).attr == ui::colours::fls(app()), c.flashed) << c.yymd;
    EXPECT_EQ(app().vars.get("m_pr_file"), before);  // nothing printed
    EXPECT_FALSE(fs::exists(folder / "krevtmm.dbf"));
  }
}

}  // namespace
}  // namespace krev::reports
