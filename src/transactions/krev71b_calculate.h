// Calculate (C on a No-Effect line of the P&R panel): the No-Effect lines of the highlighted
// line's TRAN and date, amounts in foreign currencies, converted through the exchange-rate table
// of the home folder's krev-fac.mem into one payment in the home currency, which the P&R entry
// line then offers as a Regular payment of kind "X".
//
// Only live lines are gathered: a No-Effect line the user marked deleted is neither converted
// nor written back. Each line converts as amount / rate rounded to the cent (halves away from
// zero); the total adds the rounded amounts.
#pragma once
#include <string>
#include <vector>

#include "transactions/exchange_rates.h"
#include "transactions/krev70a_tran_screen.h"

namespace krev::transactions {

// One gathered No-Effect line.
struct CalcLine {
  long recno = 0;  // in the P&R table
  std::string yymd, eff, ind;
  std::string sub;  // five characters
  Cents amt = 0;
  std::string crcy;  // the currency found, "" when none
  long long rate = 0;
  Cents new_amt = 0;
};

// Finds LINE's currency, rate and converted amount in T.
void convert_line(const RateTable& t, CalcLine& line);

// What Calculate leaves for the entry line.
struct CalcResult {
  bool escaped = false;  // left with Esc: no payment is offered
  bool shown = false;    // the screen was shown (1 to 5 lines)
  Cents total = 0;
  std::string home;      // the home currency's code padded to five, blank when none
};

// The live No-Effect lines of MCODE + CAT on YYMD, in index order.
std::vector<CalcLine> gather_no_effect(TranScreen& s, const std::string& mcode,
                                       const std::string& cat, const std::string& yymd);

// krev71b: on the highlighted line of S.
CalcResult krev71b(TranScreen& s);

}  // namespace krev::transactions
