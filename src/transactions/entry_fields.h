// What the P&R entry line and TRAN add share: the six fields of a P&R line as edit texts with
// their field checks, the engine's view of a TRAN's lines as they will stand, and P&R writes that
// record how to undo them.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "transactions/krev70a_tran_screen.h"
#include "transactions/krev71a_pr_entry.h"
#include "ui/fields.h"

namespace krev::transactions {

// The entry's fields as the edit fields hold them.
struct EntryTexts {
  explicit EntryTexts(const PrEntry& e);
  std::string date, amt, eff, ind, sub, via;
  // Back into E; false when the amount is not a number of the field's width.
  bool to_entry(PrEntry& e) const;
};

// The six fields on ROW in the columns of the P&R lines, with their checks. For the P&R entry
// line (TRAN_ADD false): a blank or real date, on ADD later than the freeze date; effect R, L, N,
// "/" or "\"; kind a letter, "/" or "\"; the payer only for a payment. For TRAN add: a blank or
// real date after the freeze date and not after the working date; an amount of 0 or more; effect
// R, L or N; kind a letter. Everywhere: an amount of the field's width, a text without a double
// quote, a payer that is blank or an N&A with status "Y" or "N". With DATE_FIXED the date is
// shown and not edited (a calculated payment takes its No-Effect lines' date).
void add_entry_fields(TranScreen& s, ui::Form& form, int row, EntryTexts& t, bool add,
                      bool tran_add = false, bool date_fixed = false);

// The live lines among LINES (marked ones left out) in index order, as the engine reads them.
std::vector<DuesLine> projected_lines(std::vector<PaLine> lines);

// Appends a P&R line; its undo blanks the record's key and marks it deleted, so that it belongs
// to no TRAN (Trim removes it for good).
void append_line(table::Table& pa, const std::vector<std::pair<std::string, Value>>& values,
                 TranScreen::Change& c);
// Rewrites record REC with VALUES; its undo writes the old values back.
void rewrite_line(table::Table& pa, long rec, const std::vector<std::pair<std::string, Value>>& values,
                  TranScreen::Change& c);

}  // namespace krev::transactions
