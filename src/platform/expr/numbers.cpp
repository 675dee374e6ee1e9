/*
 * Rounds, prints, reads and compares doubles with no shared state and no use of the locale.
 * Printing applies the same half-away-from-zero rounding first and formats afterwards, so the
 * formatter gets a value already settled at the wanted decimals. Bad input raises no error here:
 * what does not fit becomes asterisks and what cannot be read becomes 0.
 */
#include "platform/expr/numbers.h"

#include <cmath>
#include <charconv>
#include <string>

namespace krev::expr {

double round_half_away(double n, int dec) {
  if (!std::isfinite(n)) return n;
  if (dec > 15) dec = 15;
  if (dec < -15) dec = -15;
  // A negative DEC rounds left of the point: 1250 with -2 scales to 12.5, goes up to 13 and
  // returns 1300.
  const double p = std::pow(10.0, dec);
  const double x = std::fabs(n) * p;
  if (x >= 9e15) return n;  // no fraction left to round
  // A nudge of a few units in the last place lets 267.49999999999997 (2.675 * 100) round up.
  const double r = std::floor(x + 0.5 + x * 1e-14) / p;
  return n < 0 ? -r : r;
}

std::string str_number(double n, int len, int dec) {
  if (len < 1) return "";
  if (dec < 0) dec = 0;
  if (dec > 15) dec = 15;
  if (!std::isfinite(n)) return std::string(len, '*');
  double r = round_half_away(n, dec);
  if (r == 0) r = 0;  // no "-0"
  // The integer part alone decides overflow before anything is printed.
  const double limit = std::pow(10.0, len);
  if (std::fabs(r) >= limit) return std::string(len, '*');
  char buf[400];  // locale-free: the point is always "."
  const auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, dec);
  const int k = res.ec == std::errc() ? static_cast<int>(res.ptr - buf) : -1;
  // Sign, point and decimals count only here: -99.5 with LEN 4 and DEC 1 passes the limit of 10000
  // but prints five characters, so it gives "****".
  if (k < 0 || k > len) return std::string(len, '*');
  return std::string(len - k, ' ') + std::string(buf, k);
}

double val_number(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && t[i] == ' ') ++i;
  std::string clean;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) clean += t[i++];
  bool digits = false;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') { clean += t[i++]; digits = true; }
  if (i < t.size() && t[i] == '.') {
    clean += t[i++];
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') { clean += t[i++]; digits = true; }
  }
  // A lone sign or point ends here; an exponent is not read, so "1e5" gives 1.
  if (!digits) return 0;
  // from_chars does not accept a leading plus.
  if (clean[0] == '+') clean.erase(0, 1);
  double v = 0;  // locale-free reading
  const auto res = std::from_chars(clean.data(), clean.data() + clean.size(), v);
  if (res.ec != std::errc() || !std::isfinite(v)) return 0;
  return v;
}

int compare_numbers(double a, double b) {
  if (a == b) return 0;
  const double m = std::fmax(std::fabs(a), std::fabs(b));
  if (std::fabs(a - b) <= m * 1e-12) return 0;
  return a < b ? -1 : 1;
}

}  // namespace krev::expr
