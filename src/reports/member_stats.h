// Member statistics (krevsts1, TR REP4): the paying TRANs of the current TRAN extract counted by
// country and state (members current, overdue 1 month, 2-4 and 5-9 months, the overdue
// percentage, the members new since a month before the stat-date), printed on 80-column pages
// with a total per country and a grand total, and written as krevtmm in the three forms of the
// write files.
//
// The counting is pure (status_bucket .. member_stat_rows); member_stat_inputs reads the extract
// and the P&R table for it; krevsts1 is the screen, the print and the write.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/field.h"
#include "transactions/tran_table.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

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

// The rate of a TRAN as at YYMD from its live lines in index order: the amount of the last rate
// line (effect "/") dated on or before YYMD; 0 when there is none.
transactions::Cents rate_as_at(const std::vector<transactions::LiveLine>& lines, const std::string& yymd);

// The counted TRANs of TRX (those whose rate is above 0), in its current order from its first
// record: country, state and status as the TRAN holds them, new when its rate as at
// COMPARISON_YYMD, read from PA (krevpa with its index; lines with the deletion mark passed
// over), is 0. TRX is left at its end. EACH_ROW, when given, is called once for every row read
// (the progress display).
std::vector<StatInput> member_stat_inputs(table::Table& trx, table::Table& pa, const std::string& comparison_yymd,
                                          const std::function<void()>& each_row = {});

// The printed row (80 columns) of ROW with COUNTRY in the country column: the country (16),
// the state (or "***" on total rows, and "****************" as the grand total's country), the
// eight figures at columns 21, 28, 35, 42, 49 and 57 ("999,999"), the percentage as three digits
// and "%" at 66 and the new members at 72.
std::string stat_row_text(const StatRow& row, const std::string& country);

// The fields of krevtmm as member statistics write it: ctry (16), state (3) and the eight
// figures mems_curr, od_1m, od_2_4m, od_5_9m, od_tot, mems_tot, od_pcent, mems_new (7 digits).
table::Structure member_stats_layout();

// krevsts1: the advice screen (the stat-date flashed when it is not the last day of its month;
// X leaves), then the count, the print file "TRANs member statistics" previewed and printed, and
// krevtmm written from the country-and-state rows. Closes every table before it returns.
void krevsts1(ui::App& app);

}  // namespace krev::reports
