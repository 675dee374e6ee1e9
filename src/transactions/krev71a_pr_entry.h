// P&R add and modify (krev71a) on the entry line under the P&R window: the field checks, the
// adjustments that make a rate line or a payment of what was typed, the record checks with their
// error words, and the save, after which the dues engine recomputes the TRAN.
//
// The adjustment and the record checks are pure (adjust_entry, entry_errors) so that their rules
// can be read and tested apart from the screen.
#pragma once
#include <string>
#include <vector>

#include "transactions/krev70a_tran_screen.h"

namespace krev::transactions {

// What the entry line holds: the date as typed (ddmmmyy or blank), the amount, effect, kind,
// text and payer.
struct PrEntry {
  std::string dmmy;
  Cents amt = 0;
  std::string eff, ind, sub, via;
};

// What the adjustments and the checks read besides the entry.
struct PrContext {
  bool add = true;            // A (a new line) or M (the line MODIFIED is rewritten)
  std::string mcode;          // the TRAN's member
  std::string pd_to_yymd;     // the TRAN's paid-to date: a rate line's date when none is typed
  std::string working_yymd;   // m_yymd
  std::string prf_yymd;       // m_prf_yymd
  const std::vector<PaLine>* lines = nullptr;  // the TRAN's lines, marked ones included
  long modified = 0;          // on M, the record of the line being modified
};

// A line as it will be stored.
struct PrLine {
  std::string yymd, eff, ind, sub, via;  // sub as stored (a period name on a rate line)
  Cents amt = 0;
  bool rate = false;
};

// Whether the effect or the kind makes a rate line ("/" or "\").
bool makes_rate_line(const std::string& eff, const std::string& ind);

// The adjustments: a rate line gets the paid-to date when no date was typed, a day of at most 28,
// effect and kind "/", a period (Year unless the text names one; Year too for a non-AdHoc rate of
// 0), an amount of 0 for AdHoc and the absolute value otherwise, and no payer; a payment's text
// loses a period name; an empty date becomes the working date. VARS gives the month names.
// ENTRY comes back with the adjusted values as the entry line shows them.
PrLine adjust_entry(const Vars& vars, PrEntry& entry, const PrContext& ctx);

// The record checks' error words in order: "dmy" (after the working date, or for a rate line
// more than five years after it), "frozen" (a new line dated on or before the P&R-freeze date,
// also when its date was taken from the paid-to date or the working date), "amt" (0 without
// effect "/" or "N"), "duplicate" (another line of the same date: any rate line for a rate line;
// the same effect, kind, text and payer for a payment).
std::vector<std::string> entry_errors(const PrLine& line, const PrContext& ctx);

// krev71a: OPTION 'A' adds a payment or rate line, 'M' modifies the highlighted line.
void krev71a(TranScreen& s, char option);

}  // namespace krev::transactions
