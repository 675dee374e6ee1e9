// The dates screen: the three dates that steer the whole system.
//   today-date   the working date that stands for today everywhere (m_dmmy, m_yymd, m_dow)
//   stat-date    as at which dues and statuses are worked out (m_sta_dmmy; reindex and check
//                adopts it as m_sta_yymd, which this screen only reads)
//   freeze-date  P&R lines dated on or before it are frozen (m_prf_dmmy, m_prf_yymd)
// With automatic dates (m_autoda "Y") the today-date follows the system date, the stat-date is
// the last day of the system date's month and the freeze-date trails the system date by ten
// days (never moving back).
#pragma once
#include <string>

#include "platform/value/date.h"
#include "platform/value/vars.h"
#include "ui/app.h"

namespace krev::dates {

// The three dates as ddmmmyy.
struct WorkingDates {
  std::string today;
  std::string stat;
  std::string freeze;
  bool operator==(const WorkingDates&) const = default;
};

// The automatic dates for the system date TODAY: TODAY itself; the last day of its month; and
// the later of the previous freeze-date m_prf_dmmy of VARS and TODAY less ten days (the latter
// alone when there is no valid previous freeze-date).
WorkingDates automatic_dates(const Vars& vars, Date today);

// The number of days N as the screen shows it beside a date: up to six digits with a thousands
// comma, a minus sign before a negative number, right-aligned in seven characters ("    -10",
// "  1,234"); seven asterisks when it does not fit.
std::string day_count_text(long n);

// The dates screen. MODE "Ask" shows it: the auto-date question (A, Y or N; Esc leaves with
// nothing changed and nothing rolled); on N the three dates are edited (each normalised, an
// impossible date or a freeze-date after the today-date refused with the bell; an empty field
// takes the system date, or for the stat- and freeze-dates the today-date above; going
// backwards is warned of and allowed; Esc sets the three ddmmmyy settings back to their stored
// forms and leaves). On A or Y, and in mode "NoAsk", the automatic dates are taken. Then the
// settings are set (m_autoda "N" after N, else "Y"; NoAsk leaves it as it is), reindex and
// check runs (app.reindex_and_check, when set) when the stat-date differs from the one it last
// adopted (m_sta_yymd), the summer-time periods are rolled to the new working date (a
// krevtz.mem that cannot be read or written is reported in the error pop-up) and the screen is
// cleared. Another MODE is taken as "Ask".
void krev13a(ui::App& app, const std::string& mode);

// The same with the system date given (krev13a passes the clock's).
void dates_screen(ui::App& app, const std::string& mode, Date system_date);

}  // namespace krev::dates
