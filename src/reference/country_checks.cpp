/*
 * Brings the values of a country row into a standard form and collects a word for each rule they
 * break. The steps run in a fixed order, because later ones rely on the rewritten text of earlier
 * ones, as the trunk access and area code comparison does. Values are rewritten even when they
 * fail, so a caller that edits again starts from the normalised text.
 */
#include "reference/country_checks.h"

#include "names/text.h"

namespace krev::reference {

using names::fit;
using names::ltrim;
using names::rtrim;

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// International access and IDD: non-empty, no double quote, no blank between characters.
bool dial_code_ok(std::string& s, size_t width) {
  // Leading blanks go first so that they do not use up the width. Trailing blanks are then
  // ignored, so "00  " passes while "0 1 " fails on its inner blank.
  s = fit(ltrim(s), width);
  std::string t = rtrim(s);
  return !t.empty() && t.find('"') == std::string::npos && t.find(' ') == std::string::npos;
}

}  // namespace

std::string check_country(CountryValues& v, const std::function<bool(const std::string& code)>& taken) {
  std::string errs;
  // 1. Code.
  v.ccode = fit(v.ccode, 2);
  // A malformed code is never looked up, and an empty TAKEN function skips the duplicate check.
  bool letters = v.ccode[0] >= 'A' && v.ccode[0] <= 'Z' && v.ccode[1] >= 'A' && v.ccode[1] <= 'Z';
  if (!letters)
    errs += "ctry code, ";
  else if (taken && taken(v.ccode))
    errs += "duplicate, ";

  // 2. Names.
  v.cname = ltrim(v.cname);
  v.cname_tl = ltrim(v.cname_tl);
  // When both names are blank, these two lines copy blank to blank and the check below reports it.
  if (rtrim(v.cname).empty()) v.cname = v.cname_tl;
  if (rtrim(v.cname_tl).empty()) v.cname_tl = v.cname;
  v.cname = fit(v.cname, 16);
  v.cname_tl = fit(v.cname_tl, 16);
  if (rtrim(v.cname).empty() || v.cname.find('"') != std::string::npos || v.cname_tl.find('"') != std::string::npos)
    errs += "name(s), ";

  // 3, 4. International access and IDD.
  if (!dial_code_ok(v.intacc, 4)) errs += "IntAcc, ";
  if (!dial_code_ok(v.idd, 3)) errs += "IDD, ";

  // 5. Trunk access.
  v.trunkacc = fit(names::lower(ltrim(v.trunkacc)), 2);
  bool trunk_ok = v.trunkacc == "na" || (is_digit(v.trunkacc[0]) && (is_digit(v.trunkacc[1]) || v.trunkacc[1] == ' '));
  if (!trunk_ok) errs += "TrunkAcc, ";

  // 6. Area code size.
  std::string a = fit(v.areacode, 3);
  // A hi of 0 means no upper size. "3-3" becomes "3  " and passes; " -3" becomes "0-3" and fails,
  // because a range must start at 1 or more.
  char lo = a[0] == ' ' ? '0' : a[0], hi = a[2];
  if (hi == lo || hi == '0' || hi == ' ') hi = 0;
  v.areacode = hi ? std::string{lo, '-', hi} : std::string{lo, ' ', ' '};
  bool area_ok = is_digit(lo) && ((!hi && lo <= '5') || (hi && lo >= '1' && is_digit(hi) && hi <= '5' && hi > lo));
  if (!area_ok) errs += "AreaCode, ";

  // 7. Trunk access and area codes go together.
  if (trunk_ok && area_ok) {
    // The comparison works because the area code was rewritten above, so a zero size has exactly
    // this form.
    bool no_areas = v.areacode == "0  ";
    if ((v.trunkacc == "na") != no_areas) errs += "TrunkAcc/AreaCode, ";
  }

  // 8. Local number size.
  std::string l = fit(v.localnum, 4);
  char llo = l[0];
  // "7-08" loses its zero and becomes "7-8 ", while "7-07" is reduced to 7, equals the lower size
  // and becomes "7   ".
  std::string up = rtrim(ltrim(l.substr(2, 2)));
  if (!up.empty() && up[0] == '0') up.erase(0, 1);
  if (up == std::string(1, llo)) up.clear();
  v.localnum = up.empty() ? fit(std::string(1, llo), 4) : fit(std::string(1, llo) + "-" + up, 4);
  bool up_digits = !up.empty() && is_digit(up[0]) && (up.size() == 1 || is_digit(up[1]));
  // The digit test comes first because std::stoi throws on text that does not start with a number.
  int upn = up_digits ? std::stoi(up) : 0;
  bool local_ok = llo >= '4' && llo <= '9' && (up.empty() || (up_digits && upn >= 5 && upn <= 13 && upn > llo - '0'));
  if (!local_ok) errs += "LocalNum, ";
  return errs;
}

std::string country_errors_message(const std::string& list) {
  std::string l = list;
  // A list without the trailing ", " is passed on unchanged.
  if (l.size() >= 2 && l.compare(l.size() - 2, 2, ", ") == 0) l.replace(l.size() - 2, 2, ".");
  return "*Errors: " + l + "  ~Retry  e^Xit";
}

}  // namespace krev::reference
