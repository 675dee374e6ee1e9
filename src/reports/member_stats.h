// The counting of the member statistics: the bucket a TRAN's status falls in, the comparison
// date a month before the stat-date, whether a TRAN is new since then, and the rows of counts
// by country and state with their totals and overdue percentage. Pure: the caller reads the
// tables and prints.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace krev::reports {

// The status buckets: current ("+0" .. "+9"), 1 month, 2-4 months, 5-9 months behind; none for a
// blank status (or any other text).
enum class Bucket { current, od_1m, od_2_4m, od_5_9m, none };
Bucket status_bucket(std::string_view stat);

// The date one month before STAT_YYMD (yyyymmdd): the last day of the month before when the
// stat-date is the last day of its month; otherwise the same day a month earlier, cut to that
// month's last day. "" for a date that is not yyyymmdd.
std::string comparison_date(std::string_view stat_yymd);

// Counts of one line, one country or all.
struct StatCounts {
  long current = 0, od_1m = 0, od_2_4m = 0, od_5_9m = 0, fresh = 0;
  long overdue() const { return od_1m + od_2_4m + od_5_9m; }
  long total() const { return current + overdue(); }
  // Overdue times 100 over the total, rounded to the nearest whole number; 0 with no members.
  long percent() const;
  void add(Bucket b, bool is_new);
  void add(const StatCounts& o);
};

// A counted TRAN: its country, state, status and whether it is new.
struct StatInput {
  std::string ccode, state, stat;
  bool is_new = false;
};

// One printed row: a country-and-state line, a country's total, or the grand total.
struct StatRow {
  enum Kind { line, country, grand } kind = line;
  std::string ccode, state;
  StatCounts counts;
};

// The rows of the statistics: TRANs ordered by country code and state (stable), a line per
// country and state, a total row after each country's lines, the grand total last.
std::vector<StatRow> member_stat_rows(std::vector<StatInput> trans);

}  // namespace krev::reports
