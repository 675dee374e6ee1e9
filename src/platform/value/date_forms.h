// Date forms and their conversions. Dates are kept as text: ddmmmyy for showing and typing
// ("15oct97"), yyyymmdd for storing and sorting ("19971015"; "11111111" for no date,
// "99999999" for the open end) and yymmdd for the summer-time periods. Each converter answers
// bad input through its result only (the empty text for an impossible date) and changes
// nothing. They read two variables: the month table `m_mths` and, for two-digit years, the
// working date `m_yymd`.
#pragma once
#include <cstdint>
#include <string>

#include "platform/value/vars.h"

namespace krev {

// The installation value of `m_mths`: 96 characters, twelve entries of 8, each "*", the month's
// three lower-case letters, its number and its days as two digits ("*jan0131*feb0228...").
std::string default_month_table();

// The month table of VARS: `m_mths` when it is a text of 96 characters, else the installation
// value.
std::string month_table(const Vars& vars);
// The month whose table letters are LETTERS in any case (1 to 12), or 0 when none is.
int month_number(const Vars& vars, const std::string& letters);
// The three letters of month N (1 to 12) as the table writes them; empty for another N.
std::string month_letters(const Vars& vars, int n);

// The working year: the first four digits of `m_yymd` (a text, or a date value); the system
// clock's year when no working date is set.
int working_year(const Vars& vars);
// The century window: the two-digit year YY (0 to 99) made four digits by the working year W:
// W's century followed by YY, less 100 when that is more than W + 10, or plus 100 when it is
// less than W - 90.
int century_window(int yy, int w);

// A date value, or yyyymmdd, yymmdd or ddmmmyy text, as ddmmmyy; the empty text for an
// impossible date, "11111111", a blank, or text of another length. Only the ddmmmyy form has
// its day corrected: a day past the month's end (29 to 99) becomes its last day.
std::string kr_dmmmy(const Vars& vars, const Value& date);
// A date value as yyyymmdd (eight blanks for the blank date), or ddmmmyy text as yyyymmdd; the
// empty text for an impossible date or text that is not seven characters.
std::string krevyymd(const Vars& vars, const Value& date);
// ddmmmyy or yyyymmdd text as a date value; the empty text (a text value) for an impossible
// date; the system date for text of any other length. A date value comes back as it is.
Value krevdnum(const Vars& vars, const Value& text);
// The weekday's full English name of yyyymmdd text (eight characters) or of ddmmmyy text (any
// other), or of a date value; the empty text for an impossible or blank date.
std::string krevcdow(const Vars& vars, const Value& date);
// yymmdd text as yyyymmdd: the year through the century window, the other four characters
// copied without any check.
std::string kr_6ymd8(const Vars& vars, const std::string& ymd);
// A day number (the Julian day number) for differences: of a date value or yyyymmdd text
// ("11111111" is 11 November 1111), of "99999999" (31 December 3000), of ddmmmyy text; 0 for
// anything but a text or a date; 1 January 1900 for any other text. An impossible date in a
// recognised form counts on from the month's start (31feb14 is 3 March 2014).
int64_t kr_dayno(const Vars& vars, const Value& date);

// The Julian day number of Y-M-D, months and days past their ends counted on.
int64_t julian_day(int64_t y, int64_t m, int64_t d);

}  // namespace krev
