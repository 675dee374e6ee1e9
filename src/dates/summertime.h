// Summer-time date rules. The seven summer-time periods are kept as concrete dates (the text
// `tz_stcs` of the home folder's krevtz.mem: seven periods of 12 characters, each its first and
// last day as yymmdd) and move from year to year by the rule each date follows, such as "the
// first Sunday of October" or "the last Sunday of March".
#pragma once
#include <string>

#include "platform/value/vars.h"
#include "ui/app.h"

namespace krev::dates {



// The rule of one date and the dates that follow it one year later and one year earlier.
struct DateRule {
  std::string ymd;       // the date as yymmdd (six blanks when it was given as ddmmmyy only)
  std::string dmmy;      // the date as ddmmmyy, month letters in the month table's case
  std::string date_ok;   // "1" when the date is valid, "0" when not
  std::string dom;       // the rule text, 12 characters: "1st  Sun Oct", "last Sun Mar"
  std::string nxt_ymd;   // same rule one year later, yymmdd (six blanks when not valid)
  std::string nxt_dmmy;  // the same as ddmmmyy (twelve blanks when not valid)
  std::string prv_ymd;   // same rule one year earlier
  std::string prv_dmmy;
};

// Works out the rule of the date YMD (yymmdd) or, when YMD is blank, of DMMY (ddmmmyy), with the
// month table `m_mths` and the working date `m_yymd` (century window) of VARS. A date that is not
// valid gives date_ok "0" and blank rule and dates. Never throws.
DateRule date_rule(const Vars& vars, const std::string& ymd, const std::string& dmmy);

// The routine as screens call it: reads the variables `ymd` and `dmmy` of APP and sets those of
// `ymd`, `dmmy`, `date_ok`, `dom`, `nxt_ymd`, `nxt_dmmy`, `prv_ymd`, `prv_dmmy` that the caller
// has made (the others are not made).
void krevtz2(ui::App& app);

// The seven periods of TZ_STCS, each moved to the year that matters for the working date
// `m_yymd` of VARS: a defined period that does not contain the working date moves, both ends
// together, one year at a time by their rules until its last day is the first on or after the
// working date. A period with a blank end is left as it is, and so is one whose ends are not
// valid dates (no rule can move them). A text shorter than 84 characters is read as padded with
// blanks. Without a working date the text comes back unchanged.
std::string roll_summer_periods(const Vars& vars, const std::string& tz_stcs);

// The yearly roll: reads `tz_stcs` from the home folder's krevtz.mem into APP's variables (when
// the file exists), rolls it and writes `tz_stcs` alone back to krevtz.mem. Nothing is written
// when there is no `tz_stcs` text. Throws MemFileError when krevtz.mem cannot be read or written.
void krevtz3(ui::App& app);

}  // namespace krev::dates
