/*
 * Stores a date as a day count in which 1 is 0001-01-01, and converts between that count and year,
 * month and day. from_ymd checks its input and converts once; the year, month and day getters each
 * convert back from the count. Invalid input yields a default Date instead of an error.
 */
#include "platform/value/date.h"

#include <ctime>

namespace krev {
namespace {

// Days from 0001-01-01 (proleptic Gregorian), after Howard Hinnant's civil-date algorithms.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls at the end.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // March is month 0 here. For 30 June, (153 * 3 + 2) / 5 gives the 92 days of March to May, and
  // adding 29 gives day 121.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;  // days since 1970-01-01
}

constexpr int64_t kEpochShift = 719162;  // 1970-01-01 is day 719163 counted from 0001-01-01 = 1

void civil_from_days(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  // Subtracting 146096 first makes the division round down for negative counts too; an era is 400
  // years or 146097 days.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days so that dividing by 365 gives the year within the era.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

}  // namespace

bool Date::valid_ymd(int y, int m, int d) {
  return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= days_in_month(y, m);
}

int Date::days_in_month(int y, int m) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12) return 0;
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return kDays[m - 1];
}

Date Date::from_ymd(int y, int m, int d) {
  Date r;
  // 1970-01-01 is day 0 for days_from_civil and is stored as 719163.
  if (valid_ymd(y, m, d)) r.days_ = days_from_civil(y, m, d) + kEpochShift + 1;
  return r;
}

Date Date::from_days(int64_t days) {
  Date r;
  if (days >= 1) r.days_ = days;
  return r;
}

Date Date::today() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int Date::year() const {
  int y, m, d;
  if (blank()) return 0;
  civil_from_days(days_ - kEpochShift - 1, y, m, d);
  return y;
}
int Date::month() const {
  int y, m, d;
  if (blank()) return 0;
  civil_from_days(days_ - kEpochShift - 1, y, m, d);
  return m;
}
int Date::day() const {
  int y, m, d;
  if (blank()) return 0;
  civil_from_days(days_ - kEpochShift - 1, y, m, d);
  return d;
}

// Returns 1 for Sunday to 7 for Saturday. Day 719163 leaves 4 when divided by 7, giving 5, a
// Thursday.
int Date::weekday() const {
  if (blank()) return 0;
  // 0001-01-01 was a Monday.
  return static_cast<int>((days_ % 7 + 7) % 7) + 1;
}

std::string Date::weekday_name() const {
  static const char* kNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday",
                                 "Thursday", "Friday", "Saturday"};
  if (blank()) return "";
  return kNames[weekday() - 1];
}

std::string Date::yyyymmdd() const {
  // Eight blanks keep the width of a written date.
  if (blank()) return std::string(8, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", year(), month(), day());
  return buf;
}

}  // namespace krev
