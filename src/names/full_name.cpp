/*
 * Builds a full name from a name and its first address line, then cuts it into words and gives
 * each a one-letter tag. kr_grt3 drives the tagging: it calls kr_grt2 with noise removal, passes
 * the result through clean_name, splits it at blanks and looks up each word's class. The
 * four-character start of the member code is used twice, first to decide whether the address
 * belongs to the name and later to find the surname. Tags and words grow in step, so one index
 * serves both; later cuts shorten only the tag string.
 */
#include "names/full_name.h"

#include "names/text.h"

namespace krev::names {

std::string kr_nse2(const NoiseWords& noise, std::string_view word) { return noise.lookup(word); }

namespace {

// Removes every group of OPEN .. CLOSE (brackets), closing up the double blanks left behind.
std::string drop_brackets(std::string t, char open, char close) {
  // Each round removes at least the opening mark, so the loop ends. Groups do not nest: the first
  // closing mark ends the group, and "(a (b) c)" leaves " c)".
  for (;;) {
    size_t a = t.find(open);
    if (a == std::string::npos) return t;
    size_t b = t.find(close, a + 1);
    if (b == std::string::npos) return t;
    t = close_blanks(t.erase(a, b - a + 1));
  }
}

// Removes quoted groups: an apostrophe at the start of a word up to the first apostrophe after
// it that ends a word (before a blank, a comma or the end). Apostrophes inside words
// (O'Brien, D'Arcy, Children's) never open or close a group.
std::string drop_quotes(std::string t) {
  for (;;) {
    bool removed = false;
    for (size_t a = 0; a < t.size() && !removed; ++a) {
      if (t[a] != '\'' || (a > 0 && t[a - 1] != ' ')) continue;
      for (size_t b = a + 1; b < t.size(); ++b) {
        if (t[b] != '\'') continue;
        bool ends_word = b + 1 == t.size() || t[b + 1] == ' ' || t[b + 1] == ',';
        // A mark after a blank cannot close a group, since it may open the next one.
        if (!ends_word || t[b - 1] == ' ') continue;
        // The erase shifts the text, so the scan starts again from the beginning.
        t = close_blanks(t.erase(a, b - a + 1));
        removed = true;
        break;
      }
    }
    if (!removed) return t;
  }
}

bool name_continues(std::string_view name) {
  if (name.empty()) return false;
  char last = name.back();
  return last == '_' || last == '&' || last == '-' || last == '+';
}

}  // namespace

std::string drop_noise_groups(std::string text) {
  text = drop_brackets(std::move(text), '(', ')');
  text = drop_quotes(std::move(text));
  return drop_brackets(std::move(text), '[', ']');
}

std::string kr_grt2(const NoiseWords& noise, std::string_view mcode, std::string_view name,
                    std::string_view addr1, bool drop_noise) {
  // The name-code test text: "SMIT", "LI ", "O ".
  std::string code(mcode.substr(0, std::min<size_t>(4, mcode.size())));
  for (auto& c : code)
    if (c == '.') c = ' ';
  // One trailing blank is kept so that a short code matches only at the end of a word: "LI.."
  // becomes "LI ", which is found in "John LI " but not in "John LINE ".
  for (int i = 0; i < 2; ++i)
    if (code.size() >= 2 && code[code.size() - 1] == ' ' && code[code.size() - 2] == ' ') code.pop_back();

  std::string n = rtrim(name);
  std::string a = rtrim(addr1);
  bool join = false;
  if (!a.empty() && (a[0] == '^' || a[0] == '&')) join = true;
  if (name_continues(n)) join = true;
  // The address is joined when the code is missing from the name but present in the address. An
  // empty code is found at once in any name and so never joins here.
  if (!join && (n + " ").find(code) == std::string::npos && (a + " ").find(code) != std::string::npos)
    join = true;
  if (!join) {
    size_t sp = n.rfind(' ');
    // A joiner counts only with something before it; a name made of a single word is not looked
    // up.
    if (sp != std::string::npos && trim(n.substr(0, sp)).size() > 0) {
      std::string cls = kr_nse2(noise, n.substr(sp + 1));
      if (cls.find('J') != std::string::npos) join = true;
    }
  }

  std::string text = n;
  if (join) {
    std::string rest;
    for (char c : a)
      if (c != '^') rest += c;
    rest = trim(rest);
    // "SMITH-" and "JONES" become "SMITH-JONES", but "SMITH -" keeps its blank and gives "SMITH -
    // JONES".
    bool glue = n.size() >= 2 && (n.back() == '_' || n.back() == '-') && n[n.size() - 2] != ' ';
    text += (glue ? "" : " ") + rest;
  }
  // Done after joining, so a group that opens in the name and closes in the address goes as a
  // whole.
  if (drop_noise) text = drop_noise_groups(std::move(text));
  text = rtrim(text);
  if (join) text += ' ';
  return text;
}

std::string clean_name(std::string_view full_name) {
  std::string t = trim(full_name);
  for (auto& c : t)
    if (c == '.' || c == ';' || c == '[' || c == ']') c = ' ';
  for (;;) {
    size_t p = t.find(",,");
    if (p == std::string::npos) p = t.find(" ,");
    if (p == std::string::npos) break;
    // Erases one character per round, the first of ",," or the blank of " ,": "A ,, B" becomes "A
    // , B" and then "A, B".
    t.erase(p, 1);
  }
  if (!t.empty() && t.back() == ',') t.pop_back();
  if (!t.empty() && t.front() == ',') t.erase(0, 1);
  std::string spaced;
  for (char c : t) {
    spaced += c;
    // The blank makes each comma end its word, which is how the splitter in kr_grt3 recognises it.
    if (c == ',') spaced += ' ';
  }
  return close_blanks(trim(spaced));
}

Tagging kr_grt3(const NoiseWords& noise, std::string_view name, std::string_view addr1,
                std::string_view mcode, std::string_view per_ent) {
  Tagging out;
  const std::string text = clean_name(kr_grt2(noise, mcode, name, addr1, true));
  std::string pe = trim(per_ent);
  if (pe != "P" && pe != "E") pe.clear();
  const std::string code_field = trim(mcode);

  // Mode and surname code.
  char mode;
  std::string code;
  auto code_from_mcode = [&] {
    std::string c(mcode.substr(0, std::min<size_t>(4, mcode.size())));
    for (auto& ch : c)
      if (ch == '.') ch = ' ';
    return trim(c);
  };
  if (code_field.empty() && pe != "E") {
    mode = 'P';
    size_t pos = 0;
    while (pos < text.size()) {
      size_t end = text.find(' ', pos);
      if (end == std::string::npos) end = text.size();
      std::string w = text.substr(pos, end - pos);
      // Without a member code the first word of two or more characters with no small letter among
      // its first four supplies the code: "Mr Peter BROWN" gives "BROW".
      if (w.size() >= 2 && !has_lower(w.substr(0, 4))) {
        code = w.substr(0, 4);
        break;
      }
      pos = end + 1;
    }
  } else if (!pe.empty()) {
    mode = pe[0];
    code = code_from_mcode();
  } else {
    // A leading dot means an entity; otherwise U leaves the choice to the votes counted below.
    mode = starts_with(code_field, ".") ? 'E' : 'U';
    code = code_from_mcode();
  }
  const std::string code_upper = upper(code);

  // Splitting and tagging.
  std::string tags;
  double votes_p = 0, votes_e = 0;
  int exact_at = -1, upper_at = -1;
  size_t pos = 0;
  while (pos < text.size() && static_cast<int>(out.words.size()) < kMaxWords) {
    std::string_view rest = std::string_view(text).substr(pos);
    size_t end = rest.find(' ');
    // A code with a blank inside keeps a two-part surname together: with "DE L" the search for the
    // end starts after the code, so "De La" is one word.
    if (code.find(' ') != std::string::npos && starts_with(upper(rest), code_upper)) {
      end = rest.find(' ', code.size());
    }
    if (end == std::string_view::npos) end = rest.size();
    std::string word(rest.substr(0, end));
    pos += end + 1;

    bool comma = false;
    if (!word.empty() && word.back() == ',') {
      word.pop_back();
      comma = true;
    }
    if (!word.empty()) {
      if (!code.empty()) {
        // The last exact match wins, while without one the first match that ignores case is taken.
        if (starts_with(rest, code)) exact_at = static_cast<int>(out.words.size());
        else if (upper_at < 0 && starts_with(upper(rest), code_upper)) upper_at = static_cast<int>(out.words.size());
      }
      std::string cls = kr_nse2(noise, word);
      char tag;
      std::string eff;
      if (cls.empty()) {
        tag = word.size() == 1 ? 'I' : 'W';
        eff = std::string(1, mode == 'E' ? 'E' : 'P') + tag;
      } else {
        if (mode == 'U') (cls[0] == 'E' ? votes_e : votes_p) += 1;
        eff = cls;
        tag = cls[1];
      }
      // A word without small letters is taken as a surname unless the mode is E or its class says
      // otherwise. In mode U unknown words are treated as those of a person.
      if (eff == "PW" && !has_lower(word)) tag = 'K';
      out.words.push_back(word);
      tags += tag;
    }
    if (comma && static_cast<int>(out.words.size()) < kMaxWords) {
      out.words.push_back(",");
      tags += ',';
    }
  }

  // The surname word.
  int surname = exact_at >= 0 ? exact_at : upper_at;
  // Without a code match the choice falls to the last K, then the last W, then the last entry that
  // is not a comma.
  if (surname < 0) surname = static_cast<int>(tags.rfind('K'));
  if (surname < 0 || surname == static_cast<int>(std::string::npos)) {
    size_t w = tags.rfind('W');
    surname = w == std::string::npos ? -1 : static_cast<int>(w);
  }
  if (surname < 0) {
    size_t w = tags.find_last_not_of(',');
    surname = w == std::string::npos ? -1 : static_cast<int>(w);
  }
  if (surname >= 0) tags[surname] = 'K';

  // Person or entity.
  bool digit_end = !code_field.empty() && is_digit(static_cast<unsigned char>(code_field.back()));
  // The 1.5 outweighs one person word but not two; a tie goes to the person.
  if (digit_end) votes_p += 1;
  else votes_e += 1.5;
  if (mode == 'U') mode = votes_p >= votes_e ? 'P' : 'E';

  std::string s = std::string(1, mode) + "/" + tags;
  // Trailing prefixes, suffixes and joiners lose their tags in this order, at most one cut per
  // list: "E/KSS" ends as "E/K". The word list is left whole, so the remaining tags still match
  // its start.
  for (const char* e : {",P", ",S", ",J"})
    if (ends_with(s, e)) {
      s.resize(s.size() - 2);
      break;
    }
  for (const char* e : {",PP", ",SS", ",SP", ",PS"})
    if (ends_with(s, e)) {
      s.resize(s.size() - 3);
      break;
    }
  for (const char* e : {"PP", "SS", "PS", "SP"})
    if (ends_with(s, e) && s.size() > 4) {
      s.resize(s.size() - 2);
      break;
    }
  if (ends_with(s, "J")) s.pop_back();
  out.tags = s;

  // Tags start at position 2, after "P/" or "E/", hence the offset into words. Capitals can mark
  // several surnames, and all of them are joined here.
  for (size_t i = 2; i < s.size(); ++i)
    if (s[i] == 'K') out.glast += (out.glast.empty() ? "" : " ") + out.words[i - 2];
  if (out.glast.empty()) out.glast = text;
  return out;
}

}  // namespace krev::names
