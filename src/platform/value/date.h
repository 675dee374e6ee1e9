// A calendar date as a day number, with arithmetic in days. The blank date is a value of its own.
#pragma once
#include <cstdint>
#include <string>

namespace krev {

class Date {
 public:
  Date() = default;                       // the blank date
  static Date from_ymd(int y, int m, int d);  // blank when the day does not exist
  static Date from_days(int64_t days);    // days since 0001-01-01 (day 1)
  static Date today();                    // the system clock's local date

  bool blank() const { return days_ == 0; }
  int64_t days() const { return days_; }
  int year() const;
  int month() const;
  int day() const;
  int weekday() const;                    // 1 = Sunday ... 7 = Saturday
  std::string weekday_name() const;       // "Sunday" ... ; empty for the blank date
  std::string yyyymmdd() const;           // "20261221"; eight blanks for the blank date

  Date operator+(int64_t n) const { return blank() ? *this : from_days(days_ + n); }
  Date operator-(int64_t n) const { return blank() ? *this : from_days(days_ - n); }
  int64_t operator-(const Date& o) const { return days_ - o.days_; }
  auto operator<=>(const Date&) const = default;

  static bool valid_ymd(int y, int m, int d);
  static int days_in_month(int y, int m);

 private:
  int64_t days_ = 0;
};

}  // namespace krev
