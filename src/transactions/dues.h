// The dues engine's computation (krev70b without its table work): from a TRAN's live P&R lines in
// index order and the stat-date, the TRAN's from date, current rate and period, paid-to date,
// bill, status and total paid.
//
// All dues arithmetic is in months of 28 days (a day above 28 counts as 28). The running amount
// owed is held exactly, in 336ths of a cent (28 days x 12 months), so no rounding happens before
// a field is written; the bill is rounded to the cent (halves away from zero) only as it is
// written, and month fractions become days by rounding halves away from zero.
#pragma once
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "transactions/records.h"

namespace krev::transactions {

// Bad input the engine cannot compute from: a blank or impossible date (on a line it walks, or
// the stat-date), a rate line with a negative amount, a rate line with an amount that names no
// period, or a result too wide for its field. Nothing is written when it is thrown.
class DuesError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One live P&R line as the engine reads it.
struct DuesLine {
  std::string yymd;  // yyyymmdd
  char eff = ' ';    // "/" rate line; "R", "L" payments; "N" and anything else count nowhere
  std::string sub;   // a rate line's period name (its first letter gives the months)
  Cents amt = 0;
};

// What the engine writes into the TRAN.
struct DuesResult {
  std::string from_yymd;   // date of the first live line (8 blanks without lines)
  Cents rate = 0;          // current rate
  int per = 12;            // months per period
  std::string pd_to_yymd;  // paid-to date, day 01-28
  Cents tot_due = 0;       // bill as at the stat-date (negative: credit)
  std::string stat;        // "-9" .. "+9", or two blanks
  Cents tot_amt = 0;       // total of the walked R and L payments
  // The credit would carry the paid-to date past the year 9999: it stands at kFarPaidTo, the
  // bill is 0 and the status "+9"; the caller flags the TRAN for the user.
  bool capped = false;
  // How many lines the walk took (those dated on or before the stat-date, from the first).
  size_t walked = 0;

  bool operator==(const DuesResult&) const = default;
};

inline constexpr const char* kFarPaidTo = "99991228";

// The month difference Num_mths(a, b) in 28ths of a month: (year b x 12 + month b - year a x 12
// - month a) x 28 + min(28, day b) - min(28, day a). Both dates yyyymmdd; a blank date reads as
// year, month and day 0. Throws DuesError for any other text that is not a date.
long long months28(std::string_view a, std::string_view b);

// From_yymd and To_yymd: the date NUM/DEN months (NUM >= 0, DEN > 0) before or after D, split into
// years, months and days (the fraction times 28, rounded halves away from zero). From_yymd's year
// is at least 1900. To_yymd gives "" when the year would pass 9999.
std::string months_before(std::string_view d, long long num, long long den);
std::string months_after(std::string_view d, long long num, long long den);

// krev70b's computation. LINES are the TRAN's live lines in index order (date, then effect code,
// kind, text, payer: a rate line before the payments of its date); STAT_YYMD the stat-date. A TRAN
// without lines gives rate 0.00, period 12, blank dates and status, bill and total 0: a deleted
// TRAN that is not live. Throws DuesError for bad input (above).
DuesResult compute_dues(const std::vector<DuesLine>& lines, std::string_view stat_yymd);

}  // namespace krev::transactions
