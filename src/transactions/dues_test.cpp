/*
 * Feeds hand-built line lists to compute_dues and compares the written fields with figures worked
 * out by hand in whole cents and days. Two small builders make the rate and payment lines, and a
 * shared table of worked examples drives both the field-by-field test and the repeat-run test. The
 * remaining tests take one rule each, such as AdHoc settlement, the stop at the stat-date,
 * rounding, the far-date cap and refused input. The month helpers are also tested directly,
 * because paid-to dates and statuses are measured in 28-day months.
 */
#include "transactions/dues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krev::transactions {
namespace {

// The first letter of the period gives the months, so the tests write full five-character texts
// only to look like stored lines. An amount of 0 is legal and ends the charging, as the AdHoc and
// deleted cases use it.
DuesLine rate(const char* yymd, Cents amt, const char* period) { return {yymd, '/', period, amt}; }
// The text is five blanks because a payment names no period. Pass 'L', 'N' or another letter to
// test effects other than the default R.
DuesLine pay(const char* yymd, Cents amt, char eff = 'R') { return {yymd, eff, "     ", amt}; }

// One row of the table: the inputs, then the expected fields. Rows are filled by position, so a
// new member must be added in the same place in each row.
struct Example {
  const char* what;
  std::vector<DuesLine> lines;
  const char* stat_date;
  Cents rate;
  int per;
  const char* paid_to;
  Cents bill;
  const char* status;
  Cents total;
};

// The worked examples of the engine, each to the cent and the day.
const std::vector<Example>& examples() {
  // A bill covers whole periods, including one that has just begun. Paid to 1 January 2025 and
  // read on that day, the yearly TRAN owes the next 120.00; seven full months behind at 15.00 a
  // month gives 8 x 15.00 = 120.00. The status counts months instead: 1 February to 30 June is 4
  // months 27 days, rounded to -5. A deleted TRAN shows its exact balance: nine months at 120.00 a
  // year is 90.00, so 120.00 paid leaves -30.00.
  static const std::vector<Example> kExamples = {
      {"a year paid ahead", {rate("20240101", 12000, "Year "), pay("20240101", 12000)},
       "20240630", 12000, 12, "20250101", 0, "+6", 12000},
      {"the same, behind", {rate("20240101", 12000, "Year "), pay("20240101", 12000)},
       "20250315", 12000, 12, "20250101", 12000, "-3", 12000},
      {"paid exactly to the stat-date",
       {rate("20240101", 12000, "Year "), pay("20240101", 12000)}, "20250101", 12000, 12,
       "20250101", 12000, "+0", 12000},
      {"monthly, five behind", {rate("20240101", 1000, "Month"), pay("20240101", 1000)},
       "20240630", 1000, 1, "20240201", 5000, "-5", 1000},
      {"days above 28 count as 28", {rate("20240131", 3000, "Qyear"), pay("20240131", 3000)},
       "20240531", 3000, 3, "20240428", 3000, "-1", 3000},
      {"a change of rate", {rate("20240101", 12000, "Year "), rate("20240701", 1500, "Month")},
       "20241001", 1500, 1, "20240301", 12000, "-7", 0},
      {"a low-effect payment", {rate("20240101", 12000, "Year "), pay("20240101", 12000, 'L')},
       "20240630", 12000, 12, "20240101", 12000, "-6", 12000},
      {"the status is limited to +9", {rate("20240101", 1000, "Year "), pay("20240101", 10000)},
       "20240630", 1000, 12, "20340101", 0, "+9", 10000},
      {"AdHoc", {rate("20240101", 0, "AdHoc"), pay("20240201", 5000)}, "20240630", 0, 0,
       "20240201", 0, "-5", 5000},
      {"AdHoc closes the year owed",
       {rate("20230101", 12000, "Year "), rate("20240101", 0, "AdHoc"), pay("20240201", 5000)},
       "20240630", 0, 0, "20240201", 7000, "-5", 5000},
      {"below 0.50 is no bill",
       {rate("20230101", 1200, "Year "), pay("20230101", 1170), rate("20240101", 0, "AdHoc")},
       "20240630", 0, 0, "20240101", 0, "-6", 1170},
      {"deleted and overpaid",
       {rate("20230101", 12000, "Year "), pay("20230101", 12000), rate("20231001", 0, "Year ")},
       "20240630", 0, 12, "20231001", -3000, "  ", 12000},
      {"rateless", {pay("20240301", 2500)}, "20240630", 0, 12, "20240301", -2500, "  ", 2500},
      {"dated after the stat-date", {rate("20240715", 1000, "Month"), pay("20240715", 1000)},
       "20240630", 0, 12, "20240628", 0, "  ", 0},
      {"a payment after the stat-date counts nowhere",
       {rate("20240101", 12000, "Year "), pay("20240101", 12000), pay("20240801", 5000)},
       "20240630", 12000, 12, "20250101", 0, "+6", 12000},
      {"exact 28ths: 1.25 against 10.00 a month",
       {rate("20240101", 1000, "Month"), pay("20240101", 125)}, "20240630", 1000, 1, "20240104",
       6000, "-6", 125},
  };
  return kExamples;
}

TEST(Dues, WorkedExamples) {
  for (const Example& e : examples()) {
    SCOPED_TRACE(e.what);
    DuesResult r = compute_dues(e.lines, e.stat_date);
    // The from date is that of the first line even when that line lies after the stat-date and is
    // not walked. front() needs at least one line in each row, so the case without lines has its
    // own test.
    EXPECT_EQ(r.from_yymd, e.lines.front().yymd);
    EXPECT_EQ(r.rate, e.rate);
    EXPECT_EQ(r.per, e.per);
    EXPECT_EQ(r.pd_to_yymd, e.paid_to);
    EXPECT_EQ(r.tot_due, e.bill);
    EXPECT_EQ(r.stat, e.status);
    EXPECT_EQ(r.tot_amt, e.total);
    EXPECT_FALSE(r.capped);
  }
}

// After an AdHoc rate line nothing more accrues; payments only move the balance towards zero and
// stop there. The paid-to date moves to a payment that settles, and stays at the AdHoc date for
// refunds and no-effect lines.
TEST(Dues, AdHocPaymentsSettleButNeverTurnADebtIntoACredit) {
  struct Case {
    const char* what;
    std::vector<DuesLine> after_adhoc;  // after a year at 120.00 from 01jan23, then AdHoc 01jan24
    Cents first_payment;                // paid 01jan23
    const char* paid_to;
    Cents bill;
    const char* status;
    Cents total;
  };
  // Paying 200.00 against the year's 120.00 leaves a credit of 80.00. A refund of 30.00 brings it
  // to 50.00, and a further 100.00 stops at 0 instead of making a debt. The total still adds every
  // amount: 200.00 - 30.00 - 100.00 = 70.00.
  const Case cases[] = {
      {"a refund out of a credit", {pay("20240201", -3000)}, 20000, "20240101", -5000, "-6",
       17000},
      {"a refund larger than the credit clears it",
       {pay("20240201", -3000), pay("20240301", -10000)}, 20000, "20240101", 0, "-6", 7000},
      {"a refund while owing changes nothing owed", {pay("20240201", -1000)}, 0, "20240101",
       12000, "-6", -1000},
      {"an overpayment clears the debt and no more", {pay("20240201", 20000)}, 0, "20240201", 0,
       "-5", 20000},
      {"a low-effect payment settles too", {pay("20240201", 5000, 'L')}, 0, "20240201", 7000,
       "-5", 5000},
      {"a no-effect line counts nowhere", {pay("20240201", 5000, 'N')}, 0, "20240101", 12000,
       "-6", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<DuesLine> lines = {rate("20230101", 12000, "Year ")};
    // A first payment of 0 means no payment line at all, so those cases reach the AdHoc line owing
    // the full 120.00.
    if (c.first_payment) lines.push_back(pay("20230101", c.first_payment));
    lines.push_back(rate("20240101", 0, "AdHoc"));
    // The later payments go last because compute_dues expects its lines in index order and takes
    // them as they come.
    lines.insert(lines.end(), c.after_adhoc.begin(), c.after_adhoc.end());
    DuesResult r = compute_dues(lines, "20240630");
    EXPECT_EQ(r.per, 0);
    EXPECT_EQ(r.pd_to_yymd, c.paid_to);
    EXPECT_EQ(r.tot_due, c.bill);
    EXPECT_EQ(r.stat, c.status);
    EXPECT_EQ(r.tot_amt, c.total);
  }
}

TEST(Dues, ARateChangeOwesEachRateForItsMonths) {
  // 60.00 for six months at 120.00 a year and 45.00 for three at 15.00 a month: 105.00 owed
  // stands seven months at 15.00 before the stat-date.
  DuesResult r = compute_dues({rate("20240101", 12000, "Year "), rate("20240701", 1500, "Month")},
                              "20241001");
  EXPECT_EQ(r.pd_to_yymd, "20240301");
  // Measures the distance back with months28, so the paid-to date and the month difference are
  // checked against each other.
  EXPECT_EQ(months28(r.pd_to_yymd, "20241001"), 7 * 28);
}

// Calls the engine twice on the same input and expects equal results. The defaulted operator==
// also covers the walked count, which the worked examples do not compare.
TEST(Dues, ASecondRunOnItsOwnResultChangesNothing) {
  for (const Example& e : examples()) {
    SCOPED_TRACE(e.what);
    EXPECT_EQ(compute_dues(e.lines, e.stat_date), compute_dues(e.lines, e.stat_date));
  }
}

TEST(Dues, NoLinesIsADeletedTranThatIsNotLive) {
  DuesResult r = compute_dues({}, "20240630");
  EXPECT_EQ(r.rate, 0);
  EXPECT_EQ(r.per, 12);
  // Blank dates keep their full width of eight characters; an empty string would fail here.
  EXPECT_EQ(r.from_yymd, "        ");
  EXPECT_EQ(r.pd_to_yymd, "        ");
  EXPECT_EQ(r.tot_due, 0);
  EXPECT_EQ(r.stat, "  ");
  EXPECT_EQ(r.tot_amt, 0);
  EXPECT_FALSE(is_live(r.stat, r.tot_due));
}

// 100000.00 paid at 1.00 a year is a credit of 100000 years. The date, bill and status take their
// fixed far values, while the total paid stays exact.
TEST(Dues, ACreditPastTheYear9999StandsAtAFarDate) {
  DuesResult r = compute_dues({rate("20240101", 100, "Year "), pay("20240101", 10000000)},
                              "20240630");
  EXPECT_TRUE(r.capped);
  EXPECT_EQ(r.pd_to_yymd, kFarPaidTo);
  EXPECT_EQ(r.tot_due, 0);
  EXPECT_EQ(r.stat, "+9");
  EXPECT_EQ(r.tot_amt, 10000000);
}

TEST(Dues, TheWalkStopsAtTheStatDate) {
  DuesResult r = compute_dues(
      {rate("20240101", 12000, "Year "), pay("20240101", 12000), pay("20240801", 5000)},
      "20240630");
  // The August payment is after the stat-date, so the walk takes the first two lines and leaves it
  // out.
  EXPECT_EQ(r.walked, 2u);
  r = compute_dues({rate("20240101", 12000, "Year ")}, "20240630");
  EXPECT_EQ(r.walked, 1u);
}

TEST(Dues, HalvesAreRoundedAwayFromZero) {
  // 1.25 a month paid 01jan24 against 10.00 owed from 01jan24: 5 months 23.5 days owed at
  // 30jun24 (in 28ths exactly), so the paid-to date is 24 days back, not 23.
  DuesResult r = compute_dues({rate("20240101", 1000, "Month"), pay("20240101", 125)}, "20240630");
  EXPECT_EQ(r.pd_to_yymd, "20240104");
  // A status of exactly half a month ahead rounds up: paid to 15jan24 at 01jan24 is 14 days.
  EXPECT_EQ(status_text(1), "+1");
  EXPECT_EQ(months_after("20240101", 1, 56), "20240102");   // half a day rounds to a day
  // Rounding applies to the size of the step, not to the resulting date, so going back half a day
  // also moves a whole day.
  EXPECT_EQ(months_before("20240115", 1, 56), "20240114");
}

TEST(Dues, DateSplits) {
  struct Case {
    const char* d;
    long long num, den;
    const char* before;
    const char* after;
  };
  // 25/2 months splits into one year, no months and 14 days. Back from 1 March 2024 that is 1
  // March 2023, then 14 days into a 28-day February, giving the 15th. A step of 0 still turns day
  // 30 into 28. In the last row the year 1897 is raised to 1900 and the month and day are kept.
  const Case cases[] = {
      {"20240630", 0, 1, "20240628", "20240628"},
      {"20240115", 1, 2, "20240101", "20240201"},   // 14 days
      {"20240301", 25, 2, "20230215", "20250315"},  // a year and half a month
      {"20240105", 1, 4, "20231226", "20240112"},   // 7 days across the year end
      {"19000301", 36, 1, "19000301", "19030301"},  // never before 1900
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.d);
    EXPECT_EQ(months_before(c.d, c.num, c.den), c.before);
    EXPECT_EQ(months_after(c.d, c.num, c.den), c.after);
  }
  // One year past 9999 does not fit in yyyymmdd, and the empty text reports that to the caller.
  EXPECT_EQ(months_after("99990101", 12, 1), "");
  // Day 31 counts as 28, so 31 January to 28 February is exactly one month. The next line shows
  // that the difference is negative when the second date is earlier.
  EXPECT_EQ(months28("20240131", "20240228"), 28);
  EXPECT_EQ(months28("20240301", "20240101"), -56);
  // A blank date counts as year, month and day 0, so the distance to 1 January of year 1 is 13
  // months and 1 day.
  EXPECT_EQ(months28("        ", "00010101"), (12 + 1) * 28 + 1);
}

TEST(Dues, BadInputIsATypedError) {
  // The first three cases are a blank date, a day that February lacks and a letter among the
  // digits; the fourth is a blank stat-date. Each must throw and not be read as some nearby date.
  EXPECT_THROW(compute_dues({pay("        ", 100)}, "20240630"), DuesError);
  EXPECT_THROW(compute_dues({pay("20240231", 100)}, "20240630"), DuesError);
  EXPECT_THROW(compute_dues({pay("2024x101", 100)}, "20240630"), DuesError);
  EXPECT_THROW(compute_dues({pay("20240101", 100)}, "        "), DuesError);
  EXPECT_THROW(compute_dues({rate("20240101", 1000, "Zyear")}, "20240630"), DuesError);
  EXPECT_THROW(compute_dues({rate("20240101", -1000, "Year ")}, "20240630"), DuesError);
  // A bill wider than its field: 9999999.99 a month for twelve months behind.
  EXPECT_THROW(compute_dues({rate("20230101", kMaxAmount10, "Month")}, "20240101"), DuesError);
  // A period name that is no period is harmless on a rate line of 0.00 (a deleted TRAN).
  EXPECT_NO_THROW(compute_dues({rate("20240101", 0, "Zyear")}, "20240630"));
  // An unknown effect letter changes nothing and counts nowhere.
  DuesResult r = compute_dues({rate("20240101", 12000, "Year "), pay("20240101", 12000, 'Q')},
                              "20240630");
  EXPECT_EQ(r.tot_amt, 0);
  // With the payment ignored, the paid-to date stays at the start of the rate.
  EXPECT_EQ(r.pd_to_yymd, "20240101");
}

}  // namespace
}  // namespace krev::transactions
