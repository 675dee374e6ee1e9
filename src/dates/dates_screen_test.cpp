#include "dates/dates_screen.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "platform/value/mem_file.h"
#include "support/driver.h"
#include "platform/value/date_forms.h"

namespace krev::dates {
namespace {

using test::Session;

const screen::Attr kInv{0, 7};  // m_clr_inv "N/W"

// A data folder whose dates were set on 22 January 2014 (a Wednesday), automatic dates off.
std::unique_ptr<Session> folder() {
  auto s = std::make_unique<Session>();
  s->enter_folder("Parvane");
  Vars& v = s->app().vars;
  v.set("m_clr_nor", "W/N ,N/W ");
  v.set("m_clr_hdg", "W+/B ,N/W ");
  v.set("m_clr_inv", "N/W ,W+/B ");
  v.set("m_clr_fls", "R+/N ,N/R ");
  v.set("m_coy", "Parvane Inc");
  v.set("m_dmmy", "22jan14");
  v.set("m_yymd", "20140122");
  v.set("m_dow", "Wednesday");
  v.set("m_sta_dmmy", "31jan14");
  v.set("m_sta_yymd", "20140131");
  v.set("m_prf_dmmy", "12jan14");
  v.set("m_prf_yymd", "20140112");
  v.set("m_autoda", "N");
  return s;
}

const Date k22jan14 = Date::from_ymd(2014, 1, 22);

// Summer-time periods in the home folder: one from the first Sunday of October 2012 to the
// first Sunday of April 2013, which the roll to a working date in 2014 moves a year on.
void write_periods(Session& s) {
  Vars tz;
  tz.set("tz_stcs", std::string("121007130407") + std::string(72, ' '));
  mem_save(s.home() / "krevtz.mem", tz);
}
std::string periods(Session& s) {
  Vars tz;
  mem_restore(s.home() / "krevtz.mem", tz);
  return tz.text("tz_stcs").substr(0, 12);
}

TEST(DatesScreenParts, AutomaticDates) {
  struct Case {
    Date today;
    const char* previous_freeze;
    WorkingDates want;
  } cases[] = {
      {Date::from_ymd(2014, 1, 31), "", {"31jan14", "31jan14", "21jan14"}},
      {Date::from_ymd(2014, 2, 1), "", {"01feb14", "28feb14", "22jan14"}},
      {Date::from_ymd(2016, 2, 1), "", {"01feb16", "29feb16", "22jan16"}},
      {Date::from_ymd(2014, 12, 15), "", {"15dec14", "31dec14", "05dec14"}},
      {Date::from_ymd(2014, 1, 22), "02jan14", {"22jan14", "31jan14", "12jan14"}},  // 20 days ago
      {Date::from_ymd(2014, 1, 22), "19jan14", {"22jan14", "31jan14", "19jan14"}},  // 3 days ago
      {Date::from_ymd(2014, 1, 22), "12jan14", {"22jan14", "31jan14", "12jan14"}},
      {Date::from_ymd(2014, 1, 22), "31xyz14", {"22jan14", "31jan14", "12jan14"}},  // no date
      {Date::from_ymd(2014, 1, 22), "       ", {"22jan14", "31jan14", "12jan14"}},
  };
  for (const auto& c : cases) {
    Vars v;
    v.set("m_yymd", "20140122");
    v.set("m_prf_dmmy", c.previous_freeze);
    EXPECT_EQ(automatic_dates(v, c.today), c.want) << c.today.yyyymmdd() << c.previous_freeze;
  }
}

TEST(DatesScreenParts, DayCounts) {
  struct Case {
    long n;
    const char* shown;
  } cases[] = {
      {0, "      0"},    {-10, "    -10"},  {999, "    999"},     {1234, "  1,234"},
      {-1234, " -1,234"}, {-99999, "-99,999"}, {999999, "999,999"}, {1000000, "*******"},
      {-999999, "*******"},
  };
  for (const auto& c : cases) EXPECT_EQ(day_count_text(c.n), c.shown) << c.n;
}

TEST(DatesScreen, ShowsTheThreeDates) {
  auto s = folder();
  auto r = s->run([](ui::App& a) { dates_screen(a, "Ask", Date::from_ymd(2014, 1, 24)); });
  ASSERT_TRUE(r.script_ended);
  EXPECT_NE(s->row(0).find(" Dates "), std::string::npos) << s->dump();
  EXPECT_EQ(s->row(5).substr(14), "Turn Krev's Auto-Date on ? N         Y/N" + std::string(26, ' '));
  EXPECT_EQ(s->row(6).substr(69, 5), "Day #");
  EXPECT_EQ(s->row(7).substr(69), "─────" + std::string(6, ' '));
  // Label, date, weekday at column 51 and the days from the system date ending at column 73.
  auto line = [](const char* label, const char* dmmy, std::string weekday, const char* days) {
    weekday.resize(9, ' ');
    return std::string(label) + dmmy + "   " + weekday + std::string(7, ' ') + days;
  };
  EXPECT_EQ(s->row(8).substr(14, 60), line("Window's           date =  ", "24jan14", "Friday", "      0"));
  EXPECT_EQ(s->row(10).substr(14, 60), line("Krev's       today-date =  ", "22jan14", "Wednesday", "     -2"));
  EXPECT_EQ(s->row(12).substr(14, 60), line("Krev's        stat-date =  ", "31jan14", "Friday", "      7"));
  EXPECT_EQ(s->row(14).substr(14, 60), line("Krev's  P&R-freeze-date =  ", "12jan14", "Sunday", "    -12"));
  EXPECT_EQ(s->cell(10, 41).attr, kInv);
  EXPECT_EQ(s->cell(14, 47).attr, kInv);
}

// The system date carries its own century: twelve years after the working date it is still
// shown with its own weekday, not that of the same ddmmmyy a century earlier.
TEST(DatesScreen, SystemDateFarFromTheWorkingDateKeepsItsWeekday) {
  auto s = folder();
  auto r = s->run([](ui::App& a) { dates_screen(a, "Ask", Date::from_ymd(2026, 12, 21)); });
  ASSERT_TRUE(r.script_ended);
  EXPECT_EQ(s->row(8).substr(41, 17), "21dec26   Monday ") << s->dump();
}

TEST(DatesScreen, AutomaticModes) {
  struct Case {
    const char* what;
    const char* mode;
    const char* keys;
    Date system_date;
    WorkingDates want;
    int reindexes;
    int bells;
  } cases[] = {
      // The first automatic run in a new month moves the stat-date: reindex and check runs.
      {"NoAsk, new month", "NoAsk", "", Date::from_ymd(2014, 2, 1), {"01feb14", "28feb14", "22jan14"}, 1, 0},
      {"NoAsk, same month", "NoAsk", "", Date::from_ymd(2014, 1, 31), {"31jan14", "31jan14", "21jan14"}, 0, 0},
      {"Ask, Y", "Ask", "Y", Date::from_ymd(2014, 1, 25), {"25jan14", "31jan14", "15jan14"}, 0, 0},
      {"Ask, a", "Ask", "a", Date::from_ymd(2014, 1, 25), {"25jan14", "31jan14", "15jan14"}, 0, 0},
      // Other answers ring the bell and keep the cursor on the answer.
      {"Ask, q then A", "Ask", "qA", Date::from_ymd(2014, 3, 3), {"03mar14", "31mar14", "21feb14"}, 1, 1},
  };
  for (const auto& c : cases) {
    auto s = folder();
    write_periods(*s);
    if (std::string(c.mode) == "NoAsk") s->app().vars.set("m_autoda", "Y");
    int reindexes = 0;
    s->app().reindex_and_check = [&](ui::App&) { ++reindexes; };
    s->keys(c.keys);
    auto r = s->run([&](ui::App& a) { dates_screen(a, c.mode, c.system_date); });
    ASSERT_TRUE(r.finished) << c.what << "\n" << s->dump();
    const Vars& v = s->app().vars;
    EXPECT_EQ((WorkingDates{v.text("m_dmmy"), v.text("m_sta_dmmy"), v.text("m_prf_dmmy")}), c.want)
        << c.what;
    EXPECT_EQ(v.text("m_yymd"), c.system_date.yyyymmdd()) << c.what;
    EXPECT_EQ(v.text("m_dow"), c.system_date.weekday_name()) << c.what;
    EXPECT_EQ(v.text("m_prf_yymd").substr(0, 4), "2014") << c.what;
    EXPECT_EQ(v.text("m_autoda"), "Y") << c.what;  // an answer A is stored as Y
    EXPECT_EQ(v.text("m_sta_yymd"), "20140131") << c.what;  // left to reindex and check
    EXPECT_EQ(reindexes, c.reindexes) << c.what;
    EXPECT_EQ(s->bells(), c.bells) << c.what;
    EXPECT_EQ(periods(*s), "131006140406") << c.what;  // rolled to the new working date
    EXPECT_EQ(s->row(0), std::string(80, ' ')) << c.what;  // the screen is cleared
  }

  // Answering A stores Y; the next opening shows Y.
  auto s = folder();
  s->keys("A");
  s->run([](ui::App& a) { dates_screen(a, "Ask", k22jan14); });
  auto r = s->run([](ui::App& a) { dates_screen(a, "Ask", k22jan14); });
  ASSERT_TRUE(r.script_ended);
  EXPECT_EQ(s->row(5).substr(41, 1), "Y");
}

TEST(DatesScreen, TypedDates) {
  struct Case {
    const char* what;
    const char* keys;  // after the answer N
    Date system_date;
    WorkingDates want;
    int reindexes;
    int bells;
    bool backwards;
  } cases[] = {
      {"unchanged", "{Enter}{Enter}{Enter}", k22jan14, {"22jan14", "31jan14", "12jan14"}, 0, 0, false},
      {"freeze-date only", "{Enter}{Enter}15jan14", k22jan14, {"22jan14", "31jan14", "15jan14"}, 0, 0, false},
      {"today-date only", "23jan14{Enter}{Enter}", k22jan14, {"23jan14", "31jan14", "12jan14"}, 0, 0, false},
      {"stat-date", "{Enter}28feb14{Enter}", k22jan14, {"22jan14", "28feb14", "12jan14"}, 1, 0, false},
      {"normalised", "{Enter}31APR14{Enter}", k22jan14, {"22jan14", "30apr14", "12jan14"}, 1, 0, false},
      // An empty stat-date takes the today-date typed above it; an empty freeze-date too.
      {"empty stat-date", "23jan14{Ctrl-Y}{Enter}{Enter}z", k22jan14, {"23jan14", "23jan14", "12jan14"}, 1, 1, true},
      {"empty freeze-date", "23jan14{Enter}{Ctrl-Y}{Enter}", k22jan14, {"23jan14", "31jan14", "23jan14"}, 0, 0, false},
      // An empty today-date takes the system date.
      {"empty today-date", "{Ctrl-Y}{Enter}{Enter}{Enter}", Date::from_ymd(2014, 1, 24), {"24jan14", "31jan14", "12jan14"}, 0, 0, false},
      // A freeze-date equal to the today-date is accepted, a day later refused.
      {"freeze-date after today", "{Enter}{Enter}23jan14{Home}22jan14", k22jan14, {"22jan14", "31jan14", "22jan14"}, 0, 1, false},
      // Dates that are no date are refused and the cursor stays.
      {"no such month", "25xyz14{Home}25jan14{Enter}{Enter}", k22jan14, {"25jan14", "31jan14", "12jan14"}, 0, 1, false},
      {"day 00", "{Enter}00feb14{Home}01feb14{Enter}", k22jan14, {"22jan14", "01feb14", "12jan14"}, 1, 1, false},
      {"blank day", "{Enter}{Ctrl-Y}{Right}{Right}feb14{Home}02{Enter}{Enter}", k22jan14, {"22jan14", "02feb14", "12jan14"}, 1, 1, false},
      // Going backwards is warned of and allowed.
      {"today backwards", "20jan14{Enter}{Enter}z", k22jan14, {"20jan14", "31jan14", "12jan14"}, 0, 1, true},
      {"stat backwards", "{Enter}30jan14{Enter}z", k22jan14, {"22jan14", "30jan14", "12jan14"}, 1, 1, true},
      // Up goes back to a field; the freeze-date check compares with the today-date as it stands.
      {"up", "{Enter}{Enter}{Up}{Up}21jan14{Enter}21jan14z", k22jan14, {"21jan14", "31jan14", "21jan14"}, 0, 1, true},
  };
  for (const auto& c : cases) {
    auto s = folder();
    write_periods(*s);
    int reindexes = 0;
    s->app().reindex_and_check = [&](ui::App&) { ++reindexes; };
    s->keys(std::string("N") + c.keys);
    auto r = s->run([&](ui::App& a) { dates_screen(a, "Ask", c.system_date); });
    ASSERT_TRUE(r.finished) << c.what << "\n" << s->dump();
    EXPECT_EQ(r.keys_left, 0u) << c.what;
    const Vars& v = s->app().vars;
    WorkingDates got{v.text("m_dmmy"), v.text("m_sta_dmmy"), v.text("m_prf_dmmy")};
    EXPECT_EQ(got, c.want) << c.what << ": " << got.today << " " << got.stat << " " << got.freeze;
    EXPECT_EQ(v.text("m_yymd"), krevyymd(v, Value(c.want.today))) << c.what;
    EXPECT_EQ(v.text("m_prf_yymd"), krevyymd(v, Value(c.want.freeze))) << c.what;
    EXPECT_EQ(v.text("m_dow"), krevcdow(v, Value(c.want.today))) << c.what;
    EXPECT_EQ(v.text("m_autoda"), "N") << c.what;
    EXPECT_EQ(reindexes, c.reindexes) << c.what;
    EXPECT_EQ(s->bells(), c.bells) << c.what;
    EXPECT_EQ(s->showed("You just went backwards!!  Any key."), c.backwards) << c.what;
    EXPECT_EQ(periods(*s), "131006140406") << c.what;
  }
}

TEST(DatesScreen, EscChangesNothing) {
  struct Case {
    const char* what;
    const char* keys;
  } cases[] = {
      {"at the question", "{Esc}"},
      {"at the question, after typing", "{Ctrl-Y}{Esc}"},
      {"while the dates are read", "N23jan14{Enter}{Esc}"},
  };
  for (const auto& c : cases) {
    auto s = folder();
    write_periods(*s);
    // A today-date text that has drifted from its stored form is set back by Esc in the dates.
    s->app().vars.set("m_dmmy", "21jan14");
    int reindexes = 0;
    s->app().reindex_and_check = [&](ui::App&) { ++reindexes; };
    s->keys(c.keys);
    auto r = s->run([](ui::App& a) { dates_screen(a, "Ask", Date::from_ymd(2014, 3, 3)); });
    ASSERT_TRUE(r.finished) << c.what;
    const Vars& v = s->app().vars;
    const bool in_dates = std::string(c.keys).front() == 'N';
    EXPECT_EQ(v.text("m_dmmy"), in_dates ? "22jan14" : "21jan14") << c.what;
    EXPECT_EQ(v.text("m_yymd"), "20140122") << c.what;
    EXPECT_EQ(v.text("m_sta_dmmy"), "31jan14") << c.what;
    EXPECT_EQ(v.text("m_prf_dmmy"), "12jan14") << c.what;
    EXPECT_EQ(v.text("m_autoda"), "N") << c.what;
    EXPECT_EQ(reindexes, 0) << c.what;
    EXPECT_EQ(periods(*s), "121007130407") << c.what;  // not rolled
    EXPECT_EQ(s->row(0), std::string(80, ' ')) << c.what;
  }
}

TEST(DatesScreen, MissingAndDamagedSettings) {
  // A new folder without dates: the screen still opens, and automatic dates set all three.
  {
    Session s;
    s.enter_folder("Newco");
    s.keys("Y");
    int reindexes = 0;
    s.app().reindex_and_check = [&](ui::App&) { ++reindexes; };
    auto r = s.run([](ui::App& a) { dates_screen(a, "Ask", k22jan14); });
    ASSERT_TRUE(r.finished) << s.dump();
    EXPECT_EQ(s.app().vars.text("m_dmmy"), "22jan14");
    EXPECT_EQ(s.app().vars.text("m_sta_dmmy"), "31jan14");
    EXPECT_EQ(s.app().vars.text("m_prf_dmmy"), "12jan14");
    EXPECT_EQ(reindexes, 1);  // no stat-date was ever adopted
  }
  // Stored texts that are no dates: typed dates replace them, nothing breaks.
  {
    auto s = folder();
    Vars& v = s->app().vars;
    v.set("m_dmmy", "garbage");
    v.set("m_sta_dmmy", "");
    v.set("m_prf_dmmy", "99xyz99");
    // "garbage" is refused with the bell and the cursor stays; emptied fields take the dates.
    s->keys("N{Enter}{Ctrl-Y}{Enter}{Ctrl-Y}{Enter}{Ctrl-Y}{Enter}");
    auto r = s->run([](ui::App& a) { dates_screen(a, "Ask", k22jan14); });
    ASSERT_TRUE(r.finished) << s->dump();
    EXPECT_EQ(s->bells(), 1);
    EXPECT_EQ(v.text("m_dmmy"), "22jan14");
    EXPECT_EQ(v.text("m_sta_dmmy"), "22jan14");
    EXPECT_EQ(v.text("m_prf_dmmy"), "22jan14");
  }
  // A damaged krevtz.mem is reported, the dates are set all the same.
  {
    auto s = folder();
    std::ofstream(s->home() / "krevtz.mem") << "not a settings file";
    s->keys("{Enter}");
    auto r = s->run([](ui::App& a) { dates_screen(a, "NoAsk", Date::from_ymd(2014, 2, 3)); });
    ASSERT_TRUE(r.finished);
    EXPECT_TRUE(s->showed("summer-time periods")) << s->dump();
    EXPECT_EQ(s->app().vars.text("m_dmmy"), "03feb14");
  }
}

}  // namespace
}  // namespace krev::dates
