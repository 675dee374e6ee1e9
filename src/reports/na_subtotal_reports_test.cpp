/*
 * Tests both reports at two levels. The small text and checking functions are called directly,
 * while the reports are run with typed keys against a few records and their printed pages are read
 * back as text. The page tests share the fixture SubtotalPrint, and each defines a report and
 * makes its extract before running it. Esc is tested separately, for what must not be printed or
 * changed.
 */
#include "reports/na_subtotal_reports.h"

#include "reports/report_frame.h"
#include "output/print_files.h"
#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::member;
using testing::expected;

// The last "+" of "cen+" must stay bare. A value of 120 characters is cut to 113, which with 5 for
// the count and 4 blanks gives 122.
TEST(SubtotalReport, KeyAndLines) {
  EXPECT_EQ(spaced_key("ccode+pdiv"), "ccode+\"  \"+pdiv");
  EXPECT_EQ(spaced_key("cen+"), "cen+");
  EXPECT_EQ(spaced_key("mcode"), "mcode");
  EXPECT_EQ(subtotal_line(12, "AU  MEL1"), "   12    AU  MEL1");
  EXPECT_EQ(subtotal_line(1, std::string(120, 'x')).size(), 9u + 113u);
  Vars v = test::working_vars();
  EXPECT_EQ(key_text(v, Value(3.0)), "3");
}

// Six records chosen to give groups of different sizes: two in MEL1, one in GEE1 and three in NZ
// without a division. The NZ ones also split two and one by date. Without pdftotext the pages
// cannot be read back, so SetUp skips the test before any records are made.
struct SubtotalPrint : testing::ReportTest {
  void SetUp() override {
    ReportTest::SetUp();
    if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    members({member("AAAA.1", "A", {{"pdiv", "MEL1"}}), member("BBBB.1", "B", {{"pdiv", "MEL1"}}),
             member("CCCC.1", "C", {{"pdiv", "GEE1"}}), member("DDDD.1", "D", {{"ccode", "NZ"}, {"hit_yymd", "20131201"}}),
             member("EEEE.1", "E", {{"ccode", "NZ"}, {"hit_yymd", "20131201"}}),
             member("FFFF.1", "F", {{"ccode", "NZ"}, {"hit_yymd", "20131202"}})});
  }
};

// The one GEE1 record is under the minimum of 2 and has no line, yet the total is 6 and not 5. The
// part of the sequence before "&" is the sub-total key. Columns are compared with their runs of
// blanks closed up.
TEST_F(SubtotalPrint, GroupsUnderTheMinimumCountInTheTotalOnly) {
  define(Kind::na, "TST", "By division", "", "ccode+pdiv&mcode");
  extract(Kind::na, "TST");
  const auto pages = print_pages(krevrp25, "{Ctrl-Y}2{Enter}");
  ASSERT_EQ(pages.size(), 1u);
  const std::string d(130, '-');
  EXPECT_EQ(pages[0], expected({"Parvane Inc By division Monday 20jan14 Page 1", d, "count ccode+pdiv", d,
                                "2 AU MEL1", "3 NZ", "6 TOTAL", d,
                                "report-id ....... NA/TST/REP4 - N&A sub-total report", "content .........",
                                "sub-total ....... ccode+pdiv", "minimum count ... 2", "stat-date ....... 01jan14", d}));
}

// The filter leaves the three NZ records. Their key is a text, so the report groups by the typed
// hit_dmy and prints 01dec13, not 20131201; this fails if hit_dmy is not refreshed for each
// record.
TEST_F(SubtotalPrint, ASequenceThatBeginsWithAmpersandGroupsByAllOfItAndDatesShowAsTyped) {
  define(Kind::na, "TST", "By date", "ccode=\"NZ\"", "&hit_dmy", "&hit_yymd");
  extract(Kind::na, "TST");
  const auto pages = print_pages(krevrp25, "{Enter}");
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_GE(pages[0].size(), 7u);
  EXPECT_EQ(pages[0][2], "count hit_dmy");
  EXPECT_EQ(pages[0][4], "2 01dec13");
  EXPECT_EQ(pages[0][5], "1 02dec13");
  EXPECT_EQ(pages[0][6], "3 TOTAL");
}

// The question must have been shown, and no print may have been started when Esc is pressed.
TEST_F(SubtotalPrint, EscOnTheOptionsPrintsNothing) {
  define(Kind::na, "TST", "By division", "", "ccode&mcode");
  extract(Kind::na, "TST");
  s.keys("{Esc}");
  EXPECT_TRUE(s.run(krevrp25).finished);
  EXPECT_TRUE(s.showed("Enter the MINIMUM subtotal count to print"));
  EXPECT_FALSE(output::printing(app()));
}

}  // namespace
}  // namespace krev::reports

namespace krev::reports {
namespace {

// Option A gives 1 even from no copies at all, where B and D give 0. "MM" is refused as a repeat
// and "MX" for a letter outside the list, while " M" and "mb" are tidied and accepted.
TEST(PdivReport, CopiesOptionsAndChecks) {
  struct Case {
    char option;
    int first, second, want;
  } cases[] = {{'A', 0, 0, 1}, {'B', 0, 0, 0}, {'B', 0, 2, 1}, {'C', 1, 3, 3}, {'D', 1, 3, 4}, {'D', 0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(pdiv_copies(c.option, c.first, c.second), c.want) << c.option;
  EXPECT_EQ(checked_cats(" M"), "M ");
  EXPECT_EQ(checked_cats("mb"), "MB");
  EXPECT_EQ(checked_cats("MM"), std::nullopt);
  EXPECT_EQ(checked_cats("MX"), std::nullopt);
  EXPECT_EQ(checked_pcodes("  3056,3068"), pad_right("3056,3068", 35));
  EXPECT_EQ(checked_pcodes(",3056"), std::nullopt);
  EXPECT_EQ(checked_pcodes("3056,,3068"), std::nullopt);
  EXPECT_EQ(copies_option_text('B'), "B=0/1");
}

// Both V2 records are in one division, but only 3056 is a home postcode, so they print as two
// lines, the one with the blank postcode first because blanks sort lower. The record without a
// division shows the country's name. Australia's 3 and 3 appear only on its last line.
TEST_F(SubtotalPrint, PdivReportCountsByCountryDivisionAndHomePostcode) {
  members({member("ADAMR1", "A", {{"pdiv", "V2"}, {"pcode", "3056"}}), member("BAIRT1", "B", {{"pdiv", "V2"}, {"pcode", "3068"}}),
           member("CHENL1", "C", {{"pcode", "3053"}}), member("KIM.J1", "K", {{"ccode", "NZ"}})});
  define(Kind::na, "TST", "Mailing", "", "mcode&");
  extract(Kind::na, "TST");
  const auto pages = print_pages(krevrp21, "{Ctrl-Y}3056{Enter}{Ctrl-Y}{Enter}A");
  const std::string d(130, '-');
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0], expected({"Parvane Inc Mailing Monday 20jan14 Page 1", d, "COPIES ---pdiv---- --country--",
                                "ccode pdiv-and-pdiv-name pcode A=1 count total count total", d,
                                "AU Australia 1 1 1", "AU V2 Victoria zone 2 1 1 1", "AU V2 Victoria zone 2 3056 1 1 1 3 3",
                                "NZ New Zealand 1 1 1 1 1", "TOTALS 4 4 4 4", d,
                                "report-id ....... NA/TST/REP6 - Labels/COPIES/N&A PDIV report", "content .........",
                                "seq ............. ccode + pdiv + pcode + copies", "home pcodes ..... 3056",
                                "CATs ............", "Labels/COPIES/N&A option A=1", d}));
  // The setting outlives the report and is stored without the blanks that pad the field to 35.
  EXPECT_EQ(app().vars.text("m_pcode"), "3056");
}

// The first field is changed and left with Enter before Esc, so this shows that an entry already
// accepted is put back as well.
TEST_F(SubtotalPrint, PdivEscKeepsTheSettings) {
  define(Kind::na, "TST", "Mailing", "", "mcode&");
  extract(Kind::na, "TST");
  app().vars.set("m_pcode", "3000");
  app().vars.set("m_lab_sta", "M ");
  app().vars.set("m_lab_cop", "C");
  s.keys("{Ctrl-Y}3056{Enter}{Esc}");
  EXPECT_TRUE(s.run(krevrp21).finished);
  EXPECT_EQ(app().vars.text("m_pcode"), "3000");
  EXPECT_EQ(app().vars.text("m_lab_sta"), "M ");
  EXPECT_EQ(app().vars.text("m_lab_cop"), "C");
}

}  // namespace
}  // namespace krev::reports
