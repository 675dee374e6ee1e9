#include "dates/summertime.h"

#include <cctype>

#include "platform/value/date.h"
#include "platform/settings/mem_file.h"
#include "platform/value/text.h"
#include "ui/app.h"
#include "platform/value/date_forms.h"

namespace krev::dates {

namespace fs = std::filesystem;
namespace {

bool two_digits(const std::string& s) {
  return s.size() == 2 && std::isdigit(static_cast<unsigned char>(s[0])) &&
         std::isdigit(static_cast<unsigned char>(s[1]));
}

std::string two(int n) {
  std::string s = std::to_string(n % 100);
  return s.size() < 2 ? "0" + s : s;
}

// Characters FROM (0-based) to FROM + LEN of S, padded with blanks when S is shorter.
std::string slice(const std::string& s, size_t from, size_t len) {
  std::string r = from < s.size() ? s.substr(from, len) : std::string();
  r.resize(len, ' ');
  return r;
}

// A month of the month table: its number (0 when there is none), letters and number of days.
struct Month {
  int number = 0;
  std::string letters;
  int days = 0;
};

Month month_of(const Vars& vars, int n) {
  Month m;
  if (n < 1 || n > 12) return m;
  const std::string days = slice(month_table(vars), static_cast<size_t>(8 * n - 2), 2);
  m.number = n;
  m.letters = month_letters(vars, n);
  m.days = two_digits(days) ? std::stoi(days) : 0;
  return m;
}

const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The month's last day in YEAR by the rule's reckoning: February has 29 days in a year divisible
// by four, every other month the table's number.
int last_day(const Month& m, int year) { return m.number == 2 && year % 4 == 0 ? 29 : m.days; }

// The day in YEAR of month M that follows the rule: weekday WD (0 = Sunday) in week WEEK (1-4),
// or in the last seven days when WEEK is 0.
int day_by_rule(const Month& m, int year, int wd, int week) {
  int d = 1;
  while ((Date::from_ymd(year, m.number, d).weekday() - 1) != wd && d < 7) ++d;
  if (week == 0) return d + 28 > last_day(m, year) ? d + 21 : d + 28;
  return d + (week - 1) * 7;
}

}  // namespace

DateRule date_rule(const Vars& vars, const std::string& ymd_in, const std::string& dmmy_in) {
  DateRule r;
  r.ymd = ymd_in;
  r.dmmy = dmmy_in;
  if (!is_blank(ymd_in)) {
    const std::string mm = slice(ymd_in, 2, 2);
    const int n = two_digits(mm) ? std::stoi(mm) : 0;
    const std::string letters = n >= 1 && n <= 12 ? month_of(vars, n).letters : "   ";
    r.dmmy = slice(ymd_in, 4, 2) + letters + slice(ymd_in, 0, 2);
  } else {
    r.ymd = "      ";
  }
  r.dom = std::string(12, ' ');
  r.nxt_ymd = r.prv_ymd = std::string(6, ' ');
  r.nxt_dmmy = r.prv_dmmy = std::string(12, ' ');
  r.date_ok = "0";

  const std::string letters = slice(r.dmmy, 2, 3);
  const Month m = is_blank(letters) ? Month{} : month_of(vars, month_number(vars, letters));
  if (m.number == 0) return r;
  if (r.dmmy.size() < 7) r.dmmy.resize(7, ' ');
  r.dmmy.replace(2, 3, m.letters);

  const std::string dd = r.dmmy.substr(0, 2), yy = r.dmmy.substr(5, 2);
  // Day and year must be two digits: a one-digit day written with a blank is no date.
  if (!two_digits(dd) || !two_digits(yy)) return r;
  const int day = std::stoi(dd), year2 = std::stoi(yy);
  const int last = last_day(m, year2);
  if (day < 1 || day > last || year2 * 10000 + m.number * 100 + day < 101) return r;

  r.date_ok = "1";
  r.ymd = yy + two(m.number) + dd;
  const std::string yyyymmdd = kr_6ymd8(vars, r.ymd);
  const int year = two_digits(yyyymmdd.substr(0, 2)) ? std::stoi(yyyymmdd.substr(0, 4)) : 0;
  const Date date = Date::from_ymd(year, m.number, day);
  if (date.blank()) {  // no four-digit year (no working date): the rule cannot be worked out
    r.date_ok = "0";
    return r;
  }

  const int wd = date.weekday() - 1;
  const int week = last - day < 7 ? 0 : (day + 6) / 7;
  static const char* const kSuffix[] = {"", "st ", "nd ", "rd ", "th "};
  const std::string week_word = week == 0 ? "last" : std::to_string(week) + kSuffix[week];
  std::string month_name = m.letters;
  month_name[0] = ascii_upper(month_name[0]);
  r.dom = week_word + " " + kWeekdays[wd] + " " + month_name;

  const int nd = day_by_rule(m, year + 1, wd, week);
  r.nxt_ymd = two(year + 1) + two(m.number) + two(nd);
  r.nxt_dmmy = two(nd) + m.letters + two(year + 1);
  const int pd = day_by_rule(m, year - 1, wd, week);
  r.prv_ymd = two(year - 1) + two(m.number) + two(pd);
  r.prv_dmmy = two(pd) + m.letters + two(year - 1);
  return r;
}

void krevtz2(ui::App& app) {
  Vars& v = app.vars;
  const DateRule r = date_rule(v, v.text("ymd"), v.text("dmmy"));
  const std::pair<const char*, const std::string*> outs[] = {
      {"ymd", &r.ymd},         {"dmmy", &r.dmmy},         {"date_ok", &r.date_ok},
      {"dom", &r.dom},         {"nxt_ymd", &r.nxt_ymd},   {"nxt_dmmy", &r.nxt_dmmy},
      {"prv_ymd", &r.prv_ymd}, {"prv_dmmy", &r.prv_dmmy}};
  for (const auto& [name, value] : outs)
    if (v.has(name)) v.set(name, *value);
}

std::string roll_summer_periods(const Vars& vars, const std::string& tz_stcs) {
  const Value& working = vars.get("m_yymd");
  const std::string w = working.is_date() ? working.date().yyyymmdd() : vars.text("m_yymd");
  if (w.size() != 8 || w.find_first_not_of("0123456789") != std::string::npos) return tz_stcs;
  std::string out = tz_stcs;
  if (out.size() < 84) out.resize(84, ' ');
  // Each step moves a period by one year toward the working date, so a period that can move at
  // all reaches it within the century window; the bound only guards against a rule that
  // cannot be followed.
  constexpr int kMaxSteps = 250;
  for (size_t n = 0; n < 7; ++n) {
    std::string from = out.substr(12 * n, 6), to = out.substr(12 * n + 6, 6);
    if (is_blank(to) || is_blank(from)) continue;
    auto full = [&vars](const std::string& ymd) { return kr_6ymd8(vars, ymd); };
    if (full(from) <= w && w <= full(to)) continue;
    bool movable = true;
    int steps = 0;
    auto step = [&](bool later) {
      const DateRule rf = date_rule(vars, from, ""), rt = date_rule(vars, to, "");
      if (rf.date_ok != "1" || rt.date_ok != "1" || ++steps > kMaxSteps) {
        movable = false;
        return;
      }
      from = later ? rf.nxt_ymd : rf.prv_ymd;
      to = later ? rt.nxt_ymd : rt.prv_ymd;
    };
    while (movable && full(to) > w) step(false);
    while (movable && full(to) < w) step(true);
    if (movable) out.replace(12 * n, 12, from + to);
  }
  return out;
}

void krevtz3(ui::App& app) {
  const fs::path file = app.home / "krevtz.mem";
  std::error_code ec;
  if (fs::exists(file, ec)) mem_restore_adding(file, app.vars);
  const Value& stcs = app.vars.get("tz_stcs");
  if (!stcs.is_text()) return;
  app.vars.set("tz_stcs", roll_summer_periods(app.vars, stcs.text()));
  mem_save(file, app.vars, "tz_stcs");
}

}  // namespace krev::dates
