// Bulk delete and bulk rerate (Bulk on the TRAN panel): one rate line written into every TRAN
// that matches what the user typed, each followed by a run of the dues engine. Nothing is
// written before the user confirms the summary with C.
//
// Bulk delete never writes a line dated on or before the P&R-freeze date: a TRAN whose
// "0.00/Year" line would fall in the frozen period is named in the summary and left alone.
// A rerate from "Deleted" never puts a rate line before a TRAN's first rate line, and passes over
// a TRAN whose first rate line lies after the stat-date (it has not started; it is not deleted).
#pragma once
#include <string>
#include <vector>

#include "transactions/krev70a_tran_screen.h"

namespace krev::transactions {

// A rate and period as the rerate describes it: "AdHoc" (0 and 0), "Deleted" (0 and a period,
// which becomes 12), "" for a rate with period 0 (no description), else the rate as
// "9,999,999.99" without leading blanks, " / " and the period name.
std::string describe_pair(Cents rate, int& per);

struct BulkDeleteInput {
  char cat = ' ';
  Cents rate = 0;
  std::string yymd;  // paid-to dates on or before it
};

struct BulkRerateInput {
  char cat = ' ';
  Cents old_rate = 0, new_rate = 0;
  int old_per = 0, new_per = 0;  // as described: a "Deleted" pair has 12
  std::string yymd;              // the new rate's date
  bool pd_to = true;             // P: the paid-to date when it is later
};

// One TRAN a run will change (or, for bulk delete, would change but may not: frozen).
struct BulkTarget {
  long tran = 0;
  std::string mcode, cat;
  std::string line_yymd;  // the rate line's date
  long overwrite = 0;     // rerate: the rate line of that date that is rewritten, 0 to append
  std::string via;        // its payer, kept
  bool frozen = false;    // bulk delete: the line would be dated in the frozen period
};

// The TRANs that qualify, in index order, with the content filter set aside.
std::vector<BulkTarget> bulk_delete_targets(TranScreen& s, const BulkDeleteInput& in);
std::vector<BulkTarget> bulk_rerate_targets(TranScreen& s, const BulkRerateInput& in);

// What a run did.
struct BulkOutcome {
  long changed = 0;
  std::vector<std::string> errors;  // "mcode/cat: reason" for a TRAN the engine refused
};
// Writes the rate line of each target (frozen ones passed over) and runs the engine for it.
// AMOUNT and PERIOD are the line's amount and period name.
BulkOutcome bulk_write(TranScreen& s, const std::vector<BulkTarget>& targets, Cents amount,
                       const std::string& period);

// The Bulk choice and the two runs (krev73b, krev76a); each returns with the screen redrawn with
// the TRAN focus.
void bulk_choice(TranScreen& s);
void krev73b(TranScreen& s);
void krev76a(TranScreen& s);

}  // namespace krev::transactions
