// The phone screen krevnaa (key P of the N&A screen): for the phone or fax line under the cursor
// it shows the callee's local day and time, worked out from the PC clock and the telephone time
// zones of both ends, warns when the call would reach a day-time number out of business hours,
// a night-time number in business hours or any phone outside waking hours, and shows the digits
// to dial from where the user is (overseas, trunk or local). Lines are reformatted by their
// country's format as the cursor reaches them. The Dial option only shows a message.
//
// The calling-from setting m_call (36 characters): country code (1-2), blanks (3-6), dialling
// prefix (7-12; "P", "T", "," allowed), the calling-from country's international access code
// (13-16) and the formatted calling-from number (17-36). An older 16-character form held an area
// code at 3-6; it is converted when the screen opens. m_com is the modem's COM port, shown only.
//
// Every time of the screen comes from one clock reading: the callee's day, the summer-time test
// of both zones and the warnings all follow the PC clock and its date, never the working date,
// so the screen is right also when the working date is not today. The clock is the system's
// unless a PhoneClock has been put in the App's slots (tests do).
#pragma once
#include <functional>
#include <string>

#include "platform/value/date.h"
#include "ui/app.h"

namespace krev::names {

// One reading of the clock: the date and the minutes since midnight (0 to 1439).
struct ClockReading {
  Date date;
  int minutes = 0;
};

// The clock the screens that show or write the time of day read; the system clock when absent.
struct PhoneClock {
  std::function<ClockReading()> now;
};
ClockReading clock_now(const ui::App& app);

// MINUTES since midnight in the 12-hour form: "2:05pm", "12:00pm" for noon, "12:05am" for 00:05.
std::string clock_text(int minutes);

// A telephone time zone (a row of krevtz).
struct PhoneZone {
  std::string ccode, ac1, state;
  double gmt = 0;   // hours from GMT, one decimal
  std::string stc;  // summer-time code "1" to "7", blank for none
};

// Whether summer time applies to a zone of code STC on DAY: never for a blank code; otherwise
// period k of TZ_STCS (characters 12k-11 to 12k: from and to as yymmdd, the century taken from
// DAY's year) holds DAY, both ends included. A period that is blank or not a date never holds it.
bool summer_time_applies(const std::string& tz_stcs, const std::string& stc, Date day);

// The callee's day and minutes when the caller's clock reads NOW in a zone FROM_MINUTES from
// GMT and the callee is TO_MINUTES from GMT (summer hours included in both).
ClockReading callee_time(ClockReading now, int from_minutes, int to_minutes);

// A zone's minutes from GMT: its hours rounded to whole minutes, plus 60 in summer time.
int zone_minutes(const PhoneZone& zone, bool summer);

// Whether a call to a line of KIND (A, N, D, F) at the callee's MINUTES on a day of WEEKDAY
// (1 Sunday ... 7 Saturday) is warned: N in business hours (08:30 to 17:30, Monday to Friday),
// D outside them, A, D and N outside waking hours (07:00 to 22:30); never F.
bool call_warned(char kind, int minutes, int weekday);

// "GMT+10", "GMT-3.5", "GMT+0": the hours of MINUTES from GMT with one decimal, ".0" left off.
std::string gmt_text(int minutes);
// The arrow of the time-zone details and the difference callee minus caller:
// "<══════ 10 hours ahead. ", "<══════ 2.5 hours behind.".
std::string difference_text(int minutes);

// What the dial string is made from.
struct DialParts {
  std::string prefix;         // the dialling prefix of m_call (positions 7-12)
  std::string intacc;         // the calling-from country's international access code
  std::string idd;            // the callee country's dialling code
  std::string formatted;      // the callee's formatted value (number, two blanks, narrative)
  std::string trunkacc;       // the trunk access of the format row that laid the number out
  std::string caller_number;  // the calling-from number, formatted
  bool overseas = false;      // the callee's country is not the calling-from country
};
// The digits to dial: overseas, the prefix, access code, dialling code and number; a trunk call
// (a trunk access other than "na", and a callee without an area code or one the caller's does
// not begin with) the prefix, a blank and the trunk access right before the number; otherwise
// the prefix, a blank and the number after its ")". The prefix loses "T", "P", "-" and blanks;
// leading blanks are removed.
std::string dial_string(const DialParts& p);

// The area code of a formatted number: what stands between its leading "(" and the ")" ("" when
// there is no ")").
std::string area_code_of(const std::string& number);

// krevnaa: the phone screen, run by the N&A screen on the member shown (the N&A table selected,
// the record buffer filled). It may write the record's comm lines and the settings m_call and
// m_com; the N&A screen draws itself again afterwards.
void krevnaa(ui::App& app);

}  // namespace krev::names
