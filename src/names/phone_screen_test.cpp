#include "names/phone_screen.h"

#include <gtest/gtest.h>

#include "names/krevna0_na_screen.h"
#include "names/test_folder.h"
#include "platform/settings/mem_file.h"
#include "platform/table/dbf.h"
#include "reference/reference_tables.h"
#include "ui/colours.h"

namespace krev::names {
namespace {

using testing::member;

TEST(PhoneClockText, TwelveHourFormWithoutLeadingZero) {
  const std::pair<int, const char*> cases[] = {
      {0, "12:00am"},   {5, "12:05am"},  {60, "1:00am"},    {719, "11:59am"},
      {720, "12:00pm"}, {845, "2:05pm"}, {1439, "11:59pm"}, {605, "10:05am"},
  };
  for (const auto& [minutes, text] : cases) EXPECT_EQ(clock_text(minutes), text) << minutes;
}

TEST(PhoneWarnings, BusinessAndWakingHoursByKindAndDay) {
  struct Case {
    char kind;
    int minutes;
    int weekday;  // 1 Sunday ... 7 Saturday
    bool warned;
  };
  const Case cases[] = {
      {'N', 600, 3, true},    // night-time line at 10:00 on a Tuesday
      {'N', 600, 7, false},   // ... on a Saturday
      {'N', 510, 2, true},    // 08:30 is business hours
      {'N', 509, 2, false},
      {'N', 1050, 6, true},   // 17:30 on a Friday still is
      {'N', 1051, 6, false},
      {'D', 1080, 2, true},   // day-time line at 18:00 on a Monday
      {'D', 600, 1, true},    // ... on a Sunday
      {'D', 600, 4, false},
      {'A', 360, 4, true},    // any phone before 07:00
      {'A', 420, 4, false},
      {'A', 1350, 4, false},  // 22:30 is still waking hours
      {'A', 1351, 4, true},
      {'N', 1380, 7, true},   // a night-time line is not called at 23:00 either
      {'F', 180, 3, false},   // faxes are never warned
      {'F', 600, 3, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(call_warned(c.kind, c.minutes, c.weekday), c.warned) << c.kind << " " << c.minutes << " " << c.weekday;
}

TEST(PhoneCalleeTime, CrossesMidnightBothWays) {
  const Date tue = Date::from_ymd(2014, 6, 3);
  ClockReading r = callee_time({tue, 20 * 60}, 0, 600);  // ten hours ahead at 20:00
  EXPECT_EQ(r.date, tue + 1);
  EXPECT_EQ(r.minutes, 360);
  r = callee_time({tue, 60}, 600, -300);  // fifteen hours behind at 01:00
  EXPECT_EQ(r.date, tue - 1);
  EXPECT_EQ(r.minutes, 600);
  r = callee_time({tue, 0}, 0, 0);
  EXPECT_EQ(r.date, tue);
  EXPECT_EQ(r.minutes, 0);
}

TEST(PhoneSummerTime, PeriodOfTheZonesCodeHoldsTheDay) {
  // Period 1 spans the turn of the year, period 2 is northern, period 3 is not a date.
  const std::string stcs = "141005150405" "140330141026" "14xx01150101";
  struct Case {
    const char* stc;
    Date day;
    bool on;
  };
  const Case cases[] = {
      {"1", Date::from_ymd(2014, 10, 5), true},  {"1", Date::from_ymd(2015, 4, 5), true},
      {"1", Date::from_ymd(2015, 4, 6), false},  {"1", Date::from_ymd(2014, 6, 1), false},
      {"2", Date::from_ymd(2014, 6, 1), true},   {"2", Date::from_ymd(2014, 10, 27), false},
      {"", Date::from_ymd(2014, 6, 1), false},   {"3", Date::from_ymd(2014, 12, 1), false},
      {"7", Date::from_ymd(2014, 6, 1), false},  // an empty period
  };
  for (const Case& c : cases) EXPECT_EQ(summer_time_applies(stcs, c.stc, c.day), c.on) << c.stc << c.day.yyyymmdd();
}

TEST(PhoneZoneTexts, HoursWithOneDecimalAndDirection) {
  EXPECT_EQ(gmt_text(600), "GMT+10");
  EXPECT_EQ(gmt_text(-210), "GMT-3.5");
  EXPECT_EQ(gmt_text(0), "GMT+0");
  EXPECT_EQ(gmt_text(345), "GMT+5.8");  // 5 h 45 min to one decimal
  EXPECT_EQ(difference_text(600), "<\xCD\xCD\xCD\xCD\xCD\xCD 10 hours ahead. ");
  EXPECT_EQ(difference_text(-150), "<\xCD\xCD\xCD\xCD\xCD\xCD 2.5 hours behind.");
}

TEST(PhoneDialString, LocalTrunkAndOverseas) {
  struct Case {
    const char* prefix;
    const char* formatted;
    const char* trunk;
    const char* caller;
    bool overseas;
    const char* dial;
  };
  const Case cases[] = {
      {"      ", "(2)9876-5432  home", "0", "(2)9999-0000", false, "9876-5432"},      // same area
      {"      ", "(3)9123-4567", "0", "(2)9999-0000", false, "0(3)9123-4567"},        // another area
      {"      ", "412-345-678", "0", "(2)9999-0000", false, "0412-345-678"},          // no area code
      {"      ", "13-12-34", "na", "(2)9999-0000", false, "13-12-34"},               // no trunk calls
      {"      ", "(2)9876-5432", "0", "(20)7946-0000", true, "0011 61 (2)9876-5432"},  // overseas
      {"9,T - ", "(2)9876-5432", "0", "(2)9999-0000", false, "9, 9876-5432"},        // prefix cleaned
  };
  for (const Case& c : cases) {
    DialParts p;
    p.prefix = c.prefix;
    p.intacc = "0011";
    p.idd = "61";
    p.formatted = c.formatted;
    p.trunkacc = c.trunk;
    p.caller_number = c.caller;
    p.overseas = c.overseas;
    EXPECT_EQ(dial_string(p), c.dial) << c.formatted;
  }
  EXPECT_EQ(area_code_of("(20)7946-0000"), "20");
  EXPECT_EQ(area_code_of("412-345-678"), "");
}

// The phone screen on the sample folder, with time zones, summer-time periods and the clock of
// the test.
class PhoneScreen : public testing::SampleFolder {
 protected:
  void SetUp() override {
    SampleFolder::SetUp();
    table::Table tz(s.home() / "krevtz.dbf", true, "tz_");
    tz.zap();
    struct Row {
      const char *cc, *ac1, *state;
      double gmt;
      const char* stc;
    };
    const Row rows[] = {
        {"AU", "2", "NSW", 10.0, "1"}, {"AU", "3", "VIC", 10.0, "1"}, {"AU", "8", "WA", 8.0, ""},
        {"GB", "", "", 0.0, ""},       {"US", "212", "NY", -5.0, "2"},
    };
    for (const Row& r : rows)
      tz.append({{"tz_ccode", Value(r.cc)}, {"tz_ac1", Value(r.ac1)}, {"tz_state", Value(r.state)},
                 {"tz_gmt", Value(r.gmt)}, {"tz_stc", Value(r.stc)}, {"tz_zone", Value("")}});
    tz.index_on("tz_ccode + tz_ac1", s.home() / "krevtz.idx");
    tz.close();
    Vars mem;
    mem.set("tz_stcs", std::string("141005150405140309141102") + std::string(60, ' '));
    mem_save(s.home() / "krevtz.mem", mem);
    app().vars.set("m_com", "2");
  }

  void at(int y, int m, int d, int minutes) {
    auto clock = std::make_shared<PhoneClock>();
    clock->now = [=] { return ClockReading{Date::from_ymd(y, m, d), minutes}; };
    app().slots.set(clock);
  }

  void calling_from(const std::string& cc, const std::string& intacc, const std::string& number,
                    const std::string& prefix = "") {
    app().vars.set("m_call", fit(cc, 2) + "    " + fit(prefix, 6) + fit(intacc, 4) + fit(number, 20));
  }

  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    return s.run([](ui::App& a) { krevna0(a); });
  }

  // The label area of comm line N (from 1) and whether it shows in the warning colour.
  std::string label(int n) { return s.row(NaPlaces::comm_row + n - 1).substr(1, 14); }
  bool warned(int n) { return s.cell(NaPlaces::comm_row + n - 1, 14).attr == ui::colours::fls(app()); }
};

TEST_F(PhoneScreen, CalleeTenHoursAheadAtEightInTheEveningIsTheNextMorningAndWarned) {
  members({member("SMITJ1", "John SMITH",
                  {{"addr1", "1 High St"}, {"addr2", "Sydney NSW @"}, {"pcode", "2000"}, {"comm1", "A02 9876 5432"}})});
  calling_from("GB", "00", "(20)7946-0000");
  app().vars.set("m_lkey", "SMITJ1");
  at(2014, 6, 3, 20 * 60);  // Tuesday 20:00 in London
  test::Session::Result r = run("p");
  EXPECT_TRUE(r.script_ended);
  EXPECT_EQ(label(1), "....Wed 6:00am");
  EXPECT_TRUE(warned(1));
  EXPECT_TRUE(s.contains(" FROM:  United Kingdom  +44 (20) 7946-0000  where it's Tue 8:00pm")) << s.dump();
  EXPECT_TRUE(s.contains(" CALLING:  Australia  00 61 2 9876-5432  where it's Wed 6:00am")) << s.dump();
  // The line was laid out by its format, in the buffer and in the record.
  EXPECT_EQ(rtrim(stored("SMITJ1").comm[0]), "A(2)9876-5432");

  // T shows both zones and the difference.
  r = run("pt");
  EXPECT_TRUE(s.contains(" AU 2     GMT+10    SummerTime OFF  <\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90 10 hours ahead."))
      << s.dump();
  EXPECT_TRUE(s.contains(" GB       GMT+0     SummerTime na")) << s.dump();
}

TEST_F(PhoneScreen, NightLineWarnedInBusinessHoursOnlyOnWeekdays) {
  members({member("SMITJ1", "John SMITH", {{"comm1", "N(2)9876-5432"}, {"comm2", "D(2)9876-0000"}})});
  calling_from("AU", "0011", "(2)9999-0000");
  app().vars.set("m_lkey", "SMITJ1");
  at(2014, 6, 3, 600);  // Tuesday 10:00, no summer time in June
  run("p");
  EXPECT_EQ(label(1), "...Tue 10:00am");
  EXPECT_TRUE(warned(1));
  EXPECT_TRUE(s.contains(" CALLING:  Australia  9876-5432  where it's Tue 10:00am")) << s.dump();
  at(2014, 6, 7, 600);  // Saturday
  run("p");
  EXPECT_EQ(label(1), "...Sat 10:00am");
  EXPECT_FALSE(warned(1));
  // The down arrow goes to the day-time line, warned on a Saturday; line 1 shows its label again.
  run("p{Down}");
  EXPECT_EQ(label(2), "...Sat 10:00am");
  EXPECT_TRUE(warned(2));
  EXPECT_EQ(label(1), "ANDFEPGC comm1");
}

TEST_F(PhoneScreen, SummerTimeFollowsTheClocksDateNotTheWorkingDate) {
  members({member("SMITJ1", "John SMITH", {{"comm1", "A(2)9876-5432"}})});
  calling_from("AU", "0011", "(8)9999-0000");  // Perth: no summer time
  app().vars.set("m_lkey", "SMITJ1");
  app().vars.set("m_yymd", "20140601");  // a working date in winter
  at(2014, 12, 2, 600);                  // the clock in Sydney's summer
  run("pt");
  EXPECT_EQ(label(1), "....Tue 1:00pm");
  EXPECT_TRUE(s.contains("GMT+11    SummerTime ON   <\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90 3 hours ahead.")) << s.dump();
  EXPECT_TRUE(s.contains(" AU 8     GMT+8     SummerTime na")) << s.dump();
  // From Perth to Sydney is a trunk call.
  EXPECT_TRUE(s.contains(" CALLING:  Australia  02 9876-5432")) << s.dump();
}

TEST_F(PhoneScreen, CountryMissingFromTheTableIsReportedAndNothingElseStandsIn) {
  members({member("SMITJ1", "John SMITH", {{"ccode", "ZZ"}, {"comm1", "A(2)9876-5432"}})});
  calling_from("AU", "0011", "(2)9999-0000");
  app().vars.set("m_lkey", "SMITJ1");
  at(2014, 6, 3, 600);
  test::Session::Result r = run("p{Space}x");
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("The country code ZZ is not in the country table.")) << s.dump();
  EXPECT_FALSE(s.showed("CALLING:"));
}

TEST_F(PhoneScreen, FirstLineThatIsNoPhoneRingsAndStays) {
  members({member("SMITJ1", "John SMITH", {{"comm1", "Ejohn@example.com"}, {"comm2", "A(2)9876-5432"}})});
  app().vars.set("m_lkey", "SMITJ1");
  at(2014, 6, 3, 600);
  const int bells = s.bells();
  test::Session::Result r = run("px");
  EXPECT_TRUE(r.finished);
  EXPECT_GT(s.bells(), bells);
  EXPECT_FALSE(s.showed("CALLING:"));
}

TEST_F(PhoneScreen, OlderCallingFromSettingIsConvertedFromItsAreaCode) {
  members({member("SMITJ1", "John SMITH", {{"comm1", "A(3)9123-4567"}})});
  app().vars.set("m_call", std::string("AU02  9,    0011"));
  app().vars.set("m_lkey", "SMITJ1");
  at(2014, 6, 3, 600);
  run("p");
  EXPECT_EQ(app().vars.text("m_call"), "AU    9,    0011(2)1111-1111        ");
  EXPECT_TRUE(s.contains(" FROM:  Australia  +61 (2) 1111-1111  where it's Tue 10:00am")) << s.dump();
  EXPECT_TRUE(s.contains(" CALLING:  Australia  9, 03 9123-4567")) << s.dump();
}

TEST_F(PhoneScreen, SettingsChangedFromTheScreen) {
  members({member("SMITJ1", "John SMITH", {{"comm1", "A(2)9876-5432"}})});
  calling_from("AU", "0011", "(2)9999-0000");
  app().vars.set("m_lkey", "SMITJ1");
  at(2014, 6, 3, 600);
  // A new calling-from country and number, typed unformatted.
  run("p:US{Enter}212 555 0100{Enter}");
  EXPECT_EQ(app().vars.text("m_call").substr(0, 2), "US");
  EXPECT_EQ(rtrim(app().vars.text("m_call").substr(12)), "011 (212)555-0100") << app().vars.text("m_call");
  EXPECT_TRUE(s.contains(" CALLING:  Australia  011 61 2 9876-5432")) << s.dump();
  // A country that is not in the table rings and keeps the setting.
  int bells = s.bells();
  run("p:QQ{Enter}");
  EXPECT_GT(s.bells(), bells);
  EXPECT_EQ(app().vars.text("m_call").substr(0, 2), "US");
  // The prefix: one with a "." is refused, a good one kept.
  bells = s.bells();
  run("pp9.1{Enter}");
  EXPECT_GT(s.bells(), bells);
  EXPECT_EQ(app().vars.text("m_call").substr(6, 6), "      ");
  run("pp9,{Enter}");
  EXPECT_EQ(app().vars.text("m_call").substr(6, 6), "9,    ");
  // The COM port keeps only 1 to 4.
  run("pc3{Enter}");
  EXPECT_EQ(app().vars.text("m_com"), "3");
  run("pc7{Esc}");
  EXPECT_EQ(app().vars.text("m_com"), "3");
  // Dial only says why not.
  run("pd");
  EXPECT_TRUE(s.contains("Dialing will be reintroduced")) << s.dump();
}

}  // namespace
}  // namespace krev::names
