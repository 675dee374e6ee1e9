// Phone and fax formats: kr_comm1 lays a typed number out by its country's format from the home
// folder's table kr_comms, and kr_comm2 checks a format row as the phone-format browse edits it.
//
// A pattern has one place per digit of the national number ("n", or a fixed digit at its start),
// at most one pair of parentheses at the very start around the area code, and single "-" between
// groups: '(n)nnnn-nnnn', '4nn-nnn-nnn'. Its key is the pattern without "(", ")" and "-"; a
// number of N digits matches the key that is its first five digits followed by "n"s, or the same
// with its fifth, fourth ... first digit turned into "n" (the most specific key first).
//
// A formatted comm value (the 49 characters after a comm line's kind letter) is the laid-out
// number, two blanks and the narrative (what followed the number as typed). A narrative is never
// cut: a value that would not fit the 49 characters is refused as too long, so that the caller
// reports the line and the user shortens it.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/table/field.h"
#include "ui/app.h"
#include "ui/browse_list.h"

namespace krev::names {

// The field list of kr_comms (index kr_comms on ccode + c_key).
table::Structure kr_comms_structure();

inline constexpr size_t kCommValueWidth = 49;

// A country's dialling facts as the country table holds them.
struct DialFacts {
  std::string intacc;    // international access code; "," stands for a pause
  std::string idd;       // the country's own dialling code
  std::string trunkacc;  // trunk prefix, "na" for none
  int area_min = 0, area_max = 0;    // from areacode "a" or "a-b"
  int local_min = 0, local_max = 0;  // from localnum "a" or "a-bb"
  // The longest national number: the largest area code plus the largest local number.
  int longest() const { return area_max + local_max; }
};
DialFacts dial_facts(const std::string& intacc, const std::string& idd, const std::string& trunkacc,
                     const std::string& areacode, const std::string& localnum);

// What became of a number.
enum class PhoneOutcome {
  formatted,   // value holds the 49-character result
  no_country,  // the country is not in the country table
  too_short,   // fewer than 5 characters typed, or fewer than 5 digits after the prefixes
  no_format,   // no format of the country fits
  too_long,    // the laid-out number, two blanks and the narrative exceed 49 characters
};
struct PhoneResult {
  PhoneOutcome outcome = PhoneOutcome::no_format;
  std::string value;      // formatted: 49 characters; too_long: the whole text that did not fit
  std::string key;        // the key of the format used (formatted, too_long)
};

// The typed text taken apart: the leading run of number characters ("+()-,. " and digits,
// ended early by a "+" or "(" after the sixth character; the first character alone when it
// cannot belong to a number) and the narrative after it, left-trimmed.
struct TypedNumber {
  std::string number;
  std::string narrative;
};
TypedNumber split_typed_number(const std::string& trimmed_text);

// The digits of a number part with the international access code (its commas removed), the
// country's own code (only when more digits than the longest national number remain) and the
// trunk prefix taken off, in that order.
std::string national_digits(const std::string& number_part, const DialFacts& facts);

// Lays DIGITS out by PATTERN: each "n" or digit place takes the next digit; "(", ")" and "-"
// stand as they are.
std::string lay_out(const std::string& pattern, const std::string& digits);

// Formats TEXT with the facts of its country; FIND_PATTERN answers the pattern of the format row
// with exactly a key (nullopt when the country has none).
PhoneResult format_number(const std::string& text, const DialFacts& facts,
                          const std::function<std::optional<std::string>(const std::string& key)>& find_pattern);

// kr_comm1: formats TEXT for country CCODE through the home folder's country table and kr_comms
// (opened through the open routine when they are not open under Ctry and Co, and closed again),
// raising the count of the format used. The caller's selected work area, the two tables' order,
// filter and record, and the key bindings are as before when it returns. The result is the
// 49-character value, or the empty text when the number cannot be formatted (see
// kr_comm1_result for why).
std::string kr_comm1(ui::App& app, const std::string& ccode, const std::string& text);
PhoneResult kr_comm1_result(ui::App& app, const std::string& ccode, const std::string& text);

// The format check of one row, without tables.
struct FormatCheck {
  std::string pattern;  // normalised
  std::string key;
  std::string odd;      // "?" or " "
  bool accepted = true;
  std::string reason;   // the first rule that refused, for messages and tests
};
// Normalises PATTERN (trim, "N" to "n", double blanks closed up, blanks and "." "/" "_" ","
// to "-", runs of "-" to one), derives its key and checks it against FACTS; KEY_TAKEN says
// whether another live row of the country has a key. TRUNKACC is the row's trunk access.
FormatCheck check_format(const std::string& pattern, const std::string& trunkacc, const DialFacts& facts,
                         const std::function<bool(const std::string& key)>& key_taken);

// kr_comm2: the check of the phone-format browse on leaving the FORMAT column (WHAT "c_pat"),
// the TRUNK column ("TrunkAcc") or the row ("Record"). It works on ROW of kr_comms (alias Co)
// and on the current row of the country table (alias Ctry), the country the browse shows. On
// "Record" a refused row is marked deleted, except when the user left with Esc a row that was
// stored valid: then its stored values are put back and it is accepted. A blank trunk access
// becomes the country's trunk prefix when the row is left. A refusal rings the bell unless the
// last key was Esc. Returns whether the row may be left.
bool kr_comm2(ui::App& app, ui::BrowseRow& row, const std::string& what);

}  // namespace krev::names
