/*
 * Turns the text of website files into plain, tidy field values. plain_text decodes the bytes to
 * code points, as UTF-8 or failing that as Windows-1252, and sends each through plain, which gives
 * its code page 437 form or reports that it has none. The other functions apply the rules for
 * names, codes, postcodes, states and e-mails; they remember nothing between calls, and those that
 * need a table get it as a lookup function from the caller. Order matters for some: proposed_code
 * recognises titles only as capitalised words, and email_form_ok accepts only the lower-case
 * letters that clean_email leaves.
 */
#include "interchange/web_review_tools.h"

#include <algorithm>
#include <cstdio>

#include "platform/screen/cp437.h"
#include "platform/value/text.h"

namespace krev::interchange {
namespace {

// Plain letters of U+00C0 to U+00FF and U+0100 to U+017F; '*' marks the ligatures and letters
// written as two.
constexpr std::string_view kLatin1 =
    "AAAAAA*CEEEEIIIIDNOOOOOxOUUUUY**aaaaaa*ceeeeiiiidnooooo/ouuuuy*y";
// Indexed by the character less 0x100, so the 128 positions must stay in step: U+0141 is entry 65,
// an "L". The '*' entries are never returned, because plain handles those characters in its switch
// first.
constexpr std::string_view kExtendedA =
    "AaAaAaCcCcCcCcDdDdEeEeEeEeEeGgGgGgGgHhHhIiIiIiIiIi**JjKkkLlLlLlLlLlNnNnNnnNnOoOoOo**RrRrRrSsSs"
    "SsSsTtTtTtUuUuUuUuUuUuWwYyYZzZzZzs";

// Windows-1252 characters 0x80 to 0x9F (0 where the page has none).
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Decodes UTF-8; false when TEXT is not well-formed UTF-8.
bool decode_utf8(std::string_view text, std::vector<char32_t>& out) {
  // Characters are appended as they are decoded, so after a false answer OUT holds the part before
  // the bad byte and the caller must clear it.
  for (size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    int extra;
    char32_t u;
    if (b < 0x80) { out.push_back(b); ++i; continue; }
    // The lead byte gives the number of continuation bytes and the top bits of the character: C3
    // A9 starts as 3 and becomes (3 << 6) | 0x29 = 0xE9. C0 and C1 are left out because they could
    // only begin overlong forms.
    if (b >= 0xC2 && b <= 0xDF) { extra = 1; u = b & 0x1F; }
    else if (b >= 0xE0 && b <= 0xEF) { extra = 2; u = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { extra = 3; u = b & 0x07; }
    else return false;
    // A sequence cut off by the end of the text is malformed; this test also keeps the loop below
    // inside the text.
    if (i + extra >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      u = (u << 6) | (c & 0x3F);
    }
    // Refuses values written in more bytes than they need, surrogates, and anything above
    // U+10FFFF.
    if ((extra == 2 && u < 0x800) || (extra == 3 && (u < 0x10000 || u > 0x10FFFF)) ||
        (u >= 0xD800 && u <= 0xDFFF))
      return false;
    out.push_back(u);
    i += extra + 1;
  }
  return true;
}

void decode_cp1252(std::string_view text, std::vector<char32_t>& out) {
  for (unsigned char b : text) {
    // A byte without a character becomes U+FFFD, which plain does not know, so it ends up as "?"
    // and in the unknown list instead of vanishing.
    if (b >= 0x80 && b <= 0x9F) out.push_back(kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : 0xFFFD);
    else out.push_back(b);
  }
}

// The plain form of U, or "" when U is dropped; sets KNOWN false when U has none.
std::string plain(char32_t u, bool& known) {
  known = true;
  if (u < 0x80) return std::string(1, static_cast<char>(u));
  // The switch comes before the table lookups because it holds the exceptions to them: characters
  // dropped, and those written as several letters.
  switch (u) {
    case 0xFEFF: case 0x00AD: case 0x200B: case 0x200C: case 0x200D: case 0x2060: return "";
    case 0x00A0: case 0x2002: case 0x2003: case 0x2009: case 0x202F: return " ";
    case 0x00C6: return "AE";
    case 0x00E6: return "ae";
    case 0x00DE: return "TH";
    case 0x00FE: return "th";
    case 0x00DF: return "ss";
    case 0x0132: return "IJ";
    case 0x0133: return "ij";
    case 0x0152: return "OE";
    case 0x0153: return "oe";
    case 0x2018: case 0x2019: case 0x201A: case 0x201B: case 0x2032: case 0x00B4: case 0x0060:
      return "'";
    case 0x201C: case 0x201D: case 0x201E: case 0x201F: case 0x2033: return "\"";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2015: case 0x2212:
      return "-";
    case 0x2026: return "...";
    case 0x2022: return "*";
    case 0x00A9: return "(c)";
    case 0x00AE: return "(R)";
    case 0x2122: return "(TM)";
    case 0x20AC: return "EUR";
    case 0x2039: return "<";
    case 0x203A: return ">";
    default: break;
  }
  if (u >= 0x0300 && u <= 0x036F) return "";  // combining accents of decomposed letters
  if (u >= 0xC0 && u <= 0xFF && kLatin1[u - 0xC0] != '*') return std::string(1, kLatin1[u - 0xC0]);
  if (u >= 0x100 && u <= 0x17F && kExtendedA[u - 0x100] != '*')
    return std::string(1, kExtendedA[u - 0x100]);
  if (u >= 0xA0 && u <= 0xBF) {  // signs: code page 437's own where it has them
    if (auto b = cp437::from_unicode(u)) return std::string(1, static_cast<char>(*b));
  }
  known = false;
  return "?";
}

bool is_az09(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// Goes on searching after the inserted text, so it ends even when TO contains FROM, but a match
// formed by the replacement itself is left: three blanks become two, not one. FROM must not be
// empty.
std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Replaces FROM by TO until none is left (for pairs of blanks and the like).
std::string squeeze(std::string text, std::string_view from, std::string_view to) {
  // Searches again from the start each time, so TO must not contain FROM or the loop would not
  // end.
  for (size_t at; (at = text.find(from)) != std::string::npos;) text.replace(at, from.size(), to);
  return text;
}

}  // namespace

PlainText plain_text(std::string_view incoming) {
  std::vector<char32_t> chars;
  // The choice of encoding is made for the whole text: one malformed byte makes all of it
  // Windows-1252, and a UTF-8 e-acute elsewhere in it then comes out as "A(c)".
  if (!decode_utf8(incoming, chars)) {
    chars.clear();
    decode_cp1252(incoming, chars);
  }
  PlainText out;
  for (char32_t u : chars) {
    bool known;
    out.text += plain(u, known);
    if (!known) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(u));
      if (std::find(out.unknown.begin(), out.unknown.end(), name) == out.unknown.end())
        out.unknown.push_back(name);
    }
  }
  // Trimmed only after the mapping, because no-break and other special blanks have become ordinary
  // ones by now.
  out.text = trim(out.text);
  return out;
}

std::string kr_trans(std::string_view incoming) { return plain_text(incoming).text; }

std::string kr_errst(std::string_view list_in, std::string_view word_in, std::string_view punct) {
  std::string list = trim(list_in), word = trim(word_in);
  if (word.empty()) return list;
  // PUNCT must have at least one character; with exactly one, it both separates and closes.
  const char sep = punct.front(), close = punct.back();
  auto is_punct = [&](char c) { return punct.find(c) != std::string_view::npos; };
  // An entry is followed by the separator, or by the closing mark when it is the last. It counts
  // only at the start of the list or two places after a punctuation mark, so "name." inside
  // "username." is not taken for the entry "name".
  for (const std::string& probe : {word + sep, word + close}) {
    for (size_t at = list.find(probe); at != std::string::npos; at = list.find(probe, at + 1))
      if (at == 0 || (at >= 2 && is_punct(list[at - 2]))) return list;
  }
  while (word.size() > 1 && is_punct(word.back())) word.pop_back();
  while (list.size() > 1 && is_punct(list.back())) list.pop_back();
  // The stripping above stops at one character, so a list that was only punctuation is emptied
  // here and gets no separator before the new word.
  if (list.size() == 1 && is_punct(list[0])) list.clear();
  std::string out = list;
  if (!out.empty()) out += std::string(1, sep) + " ";
  return out + word + close;
}

std::string capitalise_words(std::string_view text) {
  std::string out(text);
  bool start = true;
  for (char& c : out) {
    // Only a blank starts a new word, so the letter after a hyphen or an apostrophe is put in
    // lower case.
    if (c == ' ') { start = true; continue; }
    c = static_cast<char>(start ? to_upper(static_cast<unsigned char>(c))
                                : to_lower(static_cast<unsigned char>(c)));
    start = false;
  }
  return out;
}

std::string Names::full() const { return trim(first + " " + last); }

Names tidy_names_format1(std::string_view first_in, std::string_view last_in) {
  std::string first = capitalise_words(trim(first_in));
  for (std::string_view a : {" AND ", " and ", " And "}) first = replace_all(first, a, " & ");
  first = replace_all(first, ".", " ");
  // Blanks are squeezed after the replacements because these create new pairs: "Peter And  Mary"
  // first becomes "Peter &  Mary".
  first = replace_all(first, "_", "-");
  // Capitalised again after the dots went, so "j.r." is "J R" and not "J r".
  first = capitalise_words(trim(squeeze(first, "  ", " ")));
  std::string last = upper(trim(last_in));
  // The first name moves over after it has been tidied, and is cleared so that the same name does
  // not stand in both fields.
  if (last.empty()) {
    last = upper(first);
    first.clear();
  }
  last = replace_all(last, " AND ", " & ");
  last = replace_all(last, ".", " ");
  last = squeeze(last, "  ", " ");
  last = replace_all(last, "_", "-");
  return {first, trim(last)};
}

Names tidy_names_format24(std::string_view first_in, std::string_view last_in) {
  // In upper case every spelling of "and" is the same, so one replacement is enough; the capitals
  // are put right on return.
  std::string first = replace_all(upper(trim(first_in)), " AND ", " & ");
  first = replace_all(first, ".", " ");
  first = replace_all(first, "_", "-");
  first = trim(squeeze(first, "  ", " "));
  std::string last = upper(trim(last_in));
  if (last.empty()) {
    last = first;
    first.clear();
  }
  last = replace_all(last, " AND ", " & ");
  last = replace_all(last, ".", " ");
  last = trim(squeeze(last, "  ", " "));
  return {capitalise_words(first), last};
}

std::string proposed_code(std::string_view first_in, std::string_view last_in) {
  // Each title ends with a blank, the last one too. The loop below relies on it: without a blank
  // to find, END would be npos and AT would go back to 0 for ever.
  static const std::string titles = "Mr Mrs Ms Miss Ani Bishop Ven Dr Fr Rev Father ";
  const std::string first(first_in), last = trim(last_in);
  char initial = first.empty() ? ' ' : first[0];
  const size_t blank = first.find(' ');
  const std::string word = first.substr(0, blank);
  bool title = false;
  for (size_t at = 0; at < titles.size();) {
    const size_t end = titles.find(' ', at);
    if (titles.compare(at, end - at, word) == 0) title = true;
    at = end + 1;
  }
  // A title alone leaves no initial: "Ms" and "JONES" give "JONE 1", which becomes "JONE.1".
  if (title && !word.empty()) initial = blank == std::string::npos || blank + 1 >= first.size()
                                            ? ' ' : first[blank + 1];
  // Padding keeps the initial in fifth place: "LI" and "Jane" give "LI  J1", then "LI..J1".
  std::string code = last.empty() ? std::string("A...") : pad_right(last.substr(0, 4), 4);
  code += static_cast<char>(to_upper(static_cast<unsigned char>(initial)));
  code += '1';
  std::replace(code.begin(), code.end(), ' ', '.');
  return code;
}

std::string clean_postcode(std::string_view pcode) {
  std::string out = trim(pcode);
  for (char& c : out) {
    if (c == 'O' || c == 'o') c = '0';
    if (c == 'I' || c == 'i') c = '1';
  }
  return out;
}

std::string clean_state(std::string_view state, bool empty_other) {
  std::string out;
  for (char c : upper(trim(state))) {
    if (c == '.' || c == ' ') continue;
    // The opposite of clean_postcode, since a state is letters: "V1C" becomes "VIC".
    out += c == '0' ? 'O' : c == '1' ? 'I' : c;
  }
  if (empty_other && out.rfind("OTHER", 0) == 0) out.clear();
  return out;
}

std::string clean_email(std::string_view email) {
  std::string out;
  for (char c : email)
    if (c != ' ') out += ascii_lower(c);
  return out;
}

bool email_form_ok(std::string_view email) {
  return !email.empty() && is_az09(email.front()) && is_az09(email.back()) &&
         std::count(email.begin(), email.end(), '@') == 1;
}

std::string home_country_rule(const std::string& ccode, const std::string& state,
                              const std::string& pcode, const std::string& home,
                              const StateLookup& lookup) {
  // An empty state would equal the "" that the lookup gives for an unknown postcode, and could
  // move the line to the home country on no evidence.
  if (state.empty() || pcode.empty()) return ccode;
  if (lookup(home, pcode) == state && lookup(ccode, pcode) != state) return home;
  return ccode;
}

void australian_rule_format1(std::string& state, std::string& pcode, const StateLookup& lookup) {
  // An empty postcode becomes "0000" and is looked up like any other.
  if (pcode.size() < 4) pcode = std::string(4 - pcode.size(), '0') + pcode;
  const std::string found = lookup("AU", pcode);
  if (!found.empty()) { state = found; return; }
  static const std::string states = "NT ACT NSW VIC QLD SA WA TAS ";
  if (state.empty()) return;
  const std::string probe = state + " ";
  if (states.find(probe) == std::string::npos) state = "???";
}

void australian_rule_format24(std::string& state, std::string& pcode, const StateLookup& lookup) {
  // Must come before the filling on the right, which would turn "800" into "8000" instead of
  // "0800"; "200" does become "2000".
  if (pcode.size() == 3 && pcode[0] == '8') pcode = "0" + pcode;
  if (pcode.size() < 4) pcode += std::string(4 - pcode.size(), '0');
  if (pcode.size() > 4) pcode.resize(4);
  std::string found = lookup("AU", pcode);
  if (!found.empty()) { state = found; return; }
  static const std::string states = "NT ACT NSW VIC QLD SA WA TAS ";
  if (!state.empty() && states.find(state + " ") == std::string::npos) state = "???";
}

std::string country_from_name(std::string_view name_in,
                              const std::function<std::string(const std::string&)>& find_by_name) {
  const std::string name = upper(trim(name_in));
  if (!name.empty()) {
    const std::string code = find_by_name(name);
    if (!code.empty()) return code;
  }
  auto has = [&](const char* a, const char* b) {
    return name.find(a) != std::string::npos && name.find(b) != std::string::npos;
  };
  if (has("UNITED ", "AMERICA")) return "US";
  if (has("NETHER", "ANTIL")) return "AN";
  if (has("VIET", "NAM")) return "VN";
  return "??";
}

}  // namespace krev::interchange
