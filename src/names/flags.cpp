/*
 * Reads free text one character at a time into a sorted set of codes, then writes the set back as
 * a colon-separated string of fixed width. The set does both the ordering and the removal of
 * duplicates; starred letters travel through it as two-character rows and are gathered at the end.
 */
#include "names/flags.h"

#include <set>
#include <vector>

#include "names/text.h"
#include "platform/value/text.h"

namespace krev::names {

namespace {

bool code_char(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '?'; }

// Rows in order of length, then character code; duplicates fall away.
struct ByLengthThenCode {
  bool operator()(const std::string& a, const std::string& b) const {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  }
};

}  // namespace

std::string krevfl05(std::string_view text, std::string_view centre) {
  const std::string blank(kFlagsWidth, ' ');
  std::string r = rtrim(text);
  if (r.empty() || (r.size() < 2 && (r[0] == ' ' || r[0] == ':'))) return blank;

  std::set<std::string, ByLengthThenCode> rows;
  std::string code;
  bool star = false;
  // The added colon flushes the last code, which is stored only when a separator follows.
  std::string t = trim(text) + ":";
  for (char ch : t) {
    auto c = static_cast<unsigned char>(ascii_upper(ch));
    if (c == ' ') continue;
    if (c != '*' && !code_char(c)) {  // a separator
      if (!code.empty()) rows.insert(code);
      code.clear();
      // A star holds until the next separator, so "*ab" gives *A and *B, while a digit or "?"
      // after it joins the plain code.
      star = false;
    } else if (star && ((c >= 'A' && c <= 'Z') || c == '*')) {
      rows.insert(std::string("*") + static_cast<char>(c));
    } else if (c == '*') {
      star = true;
    } else {
      code += static_cast<char>(c);
    }
  }

  std::string cen = trim(centre);
  if (!cen.empty()) rows.erase(cen);

  std::string out = ":";
  std::string stars;
  for (const auto& row : rows) {
    if (row[0] == '*') {
      stars += row.substr(1);
    } else if (out.size() + row.size() < static_cast<size_t>(kFlagsWidth)) {
      out += row + ":";
    }
  }
  if (out.size() < 28 && !stars.empty()) {
    std::string group = "*" + stars;
    // At length 25 four characters fit, "*WXY", and the colon makes 30.
    out += group.substr(0, 29 - out.size()) + ":";
  }
  if (out.size() < 3) return blank;
  return fit(out, kFlagsWidth);
}

}  // namespace krev::names
