// Numbers as the platform shows and reads them: STR's right-aligned form with asterisks on
// overflow, rounding half away from zero, VAL's lenient reading, and number comparison.
#pragma once
#include <string>
#include <string_view>

namespace krev::expr {

// N rounded to DEC decimals, halves away from zero (2.675 gives 2.68: the last bits of a
// binary fraction do not decide).
double round_half_away(double n, int dec);

// N right-aligned in LEN characters with DEC decimals ("   12.50"); LEN asterisks when it does
// not fit. A value that rounds to zero has no minus sign. LEN below 1 gives the empty text.
std::string str_number(double n, int len, int dec);

// The number that TEXT begins with: leading blanks, an optional sign, digits, an optional
// point and digits; 0 when nothing is readable ("12.5abc" gives 12.5, "abc" 0).
double val_number(std::string_view text);

// Numbers compare equal when they differ only in the last bits of a binary fraction
// (0.1 + 0.2 = 0.3); otherwise -1, 0 or 1.
int compare_numbers(double a, double b);

}  // namespace krev::expr
