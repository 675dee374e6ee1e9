/*
 * Text helpers that work byte by byte in one pass, with letter case left to the text core's code
 * page 437 functions.
 */
#include "names/text.h"

namespace krev::names {

std::string close_blanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

std::string proper(std::string_view s) {
  std::string out(s);
  bool start = true;
  for (auto& ch : out) {
    auto c = static_cast<unsigned char>(ch);
    if (is_letter(c)) ch = static_cast<char>(start ? to_upper(c) : to_lower(c));
    // Set after each character, letter or not, so a digit does not start a word: "3RD" gives
    // "3rd".
    start = (c == ' ' || c == '-' || c == '\'');
  }
  return out;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace krev::names
