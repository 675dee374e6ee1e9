/*
 * Checks the yearly rate and the name rule directly, then runs the whole report on five TRANs and
 * reads back its dbf, text and spreadsheet forms. The run needs its data in order: members first,
 * then TRANs and payments, then the extract, then the queued key and the report. The TRANs and
 * payments are chosen so that each rule for the last payment and for the name is met by at least
 * one row.
 */
#include "reports/rates_paid.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/os/files.h"
#include "platform/table/table.h"
#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::member;
using transactions::Cents;

// 30.00 for 3 months is 120.00 a year, and 10.00 for 7 months is 17.142..., cut to 17.14. A period
// of 0 must give 0 without a division.
TEST(RatesPaid, RatePerYearAndTheName) {
  struct Case {
    Cents rate;
    int per;
    Cents year;
  } cases[] = {{3000, 3, 12000}, {1000, 1, 12000}, {6000, 12, 6000}, {2500, 6, 5000}, {0, 0, 0}, {0, 12, 0},
               {1000, 7, 1714}};
  for (const Case& c : cases) EXPECT_EQ(rate_per_year(c.rate, c.per), c.year) << c.rate << "/" << c.per;
  EXPECT_EQ(rates_paid_name("Y", " John Smith "), "John Smith");
  EXPECT_EQ(rates_paid_name("N", "John Smith"), "*John Smith");
  EXPECT_EQ(rates_paid_name("D", "John Smith"), "*John Smith");
  EXPECT_EQ(rates_paid_name("y", "SMITJ1"), "No N&A record");  // an alias record
  EXPECT_EQ(rates_paid_name("", ""), "No N&A record");
}

struct RatesPaidRun : testing::ReportTest {};

TEST_F(RatesPaidRun, WritesOneRowPerTranWithTheLastLivePaymentUpToTheStatDate) {
  // An alias record holds the code of the real member, SMITJ1, in its name field and has the small
  // "y" as status, so the report must not show that code as a name.
  names::NaRecord alias = member("ALIAS1", "SMITJ1");
  alias.set("aok", "y");
  // The string is split after \x82 because a hex escape takes in all hex digits that follow, and
  // the next letter, e, is one.
  members({member("SMITJ1", "John Smith"), member("BROWN1", "Ren\x82" "e Brown", {{"aok", "N"}}),
           member("GONE01", "Al Gone", {{"aok", "D"}}), alias.fitted()});
  {
    table::Table tr(folder / "krevtr.dbf", true, "Tr");
    // The index is opened before the rows go in, so that it is kept up to date with them.
    tr.open_index({folder / "krevtr.idx", ""});
    tr.zap();
    struct T {
      const char* mcode;
      double rate, per, paid;
    } trans[] = {{"SMITJ1", 30, 3, 50}, {"BROWN1", 0, 0, 12.5}, {"GONE01", 0, 12, 0}, {"ALIAS1", 10, 1, 0},
                 {"NOBOD1", 60, 12, 60}};
    for (const T& t : trans)
      tr.append({{"mcode", Value(t.mcode)}, {"cat", Value("A")}, {"rate", Value(t.rate)}, {"per", Value(t.per)},
                 {"tot_amt", Value(t.paid)}, {"patron", Value(t.mcode)}});
    table::Table pa(folder / "krevpa.dbf", true, "Pa");
    pa.open_index({folder / "krevpa.idx", ""});
    pa.zap();
    // For SMITJ1 the line of 1 December 2013 must win: the two later ones up to the stat-date are
    // a struck-out payment and a rate line, and the one of 10 January 2014 lies after it. NOBOD1
    // has just a payment after the stat-date, so its dates stay blank.
    struct L {
      const char *mcode, *yymd, *eff;
      double amt;
      bool struck;
    } lines[] = {{"SMITJ1", "20131001", "R", 30, false}, {"SMITJ1", "20131201", "L", 20, false},
                 {"SMITJ1", "20131215", "R", 99, true},   // struck out: not the last payment
                 {"SMITJ1", "20131220", "/", 30, false},  // a rate line
                 {"SMITJ1", "20140110", "R", 55, false},  // after the stat-date 01jan14
                 {"BROWN1", "20130505", "R", 12.5, false}, {"NOBOD1", "20140102", "R", 60, false}};
    for (const L& l : lines) {
      pa.append({{"mcode", Value(l.mcode)}, {"cat", Value("A")}, {"yymd", Value(l.yymd)}, {"eff", Value(l.eff)},
                 {"amt", Value(l.amt)}, {"ind", Value("C")}});
      // Marks the row just appended, which is the current record.
      if (l.struck) pa.delete_record();
    }
  }
  define(Kind::tran, "T1", "All", "", "mcode&");
  // All five TRANs must be in the extract, or the comparison of rows further down means nothing.
  ASSERT_EQ(extract(Kind::tran, "T1"), 5);
  s.keys("X");
  auto r = s.run(krevrp50);
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Three files written suitable for MailMerge or SpreadSheet...")) << s.dump();
  EXPECT_TRUE(s.showed("tot_paid, pmnt_dmy, pmnt_ymd"));
  table::Table t(folder / "krevtmm.dbf", false, "C");
  ASSERT_EQ(t.fields().size(), 7u);
  std::vector<std::string> got;
  for (t.go_top(); !t.eof(); t.skip()) {
    char money[64];
    // Two fixed decimals make the amounts comparable as text.
    std::snprintf(money, sizeof money, "%.2f|%.2f", t.get("rate_pa").number(), t.get("tot_paid").number());
    // The dates are left untrimmed, so a missing payment shows as nine and eight blanks, the full
    // widths of the two fields.
    got.push_back(rtrim(t.get("mcode").text()) + "|" + rtrim(t.get("name_a").text()) + "|" +
                  rtrim(t.get("catname").text()) + "|" + money + "|" + t.get("pmnt_dmy").text() + "|" +
                  t.get("pmnt_ymd").text());
  }
  // In the extract's order (mcode); the category as krevcat names it (letter and name); the
  // accented letter translated for Windows programs.
  EXPECT_EQ(got, (std::vector<std::string>{
                     "ALIAS1|No N&A record|AAssociate|120.00|0.00|         |        ",
                     "BROWN1|*Ren\xe9" "e Brown|AAssociate|0.00|12.50|05-May-13|20130505",
                     "GONE01|*Al Gone|AAssociate|0.00|0.00|         |        ",
                     "NOBOD1|No N&A record|AAssociate|60.00|60.00|         |        ",
                     "SMITJ1|John Smith|AAssociate|120.00|50.00|01-Dec-13|20131201",
                 }));
  std::istringstream in(os::read_file(folder / "krevtmm.txt"));
  std::string first;
  std::getline(in, first);
  // In the text form blank dates shrink to empty quotes and amounts stand unquoted. The carriage
  // return remains because getline removes the line feed alone.
  EXPECT_EQ(first, "\"ALIAS1\",\"No N&A record\",\"AAssociate\",120.00,0.00,\"\",\"\"\r");
  // The spreadsheet is opened with an independent reader, which needs python3 with xlrd on the
  // machine. Error output is merged into the result, so a failed import appears in the test's
  // message.
  const std::string cells = testing::command_output(
      "/usr/bin/python3 -c 'import sys, xlrd\ns = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "print(\"|\".join(s.row_values(0)))' '" + (folder / "krevtmm.xls").string() + "' 2>&1");
  EXPECT_EQ(cells, "MCODE|NAME_A|CATNAME|RATE_PA|TOT_PAID|PMNT_DMY|PMNT_YMD\n");
  // The work table must not outlive the run.
  EXPECT_FALSE(fs::exists(folder / "temp.dbf"));
}

}  // namespace
}  // namespace krev::reports
