/*
 * Works in whole cents both ways, so no amount passes through floating point or gets rounded.
 */
#include "interchange/amounts.h"

#include "platform/value/text.h"

namespace krev::interchange {

transactions::Cents parse_cents(std::string_view text) {
  const std::string t = trim(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  transactions::Cents whole = 0, cents = 0;
  // Stays -1 until the point is read, then counts decimals; a second point or a third decimal
  // falls through to return 0.
  int decimals = -1;
  for (; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9' && decimals < 2) {
      if (decimals < 0) {
        // Tested before multiplying, this holds whole to twelve digits.
        if (whole > 99999999999LL) return 0;
        whole = whole * 10 + (c - '0');
      } else {
        cents = cents * 10 + (c - '0');
        ++decimals;
      }
    } else {
      return 0;
    }
  }
  // "3.5" has gathered 5 here, which stands for 50 cents, giving 350.
  if (decimals == 1) cents *= 10;
  const transactions::Cents v = whole * 100 + cents;
  return negative ? -v : v;
}

std::string amount_text(transactions::Cents c, int width) {
  const bool negative = c < 0;
  const transactions::Cents a = negative ? -c : c;
  std::string cents = std::to_string(a % 100);
  if (cents.size() < 2) cents = "0" + cents;
  return pad_left((negative ? "-" : "") + std::to_string(a / 100) + "." + cents, static_cast<size_t>(width));
}

}  // namespace krev::interchange
