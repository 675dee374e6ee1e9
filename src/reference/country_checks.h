// The checks of a country row as the country screen's add and modify leave it: each value is
// normalised, and each failed check adds its word to the error list.
#pragma once
#include <functional>
#include <string>

namespace krev::reference {

// The eight edited values of a country row, at their field widths or shorter.
struct CountryValues {
  std::string ccode, cname, cname_tl, intacc, idd, trunkacc, areacode, localnum;
};

// Normalises V in place and answers the error list: the words "ctry code", "duplicate",
// "name(s)", "IntAcc", "IDD", "TrunkAcc", "AreaCode", "TrunkAcc/AreaCode", "LocalNum" that
// apply, each followed by ", " (the empty text when every check passes). TAKEN tells whether
// another row (rows marked for deletion included) already has a code.
//   names: stripped of leading blanks; an empty one takes the other's value;
//   international access and IDD: stripped of leading blanks; no double quote, not empty, no
//     blank between characters;
//   trunk access: stripped of leading blanks, lower-cased; "na" or a digit followed by a digit
//     or a blank;
//   area code size "a-b": a blank a is 0; b is dropped when it equals a or is 0 or blank;
//     rewritten "a  " or "a-b"; a from 0 to 5 alone, or 1 <= a < b <= 5;
//   trunk access "na" exactly when the area code size is 0 (checked when both passed);
//   local number size "a-bb": bb stripped of leading blanks and of a leading 0, dropped when
//     it equals a; rewritten "a   " or "a-b " / "a-bb"; a from 4 to 9 alone, or b from 5 to
//     13 and above a.
std::string check_country(CountryValues& v, const std::function<bool(const std::string& code)>& taken);

// The error line of the country screen for a non-empty list: "*Errors: " and the list with its
// last ", " turned into ".", then "  ~Retry  e^Xit".
std::string country_errors_message(const std::string& list);

}  // namespace krev::reference
