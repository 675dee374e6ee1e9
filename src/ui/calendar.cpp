/*
 * Lets the user pick a day from a month grid and answers it as text in the shape of the text
 * passed in. kr_caldr settles the pattern, calendar_start turns the text into a date, the key loop
 * moves that date while MonthGrid redraws it, and calendar_answer writes it out again.
 * CalendarScope must exist before the window opens, because it notes the screen and keyboard state
 * that it later puts back.
 */
#include "ui/calendar.h"

#include <cctype>
#include <cstdio>

#include "platform/keys/keys.h"
#include "ui/colours.h"
#include "platform/value/date_forms.h"
#include "ui/menu.h"

namespace krev::ui {

namespace {

const char* const kMonthNames[] = {"January", "February", "March",     "April",
                                   "May",     "June",     "July",      "August",
                                   "September", "October", "November", "December"};

// The letters are the first letters of the twelve months, in either case. Only the initial is
// tested; whether the text is a real month shows later, when calendar_start converts it.
bool month_initial(char c) {
  return std::string("JFMASOND").find(static_cast<char>(std::toupper(static_cast<unsigned char>(c)))) !=
         std::string::npos;
}

bool has_part(const std::string& pattern, const char* part) {
  return pattern.find(part) != std::string::npos;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string two_digits(int n) {
  char buf[8];
  // Keeps the last two digits, so 1997 gives 97; adding 100 before the second remainder keeps a
  // negative number from printing a minus sign.
  std::snprintf(buf, sizeof buf, "%02d", ((n % 100) + 100) % 100);
  return buf;
}

// The working date as a date: m_yymd, else the system date.
Date working_date(const Vars& vars) {
  Value v = krevdnum(vars, Value(vars.text("m_yymd")));
  return v.is_date() && !v.date().blank() ? v.date() : Date::today();
}

// Puts the key bindings aside with F1 bound to help, hides the cursor and switches the Escape
// interrupt off for a scope; at its end (also when an exception passes) closes the calendar's
// window, reactivates the window that was active and puts everything else back.
class CalendarScope {
 public:
  // The cursor, Escape and window states are read in the initialiser list, before the body changes
  // the first two.
  explicit CalendarScope(App& app)
      : app_(app), cursor_(app.scr.cursor_shown()), escape_(app.kb.escape_armed()),
        window_(app.scr.active_window()) {
    // Pushed before clearing, so that pop_bindings in the destructor can bring the caller's
    // bindings back.
    app.kb.push_bindings();
    app.kb.clear_bindings();
    app.kb.bind(keys::kF1, [&app] {
      if (app.show_help) app.show_help(app);
    });
    app.scr.show_cursor(false);
    app.kb.arm_escape(false);
  }
  // The calendar's own window, closed first when the scope ends.
  void own_window(int id) { own_ = id; }
  ~CalendarScope() {
    // The calendar's window goes first, so the caller's window can become active again after it.
    // Either may already be gone, and own_ is still 0 if opening it failed.
    if (own_ != 0 && app_.scr.window(own_)) app_.scr.close_window(own_);
    if (window_ != 0 && app_.scr.window(window_)) app_.scr.activate(window_);
    app_.vars.set("m_cmenu", "");
    app_.scr.show_cursor(cursor_);
    app_.kb.arm_escape(escape_);
    app_.kb.pop_bindings();
  }
  CalendarScope(const CalendarScope&) = delete;
  CalendarScope& operator=(const CalendarScope&) = delete;

 private:
  App& app_;
  bool cursor_, escape_;
  int window_;
  int own_ = 0;
};

// The month grid in the calendar window (the active target).
class MonthGrid {
 public:
  explicit MonthGrid(App& app) : app_(app) {}

  // Shows DAY: the whole month when it is not the one shown, else only the highlight moves.
  void show(Date day) {
    // Two days are in the same month when their first days are equal. The old day is repainted in
    // the normal colour before the new one is highlighted, so showing the same day twice still
    // leaves it highlighted.
    if (!shown_.blank() && kr_dom_f(shown_) == kr_dom_f(day)) {
      draw_day(shown_, colours::nor(app_));
    } else {
      draw_month(day);
    }
    draw_day(day, colours::fld(app_));
    shown_ = day;
  }

 private:
  void draw_month(Date day) {
    screen::Attr nor = colours::nor(app_);
    // Rows 0-8: the heading and all six weeks, so a shorter month leaves no days behind.
    app_.scr.clear_rect(0, 0, 8, app_.scr.cols() - 1, nor);
    std::string head = std::to_string(day.year()) + " " + kMonthNames[day.month() - 1];
    // Centres the heading in the window's 36 inner columns: "1997 October" has 12 characters and
    // starts at column 12.
    app_.scr.say(0, (36 - static_cast<int>(head.size())) / 2, head, nor);
    app_.scr.say(1, 0, " Sun  Mon  Tue  Wed  Thu  Fri  Sat", nor);
    Date first = kr_dom_f(day), last = kr_dom_l(day);
    for (Date d = first; d <= last; d = d + 1) draw_day(d, nor);
  }

  void draw_day(Date d, screen::Attr a) {
    // Counts cells from the Sunday that starts the first week, with weekday() 1 for Sunday. 15
    // October 1997 is in a month starting on a Wednesday (4), so its cell is 3 + 14 = 17: row 5,
    // column 17, under Wed. The highest cell is 36, which ends on row 8.
    int cell = kr_dom_f(d).weekday() - 1 + d.day() - 1;
    app_.scr.say(3 + cell / 7, 2 + 5 * (cell % 7), two_digits(d.day()), a);
  }

  App& app_;
  Date shown_;
};

}  // namespace

// Judges the shape by length and first character: 15oct97, 15oct, oct97 and oct each find their
// own pattern. Text of another shape, an empty one included, counts as yy.
std::string calendar_pattern(const std::string& caldmmmy) {
  const size_t n = caldmmmy.size();
  if (n == 7) return "ddmmmyy";
  if (n == 5 && caldmmmy[0] >= '0' && caldmmmy[0] <= '3') return "ddmmm";
  if (n == 5 && month_initial(caldmmmy[0])) return "mmmyy";
  if (n == 3 && month_initial(caldmmmy[0])) return "mmm";
  return "yy";
}

bool known_calendar_pattern(const std::string& pattern) {
  return pattern == "ddmmmyy" || pattern == "ddmmm" || pattern == "mmmyy" || pattern == "mmm" ||
         pattern == "yy";
}

Date calendar_start(const Vars& vars, const std::string& caldmmmy, const std::string& pattern) {
  // Empty or all-blank text opens on the working date, whatever the pattern.
  if (caldmmmy.find_first_not_of(' ') == std::string::npos) return working_date(vars);
  const bool dd = has_part(pattern, "dd"), mmm = has_part(pattern, "mmm"),
             yy = has_part(pattern, "yy");
  // Parts the pattern lacks are filled in to make a full ddmmmyy text: day 15, month jan and the
  // year of m_dmmy. oct97 becomes 15oct97, and 97 becomes 15jan97.
  std::string day = dd ? caldmmmy.substr(0, 2) : "15";
  std::string month = "jan";
  // The start is held to the text's length, since substr throws when it begins past the end; a
  // given pattern may not fit the text.
  if (mmm) month = lower(caldmmmy.substr(std::min(caldmmmy.size(), dd ? size_t{2} : size_t{0}), 3));
  std::string year;
  if (yy) {
    year = caldmmmy.size() >= 2 ? caldmmmy.substr(caldmmmy.size() - 2) : caldmmmy;
  } else {
    std::string w = vars.text("m_dmmy");
    year = w.size() >= 2 ? w.substr(w.size() - 2) : w;
  }
  std::string text = day + month + year;
  // Parts cut from a text too short for its pattern do not add up to seven characters, and the
  // working date is used instead.
  if (text.size() != 7) return working_date(vars);
  Value v = krevdnum(vars, Value(text));
  if (!v.is_date() || v.date().blank()) return working_date(vars);
  return v.date();
}

// Writes only the parts the pattern names, in the order day, month, year; a blank date gives an
// empty text.
std::string calendar_answer(const Vars& vars, Date day, const std::string& pattern) {
  std::string out;
  if (day.blank()) return out;
  if (has_part(pattern, "dd")) out += two_digits(day.day());
  if (has_part(pattern, "mmm")) out += month_letters(vars, day.month());
  if (has_part(pattern, "yy")) out += two_digits(day.year());
  return out;
}

Date kr_dom_f(Date day) { return day.blank() ? day : day - (day.day() - 1); }

Date kr_dom_l(Date day) {
  if (day.blank()) return day;
  Date first = kr_dom_f(day);
  // No month is longer than 31 days, so the first plus 31 always falls in the next month, and the
  // day before that month's first is the answer: 1 February 1997 + 31 is 4 March, which leads back
  // to 28 February.
  return kr_dom_f(first + 31) - 1;
}

std::string kr_caldr(App& app, const std::string& caldmmmy, const std::string& given_pattern) {
  ModuleScope module(app, "kr_caldr");
  const std::string pattern =
      known_calendar_pattern(given_pattern) ? given_pattern : calendar_pattern(caldmmmy);
  Date day = calendar_start(app.vars, caldmmmy, pattern);

  // Starts as the caller's own text, so leaving with Esc answers it unchanged.
  std::string answer = caldmmmy;
  {
    // Created before the window, so that the bindings and cursor are put back even if opening it
    // throws.
    CalendarScope scope(app);
    app.vars.set("m_cmenu", "");
    screen::WindowSpec desc;
    desc.top = 2;
    desc.left = 42;
    desc.bottom = 2 + 11 + 1;
    desc.right = 79;
    desc.title = " Calendar";
    desc.border = screen::Border::single;
    desc.attr = colours::nor(app);
    scope.own_window(app.scr.open_window(desc));
    app.scr.clear(colours::nor(app));

    MonthGrid grid(app);
    grid.show(day);
    const std::string arrows = "\x1B\x1A\x18\x19";
    kr_mnu(app, 9, 11, "", "", "<" + arrows + ">  <<\xD9>  e<X>it^", 0);

    const std::string key_set = std::string("X") + static_cast<char>(keys::kRight) +
                                static_cast<char>(keys::kLeft) + static_cast<char>(keys::kDown) +
                                static_cast<char>(keys::kUp);
    for (;;) {
      std::string k = kr_ink(app, key_set, "0");
      if (k.empty()) continue;
      const int code = static_cast<unsigned char>(k[0]);
      if (code == keys::kEsc) break;
      if (code == 'X' || code == keys::kEnter) {
        answer = calendar_answer(app.vars, day, pattern);
        break;
      }
      // Left and right move a day, up and down a week; other keys give 0 and are ignored below.
      int step = code == keys::kRight ? 1 : code == keys::kLeft ? -1 : code == keys::kDown ? 7
                                                                      : code == keys::kUp ? -7 : 0;
      Date next = day + step;
      // A step to a blank or invalid date is dropped, and the highlight stays on the last good
      // day.
      if (step == 0 || next.blank() || !Date::valid_ymd(next.year(), next.month(), next.day()))
        continue;
      day = next;
      grid.show(day);
    }
  }
  return answer;
}

std::string kr_caldr_into(App& app, std::string& caldmmmy, const std::string& pattern) {
  // The caller's text is both input and target; it is replaced only once kr_caldr has returned its
  // own copy.
  caldmmmy = kr_caldr(app, caldmmmy, pattern);
  return caldmmmy;
}

}  // namespace krev::ui
