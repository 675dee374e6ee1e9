/*
 * Checks the TRAN reports at two levels: the small text and money functions against literal cases,
 * and whole reports printed and read back as text. The fixture fills the member, TRAN and P&R
 * tables and only then defines and extracts T1, which the report tests print. Tests that need the
 * printed text skip themselves where pdftotext is missing, so the last-payment and latest-line
 * rules are also checked straight on the P&R table.
 */
#include "reports/tran_reports.h"

#include "platform/table/table.h"
#include "reports/report_frame.h"
#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::member;

// Covers both readings of a rate of 0: with period 0 the column says AdHoc, with a period (6 here)
// it says deleted. For 100.00 over 12 months the exact figure is 833.33 cents, which rounds to
// 833.
TEST(TranOneLine, RateColumnAndMonthlyRate) {
  struct Case {
    Cents rate;
    int per;
    std::string column;
    Cents monthly;
  } cases[] = {
      {3000, 3, " 30.00/q", 1000},   // a quarterly 30.00 is 10.00 a month
      {12000, 12, " 120.00/y", 1000},
      {10000, 12, " 100.00/y", 833},  // rounded to the cent
      {500, 1, " 5.00/m", 500},
      {0, 0, "      AdHoc", 0},
      {0, 6, "    deleted", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(testing::squeezed(rate_column(c.rate, c.per)), testing::squeezed(c.column)) << c.rate << "/" << c.per;
    // Both sides are squeezed above, so that comparison can't see the padding; the width of 11
    // that keeps the report's columns in line is checked by itself.
    EXPECT_EQ(rate_column(c.rate, c.per).size(), 11u);
    EXPECT_EQ(monthly_rate(c.rate, c.per), c.monthly) << c.rate << "/" << c.per;
  }
}

// In the second text the commas stand at characters 18, 22, 33 and 52. The last is past the limit
// of 49, so the cut falls after 33 and the blank that follows it is dropped from the second part.
TEST(TranOneLine, TextPartsCutAfterCommasThenStopsThenBlanks) {
  EXPECT_EQ(text_parts(std::string(48, 'a')), std::vector<std::string>{std::string(48, 'a')});
  const std::string a = "SMITJ1 John Smith, +1, A555 1234, Ejohn@example.com, BROWN1";
  EXPECT_EQ(text_parts(a), (std::vector<std::string>{"SMITJ1 John Smith, +1, A555 1234,", "Ejohn@example.com, BROWN1"}));
  // No comma in the first 49: cut at the last blank; later parts try a full stop first.
  const std::string b = "John Smith of the very long family name Smithers and. more text here";
  const auto pb = text_parts(b);
  ASSERT_GE(pb.size(), 2u);
  // "Smithers" ends at character 48 and the blank after it is the 49th, just within reach. The cut
  // keeps that blank at the end of the part; only leading blanks of later parts are removed.
  EXPECT_EQ(pb[0], "John Smith of the very long family name Smithers ");
  // A run with no mark at all is cut hard and the report goes on.
  const auto pc = text_parts(std::string(120, 'x'));
  // 120 characters give 49 + 49 + 22.
  ASSERT_EQ(pc.size(), 3u);
  EXPECT_EQ(pc[0].size(), 49u);
  EXPECT_EQ(pc[2].size(), 22u);
}

// Two members and three TRANs: NOBOD1 has a TRAN but no member record, which brings out the "*No
// N&A record" text, and ADAMR1 has no P&R lines, which brings out the empty last payment and the
// placeholder rows.
struct TranPrint : testing::ReportTest {
  void SetUp() override {
    ReportTest::SetUp();
    members({member("SMITJ1", "John Smith", {{"comm1", "A555 1234"}, {"ccode", "US"}}),
             member("ADAMR1", "Rosa Adamo", {{"ccode", "AU"}})});
    {
      // Each table lives in its own block, so it is closed again before the extract is taken from
      // the files.
      table::Table tr(folder / "krevtr.dbf", true, "Tr");
      tr.open_index({folder / "krevtr.idx", ""});
      tr.zap();
      // The country and tot_amt follow from the code: ADAMR1 gets ZZ and 10.00, NOBOD1 US and
      // 10.00, SMITJ1 US and 1,234.50. The sub-total test counts on these sums, so a change here
      // changes its expected lines.
      auto add = [&](const std::string& mcode, const std::string& rate, double per, const std::string& due) {
        tr.append_blank();
        tr.replace({{"mcode", Value(mcode)}, {"cat", Value("A")}, {"rate", Value(std::stod(rate))},
                    {"per", Value(per)}, {"tot_due", Value(std::stod(due))}, {"stat", Value("+1")},
                    {"ccode", Value(mcode == "ADAMR1" ? "ZZ" : "US")}, {"patron", Value(mcode)},
                    {"pd_to_yymd", Value("20140331")}, {"state", Value("CA")}, {"cen", Value("N1")},
                    {"tot_amt", Value(mcode == "SMITJ1" ? 1234.5 : 10.0)}});
      };
      // One TRAN for each form of the rate column: AdHoc, deleted and 30.00 a quarter.
      add("ADAMR1", "0", 0, "0");
      add("NOBOD1", "0", 3, "0");
      add("SMITJ1", "30", 3, "25.5");
    }
    {
      table::Table pa(folder / "krevpa.dbf", true, "Pa");
      pa.open_index({folder / "krevpa.idx", ""});
      pa.zap();
      auto add = [&](const std::string& mcode, const std::string& yymd, double amt, const std::string& eff,
                     const std::string& via, bool del = false) {
        pa.append_blank();
        pa.replace({{"mcode", Value(mcode)}, {"cat", Value("A")}, {"amt", Value(amt)}, {"yymd", Value(yymd)},
                    {"eff", Value(eff)}, {"ind", Value("C")}, {"via", Value(via)}});
        if (del) pa.delete_record();
      };
      add("SMITJ1", "20131001", 30, "R", "SMITJ1");
      add("SMITJ1", "20131201", 20, "R", "SMITJ1");
      add("SMITJ1", "20131201", 7, "L", "BROWN1");  // first in index order (L before R)
      add("SMITJ1", "20131215", 99, "R", "SMITJ1", true);  // struck out: not the last payment
      add("SMITJ1", "20140110", 55, "R", "SMITJ1");        // after the stat-date 01jan14
      add("SMITJ1", "20131220", 40, "/", "SMITJ1");        // a rate line, no payment
    }
    // All three TRANs are of category A, so the key part before "&" makes a single group; that is
    // why the reports are expected to show a sub-total-count of 3.
    define(Kind::tran, "T1", "Three TRANs", "", "cat&mcode");
    extract(Kind::tran, "T1");
  }
};

TEST_F(TranPrint, LastPaymentSkipsStruckOutAndLaterLines) {
  table::Table pa(folder / "krevpa.dbf", false, "Pa2");
  pa.open_index({folder / "krevpa.idx", ""});
  // With marked lines hidden by the table, the struck-out payment would never reach the rule under
  // test and the check would pass for the wrong reason.
  pa.set_hide_deleted(false);
  // The lines of 15dec13, 20dec13 and 10jan14 drop out by mark, by effect and by date, which
  // leaves 01dec13 as the latest date. Its L line comes first in the index, so the payer is
  // BROWN1.
  const auto last = last_payment(pa, fit("SMITJ1", 6), "A", "20140101");
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(last->amount, 2700);  // 20.00 + 7.00 on 01dec13
  EXPECT_EQ(last->yymd, "20131201");
  EXPECT_EQ(rtrim(last->via), "BROWN1");
  EXPECT_FALSE(last_payment(pa, fit("ADAMR1", 6), "A", "20140101").has_value());
}

// Unlike the last payment, these lines are not filtered: the struck-out line, the rate line and
// the one after the stat-date all show. The payer column stays blank where the payer is the
// member, as with SMITJ1 here.
TEST_F(TranPrint, LatestLinesShowTheLastFiveOldestFirstAndMarkStruckOutOnes) {
  table::Table pa(folder / "krevpa.dbf", false, "Pa2");
  pa.open_index({folder / "krevpa.idx", ""});
  pa.set_hide_deleted(false);
  const Vars& v = app().vars;
  std::vector<std::string> five = latest_lines(pa, fit("SMITJ1", 6), "A", v);
  ASSERT_EQ(five.size(), 5u);
  for (std::string& l : five) l = testing::squeezed(l);
  // Six lines: the one of 01oct13 drops out; in index order the L line of 01dec13 comes first.
  EXPECT_EQ(five, (std::vector<std::string>{"01dec13 7.00 L C BROWN1", "01dec13 20.00 R C", "15dec13 99.00 R C (del)",
                                            "20dec13 40.00 / C", "10jan14 55.00 R C"}));
  const std::vector<std::string> none = latest_lines(pa, fit("ADAMR1", 6), "A", v);
  ASSERT_EQ(none.size(), 5u);
  // A member without lines still gets five rows, so the block keeps its height. The dash is byte
  // C4 here and U+2500 in the text read back from the printed page.
  EXPECT_EQ(none[0], std::string(7, '\xC4') + " " + std::string(10, '\xC4') + " \xC4 \xC4 " + std::string(5, '\xC4') + " " +
                         std::string(6, '\xC4'));
}

// Each expected text runs across several columns of one printed row, so it also proves that the
// member's nth line, nth communication line and nth latest line stand side by side.
TEST_F(TranPrint, FiveLineReportPrintsBlocksWithMemberAndLatestLines) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const auto pages = print_pages(krevrp60);
  ASSERT_EQ(pages.size(), 1u) << s.dump();
  std::string all;
  for (const std::string& l : pages[0]) all += l + "\n";
  auto has = [&](const std::string& text) { return all.find(text) != std::string::npos; };
  EXPECT_TRUE(has("mcode aok name/cat/patron comm1/2/3/4/5 idd/from/copies \u2500\u2500\u2500\u2500\u25005\u2500latest")) << all;
  EXPECT_TRUE(has("SMITJ1 John Smith A555 1234 +1 01dec13 7.00 L C BROWN1 rate 30.00/Q")) << all;
  EXPECT_TRUE(has("15dec13 99.00 R C (del) tot_due 25.50")) << all;
  EXPECT_TRUE(has("NOBOD1 *No N&A record")) << all;
  EXPECT_TRUE(has("sub-total-count = 3 ....")) << all;
  EXPECT_TRUE(has("report-id ....... TR/T1 /REP2 - TRANs five-line report")) << all;
  EXPECT_TRUE(has("comm1-5 ......... Any/Night")) << all;
  // An AdHoc TRAN shows no rate; a deleted one its 0.00 with the period.
  EXPECT_TRUE(has("\u2500\u2500\u2500\u2500\u2500\u2500 rate\nAAssociate")) << all;
  EXPECT_TRUE(has("rate 0.00/Q\n")) << all;
}

// Only the words in capitals are replaced; in small letters they remain field names and print the
// codes. A "+" at the very end joins nothing and is left without the two blanks.
TEST(TranSubTotal, TypedKeyPreparedForValuesAndHeading) {
  struct Case {
    std::string typed, expression, heading;
  } cases[] = {
      {"CCODE+CEN+STATE", "tr_cname+\"  \"+tr_cenname+\"  \"+STATE", "Country+CEN-name+STATE"},
      {"ccode+cen+state", "ccode+\"  \"+cen+\"  \"+state", "ccode+cen+state"},
      {"CAT+pd_to_dmy+", "tr_catname+\"  \"+pd_to_dmy+", "CATegory+pd_to_dmy+"},
      {"STATE", "STATE", "STATE"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(subtotal_expression(c.typed), c.expression) << c.typed;
    EXPECT_EQ(subtotal_heading(c.typed), c.heading) << c.typed;
  }
}

TEST_F(TranPrint, SubTotalReportPrintsOneLinePerGroupWithNamesOrCodes) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  struct Case {
    std::string seq;
    std::vector<std::string> want;
  } cases[] = {
      {"CCODE+CEN+STATE&mcode",
       {"count tot_due tot_amt Country+CEN-name+STATE", "2 25.50 1,244.50 United States N1 CA",
        "1 0.00 10.00 ZZ N1 CA", "3 25.50 1,254.50 TOTALS"}},
      {"ccode+cen+state&mcode",
       {"count tot_due tot_amt ccode+cen+state", "2 25.50 1,244.50 US N1 CA", "1 0.00 10.00 ZZ N1 CA"}},
      // A sequence beginning with "&" serves whole as the key.
      {"&ccode", {"count tot_due tot_amt ccode", "2 25.50 1,244.50 US", "1 0.00 10.00 ZZ"}},
  };
  for (const Case& c : cases) {
    // The extract of the set-up, or of the round before, is closed before T2 is defined again with
    // the next sequence.
    ui::kr_close(app());
    define(Kind::tran, "T2", "By place", "", c.seq);
    extract(Kind::tran, "T2");
    const auto pages = print_pages(krevrp62);
    ASSERT_EQ(pages.size(), 1u) << c.seq << s.dump();
    std::string all;
    for (const std::string& l : pages[0]) all += l + "\n";
    // The added line end makes the text match only where the row stops, so nothing may follow the
    // group's name. The US line sums NOBOD1 and SMITJ1: 10.00 + 1,234.50 = 1,244.50. ZZ and N1
    // print as codes even under the capital keys.
    for (const std::string& w : c.want) EXPECT_NE(all.find(w + "\n"), std::string::npos) << c.seq << ": " << w << "\n" << all;
    EXPECT_NE(all.find("report-id ....... TR/T2 /REP3 - TRANs sub-total report"), std::string::npos) << all;
  }
}

TEST_F(TranPrint, OneLineReportPrintsLinesTotalsAndTrailer) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  const auto pages = print_pages(krevrp61);
  ASSERT_EQ(pages.size(), 1u) << s.dump();
  std::string all;
  for (const std::string& l : pages[0]) all += l + "\n";
  auto has = [&](const std::string& text) { return all.find(text) != std::string::npos; };
  EXPECT_TRUE(has("mcode aok name, idd, comm1-7, patron, cc_dd category last_payment via rate tot_due pd_to stat")) << all;
  EXPECT_TRUE(has("AdHoc")) << all;
  EXPECT_TRUE(has("deleted")) << all;
  EXPECT_TRUE(has("NOBOD1 *No N&A record")) << all;
  EXPECT_TRUE(has("SMITJ1 John Smith, 1, A555 1234 AAssociate 27.00 01dec13 BROWN1 30.00/q 25.50 31mar14 +1")) << all;
  EXPECT_TRUE(has("ADAMR1 Rosa Adamo AAssociate \u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500 \u2500")) << all;
  EXPECT_TRUE(has("sub-total-count = 3 ....")) << all;
  EXPECT_TRUE(has("TOTALs = 3")) << all;
  // Only SMITJ1 adds to these totals: 27.00 paid by the stat-date, 30.00 a quarter as 10.00 a
  // month, and 25.50 due. The AdHoc and deleted TRANs are counted but add nothing.
  EXPECT_TRUE(has("27.00 10.00/m 25.50")) << all;
  EXPECT_TRUE(has("report-id ....... TR/T1")) << all;
}

}  // namespace
}  // namespace krev::reports
