// The calendar: a month grid that opens over the screen so that the user picks a date with the
// arrow keys instead of typing it. It answers in the pattern of the date text it was given, so
// that the answer can be typed straight into the field that asked for it.
//
// Patterns name the parts of the answer, always in the order day, month, year:
//   "ddmmmyy"  15oct97 (the showing form of a date)   "ddmmm"  15oct
//   "mmmyy"    oct97                                   "mmm"    oct      "yy"  97
// dd is two digits with a leading zero, mmm the month's three lower-case letters, yy two digits.
#pragma once
#include <string>

#include "platform/value/date.h"
#include "platform/value/vars.h"
#include "ui/app.h"

namespace krev::ui {

// The pattern of a date text when none is given: seven characters "ddmmmyy"; five beginning
// with 0-3 "ddmmm"; five beginning with a month's initial (J F M A S O N D, either case)
// "mmmyy"; three beginning with a month's initial "mmm"; anything else "yy".
std::string calendar_pattern(const std::string& caldmmmy);

// Whether PATTERN is one of the five patterns above.
bool known_calendar_pattern(const std::string& pattern);

// The day the calendar opens on for CALDMMMY read in PATTERN: the day from its first two
// characters when the pattern has dd (else 15), the month's letters at the pattern's month
// position when it has mmm (else jan), its last two characters as the year when it has yy (else
// those of the working date m_dmmy); the ddmmmyy text they make, read by the date converter
// (century window of the working date). When that is no date, or CALDMMMY is empty or blank,
// the working date m_yymd (the system date when there is none).
Date calendar_start(const Vars& vars, const std::string& caldmmmy, const std::string& pattern);

// DAY written in PATTERN ("16oct97", "nov", "97"), month letters from the month table.
std::string calendar_answer(const Vars& vars, Date day, const std::string& pattern);

// The first and the last day of DAY's month (the blank date for the blank date).
Date kr_dom_f(Date day);
Date kr_dom_l(Date day);

// Opens the calendar on CALDMMMY and answers the chosen date in PATTERN (worked out from
// CALDMMMY when empty or not one of the five), or CALDMMMY unchanged when the user leaves with
// Esc. The window " Calendar" (row 2, column 42, 11 rows by 36 columns, normal colour) shows the
// year and month, the weekday heading and six weeks Sunday to Saturday, the current day in the
// highlight colour (the second pair of m_clr_nor), and a menu line. Keys (kr_ink): right and
// left arrows a day forward or back, down and up arrows a week; another month is drawn when
// the day leaves the one shown; X or Enter answer; Esc gives CALDMMMY back. F1 shows help.
// The key bindings, the cursor, the Escape interrupt and the active window are as before
// when it returns; m_cmenu is cleared.
std::string kr_caldr(App& app, const std::string& caldmmmy, const std::string& pattern = "");

// The same, with the answer put into the variable CALDMMMY as well.
std::string kr_caldr_into(App& app, std::string& caldmmmy, const std::string& pattern = "");

}  // namespace krev::ui
