/*
 * Converts dates between three fixed text layouts and date values, and turns them into day
 * numbers. A converter tells the layouts apart by the length of the text alone, cuts the text at
 * fixed positions into a year, month and day, and has the calendar check those before it writes
 * them in the other layout. Month letters pass through the month table and two-digit years through
 * the century window, so the same text can mean different dates under different settings. The
 * table and the working year are looked up afresh for each conversion, so a changed setting takes
 * effect at once.
 */
#include "platform/value/date_forms.h"

#include <cstdio>
#include <string_view>

#include "platform/value/text.h"

namespace krev {
namespace {

constexpr size_t kTableSize = 96;

// The number that TEXT begins with: leading blanks allowed, reading stops at the first
// character that is not a digit; nothing readable counts as 0.
int read_number(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  // Callers pass at most four characters, so the number stays far inside the range of int.
  int n = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') n = n * 10 + (text[i++] - '0');
  return n;
}

// Characters FROM (0-based) to FROM + LEN of TEXT, as many as it has.
std::string_view slice(std::string_view text, size_t from, size_t len) {
  // substr throws when it starts past the end; this turns a short text into an empty part, which
  // read_number then reads as 0.
  if (from >= text.size()) return {};
  return text.substr(from, len);
}

struct Ymd {
  int y = 0, m = 0, d = 0;
  // A part that could not be read is 0, so a failed read of the month or day comes out here as an
  // impossible date.
  bool possible() const { return Date::valid_ymd(y, m, d); }
};

Ymd read_dmmmy(const Vars& vars, std::string_view t) {
  Ymd r;
  r.d = read_number(slice(t, 0, 2));
  r.m = month_number(vars, std::string(slice(t, 2, 3)));
  // With the working year 2014, "15oct97" first gives 2097, which is past 2024, and so becomes
  // 1997.
  r.y = century_window(read_number(slice(t, 5, 2)), working_year(vars));
  return r;
}

Ymd read_yyyymmdd(std::string_view t) {
  return {read_number(slice(t, 0, 4)), read_number(slice(t, 4, 2)), read_number(slice(t, 6, 2))};
}

std::string write_dmmmy(const Vars& vars, const Ymd& v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v.d);
  std::string r = buf;
  r += month_letters(vars, v.m);
  // The second remainder keeps the result between 0 and 99 for a negative year too: -3 gives 97,
  // while 2005 gives 5 and is written "05".
  std::snprintf(buf, sizeof buf, "%02d", ((v.y % 100) + 100) % 100);
  r += buf;
  return r;
}

std::string write_yyyymmdd(const Ymd& v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", v.y, v.m, v.d);
  return buf;
}

// C++ division rounds toward zero, so one is taken off when the signs differ and a remainder is
// left: -1 by 12 gives -1, not 0. julian_day needs this for months before January.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

std::string default_month_table() {
  static const char* kLetters[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                   "jul", "aug", "sep", "oct", "nov", "dec"};
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::string t;
  for (int i = 0; i < 12; ++i) {
    char buf[16];
    // One star, three letters and twice two digits make 8 characters, so the twelve entries fill
    // exactly kTableSize. The converters use an entry's position and letters; month lengths, leap
    // years included, come from Date.
    std::snprintf(buf, sizeof buf, "*%s%02d%02d", kLetters[i], i + 1, kDays[i]);
    t += buf;
  }
  return t;
}

std::string month_table(const Vars& vars) {
  const Value& v = vars.get("m_mths");
  // The length check lets month_letters cut any entry without bounds checks of its own: the last
  // letters start at 89 and end before 96.
  if (v.is_text() && v.text().size() == kTableSize) return v.text();
  return default_month_table();
}

int month_number(const Vars& vars, const std::string& letters) {
  // A shorter key would match the start of an entry: "ja" would find "*jan", and an empty text the
  // first star.
  if (letters.size() != 3) return 0;
  std::string key = "*";
  key += ascii_lower(letters);
  const std::string table = month_table(vars);
  // Only a match at a multiple of 8 starts an entry: "*oct" at position 72 gives 72 / 8 + 1 = 10.
  // A match elsewhere is passed over and the search goes on.
  for (size_t p = table.find(key); p != std::string::npos; p = table.find(key, p + 1))
    if (p % 8 == 0) return static_cast<int>(p / 8) + 1;
  return 0;
}

std::string month_letters(const Vars& vars, int n) {
  if (n < 1 || n > 12) return "";
  return month_table(vars).substr(8 * (n - 1) + 1, 3);
}

int working_year(const Vars& vars) {
  const Value& v = vars.get("m_yymd");
  // A blank date value counts as no working date and falls through to the clock.
  if (v.is_date() && !v.date().blank()) return v.date().year();
  if (v.is_text() && v.text().size() >= 4) {
    const std::string& t = v.text();
    bool digits = true;
    for (int i = 0; i < 4; ++i) digits = digits && t[i] >= '0' && t[i] <= '9';
    if (digits) return read_number(t.substr(0, 4));
  }
  return Date::today().year();
}

int century_window(int yy, int w) {
  int y = (w / 100) * 100 + yy;
  // The bounds w + 10 and w - 90 end in the same two digits, and both comparisons are strict, so a
  // year on either bound keeps W's century: 24 in 2014 stays 2024, 9 in 2099 stays 2009. One step
  // beyond, 25 in 2014 becomes 1925 and 8 in 2099 becomes 2108.
  if (y > w + 10) y -= 100;
  else if (y < w - 90) y += 100;
  return y;
}

Date written_date(const Vars& vars, const std::string& dmmy, Date today) {
  if (dmmy.size() != 7 || today.blank()) return Date();
  // Stricter than read_dmmmy: all four day and year characters must be digits, so " 5jan14" gives
  // the blank date here.
  for (int i : {0, 1, 5, 6})
    if (dmmy[static_cast<size_t>(i)] < '0' || dmmy[static_cast<size_t>(i)] > '9') return Date();
  const int d = read_number(slice(dmmy, 0, 2));
  const int m = month_number(vars, dmmy.substr(2, 3));
  const int yy = read_number(slice(dmmy, 5, 2));
  if (m == 0) return Date();
  // The century of TODAY, or the one before when that puts the date after TODAY (or the day
  // exists only in the earlier century's year).
  const int y = (today.year() / 100) * 100 + yy;
  // With TODAY 5 January 2014, "15oct97" gives 2097, which is later, and so 1997. In 2105,
  // "29feb00" does not exist in 2100, so from_ymd answers blank and 2000 is taken.
  const Date same = Date::from_ymd(y, m, d);
  if (!same.blank() && same <= today) return same;
  return Date::from_ymd(y - 100, m, d);
}

std::string kr_dmmmy(const Vars& vars, const Value& date) {
  std::string t;
  if (date.is_text()) {
    t = date.text();
    // Without this exit the text would pass as the real date 11 November 1111.
    if (t == "11111111") return "";
  } else if (date.is_date()) {
    if (date.date().blank()) return "";
    t = date.date().yyyymmdd();
  } else {
    return "";
  }
  Ymd v;
  if (t.size() == 7) {
    v = read_dmmmy(vars, t);
    // Tries the month ends downward and takes the first that exists: "33feb16" fails with 31 and
    // 30 and becomes 29. Day 0 and unknown month letters are left as they are and rejected at the
    // end.
    if (!v.possible() && v.d > 28 && v.m != 0) {
      for (int d : {31, 30, 29, 28}) {
        if (Date::valid_ymd(v.y, v.m, d)) {
          v.d = d;
          break;
        }
      }
    }
  } else if (t.size() == 8) {
    v = read_yyyymmdd(t);
  } else if (t.size() == 6) {
    v = {century_window(read_number(slice(t, 0, 2)), working_year(vars)), read_number(slice(t, 2, 2)),
         read_number(slice(t, 4, 2))};
  } else {
    return "";
  }
  return v.possible() ? write_dmmmy(vars, v) : "";
}

std::string krevyymd(const Vars& vars, const Value& date) {
  if (date.is_date()) return date.date().yyyymmdd();
  if (!date.is_text() || date.text().size() != 7) return "";
  const Ymd v = read_dmmmy(vars, date.text());
  return v.possible() ? write_yyyymmdd(v) : "";
}

Value krevdnum(const Vars& vars, const Value& text) {
  if (text.is_date()) return text;
  if (!text.is_text()) return Date::today();
  const std::string& t = text.text();
  Ymd v;
  if (t.size() == 7) v = read_dmmmy(vars, t);
  else if (t.size() == 8) v = read_yyyymmdd(t);
  else return Date::today();
  // Failure is an empty text inside the Value, so a caller must test the type before using the
  // result as a date.
  if (!v.possible()) return Value(std::string());
  return Date::from_ymd(v.y, v.m, v.d);
}

std::string krevcdow(const Vars& vars, const Value& date) {
  if (date.is_date()) return date.date().weekday_name();
  if (!date.is_text()) return "";
  const std::string& t = date.text();
  // A text that is not eight characters long goes through the ddmmmyy reader; if it is too short,
  // its absent parts read as 0 and make the date impossible.
  const Ymd v = t.size() == 8 ? read_yyyymmdd(t) : read_dmmmy(vars, t);
  return v.possible() ? Date::from_ymd(v.y, v.m, v.d).weekday_name() : "";
}

std::string kr_6ymd8(const Vars& vars, const std::string& ymd) {
  const int y = century_window(read_number(slice(ymd, 0, 2)), working_year(vars));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d", y);
  return buf + std::string(slice(ymd, 2, std::string::npos));
}

int64_t julian_day(int64_t y, int64_t m, int64_t d) {
  // Carries months outside 1 to 12 into the year: month 14 becomes February of the next year,
  // month 0 December of the year before.
  y += floor_div(m - 1, 12);
  m = (m - 1) - floor_div(m - 1, 12) * 12 + 1;
  // Counts years from March, so that the leap day falls at the end: a is 1 for January and
  // February, which become months 10 and 11 of the previous year.
  const int64_t a = (14 - m) / 12;
  const int64_t yy = y + 4800 - a;
  const int64_t mm = m + 12 * a - 3;
  // (153 * mm + 2) / 5 is the number of days before month mm counted from March: 31 for April (mm
  // = 1), 61 for May (mm = 2).
  return d + (153 * mm + 2) / 5 + 365 * yy + floor_div(yy, 4) - floor_div(yy, 100) + floor_div(yy, 400) - 32045;
}

int64_t kr_dayno(const Vars& vars, const Value& date) {
  std::string t;
  if (date.is_date()) t = date.date().yyyymmdd();
  else if (date.is_text()) t = date.text();
  else return 0;
  if (t.size() == 8) {
    // Only the month decides whether the text is taken as yyyymmdd; the day is left to julian_day
    // to count on. "99999999" fails here because its month is 99, and so reaches its own test
    // below.
    const std::string mm = t.substr(4, 2);
    if (mm >= "01" && mm <= "12") {
      const Ymd v = read_yyyymmdd(t);
      return julian_day(v.y, v.m, v.d);
    }
  }
  if (t == "99999999") return julian_day(3000, 12, 31);
  if (t.size() == 7) {
    const Ymd v = read_dmmmy(vars, t);
    if (v.m != 0) return julian_day(v.y, v.m, v.d);
  }
  return julian_day(1900, 1, 1);
}

}  // namespace krev
