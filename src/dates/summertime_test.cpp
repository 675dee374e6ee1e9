#include "dates/summertime.h"

#include <gtest/gtest.h>

#include "platform/settings/mem_file.h"
#include "platform/value/date_forms.h"
#include "support/driver.h"
#include "ui/app.h"

namespace krev::dates {
namespace {

using test::working_vars;

TEST(DateRule, RuleTextAndTheSameRuleAYearEachWay) {
  struct Case {
    const char* ymd;
    const char* dom;
    const char* nxt;
    const char* prv;
  };
  const Vars vars = working_vars();
  for (const Case& c : std::vector<Case>{
           {"141005", "1st  Sun Oct", "151004", "131006"},
           {"140325", "last Tue Mar", "150331", "130326"},  // the 25th of a 31-day month
           {"140324", "4th  Mon Mar", "150323", "130325"},  // the 24th is still week 4
           {"140330", "last Sun Mar", "150329", "130331"},  // five Sundays in March 2015
           {"150329", "last Sun Mar", "160327", "140330"},  // four in March 2016
           {"140914", "2nd  Sun Sep", "150913", "130908"},
           {"141015", "3rd  Wed Oct", "151021", "131016"},
           {"160222", "4th  Mon Feb", "170227", "150223"},  // a February of 29 days
           {"160223", "last Tue Feb", "170228", "150224"},
           {"150222", "last Sun Feb", "160228", "140223"},  // of 28 days
       }) {
    SCOPED_TRACE(c.ymd);
    const DateRule r = date_rule(vars, c.ymd, "");
    EXPECT_EQ(r.date_ok, "1");
    EXPECT_EQ(r.ymd, c.ymd);
    EXPECT_EQ(r.dom, c.dom);
    EXPECT_EQ(r.nxt_ymd, c.nxt);
    EXPECT_EQ(r.prv_ymd, c.prv);
  }
  const DateRule r = date_rule(vars, "141005", "");
  EXPECT_EQ(r.dmmy, "05oct14");
  EXPECT_EQ(r.nxt_dmmy, "04oct15");
  EXPECT_EQ(r.prv_dmmy, "06oct13");
}

TEST(DateRule, TakesTheShowingFormWhenNoYmdIsGiven) {
  const DateRule r = date_rule(working_vars(), "      ", "05OCT14");
  EXPECT_EQ(r.date_ok, "1");
  EXPECT_EQ(r.dmmy, "05oct14");  // in the month table's case
  EXPECT_EQ(r.ymd, "141005");
  EXPECT_EQ(r.dom, "1st  Sun Oct");
}

TEST(DateRule, InvalidDatesGiveBlankOutputs) {
  struct Case {
    const char* ymd;
    const char* dmmy;
    const char* dmmy_after;
  };
  const Vars vars = working_vars();
  for (const Case& c : std::vector<Case>{
           {"", "15xyz14", "15xyz14"},
           {"", "00oct14", "00oct14"},
           {"", "30feb16", "30feb16"},
           {"", "29feb15", "29feb15"},
           {"", " 5oct14", " 5oct14"},
           {"", "5 oct14", "5 oct14"},
           {"", "05oc", "05oc"},
           {"", "", ""},
           {"141305", "", "05   14"},  // no month 13: the day, three blanks, the year
           {"14100x", "", "0xoct14"},
       }) {
    SCOPED_TRACE(std::string(c.ymd) + "/" + c.dmmy);
    const DateRule r = date_rule(vars, c.ymd, c.dmmy);
    EXPECT_EQ(r.date_ok, "0");
    EXPECT_EQ(r.dmmy, c.dmmy_after);
    EXPECT_EQ(r.dom, std::string(12, ' '));
    EXPECT_EQ(r.nxt_ymd, std::string(6, ' '));
    EXPECT_EQ(r.prv_ymd, std::string(6, ' '));
    EXPECT_EQ(r.nxt_dmmy, std::string(12, ' '));
    EXPECT_EQ(r.prv_dmmy, std::string(12, ' '));
  }
}

std::string periods(std::vector<std::string> p) {
  std::string s;
  for (auto& one : p) s += one;
  s.resize(84, ' ');
  return s;
}

TEST(SummerPeriods, EachPeriodMovesToTheYearThatMatters) {
  struct Case {
    const char* working;
    const char* before;
    const char* after;
  };
  for (const Case& c : std::vector<Case>{
           // Northern period containing the working date: left alone.
           {"20140601", "140330141026", "140330141026"},
           // Southern period (1st Sunday of October to 1st Sunday of April) seen in May: it
           // moves to end in the next April.
           {"20140515", "131006140406", "141005150405"},
           // Seen in January: it stays the one that ends in the coming April...
           {"20150115", "141005150405", "141005150405"},
           // ...and one a year ahead comes back to it.
           {"20150115", "151004160403", "141005150405"},
           // A period fifteen years old moves year by year to the present one.
           {"20140601", "990328991031", "140330141026"},
           // Ends on the working date count as inside.
           {"20141026", "140330141026", "140330141026"},
           {"20140330", "140330141026", "140330141026"},
       }) {
    SCOPED_TRACE(std::string(c.working) + " " + c.before);
    EXPECT_EQ(roll_summer_periods(working_vars(c.working), periods({c.before})),
              periods({c.after}));
  }
}

TEST(SummerPeriods, AllSevenAreRolledIndependently) {
  const std::string before = periods({"131006140406", "", "130331131027", "140330      ",
                                      "140330141332", "      141026", "131006140406"});
  const std::string after = periods({"141005150405", "", "140330141026", "140330      ",
                                     "140330141332", "      141026", "141005150405"});
  EXPECT_EQ(roll_summer_periods(working_vars("20140515"), before), after);
}

// A stored period whose ends are not valid dates cannot be moved by its rule: it stays as it
// is, and the roll ends.
TEST(SummerPeriods, InvalidPeriodsAreLeftAsTheyAre) {
  for (const char* p : {"140330141332", "140230141026", "14033014102x", "1403301410 6",
                        "000000000000"}) {
    SCOPED_TRACE(p);
    EXPECT_EQ(roll_summer_periods(working_vars("20160601"), periods({p})), periods({p}));
  }
  // Without a working date nothing moves.
  Vars none;
  none.set("m_mths", default_month_table());
  EXPECT_EQ(roll_summer_periods(none, periods({"131006140406"})), periods({"131006140406"}));
  // A short text is read as padded with blanks.
  EXPECT_EQ(roll_summer_periods(working_vars("20140515"), "131006140406"),
            periods({"141005150405"}));
}

// ---- Through the App ------------------------------------------------------------------------

TEST(Krevtz2, SetsOnlyTheVariablesTheCallerMade) {
  test::Session s;
  Vars& v = s.app().vars;
  v.set("m_mths", default_month_table());
  v.set("m_yymd", std::string("20140601"));
  v.set("ymd", std::string("141005"));
  v.set("dmmy", std::string(""));
  v.set("dom", std::string(""));
  v.set("nxt_ymd", std::string(""));
  v.set("prv_dmmy", std::string(""));
  krevtz2(s.app());
  EXPECT_EQ(v.text("dmmy"), "05oct14");
  EXPECT_EQ(v.text("dom"), "1st  Sun Oct");
  EXPECT_EQ(v.text("nxt_ymd"), "151004");
  EXPECT_EQ(v.text("prv_dmmy"), "06oct13");
  EXPECT_FALSE(v.has("date_ok"));
  EXPECT_FALSE(v.has("prv_ymd"));
  EXPECT_FALSE(v.has("nxt_dmmy"));

  // With ymd empty the showing form is read.
  v.set("ymd", std::string(""));
  v.set("dmmy", std::string("30MAR14"));
  v.set("date_ok", std::string(""));
  krevtz2(s.app());
  EXPECT_EQ(v.text("ymd"), "140330");
  EXPECT_EQ(v.text("dmmy"), "30mar14");
  EXPECT_EQ(v.text("date_ok"), "1");
  EXPECT_EQ(v.text("dom"), "last Sun Mar");
}

TEST(Krevtz3, RollsThePeriodsOfKrevtzMemAndWritesThemAlone) {
  test::Session s;
  ui::App& app = s.app();
  const auto file = s.home() / "krevtz.mem";
  Vars stored;
  stored.set("tz_stcs", periods({"131006140406", "130331131027", "140330141332"}));
  mem_save(file, stored);

  app.vars.set("m_mths", default_month_table());
  app.vars.set("m_yymd", std::string("20140515"));
  krevtz3(app);
  const std::string rolled = periods({"141005150405", "140330141026", "140330141332"});
  EXPECT_EQ(app.vars.text("tz_stcs"), rolled);

  Vars back;
  mem_restore(file, back);
  EXPECT_EQ(back.names(), std::vector<std::string>{"tz_stcs"});
  EXPECT_EQ(back.text("tz_stcs"), rolled);

  // Rolling again changes nothing.
  krevtz3(app);
  Vars again;
  mem_restore(file, again);
  EXPECT_EQ(again.text("tz_stcs"), rolled);
}

TEST(Krevtz3, WithoutPeriodsNothingIsWritten) {
  test::Session s;
  s.app().vars.set("m_yymd", std::string("20140515"));
  krevtz3(s.app());
  EXPECT_FALSE(std::filesystem::exists(s.home() / "krevtz.mem"));
}

}  // namespace
}  // namespace krev::dates
