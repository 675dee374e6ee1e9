#include "reports/na_subtotal_reports.h"

#include "reports/report_frame.h"
#include "output/print_files.h"
#include "reports/report_testing.h"

namespace krev::reports {
namespace {

using names::testing::member;
using testing::expected;

TEST(SubtotalReport, KeyAndLines) {
  EXPECT_EQ(spaced_key("ccode+pdiv"), "ccode+\"  \"+pdiv");
  EXPECT_EQ(spaced_key("cen+"), "cen+");
  EXPECT_EQ(spaced_key("mcode"), "mcode");
  EXPECT_EQ(subtotal_line(12, "AU  MEL1"), "   12    AU  MEL1");
  EXPECT_EQ(subtotal_line(1, std::string(120, 'x')).size(), 9u + 113u);
  Vars v = test::working_vars();
  EXPECT_EQ(key_text(v, Value(3.0)), "3");
}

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
