#include "ui/calendar.h"

#include <gtest/gtest.h>

#include "platform/keys/keys.h"
#include "support/driver.h"

namespace krev::ui {
namespace {

using screen::Attr;
using test::Session;

const Attr kNor{7, 0};    // m_clr_nor "W/N ,N/W": text
const Attr kField{0, 7};  // its second pair: the highlighted day

// The calendar's inside starts at row 3, column 43 of the screen (window at row 2, column 42).
constexpr int kTop = 3, kLeft = 43;

struct CalendarTest : ::testing::Test {
  Session s;
  CalendarTest() { set_working_date("22jan14", "20140122"); }
  App& app() { return s.app(); }
  void set_working_date(const char* dmmy, const char* yymd) {
    app().vars.set("m_dmmy", dmmy);
    app().vars.set("m_yymd", yymd);
    app().vars.set("m_clr_nor", "W/N ,N/W ");
    app().vars.set("m_clr_hdg", "W+/B ,N/W ");
    app().vars.set("m_clr_inv", "N/W ,W+/B ");
  }
  // The inside row R of the calendar window.
  std::string row(int r) { return s.raw_row(kTop + r).substr(kLeft, 36); }
  // The day shown highlighted, as its two digits ("" when none is).
  std::string highlighted() {
    std::string found;
    for (int r = 3; r <= 8; ++r)
      for (int c = 2; c <= 32; c += 5)
        if (s.cell(kTop + r, kLeft + c).attr == kField)
          found += s.raw_row(kTop + r).substr(kLeft + c, 2);
    return found;
  }
};

TEST_F(CalendarTest, PatternOfTheArgument) {
  struct Case {
    const char* arg;
    const char* pattern;
  } cases[] = {
      {"15oct97", "ddmmmyy"}, {"       ", "ddmmmyy"}, {"15oct", "ddmmm"},  {"3 oct", "ddmmm"},
      {"oct97", "mmmyy"},     {"Dec14", "mmmyy"},     {"oct", "mmm"},      {"Jan", "mmm"},
      {"97", "yy"},           {"", "yy"},             {"xyz", "yy"},       {"9oct7", "yy"},
      {"15oct1997", "yy"},    {"Bct", "yy"},
  };
  for (const auto& c : cases) EXPECT_EQ(calendar_pattern(c.arg), c.pattern) << c.arg;
}

TEST_F(CalendarTest, StartingDayAndAnswerByPattern) {
  struct Case {
    const char* arg;
    const char* pattern;
    const char* start;  // yyyymmdd
    const char* answer;  // of the starting day
  } cases[] = {
      {"15oct97", "ddmmmyy", "19971015", "15oct97"},
      {"15OCT97", "ddmmmyy", "19971015", "15oct97"},
      {"oct97", "mmmyy", "19971015", "oct97"},
      {"oct", "mmm", "20141015", "oct"},  // the working year
      {"15oct", "ddmmm", "20141015", "15oct"},
      {"97", "yy", "19970115", "97"},
      {"24", "yy", "20240115", "24"},     // the century window of the working year 2014
      {"25", "yy", "19250115", "25"},
      {"31feb97", "ddmmmyy", "20140122", "22jan14"},  // no such day: the working date
      {"       ", "ddmmmyy", "20140122", "22jan14"},  // an empty date field
      {"", "yy", "20140122", "14"},
      {"xyz97", "mmmyy", "20140122", "jan14"},
      {"1", "yy", "20140122", "14"},  // too short to make a date
  };
  for (const auto& c : cases) {
    Date d = calendar_start(app().vars, c.arg, c.pattern);
    EXPECT_EQ(d.yyyymmdd(), c.start) << c.arg;
    EXPECT_EQ(calendar_answer(app().vars, d, c.pattern), c.answer) << c.arg;
  }
}

TEST_F(CalendarTest, FirstAndLastDayOfTheMonth) {
  struct Case {
    int y, m, d;
    const char* first;
    const char* last;
  } cases[] = {
      {2016, 2, 10, "20160201", "20160229"}, {2015, 2, 28, "20150201", "20150228"},
      {1997, 12, 31, "19971201", "19971231"}, {2000, 4, 1, "20000401", "20000430"},
  };
  for (const auto& c : cases) {
    Date d = Date::from_ymd(c.y, c.m, c.d);
    EXPECT_EQ(kr_dom_f(d).yyyymmdd(), c.first);
    EXPECT_EQ(kr_dom_l(d).yyyymmdd(), c.last);
  }
  EXPECT_TRUE(kr_dom_f(Date()).blank());
  EXPECT_TRUE(kr_dom_l(Date()).blank());
}

TEST_F(CalendarTest, ShowsTheMonthWithTheDayHighlighted) {
  auto r = s.run([](App& a) { kr_caldr(a, "15oct97"); });
  ASSERT_TRUE(r.script_ended);
  EXPECT_EQ(s.raw_row(2).substr(42, 38),
            "\xDA" + std::string(13, '\xC4') + " Calendar" + std::string(14, '\xC4') + "\xBF")
      << s.dump();
  EXPECT_EQ(row(0), "            1997 October            ");
  EXPECT_EQ(row(1), " Sun  Mon  Tue  Wed  Thu  Fri  Sat  ");
  // 1 October 1997 was a Wednesday.
  EXPECT_EQ(row(3), "                 01   02   03   04  ");
  EXPECT_EQ(row(5), "  12   13   14   15   16   17   18  ");
  EXPECT_EQ(row(7), "  26   27   28   29   30   31       ");
  EXPECT_EQ(row(8), std::string(36, ' '));
  EXPECT_EQ(highlighted(), "15");
  EXPECT_EQ(s.cell(kTop + 5, kLeft + 12).attr, kNor);
  EXPECT_NE(row(9).find("eXit"), std::string::npos) << row(9);
  EXPECT_EQ(s.raw_row(kTop + 9).substr(kLeft + 11, 4), "\x1B\x1A\x18\x19");
}

TEST_F(CalendarTest, ArrowsMoveTheDayAndChangeTheMonth) {
  struct Case {
    const char* arg;
    const char* keys;
    const char* heading;      // trimmed row 0 while waiting after the keys
    const char* highlighted;  // the day highlighted then
    const char* answer;       // after Enter
  } cases[] = {
      {"15oct97", "{Right}", "1997 October", "16", "16oct97"},
      {"15oct97", "{Left}{Left}{Down}", "1997 October", "20", "20oct97"},
      {"31oct97", "{Right}", "1997 November", "01", "01nov97"},
      {"01oct97", "{Up}", "1997 September", "24", "24sep97"},
      {"oct97", "", "1997 October", "15", "oct97"},
      {"oct", "{Down}{Down}{Down}", "2014 November", "05", "nov"},
      {"       ", "", "2014 January", "22", "22jan14"},
      {"31feb97", "", "2014 January", "22", "22jan14"},
      {"01jan14", "{Left}", "2013 December", "31", "31dec13"},
      {"15oct97", "{PgUp}", "1997 October", "08", "08oct97"},  // PgUp stands for the up arrow
  };
  for (const auto& c : cases) {
    std::string answer;
    s.keys(c.keys);
    auto r = s.run([&](App& a) { answer = kr_caldr(a, c.arg); });
    ASSERT_TRUE(r.script_ended) << c.arg << c.keys;
    std::string heading = row(0);
    heading = heading.substr(heading.find_first_not_of(' '));
    heading = heading.substr(0, heading.find_last_not_of(' ') + 1);
    EXPECT_EQ(heading, c.heading) << c.arg << c.keys;
    EXPECT_EQ(highlighted(), c.highlighted) << c.arg << c.keys;
    // Again with Enter after the keys, for the answer.
    s.keys(std::string(c.keys) + "{Enter}");
    r = s.run([&](App& a) { answer = kr_caldr(a, c.arg); });
    EXPECT_TRUE(r.finished) << c.arg << c.keys;
    EXPECT_EQ(answer, c.answer) << c.arg << c.keys;
  }
}

TEST_F(CalendarTest, SaturdayFirstUsesAllSixRows) {
  s.keys("{Right}");  // 1 November 1997 was a Saturday
  auto r = s.run([](App& a) { kr_caldr(a, "31oct97"); });
  ASSERT_TRUE(r.script_ended);
  EXPECT_EQ(row(3), "                                01  ");
  EXPECT_EQ(row(8), "  30                                ");
  EXPECT_EQ(highlighted(), "01");
  // Back into October, which needs five rows: the sixth is cleared.
  s.keys("{Right}{Left}");
  r = s.run([](App& a) { kr_caldr(a, "31oct97"); });
  ASSERT_TRUE(r.script_ended);
  EXPECT_EQ(row(8), std::string(36, ' '));
  EXPECT_EQ(highlighted(), "31");
}

TEST_F(CalendarTest, EscGivesTheArgumentBackAndEverythingIsRestored) {
  struct Case {
    const char* arg;
    const char* keys;
    const char* answer;
  } cases[] = {
      {"15oct97", "{Right}{Right}{Esc}", "15oct97"},
      {"       ", "{Esc}", "       "},
      {"15oct97", "yq{Right}x", "16oct97"},  // keys outside the set ring the bell; x answers
  };
  for (const auto& c : cases) {
    Session t;
    t.app().vars.set("m_yymd", "20140122");
    t.app().vars.set("m_dmmy", "22jan14");
    int bound_runs = 0;
    t.app().kb.bind(keys::kF3, [&] { ++bound_runs; });
    t.app().scr.show_cursor(true);
    t.app().kb.arm_escape(true);
    t.app().vars.set("m_cmenu", "24 00something00");
    std::string var = c.arg;
    t.keys(c.keys);
    std::string answer;
    auto r = t.run([&](App& a) { answer = kr_caldr_into(a, var); });
    ASSERT_TRUE(r.finished) << c.keys;
    EXPECT_EQ(answer, c.answer) << c.keys;
    EXPECT_EQ(var, c.answer) << c.keys;
    EXPECT_TRUE(t.app().kb.bound(keys::kF3));
    EXPECT_EQ(t.app().kb.binding_depth(), 0u);
    EXPECT_TRUE(t.app().scr.cursor_shown());
    EXPECT_TRUE(t.app().kb.escape_armed());
    EXPECT_EQ(t.app().scr.active_window(), 0);
    EXPECT_EQ(t.app().vars.text("m_cmenu"), "");
    EXPECT_FALSE(t.contains("Calendar"));
    EXPECT_EQ(bound_runs, 0);
  }
}

TEST_F(CalendarTest, GivenPatternWins) {
  s.keys("{Down}{Enter}");
  std::string answer;
  s.run([&](App& a) { answer = kr_caldr(a, "15oct97", "mmm"); });
  // In pattern mmm the month comes from the first three characters: "15o" is no month, so the
  // calendar opens on the working date.
  EXPECT_EQ(answer, "jan");
  s.keys("{Enter}");
  s.run([&](App& a) { answer = kr_caldr(a, "oct97", "ddmmmyy"); });
  EXPECT_EQ(answer, "22jan14");  // "oct97" is no ddmmmyy date
  s.keys("{Enter}");
  s.run([&](App& a) { answer = kr_caldr(a, "15oct97", "nonsense"); });
  EXPECT_EQ(answer, "15oct97");  // an unknown pattern: worked out from the argument
}

}  // namespace
}  // namespace krev::ui
