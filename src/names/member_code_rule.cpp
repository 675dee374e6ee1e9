/*
 * Checks whether a member code fits the name and address it stands for, and answers with a text of
 * findings, each ended by a comma and a blank, or an empty text when there is nothing to report.
 * The first four characters are looked for as a surname, the fifth as a given name's initial, with
 * joiners, prefixes and suffixes from the noise-word table passed over. krev35b2 supplies the
 * application's table, and findings_list drops the last separator.
 */
#include "names/member_code_rule.h"

#include "names/full_name.h"
#include "names/name_tables.h"
#include "platform/value/text.h"

namespace krev::names {

namespace {

bool code_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '\'' || c == '&' || c == '-';
}

// A joiner, prefix or suffix of the noise-word table.
bool is_noise_jps(const NoiseWords& noise, std::string_view word) {
  const std::string cls = kr_nse2(noise, word);
  return cls.size() >= 2 && (cls[1] == 'J' || cls[1] == 'P' || cls[1] == 'S');
}

struct Word {
  std::string text;
  size_t end;  // the position after the word in the text walked
};

// The next blank-separated word of S from AT (leading blanks skipped); an empty text when none.
Word next_word(const std::string& s, size_t at) {
  while (at < s.size() && s[at] == ' ') ++at;
  size_t end = at;
  while (end < s.size() && s[end] != ' ') ++end;
  return {s.substr(at, end - at), end};
}

// Takes off one mark at most and leaves a single character alone, so a word that was not empty
// keeps a first character to read.
std::string without_trailing_mark(std::string w) {
  if (w.size() >= 2 && std::string_view(",.:;-/\\").find(w.back()) != std::string_view::npos) w.pop_back();
  return w;
}

}  // namespace

std::string member_code_findings(const NoiseWords& noise, std::string_view mcode, std::string_view name,
                                 std::string_view addr1) {
  const std::string code(mcode);
  std::string out;

  bool chars_ok = code.size() >= 6;
  for (size_t i = 0; i < code.size() && i < 6; ++i) chars_ok = chars_ok && code_char(code[i]);
  // These three are allowed inside a code but not at its start; a point or a digit may lead.
  if (!code.empty() && (code[0] == '\'' || code[0] == '&' || code[0] == '-')) chars_ok = false;
  if (code.empty()) chars_ok = false;
  if (!chars_ok) out += "mcode, ";

  // The quick acceptance: the name's first five characters spell the code's first five.
  const std::string padded = upper(rtrim(name) + ".....");
  // The points added to the name let short ones match: "Li" becomes "LI.....", which fits the code
  // LI...1. A finding about the characters is still returned.
  if (code.size() >= 5 && padded.compare(0, 5, code.substr(0, 5)) == 0) return out;

  std::string surname = fit(code, 4);
  for (char& c : surname)
    if (c == '.') c = ' ';
  surname = trim(surname);

  const std::string w = kr_grt2(noise, code, name, addr1, true) + "    ";
  const std::string wu = upper(w);
  size_t pos = w.find(surname);
  if (pos == std::string::npos) pos = wu.find(surname);
  // A match inside a word does not count. For SMIT in "Jo Blacksmith Smith" the first hit is at 8,
  // after a k; the search for a blank and SMIT then gives 13, so pos becomes 14.
  if (pos != std::string::npos && pos > 0 && w[pos - 1] != ' ' && w[pos - 1] != '.' && w[pos - 1] != '\'') {
    pos = std::string::npos;
    for (const char* before : {" ", ".", "'"}) {
      const size_t at = wu.find(std::string(before) + surname);
      if (at != std::string::npos) {
        pos = at + 1;
        break;
      }
    }
  }
  const bool found = pos != std::string::npos;
  if (!found && (code.empty() || code[0] != '.')) out += "mcode(1-4), ";

  if (found && surname.size() >= 2) {
    size_t end = w.find(' ', pos + surname.size());
    if (end == std::string::npos) end = w.size();
    const std::string word = w.substr(pos, end - pos);
    const std::string whole = rtrim(w);
    const bool last = whole.size() >= word.size() && whole.compare(whole.size() - word.size(), word.size(), word) == 0;
    if (!last && is_noise_jps(noise, word)) out += std::string(kNoiseFinding) + ", ";
  }

  // The first given name's initial.
  char first = ' ';
  size_t rest = w.size();
  bool passed_surname = false;
  for (size_t at = 0;;) {
    const Word word = next_word(w, at);
    if (word.text.empty()) break;
    at = word.end;
    const std::string tested = without_trailing_mark(word.text);
    if (is_noise_jps(noise, tested)) continue;
    // Only the first word that begins with the surname is passed over: with JOHN, "Johnny Johns"
    // skips Johnny and takes J from Johns.
    if (!passed_surname && upper(tested).compare(0, surname.size(), surname) == 0) {
      passed_surname = true;
      continue;
    }
    first = static_cast<char>(to_upper(static_cast<unsigned char>(tested[0])));
    rest = word.end;
    break;
  }

  // A second given name's initial, after "&" ("John & Mary SMITH").
  char second = first;
  const std::string left = rest < w.size() ? w.substr(rest) : std::string();
  const size_t amp = w.find('&');
  const size_t sur_at = w.find(surname);
  // The "&" must come after the first given name and before the surname. "John & Mary SMITH" gives
  // J and M, so SMITJ1 and SMITM1 both fit.
  if (left.find('&') != std::string::npos && amp != std::string::npos && (sur_at == std::string::npos || amp < sur_at)) {
    const std::string after = w.substr(amp + 1);
    for (size_t at = 0;;) {
      const Word word = next_word(after, at);
      if (word.text.empty()) break;
      at = word.end;
      const bool is_last = next_word(after, at).text.empty();
      if (!is_last && is_noise_jps(noise, word.text)) continue;
      if (!is_last && word.text.compare(0, surname.size(), surname) == 0) continue;
      // In "John & SMITH" only the surname follows, so the second initial stays J.
      if (is_last && word.text.compare(0, surname.size(), surname) == 0) break;
      second = static_cast<char>(to_upper(static_cast<unsigned char>(word.text[0])));
      break;
    }
  }

  const char fifth = code.size() >= 5 ? code[4] : ' ';
  // A point in fifth place, as in .BRU.1, is accepted for any name, and so is any character when
  // no given name was found.
  if (fifth != first && fifth != second && fifth != '.' && !(first == ' ' && second == ' ')) out += "mcode(5), ";
  return out;
}

std::string krev35b2(ui::App& app, std::string_view mcode, std::string_view name, std::string_view addr1) {
  return member_code_findings(name_tables(app).noise, mcode, name, addr1);
}

std::string findings_list(std::string_view findings) {
  std::string s(findings);
  if (s.size() >= 2 && s.compare(s.size() - 2, 2, ", ") == 0) s.resize(s.size() - 2);
  return s;
}

}  // namespace krev::names
