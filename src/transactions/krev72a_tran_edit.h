// TRAN add (krev72a), modify (krev72b) and delete (krev73a with the TRAN focus) on the TRAN
// panel. Add writes the TRAN with its first rate line and payment and runs the dues engine;
// modify moves a TRAN to another member or category, re-keying every one of its P&R lines;
// delete gives the TRAN a "0.00/Year" rate line as at its paid-to date or the working date.
// Each change lands whole or not at all (TranScreen::commit).
#pragma once
#include <string>
#include <vector>

#include "transactions/krev70a_tran_screen.h"

namespace krev::transactions {

// What TRAN add's record checks read.
struct TranAddEntry {
  bool duplicate = false;  // the member already has a TRAN in the category
  Cents rate = 0;
  char period = 'Y';       // A, M, Q, H or Y
  Cents amt = 0;
  std::string eff;         // of the payment
};

// The rate adjustment and the record checks of TRAN add, in order: "duplicate mcode+cat"; then
// the rate is adjusted (AdHoc makes it 0.00; a rate of 0 with M, Q, H or Y takes the payment's
// amount); "rate" (below 0, or 0 with a letter other than A); "amt" (0 with an effect other than
// N); "amt>10yrs" (an R payment of more than ten years' dues at a rate above 0 and a period
// other than AdHoc). E.rate comes back adjusted.
std::vector<std::string> tran_add_errors(TranAddEntry& e);

void krev72a(TranScreen& s);
void krev72b(TranScreen& s);
void krev73a_tran(TranScreen& s);

}  // namespace krev::transactions
