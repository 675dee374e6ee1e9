#include "dates/dates_screen.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "ui/calendar.h"
#include "ui/colours.h"
#include "platform/value/date_forms.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "dates/summertime.h"

namespace krev::dates {

namespace {

constexpr int kLabelCol = 14, kDateCol = 41, kWeekdayCol = 51, kDaysCol = 67;
constexpr int kTodayRow = 10, kStatRow = 12, kFreezeRow = 14;

bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

std::string padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The ddmmmyy form of a setting held as yyyymmdd text or as a date value; "" when it is none.
std::string dmmy_of_setting(const Vars& vars, const std::string& name) {
  const Value& v = vars.get(name);
  if (!v.is_text() && !v.is_date()) return "";
  return kr_dmmmy(vars, v);
}

// A ddmmmyy text as yyyymmdd; "" when it is no date.
std::string yymd_of(const Vars& vars, const std::string& dmmy) {
  return krevyymd(vars, Value(dmmy));
}

// What the screen shows of one of its dates, and the checks of the three date fields.
class DatesForm {
 public:
  DatesForm(ui::App& app, Date system_date)
      : app_(app), system_(system_date), system_dmmy_(kr_dmmmy(app.vars, Value(system_date))) {}

  const std::string& system_dmmy() const { return system_dmmy_; }

  void draw_labels(const std::string& autoda) {
    screen::Attr hdg = ui::colours::hdg(app_);
    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, "*Dates");
    app_.scr.say(5, kLabelCol, "Turn Krev's Auto-Date on ?           Y/N", hdg);
    app_.scr.say(5, kDateCol, padded(autoda, 1), ui::colours::fld(app_));
    app_.scr.say(6, 69, "Day #", hdg);
    app_.scr.say(7, 69, std::string(5, '\xC4'), hdg);
    app_.scr.say(8, kLabelCol, "Window's           date =  ", hdg);
    app_.scr.say(8, kDateCol, system_dmmy_ + "   " + krevcdow(app_.vars, Value(system_)), hdg);
    app_.scr.say(8, 73, "0", hdg);
    app_.scr.say(kTodayRow, kLabelCol, "Krev's       today-date =  ", hdg);
    app_.scr.say(kStatRow, kLabelCol, "Krev's        stat-date =  ", hdg);
    app_.scr.say(kFreezeRow, kLabelCol, "Krev's  P&R-freeze-date =  ", hdg);
  }

  // The date at column 41 of ROW (inverse), its weekday and its distance from the system date.
  void draw_date(int row, const std::string& dmmy, bool with_value = true) {
    screen::Attr hdg = ui::colours::hdg(app_);
    if (with_value) app_.scr.say(row, kDateCol, padded(dmmy, 7), ui::colours::inv(app_));
    app_.scr.say(row, kWeekdayCol, padded(krevcdow(app_.vars, Value(dmmy)), 9), hdg);
    Value d = krevdnum(app_.vars, Value(dmmy));
    std::string days(7, ' ');
    if (dmmy.size() == 7 && d.is_date() && !d.date().blank())
      days = day_count_text(static_cast<long>(d.date() - system_));
    app_.scr.say(row, kDaysCol, days, hdg);
  }

  void draw_dates(const WorkingDates& d, bool with_values = true) {
    draw_date(kTodayRow, d.today, with_values);
    draw_date(kStatRow, d.stat, with_values);
    draw_date(kFreezeRow, d.freeze, with_values);
  }

  // The field checks: FIELD normalised in place, or false for a date that is refused.
  bool check_today(std::string& field) const { return normalise(field, system_dmmy_); }
  bool check_stat(std::string& field, const std::string& today) const {
    return normalise(field, today);
  }
  bool check_freeze(std::string& field, const std::string& today) const {
    if (!normalise(field, today)) return false;
    std::string f = yymd_of(app_.vars, field), t = yymd_of(app_.vars, today);
    return t.empty() || f <= t;
  }

 private:
  bool normalise(std::string& field, const std::string& when_empty) const {
    if (blank(field)) {
      field = when_empty;
      return true;
    }
    std::string n = kr_dmmmy(app_.vars, Value(field));
    if (n.empty()) return false;
    field = n;
    return true;
  }

  ui::App& app_;
  Date system_;
  std::string system_dmmy_;
};

enum class Answer { escape, automatic, manual };

// The auto-date question: A, Y or N, upper-cased; Esc leaves.
Answer ask_auto_date(ui::App& app, std::string& autoda) {
  std::string answer = padded(app.vars.text("m_autoda"), 1);
  for (;;) {
    ui::Form form(app);
    form.text(5, kDateCol, answer, 1).name("m_autoda").capitals().check([&] {
      return ui::kr_valid(app, answer == "A" || answer == "Y" || answer == "N");
    });
    ui::ReadEnd end = ui::kr_read(app, form);
    if (end == ui::ReadEnd::escape) return Answer::escape;
    // A read ended without the check (Ctrl-End) on another letter asks again.
    if (answer == "A" || answer == "Y" || answer == "N") break;
    ui::ring_bell(app);
  }
  autoda = answer;
  return answer == "N" ? Answer::manual : Answer::automatic;
}

// Editing the three dates; false after Esc.
bool edit_dates(ui::App& app, DatesForm& screen, WorkingDates& dates) {
  ui::krevmsg(app, "Please change dates to suit your requirements");
  for (;;) {
    ui::Form form(app);
    form.text(kTodayRow, kDateCol, dates.today, 7).name("m_dmmy").picture("99XXX99").check([&] {
      return ui::kr_valid(app, screen.check_today(dates.today));
    });
    form.text(kStatRow, kDateCol, dates.stat, 7).name("m_sta_dmmy").picture("99XXX99").check([&] {
      return ui::kr_valid(app, screen.check_stat(dates.stat, dates.today));
    });
    form.text(kFreezeRow, kDateCol, dates.freeze, 7).name("m_prf_dmmy").picture("99XXX99").check([&] {
      return ui::kr_valid(app, screen.check_freeze(dates.freeze, dates.today));
    });
    ui::ReadEnd end = ui::kr_read(app, form);
    if (end == ui::ReadEnd::escape) return false;
    // A read ended by a key that skips the checks (Ctrl-End) is checked here as a whole.
    if (screen.check_today(dates.today) && screen.check_stat(dates.stat, dates.today) &&
        screen.check_freeze(dates.freeze, dates.today))
      return true;
    ui::ring_bell(app);
  }
}

// Whether the yyyymmdd form of NEW_DMMY is before that of OLD_DMMY (false when either is none).
bool before(const Vars& vars, const std::string& new_dmmy, const std::string& old_dmmy) {
  std::string n = yymd_of(vars, new_dmmy), o = yymd_of(vars, old_dmmy);
  return !n.empty() && !o.empty() && n < o;
}

}  // namespace

WorkingDates automatic_dates(const Vars& vars, Date today) {
  WorkingDates d;
  d.today = kr_dmmmy(vars, Value(today));
  d.stat = kr_dmmmy(vars, Value(ui::kr_dom_l(today)));
  const std::string trailing = kr_dmmmy(vars, Value(today - 10));
  const std::string previous = kr_dmmmy(vars, Value(vars.text("m_prf_dmmy")));
  d.freeze = !previous.empty() && yymd_of(vars, previous) > (today - 10).yyyymmdd() ? previous
                                                                                    : trailing;
  return d;
}

std::string day_count_text(long n) {
  const long a = std::labs(n);
  if (a > 999999) return std::string(7, '*');
  std::string digits = std::to_string(a);
  if (digits.size() > 3) digits.insert(digits.size() - 3, ",");
  if (n < 0) digits.insert(0, "-");
  if (digits.size() > 7) return std::string(7, '*');
  return std::string(7 - digits.size(), ' ') + digits;
}

void krev13a(ui::App& app, const std::string& mode) { dates_screen(app, mode, Date::today()); }

void dates_screen(ui::App& app, const std::string& mode, Date system_date) {
  ui::ModuleScope module(app, "krev13a");
  Vars& vars = app.vars;
  DatesForm screen(app, system_date);
  const bool ask = mode != "NoAsk";
  WorkingDates dates;
  std::string autoda = "Y";

  if (ask) {
    WorkingDates current{vars.text("m_dmmy"), vars.text("m_sta_dmmy"), vars.text("m_prf_dmmy")};
    screen.draw_labels(vars.text("m_autoda"));
    screen.draw_dates(current);
    Answer answer = ask_auto_date(app, autoda);
    if (answer == Answer::escape) {
      ui::kr_clear(app);
      return;
    }
    if (answer == Answer::manual) {
      dates = WorkingDates{padded(current.today, 7), padded(current.stat, 7),
                           padded(current.freeze, 7)};
      if (!edit_dates(app, screen, dates)) {
        // Back to the stored forms; a setting without a stored form keeps its text.
        const struct {
          const char* dmmy;
          const char* yymd;
        } pairs[] = {{"m_dmmy", "m_yymd"}, {"m_sta_dmmy", "m_sta_yymd"}, {"m_prf_dmmy", "m_prf_yymd"}};
        for (const auto& p : pairs) {
          std::string stored = dmmy_of_setting(vars, p.yymd);
          if (!stored.empty()) vars.set(p.dmmy, stored);
        }
        ui::kr_clear(app);
        return;
      }
      screen.draw_dates(dates, false);
      if (before(vars, dates.today, current.today) || before(vars, dates.stat, current.stat)) {
        ui::ring_bell(app);
        ui::krevmsg(app, "You just went backwards!!  Any ^k^e^y.");
      }
    }
  }
  if (!ask || autoda != "N") dates = automatic_dates(vars, system_date);

  // Both yyyymmdd forms through the century window of the working date the dates were typed in.
  const std::string today_yymd = yymd_of(vars, dates.today);
  const std::string freeze_yymd = yymd_of(vars, dates.freeze);
  const std::string weekday = krevcdow(vars, Value(dates.today));
  vars.set("m_dmmy", dates.today);
  vars.set("m_yymd", today_yymd);
  vars.set("m_dow", weekday);
  vars.set("m_sta_dmmy", dates.stat);
  vars.set("m_prf_dmmy", dates.freeze);
  vars.set("m_prf_yymd", freeze_yymd);
  if (ask) vars.set("m_autoda", autoda == "N" ? "N" : "Y");  // NoAsk runs only while it is Y

  if (dates.stat != dmmy_of_setting(vars, "m_sta_yymd") && app.reindex_and_check)
    app.reindex_and_check(app);

  try {
    krevtz3(app);
  } catch (const std::runtime_error& e) {
    ui::kr_pop_e(app, std::string("The summer-time periods could not be rolled: ") + e.what());
  }
  ui::kr_clear(app);
}

}  // namespace krev::dates
