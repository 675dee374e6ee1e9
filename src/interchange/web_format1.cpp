/*
 * Turns the text of a notification e-mail into entries in three passes: split it into plain,
 * non-empty lines, skip to the first heading, then walk the lines with a current section and an
 * open entry. A line with an address opens an entry, and detail lines fill the one that is open.
 * Each entry goes through check_format1_entry as it closes. The same check can run again after a
 * correction, because it rebuilds the error words from nothing; empty error words mean that the
 * entry passed. Sorting is a separate step for the caller.
 */
#include "interchange/web_format1.h"

#include <algorithm>

#include "names/na_record.h"
#include "platform/value/text.h"

namespace krev::interchange {

namespace {

// Only LINE is put in capitals here, so LABEL must be given in capitals.
bool starts(const std::string& line, std::string_view label) {
  return upper(line).rfind(std::string(label), 0) == 0;
}

// The value of a detail line from character FROM (1 being the first) for at most WIDTH.
std::string value_at(const std::string& line, size_t from, size_t width) {
  // Keeps substr within the line, so a bare label gives "". "FIRST NAME:" has 11 characters, hence
  // its value is asked for from character 12.
  if (line.size() < from) return "";
  return line.substr(from - 1, width);
}

int action_rank(const std::string& a) { return a == "NEW" ? 0 : a == "UNSUB" ? 1 : a == "BOUNCE" ? 2 : 3; }

}  // namespace

WebLine Format1Entry::report_line() const {
  return {{"action", action}, {"mcode", mcode}, {"name", name}, {"email", email}, {"ccode", ccode},
          {"state", state}, {"pcode", pcode}, {"phone", phone}, {"errors", errors}};
}

std::vector<Format1Entry> read_format1(std::string_view text, const Format1Checks& checks,
                                       std::vector<std::string>* unknown) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    // A UTF-8 character has at most 4 bytes, so these 1000 bytes are enough for the 250 characters
    // kept below.
    std::string raw(text.substr(at, std::min<size_t>(end - at, 250 * 4)));
    PlainText p = plain_text(raw);
    if (unknown)
      for (const std::string& u : p.unknown)
        if (std::find(unknown->begin(), unknown->end(), u) == unknown->end()) unknown->push_back(u);
    if (p.text.size() > 250) p.text.resize(250);
    // A CR LF pair is split at both characters and leaves an empty piece between them, which is
    // dropped here along with blank lines.
    if (!p.text.empty()) lines.push_back(p.text);
    at = end + 1;
  }

  static const std::string headers = "NEW SUBSCRIBERS: UNSUBSCRIBES: SUBSCRIBERS REMOVED DUE TO BOUNCES:";
  size_t first = 0;
  while (first < lines.size() && headers.find(rtrim(upper(lines[first]))) == std::string::npos) ++first;

  // One entry is open from the start. If no address follows, it is returned unchecked and without
  // an email, which callers must test for.
  std::vector<Format1Entry> rows(1);
  std::string section = "NEW";
  for (size_t i = first; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    Format1Entry& cur = rows.back();
    if (starts(line, "NEW SUBSCRIBERS:")) { section = "NEW"; continue; }
    if (starts(line, "UNSUBSCRIBES:")) { section = "UNSUB"; continue; }
    if (starts(line, "SUBSCRIBERS REMOVED DUE TO BOUNCES:")) { section = "BOUNCE"; continue; }
    // Labels are recognised in every section, though their values are kept only under NEW. A
    // detail line that contains "@" is therefore not taken for an address.
    bool detail = true;
    if (starts(line, "FIRST NAME:")) {
      if (section == "NEW") cur.fname = capitalise_words(trim(value_at(line, 12, 50)));
    } else if (starts(line, "LAST NAME:")) {
      if (section == "NEW") {
        cur.lname = upper(trim(value_at(line, 11, 50)));
        // A single name counts as the last name: first name "Anna" with an empty last name becomes
        // lname "ANNA" and an empty fname.
        if (cur.lname.empty()) {
          cur.lname = upper(cur.fname);
          cur.fname.clear();
        }
      }
    } else if (starts(line, "ZIP OR POSTAL CODE:")) {
      if (section == "NEW") cur.pcode = clean_postcode(value_at(line, 20, 50));
    } else if (starts(line, "COUNTRY:")) {
      if (section == "NEW") cur.ccode = country_from_name(value_at(line, 10, 50), checks.country_by_name);
    } else if (starts(line, "AUSTRALIAN STATE:")) {
      if (section == "NEW") cur.state = clean_state(value_at(line, 19, 50), true);
    } else if (starts(line, "PHONE:")) {
      if (section == "NEW") cur.phone = clean_postcode(value_at(line, 7, 30));
    } else {
      detail = false;
    }
    if (detail || line.find('@') == std::string::npos) continue;
    if (!cur.email.empty()) {
      check_format1_entry(cur, checks);
      rows.emplace_back();
    }
    // emplace_back can move the rows and leave CUR dangling, so the open entry is fetched again.
    Format1Entry& open = rows.back();
    open.email = ascii_lower(trim(line));
    if (open.email.size() > 50) open.email.resize(50);
    open.action = section;
  }
  if (!rows.back().email.empty()) check_format1_entry(rows.back(), checks);
  return rows;
}

// A NEW entry needs country_exists and phone_format to be set, since calling an empty
// std::function throws; code_findings may be left empty. Other actions have only their e-mail
// checked.
void check_format1_entry(Format1Entry& e, const Format1Checks& checks) {
  e.errors.clear();
  if (e.action == "NEW") {
    // The first name was capitalised as it was read; a name corrected in the error review
    // is tidied here again.
    const Names n = tidy_names_format1(e.fname, e.lname);
    e.fname = n.first;
    e.lname = n.last;
    e.name = n.full();
    if (e.name.size() > 60) e.name.resize(60);
    if (e.name.empty()) e.errors = kr_errst(e.errors, "name");
    e.mcode = upper(trim(e.mcode));
    if (e.mcode.empty()) e.mcode = proposed_code(e.fname, e.lname);
    if (checks.code_findings) e.errors = kr_errst(e.errors, checks.code_findings(e.mcode, e.name));
    e.ccode = upper(trim(e.ccode));
    e.pcode = clean_postcode(e.pcode);
    e.state = clean_state(e.state, true);
    // Runs after the state and postcode are cleaned, because it reads both, and before the checks
    // below, which use the country code it settles.
    e.ccode = home_country_rule(e.ccode, e.state, e.pcode, checks.home, checks.state_of);
    if (!checks.country_exists(e.ccode)) e.errors = kr_errst(e.errors, "ccode");
    if (e.ccode == "AU") australian_rule_format1(e.state, e.pcode, checks.state_of);
    e.phone = trim(e.phone);
    if (!e.phone.empty()) {
      const std::string laid = checks.phone_format(e.ccode, e.phone);
      if (laid.empty()) e.errors = kr_errst(e.errors, "phone");
      else e.phone = laid;
    }
    // State "NSW" with a postcode gives "NSW @", without one "NSW"; a postcode alone gives "@".
    e.addrs = trim(e.state + (e.pcode.empty() ? "" : " @"));
  }
  e.email = clean_email(e.email);
  // The e-mail is stored after the kind letter of a communication line, which holds 49 more.
  if (!email_form_ok(e.email) || e.email.size() + 1 > static_cast<size_t>(names::kCommWidth))
    e.errors = kr_errst(e.errors, "email");
}

void order_format1(std::vector<Format1Entry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Format1Entry& a, const Format1Entry& b) {
    const int ra = action_rank(a.action), rb = action_rank(b.action);
    if (ra != rb) return ra < rb;
    return a.mcode < b.mcode;
  });
}

}  // namespace krev::interchange
