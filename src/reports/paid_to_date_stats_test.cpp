/*
 * Checks the paid-to-date statistics from the inside out: the slot and key rules, the rows built
 * from lists in memory, and the files written from an extract. The file tests extract TRANs first
 * and then drive the program by keys, the last one through the TRAN menu. The worksheet is read
 * back by python3 with xlrd, so that test needs both.
 */
#include "reports/paid_to_date_stats.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/os/files.h"
#include "platform/table/table.h"
#include "reports/output_menus.h"
#include "reports/testing.h"

namespace krev::reports {
namespace {

TEST(PaidToDate, SlotsAroundTheStatMonth) {
  // The cases sit on both sides of the edges: June 2013 is 6 before this month and still slot 2,
  // May is 7 before and slot 1.
  const MonthNumber dec13 = 2013 * 12 + 12;
  struct Case {
    const char* pd_to;
    int slot;
  } cases[] = {
      {"20131231", 8},  {"20131201", 8},  // the stat month
      {"20131130", 7},                    // the month before
      {"20130601", 2},                    // 6 before
      {"20130531", 1},  {"20130430", 1},  // 7 and 8 before
      {"        ", 1},  {"", 1},          // no paid-to date
      {"20140228", 10},                   // 2 after
      {"20140301", 11}, {"20990101", 11},  // 3 or more after
  };
  for (const Case& c : cases) EXPECT_EQ(paid_to_slot(paid_to_month(c.pd_to), dec13), c.slot) << c.pd_to;
}

TEST(PaidToDate, KeysOfCountryAndState) {
  EXPECT_EQ(paid_to_key("AU", "NSW"), "AU/NSW");
  EXPECT_EQ(paid_to_key("US", "CA"), "US/CA ");
  EXPECT_EQ(paid_to_key("  ", "VIC"), "?\?/VIC");
  EXPECT_EQ(paid_to_key("", ""), "?\?/   ");
}

struct PaidToRows : ::testing::Test {
  // month_label needs the month names in m_mths, so they are set before any rows are built.
  PaidToRows() { vars.set("m_mths", default_month_table()); }
  Vars vars;
};

// Stat-date 31 December: the heading rows run from May of that year to February of the next,
// with March of the next year as the first month of the last slot.
TEST_F(PaidToRows, HeadingRowsOfMonthLabelsAndCountsByKey) {
  const std::vector<PaidToInput> trans = {
      {"AU", "NSW", "20131231"}, {"AU", "NSW", "20131215"}, {"AU", "NSW", "20131130"},
      {"  ", "VIC", "        "}, {"AU", "NSW", "20130401"}, {"AU", "NSW", "20140501"},
      {"AU", "VIC", "20130601"},
  };
  const auto rows = paid_to_date_rows(trans, 2013 * 12 + 12, vars);
  // A bar follows each cell, empty ones too, so a count in the wrong slot changes the line.
  auto line = [](const PaidToRow& r) {
    std::string s;
    for (const std::string& c : r) s += c + "|";
    return s;
  };
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(line(rows[0]), "  /1|jan00||||||||||mar14|");
  EXPECT_EQ(line(rows[1]), "  /2|may13|jun13|jul13|aug13|sep13|oct13|nov13|dec13|jan14|feb14|dec99|");
  EXPECT_EQ(line(rows[2]), "  /3||||||||||||");
  EXPECT_EQ(line(rows[3]), "?\?/VIC|1|||||||||||");  // "??" before letters; no paid-to date in slot 1
  // April 2013 is 8 months before (slot 1), November is slot 7, the two December dates slot 8, and
  // May 2014, 5 after, slot 11.
  EXPECT_EQ(line(rows[4]), "AU/NSW|1||||||1|2|||1|");
  EXPECT_EQ(line(rows[5]), "AU/VIC||1||||||||||");
}

// A slot of 10,000 TRANs or more is written whole, never cut to the cell's old four digits.
TEST_F(PaidToRows, ALargeCountIsWrittenWhole) {
  std::vector<PaidToInput> trans(12345, PaidToInput{"AU", "NSW", "20140115"});
  trans.push_back({"AU", "NSW", "20140215"});
  const auto rows = paid_to_date_rows(trans, 2014 * 12 + 1, vars);
  ASSERT_EQ(rows.size(), 4u);
  // Row 3 is the first after the headings, and a cell's index is its slot because cell 0 holds the
  // key. January 2014 is the stat month, slot 8; February is slot 9.
  EXPECT_EQ(rows[3][8], "12345");
  EXPECT_EQ(rows[3][9], "1");
}

struct PaidToFiles : testing::ReportTest {};

TEST_F(PaidToFiles, WritesTheWorksheetAndTextAndLeavesTheTableOfAnEarlierRun) {
  {
    table::Table tr(folder / "krevtr.dbf", true, "Tr");
    // The index is open while the rows are added, so that it stays in step with the table.
    tr.open_index({folder / "krevtr.idx", ""});
    tr.zap();
    struct T {
      const char *mcode, *ccode, *state, *pd_to;
      double rate;
    } trans[] = {{"A00001", "US", "CA", "20140131", 10}, {"A00002", "AU", "NSW", "20140101", 0},
                 {"A00003", "AU", "NSW", "20131101", 30}, {"A00004", "", "", "", 5}};
    for (const T& t : trans)
      tr.append({{"mcode", Value(t.mcode)}, {"cat", Value("M")}, {"ccode", Value(t.ccode)}, {"state", Value(t.state)},
                 {"pd_to_yymd", Value(t.pd_to)}, {"rate", Value(t.rate)}, {"per", Value(12)}});
  }
  define(Kind::tran, "T1", "All", "", "mcode&");
  extract(Kind::tran, "T1");
  // Plain text instead of a table, so that a rewrite of krevtmm.dbf would show in the comparison
  // below.
  os::write_atomic(folder / "krevtmm.dbf", "an earlier run's table");
  app().vars.set("m_sta_mth", Value(2014 * 12 + 1));
  // Answers the message that krevsts2 waits on at its end.
  s.keys("{Enter}");
  auto r = s.run(krevsts2);
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Two files written suitable for SpreadSheet ...")) << s.dump();
  EXPECT_TRUE(s.showed("1 line per ccode/state of Transaction counts x paid-to-months"));
  EXPECT_EQ(os::read_file(folder / "krevtmm.dbf"), "an earlier run's table");
  std::istringstream in(os::read_file(folder / "krevtmm.txt"));
  std::vector<std::string> lines;  // texts trimmed, as every comma-delimited file has them
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
  ASSERT_EQ(lines.size(), 6u);
  // For January 2014 the labels start 7 months before, at jun13. The key "  /2" has lost its
  // blanks here but keeps them in the worksheet.
  EXPECT_EQ(lines[1], "\"/2\",\"jun13\",\"jul13\",\"aug13\",\"sep13\",\"oct13\",\"nov13\",\"dec13\",\"jan14\","
                      "\"feb14\",\"mar14\",\"dec99\"");
  EXPECT_EQ(lines[3], "\"?\?/\",\"1\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"");
  // Read back by an independent reader of the Excel 5 form.
  const std::string cells = testing::command_output(
      "/usr/bin/python3 -c 'import sys, xlrd\nb = xlrd.open_workbook(sys.argv[1])\ns = b.sheet_by_index(0)\n"
      "print(b.biff_version, s.name)\n"
      "for r in range(s.nrows): print(\"|\".join(s.row_values(r)))' '" +
      (folder / "krevtmm.xls").string() + "' 2>&1");
  EXPECT_EQ(cells,
            "50 krevtmm\n"
            "KEY|FLD_01|FLD_02|FLD_03|FLD_04|FLD_05|FLD_06|FLD_07|FLD_08|FLD_09|FLD_10|FLD_11\n"
            "  /1|jan00||||||||||apr14\n"
            "  /2|jun13|jul13|aug13|sep13|oct13|nov13|dec13|jan14|feb14|mar14|dec99\n"
            "  /3|||||||||||\n"
            "?\?/|1||||||||||\n"
            "AU/NSW||||||1||1|||\n"
            "US/CA||||||||1|||\n");
}

// Rows 4, 5 and 6 of the TRAN extract's menu run their outputs.
TEST_F(PaidToFiles, TheTranMenuRunsTheStatisticsAndTheRatesPaidFile) {
  define(Kind::tran, "T1", "All", "", "mcode&");
  // An empty extract would stop the menu at "NO RECORDS EXTRACTED", before any entry is offered.
  ASSERT_GT(extract(Kind::tran, "T1"), 0);
  struct Case {
    std::string keys, shown;
  } cases[] = {{"4X", "Note that STAT-date is currently set to"},
               {"5{Enter}", "Two files written suitable for SpreadSheet ..."},
               {"6X", "tot_paid, pmnt_dmy, pmnt_ymd"}};
  for (const Case& c : cases) {
    // Set up afresh for each case, because the menu returns after one output.
    open_as_hub(Kind::tran, "T1");
    s.keys(c.keys);
    auto r = s.run(krevrp47);
    ASSERT_TRUE(r.finished) << c.keys << s.dump();
    EXPECT_TRUE(s.showed(c.shown)) << c.keys << s.dump();
    // The menu shows this text for an entry without a routine, so its absence confirms that the
    // key reached one.
    EXPECT_FALSE(s.showed("not available in this version")) << c.keys;
  }
}

}  // namespace
}  // namespace krev::reports
