/*
 * Checks the date converters by running tables of inputs, each paired with its expected result,
 * through one converter at a time. The settings come from working(), which installs the default
 * month table and a chosen working date, so two-digit years resolve the same way whatever the
 * clock says. Where a converter falls back to the clock, the expected value is read from
 * Date::today() in the test itself. The case tables hold both sides of each boundary, so a changed
 * comparison in the window or the day correction shows up as a failing pair.
 */
#include "platform/value/date_forms.h"

#include <gtest/gtest.h>

#include <vector>

namespace krev {
namespace {

Vars working(const std::string& yymd) {
  Vars v;
  v.set("m_mths", default_month_table());
  // An empty argument leaves the working date unset, which is how a test reaches the fallback to
  // the clock.
  if (!yymd.empty()) v.set("m_yymd", yymd);
  return v;
}

TEST(Dates, MonthTableHasTwelveEntries) {
  const std::string t = default_month_table();
  // ASSERT ends the test here, since substr(88) on a shorter table would throw.
  ASSERT_EQ(t.size(), 96u);
  EXPECT_EQ(t.substr(0, 16), "*jan0131*feb0228");
  EXPECT_EQ(t.substr(88), "*dec1231");
  const Vars v = working("20140105");
  EXPECT_EQ(month_number(v, "OcT"), 10);
  EXPECT_EQ(month_number(v, "xyz"), 0);
  EXPECT_EQ(month_number(v, "an0"), 0);  // letters across two entries are no month
  EXPECT_EQ(month_letters(v, 12), "dec");
  // The converters read the table the settings hold.
  Vars own = working("20140105");
  std::string t2 = t;
  // September is the ninth entry and starts at 8 * 8 = 64; its letters follow the star at 65. The
  // length stays 96, so the table is still accepted.
  t2.replace(65, 3, "spt");
  own.set("m_mths", t2);
  EXPECT_EQ(kr_dmmmy(own, Value("20140915")), "15spt14");
  EXPECT_EQ(krevyymd(own, Value("15SPT14")), "20140915");
  // The changed table no longer has "sep", so the month is 0 and the date impossible.
  EXPECT_EQ(krevyymd(own, Value("15sep14")), "");
}

TEST(Dates, CenturyWindow) {
  // The pairs straddle the window's edges: 24 and 25 in 2014 lie on either side of w + 10, and 8
  // and 10 in 2099 on either side of w - 90 = 2009.
  const std::vector<std::tuple<int, int, int>> cases = {
      {24, 2014, 2024}, {25, 2014, 1925}, {0, 2014, 2000}, {99, 2014, 1999}, {14, 2014, 2014},
      {4, 1995, 2004}, {5, 1995, 1905}, {29, 2014, 1929}, {10, 2000, 2010}, {11, 2000, 1911},
      {9, 2090, 2009}, {0, 2090, 2000}, {99, 2090, 2099}, {99, 2099, 2099}, {10, 2099, 2010},
      {8, 2099, 2108}, {9, 1999, 1909}, {8, 1999, 2008},
  };
  for (const auto& [yy, w, want] : cases) EXPECT_EQ(century_window(yy, w), want) << yy << " in " << w;
}

// One call and its expected answer. The input is a Value, so numbers, logicals and date values can
// stand in the same table as texts.
struct TextCase {
  Value in;
  std::string want;
};

TEST(Dates, KrDmmmy) {
  const Vars v = working("20140105");
  // The day is corrected in ddmmmyy text only: "29feb15" becomes the 28th, while "20150229" and
  // "150231" give the empty text. "00jan14" and "33xyz14" show that day 0 and an unknown month are
  // not repaired.
  const std::vector<TextCase> cases = {
      {Value("15oct97"), "15oct97"},  {Value("15OCT97"), "15oct97"}, {Value("5 JAN14"), "05jan14"},
      {Value(" 5jan14"), "05jan14"},  {Value("29feb15"), "28feb15"}, {Value("31feb15"), "28feb15"},
      {Value("33feb16"), "29feb16"},  {Value("31apr14"), "30apr14"}, {Value("99dec14"), "31dec14"},
      {Value("00jan14"), ""},          {Value("15xyz14"), ""},         {Value("       "), ""},
      {Value("33xyz14"), ""},          {Value("20140105"), "05jan14"}, {Value("19970228"), "28feb97"},
      {Value("20150231"), ""},         {Value("20150229"), ""},        {Value("20160229"), "29feb16"},
      {Value("150231"), ""},           {Value("140105"), "05jan14"},   {Value("971015"), "15oct97"},
      {Value("11111111"), ""},         {Value("99999999"), ""},        {Value("        "), ""},
      {Value(""), ""},                 {Value("15oct1997"), ""},       {Value(12.0), ""},
      {Value(Date::from_ymd(2014, 1, 5)), "05jan14"},                  {Value(Date()), ""},
  };
  // The failure message asks for text() only when the value holds a text, and prints "value" for
  // the others.
  for (const auto& c : cases) EXPECT_EQ(kr_dmmmy(v, c.in), c.want) << (c.in.is_text() ? c.in.text() : "value");
  // A date value needs no working date.
  Vars none;
  EXPECT_EQ(kr_dmmmy(none, Value(Date::from_ymd(1997, 10, 15))), "15oct97");
  // Eight-character text carries its century, so it needs no working date either.
  EXPECT_EQ(kr_dmmmy(none, Value("19971015")), "15oct97");
}

TEST(Dates, KrevYymd) {
  const Vars v = working("20140105");
  // The same impossible days as for kr_dmmmy, but here they give the empty text, because this
  // converter corrects nothing. Text already in yyyymmdd form is refused for its length, and the
  // blank date gives eight blanks, not an empty text.
  const std::vector<TextCase> cases = {
      {Value("15oct97"), "19971015"}, {Value("01jan24"), "20240101"}, {Value("01jan25"), "19250101"},
      {Value("29feb15"), ""},         {Value("29feb16"), "20160229"}, {Value("5 JAN14"), "20140105"},
      {Value("31apr14"), ""},         {Value("00jan14"), ""},         {Value("15xyz14"), ""},
      {Value("20140105"), ""},        {Value(""), ""},                {Value("15oct1997"), ""},
      {Value(Date::from_ymd(2014, 1, 5)), "20140105"},                {Value(Date()), "        "},
      {Value(true), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(krevyymd(v, c.in), c.want) << (c.in.is_text() ? c.in.text() : "value");
  // With a working year ending in 95, 04 is of the next century.
  EXPECT_EQ(krevyymd(working("19950601"), Value("01jan04")), "20040101");
  // 1905 is exactly 1995 - 90, so it stays; 04 in the case above falls below that and moves to
  // 2004.
  EXPECT_EQ(krevyymd(working("19950601"), Value("01jan05")), "19050101");
}

TEST(Dates, KrevDnum) {
  const Vars v = working("20140105");
  EXPECT_EQ(krevdnum(v, Value("05jan14")), Value(Date::from_ymd(2014, 1, 5)));
  EXPECT_EQ(krevdnum(v, Value("20140105")), Value(Date::from_ymd(2014, 1, 5)));
  // This converter gives "11111111" no special meaning, so it comes back as a real date, unlike in
  // kr_dmmmy.
  EXPECT_EQ(krevdnum(v, Value("11111111")), Value(Date::from_ymd(1111, 11, 11)));
  EXPECT_EQ(krevdnum(v, Value("31apr14")), Value(""));
  EXPECT_EQ(krevdnum(v, Value("99999999")), Value(""));
  EXPECT_EQ(krevdnum(v, Value("29feb15")), Value(""));  // no day correction
  EXPECT_EQ(krevdnum(v, Value("        ")), Value(""));
  // None of these is seven or eight characters long, so the system date is expected; "150105"
  // shows that yymmdd is not read here.
  for (const char* other : {"", "x", "150105", "2014010500"}) {
    const Value got = krevdnum(v, Value(other));
    EXPECT_TRUE(got.is_date()) << other;
    if (got.is_date()) {
      // The clock is read twice, once in the converter and once here, and midnight may pass in
      // between, so one day of difference is allowed.
      EXPECT_LE(std::abs(got.date() - Date::today()), 1) << other;
    }
  }
}

TEST(Dates, KrevCdow) {
  const Vars v = working("20140105");
  const std::vector<TextCase> cases = {
      {Value("05jan14"), "Sunday"},  {Value("20140105"), "Sunday"}, {Value("20140106"), "Monday"},
      {Value("15oct97"), "Wednesday"}, {Value("31apr14"), ""},       {Value("20140230"), ""},
      {Value("        "), ""},        {Value(""), ""},              {Value("99999999"), ""},
      {Value(Date::from_ymd(2014, 1, 11)), "Saturday"},              {Value(Date()), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(krevcdow(v, c.in), c.want) << (c.in.is_text() ? c.in.text() : "value");
}

TEST(Dates, Kr6ymd8) {
  // 29 lies past 2014 + 10 and goes to 1929, while 24 is on the bound and stays; under 1995, 04
  // goes forward to 2004.
  const std::vector<std::tuple<const char*, const char*, const char*>> cases = {
      {"20140105", "291025", "19291025"}, {"20140105", "140330", "20140330"}, {"20140105", "241231", "20241231"},
      {"19950601", "040401", "20040401"}, {"19950601", "960401", "19960401"},
      {"20140105", "149999", "20149999"},  // no check of month or day
  };
  for (const auto& [w, in, want] : cases) EXPECT_EQ(kr_6ymd8(working(w), in), want) << in << " in " << w;
}

// Two fixed day numbers anchor the scale, and the other cases are compared with them or with each
// other. The closing loop runs across the end of February 1900, a century year without a leap day,
// where a wrong century rule would put the count one day off.
TEST(Dates, KrDayno) {
  const Vars v = working("20140105");
  EXPECT_EQ(julian_day(2000, 1, 1), 2451545);
  EXPECT_EQ(julian_day(1900, 1, 1), 2415021);
  EXPECT_EQ(kr_dayno(v, Value("20000101")), 2451545);
  EXPECT_EQ(kr_dayno(v, Value("01jan00")), 2451545);
  EXPECT_EQ(kr_dayno(v, Value(Date::from_ymd(2000, 1, 1))), 2451545);
  EXPECT_EQ(kr_dayno(v, Value("11111111")), julian_day(1111, 11, 11));
  EXPECT_EQ(kr_dayno(v, Value("99999999")), julian_day(3000, 12, 31));
  // The open end must sort after real dates, even one as late as 30 December 3000.
  EXPECT_GT(kr_dayno(v, Value("99999999")), kr_dayno(v, Value("30001230")));
  // Six days to 31 December and five more in January make 11.
  EXPECT_EQ(kr_dayno(v, Value("05jan14")) - kr_dayno(v, Value("25dec13")), 11);
  EXPECT_EQ(kr_dayno(v, Value("20140301")) - kr_dayno(v, Value("20140228")), 1);
  EXPECT_EQ(kr_dayno(v, Value(5.0)), 0);
  EXPECT_EQ(kr_dayno(v, Value(Value())), 0);
  // Each text misses the recognised forms in its own way: wrong length, month 13, unknown month
  // letters, or a blank month.
  for (const char* other : {"", "abc", "20141301", "15xyz14", "        "})
    EXPECT_EQ(kr_dayno(v, Value(other)), julian_day(1900, 1, 1)) << other;
  // An impossible date of a recognised form counts on from the month's start.
  EXPECT_EQ(kr_dayno(v, Value("31feb14")), kr_dayno(v, Value("03mar14")));
  // February 2014 has 28 days, so day 31 runs three days into March.
  EXPECT_EQ(kr_dayno(v, Value("20140231")), kr_dayno(v, Value("20140303")));
  // Day numbers agree with the calendar's day count over a long span.
  for (Date d = Date::from_ymd(1899, 12, 25); d < Date::from_ymd(1900, 3, 5); d = d + 1)
    EXPECT_EQ(kr_dayno(v, Value(d)) - kr_dayno(v, Value(Date::from_ymd(1899, 12, 25))), d - Date::from_ymd(1899, 12, 25));
}

TEST(Dates, WorkingYearFallsBackToTheClock) {
  EXPECT_EQ(working_year(working("20140105")), 2014);
  Vars d;
  d.set("m_yymd", Date::from_ymd(1995, 6, 1));
  EXPECT_EQ(working_year(d), 1995);
  EXPECT_EQ(working_year(working("")), Date::today().year());
  // Eight blanks are long enough for a year but hold no digits, so the clock decides.
  EXPECT_EQ(working_year(working("        ")), Date::today().year());
  // Without a table in the settings the installation's table serves.
  Vars bare;
  bare.set("m_yymd", "20140105");
  EXPECT_EQ(kr_dmmmy(bare, Value("15OCT97")), "15oct97");
}

}  // namespace
}  // namespace krev
