/*
 * Turns each CSV record into a tidied line: values are taken by position, cleaned and cut, then
 * the name is split and the country and postcode are normalised. The order matters, because a
 * proposed member code is built from the split names and the Australian rule needs the country
 * code and the cleaned postcode. Findings are left to the later check.
 */
#include "interchange/web_format3.h"

#include "platform/value/text.h"

namespace krev::interchange {

namespace {

std::string cut(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  return s;
}

// A record with too few values gives empty strings for the rest, so short lines need no special
// case.
std::string value_of(const std::vector<std::string>& rec, size_t i, size_t width = 250) {
  return i < rec.size() ? cut(kr_trans(rec[i]), width) : std::string();
}

// The search goes on after the inserted text, so one pass turns four blanks into two, not one. An
// empty from would never end.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

bool word_end(char c) { return std::string_view(" ,;/\\()").find(c) != std::string_view::npos; }

}  // namespace

Names split_format3_name(std::string_view name_in) {
  std::string name = trim(name_in);
  for (std::string_view a : {" AND ", " and ", " And "}) name = replace_all(name, a, " & ");
  name = replace_all(name, ".", " ");
  name = replace_all(name, "_", "-");
  name = replace_all(name, "  ", " ");
  name = " " + trim(name);

  // The words from the last to the first.
  std::vector<std::string> words;
  std::string w;
  for (auto it = name.rbegin(); it != name.rend(); ++it) {
    if (word_end(*it)) {
      if (!w.empty()) words.push_back(std::string(w.rbegin(), w.rend()));
      w.clear();
    } else {
      w += *it;
    }
  }
  if (!w.empty()) words.push_back(std::string(w.rbegin(), w.rend()));
  std::string surname = words.empty() ? std::string() : words.front();
  // Words of one character are passed over, so "SMITH J" gives the surname SMITH and not J.
  for (const std::string& word : words)
    if (word.size() > 1 && upper(word) == word) {
      surname = word;
      break;
    }

  std::string first = name;
  if (!surname.empty()) first = replace_all(first, surname, "");
  auto edge = [](char c) { return c == ' ' || c == ',' || c == ';'; };
  while (first.size() > 1 && edge(first.front())) first.erase(0, 1);
  while (first.size() > 1 && edge(first.back())) first.pop_back();
  first = trim(replace_all(first, "  ", " "));
  // The loops above keep the last character, so a lone comma or semicolon is removed here.
  if (first.size() == 1 && edge(first[0])) first.clear();
  return {capitalise_words(first), upper(surname)};
}

std::vector<WebInLine> read_format3(std::string_view text, const WebInChecks& checks) {
  std::vector<WebInLine> lines;
  for (const auto& rec : csv_records(text)) {
    WebInLine l;
    l.email = value_of(rec, 0);
    if (lines.empty()) {
      size_t n = 0;
      while (n < l.email.size() && static_cast<unsigned char>(l.email[n]) > 'z') ++n;
      l.email.erase(0, n);
    }
    l.email = cut(l.email, 50);
    // The query is kept whole: it becomes as many notes as it needs.
    l.query = rec.size() > 1 ? kr_trans(rec[1]) : std::string();
    if (l.query.size() < 5) l.query.clear();
    const std::string name = value_of(rec, 2, 60);
    l.orgz = value_of(rec, 3, 50);
    l.job = value_of(rec, 4, 50);
    l.pcode = value_of(rec, 5, 8);
    l.ctry = value_of(rec, 6, 25);
    l.phone = value_of(rec, 7, 25);
    l.mcode = upper(value_of(rec, 8, 6));

    l.email = ascii_lower(trim(l.email));
    const Names n = split_format3_name(name);
    l.fname = cut(n.first, 40);
    l.lname = cut(n.last, 40);
    l.name = cut(n.full(), 60);
    l.job = capitalise_words(trim(l.job));
    l.orgz = capitalise_words(trim(l.orgz));
    if (l.mcode.empty()) l.mcode = proposed_code(l.fname, l.lname);
    l.ccode = country_from_name(l.ctry, checks.country_by_name);
    l.pcode = cut(clean_postcode(l.pcode), 8);
    // The state is still empty here, as the layout has no column for it; postcode 3000 gives VIC.
    if (l.ccode == "AU") australian_rule_format24(l.state, l.pcode, checks.state_of);
    lines.push_back(l);
  }
  return lines;
}

}  // namespace krev::interchange
