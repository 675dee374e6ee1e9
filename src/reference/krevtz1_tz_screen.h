// The time-zone screen krevtz1 (housekeeping entry 2): the telephone time zones of the home
// folder's table krevtz one row at a time, with find, add, modify, delete and undelete, trim,
// list in four orders, and the editor of the seven summer-time periods of krevtz.mem.
//
// A zone row: country code, the first digits of the national number it covers (blank: any),
// the state as N&A lines write it, the offset from GMT in hours (-14.0 to +14.0, one decimal),
// the summer-time code (blank or the number 1 to 7 of a defined period) and the zone's name.
// A period is its first and last day as yymmdd (12 blanks when not defined); a zone of STC n is
// one hour ahead on the days of period n, both included.
#pragma once
#include <functional>
#include <string>

#include "platform/value/vars.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::reference {

inline constexpr int kTzLabelCol = 4;
inline constexpr int kTzValueCol = 31;
struct TzRows {
  static constexpr int ccode = 3, ac1 = 5, state = 7, gmt = 9, stc = 11, zone = 13, first_period = 15;
};

// The values of one zone row as edited; gmt in tenths of an hour.
struct TzValues {
  std::string ccode, ac1, state;
  long gmt_tenths = 0;
  std::string stc, zone;
};

// Checks V as Add or Modify leave it, normalising it (state and zone name without leading
// blanks), and returns the error words in order, each followed by ", " ("" when they pass):
// "ccode" (KNOWN_COUNTRY refuses the code), "duplicate" (another row than EXCEPT, rows marked
// for deletion included, has the same code and phone start), "GMT" (outside -14.0..14.0), "STC"
// (not blank or 1 to 7, or a period of TZ_STCS that is not defined), "punctuation" (a double
// quote in the phone start, state or zone name). TZ is krevtz with its index open.
std::string check_zone(TzValues& v, table::Table& tz, long except,
                       const std::function<bool(const std::string&)>& known_country, const std::string& tz_stcs);

// The offset as the screen shows it ("+10.0", "-5.0") and as the list prints it ("+10.0", "- 5.0").
std::string gmt_screen_text(long tenths);
std::string gmt_list_text(long tenths);

// One period as typed, checked and moved (steps 1 to 3 of the period editor): FIRST and LAST are
// ddmmmyy texts (blank for an undefined period). Answers false when the period is refused: one
// field blank, a date that is not valid, 28 to 250 days not spanned, or the working date m_yymd
// of VARS not between the first day one year earlier and the last day one year later. Otherwise
// PERIOD becomes the 12-character period (blanks when undefined), moved a year on when the
// working date is past its last day, or a year back when the working date is on or before its
// last day one year earlier.
bool accept_period(const Vars& vars, const std::string& first, const std::string& last, std::string& period);

// The text of a period's line after "STC  n  =  ": " first - last     first-rule - last-rule."
// ("" for an undefined period).
std::string period_line(const Vars& vars, const std::string& period);

// The list's detail line of the current row of TZ for the order P, G, S or Z; CNAME the
// country's name (or "unknown-country ").
std::string zone_list_line(const Vars& vars, char order, const table::Table& tz, const std::string& cname,
                           const std::string& tz_stcs);

void krevtz1(ui::App& app);

}  // namespace krev::reference
