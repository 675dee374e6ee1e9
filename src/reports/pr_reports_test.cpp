/*
 * Checks the member text, the detail report and the sub-total report against the fixture's P&R
 * rows. The report tests build an extract, print it to pages of text and look for the wanted
 * pieces in turn, most of them starting each search where the previous match ended, so that order
 * is checked as well as content. They are skipped when pdftotext is not installed. Two of them
 * then open the extract itself to check what the report wrote into it.
 */
#include "reports/pr_reports.h"

#include "platform/table/table.h"
#include "reports/pr_testing.h"

namespace krev::reports {
namespace {

using testing::joined;

struct PrReports : testing::PrTest {};

// The table is opened directly with its first index, which the seek by code needs. NOBOD1 has no
// record and ALIAS1 only an alias record, while a blank code or a null table is answered before
// any seek.
TEST_F(PrReports, MemberTextByTheStatusOfTheFirstRecord) {
  table::Table na(folder / "krevN&A.dbf", false, "Na~");
  na.open_index({folder / "krevN&A1.idx", ""});
  struct Case {
    std::string mcode, text;
  } cases[] = {
      {"SMITJ1", "  John Smith"},           {"ADAMR1", " *Rosa Adamo"},     {"GONEX1", " *Deleted N&A record"},
      {"NOBOD1", " *No N&A record"},        {"ALIAS1", " *No N&A record"},  {"", " *No N&A record"},
  };
  for (const Case& c : cases) EXPECT_EQ(pr_member_text(&na, c.mcode), c.text) << c.mcode;
  EXPECT_EQ(pr_member_text(nullptr, "SMITJ1"), " *No N&A record");
}

// Rows are grouped by mcode and ordered by mcode and date. The nine rows pay 20.00 + 4.00 + 7.00 +
// 3.00 + 25.00 = 59.00; the rate of 60.00, the No-Effect 5.00 and the struck-out 99.00 stay out.
TEST_F(PrReports, DetailReportListsRowsWithSubTotalsOfPaymentsAndZeroesStruckOutRows) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  extract_all("mcode&dmy", "mcode&yymd");
  const auto pages = print_pages(krevrp90);
  ASSERT_EQ(pages.size(), 1u) << s.dump();
  const std::string all = joined(pages);
  const std::vector<std::string> want = {
      "Parvane Inc All P&Rs",
      "mcode aok name count cat dmy amount eff ind sub via",
      "ADAMR1 *Rosa Adamo AAssociate 01feb14 20.00 L K",
      "ADAMR1 *Rosa Adamo BBenefactor 02feb14 5.00 N C USD",
      // a No-Effect line is a row of the count and adds nothing
      "sub-total ............ 2 ........................ 20.00 ....",
      "ALIAS1 *No N&A record AAssociate 03mar14 4.00 R C",
      "GONEX1 *Deleted N&A record AAssociate 01mar14 7.00 R C",
      "NOBOD1 *No N&A record AAssociate 02mar14 3.00 R C",
      "SMITJ1 John Smith AAssociate 01jan14 60.00 / / Year",
      "SMITJ1 John Smith AAssociate 05jan14 10.00 R C",
      "SMITJ1 John Smith AAssociate 10jan14 15.00 R H BROWN1",
      "SMITJ1 John Smith AAssociate *15jan14 0.00 R C",
      // the rate line and the struck-out payment add nothing: 10.00 + 15.00
      "sub-total ............ 4 ........................ 25.00 ....",
      "TOTALS ............... 9 ........................ 59.00 ....",
      "report-id ....... PA/P1 /REP1 - P&R detail report",
      "content ......... deleted() .or. .not. deleted()",
      "sub-tot & seq ... mcode&dmy",
      "count ........... 9",
      "stat-date ....... 01jan14",
  };
  size_t at = 0;
  for (const std::string& w : want) {
    const size_t found = all.find(w, at);
    ASSERT_NE(found, std::string::npos) << w << "\n" << all;
    at = found + w.size();
  }
  // The member paid this row itself, so its code must not be printed again in the via column.
  EXPECT_EQ(all.find("SMITJ1 John Smith AAssociate 01jan14 60.00 / / Year SMITJ1"), std::string::npos) << all;
  // The struck-out row holds 0.00 in the extract from now on; the others keep their amounts.
  const std::vector<std::string> amounts = extract_amounts();
  // Values are in cents and in record order, which is the order of the fixture's rows and not that
  // of the report.
  EXPECT_EQ(amounts, (std::vector<std::string>{"6000", "1000", "1500", "*0", "2000", "500", "700", "300", "400"}));
}

// Nothing stands before the "&", so there is no sub-total key and only the totals follow the rows.
TEST_F(PrReports, DetailReportOfASequenceBeginningWithAmpersandHasNoSubTotals) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  extract_all("&mcode");
  const std::string all = joined(print_pages(krevrp90));
  EXPECT_EQ(all.find("sub-total ......"), std::string::npos) << all;
  EXPECT_NE(all.find("TOTALS ............... 9 ........................ 59.00"), std::string::npos) << all;
}

TEST_F(PrReports, DetailReportPagesCarryTheHeadAndTheTrailerFollowsTheTotals) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  std::vector<testing::PrLine> many;
  for (int i = 1; i <= 150; ++i) {
    char yymd[16];
    // Using 28 days to a month keeps every date valid: row 28 is 20130128, row 29 is 20130201 and
    // row 150 is 20130610.
    std::snprintf(yymd, sizeof yymd, "2013%02d%02d", (i - 1) / 28 + 1, (i - 1) % 28 + 1);
    many.push_back({"SMITJ1", "A", 1.0, yymd, "R", "C", "", "SMITJ1"});
  }
  lines(many);
  extract_all("&dmy", "&yymd");
  const auto pages = print_pages(krevrp90);
  ASSERT_GE(pages.size(), 2u) << s.dump();
  long rows = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    const testing::Page& page = pages[p];
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page[0].rfind("Parvane Inc All P&Rs", 0), 0u) << page[0];
    EXPECT_NE(page[0].find("Page " + std::to_string(p + 1)), std::string::npos) << page[0];
    for (const std::string& l : page) rows += l.rfind("SMITJ1 John Smith", 0) == 0 ? 1 : 0;
  }
  EXPECT_EQ(rows, 150);
  const std::string all = joined(pages);
  EXPECT_NE(all.find("TOTALS ............... 150 ........................ 150.00"), std::string::npos) << all;
  const size_t totals = all.find("TOTALS"), trailer = all.find("report-id .......");
  ASSERT_NE(trailer, std::string::npos);
  EXPECT_LT(totals, trailer);
}

// In the last case substr(yymd,3,3) is 140 for every row, so the extract is in effect ordered by
// mcode and the months come as feb, mar, jan. Grouping by that rewritten form would give one group
// of nine, so the three lines show that the typed key was used.
TEST_F(PrReports, SubTotalReportPrintsOneLinePerGroupOfTheKey) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  struct Case {
    std::string seq, fixed;
    std::vector<std::string> want;
  } cases[] = {
      // the typed key's parts two blanks apart; a group opening with a rate line totals its payments
      {"cat+via&mcode", "",
       {"count amount cat+via", "1 20.00 A ADAMR1", "1 4.00 A ALIAS1", "1 15.00 A BROWN1", "1 7.00 A GONEX1",
        "1 3.00 A NOBOD1", "3 10.00 A SMITJ1", "1 0.00 B ADAMR1", "9 59.00 TOTALS"}},
      // a sequence beginning with "&" serves whole as the key
      {"&cat", "", {"count amount cat", "8 59.00 A", "1 0.00 B", "9 59.00 TOTALS"}},
      // a key typed over dmy reads the date the report writes into each row
      {"substr(dmy,3,3)&mcode", "substr(yymd,3,3)&mcode",
       {"count amount substr(dmy,3,3)", "2 20.00 feb", "3 14.00 mar", "4 25.00 jan", "9 59.00 TOTALS"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seq);
    extract_all(c.seq, c.fixed);
    const auto pages = print_pages(krevrp92);
    ASSERT_EQ(pages.size(), 1u) << s.dump();
    const std::string all = joined(pages);
    size_t at = 0;
    for (const std::string& w : c.want) {
      // The newline ties each wanted text to the end of its line, so that "1 0.00 B" is not met by
      // "1 0.00 B ADAMR1".
      const size_t found = all.find(w + "\n", at);
      ASSERT_NE(found, std::string::npos) << w << "\n" << all;
      at = found + w.size();
    }
    EXPECT_NE(all.find("report-id ....... PA/P1 /REP2 - P&R sub-total report"), std::string::npos) << all;
  }
  // The extract is closed first and then opened as a plain table; record 1 is the rate line of
  // 20140101, whose dmy must hold the same day.
  ui::kr_close(app());
  table::Table x(folder / "krevpax.dbf", false, "X~");
  x.go_to(1);
  EXPECT_EQ(x.get("dmy").text(), "01jan14");
}

}  // namespace
}  // namespace krev::reports
