// The printed reports of the current P&R extract: krevrp90, the P&R detail report (PA REP1): one
// line per P&R row with its member, category, date, amount, effect, kind, text and payer, with
// sub-totals of the groups of the sub-total key and a total, each with its count of rows and its
// sum of payments.
//
// krevrp92, the P&R sub-total report (PA REP2): one line per group of the sub-total key (taken in
// sub-total mode: a sequence that begins with "&" groups by all of it) with its count and its
// payments, then the totals. A text key is used as typed, its parts printed two blanks apart.
//
// Both reports count every row, and only the amounts of payments (effect R or L) add to the
// sums: a rate line or a No-Effect line counts as a row and adds 0.00. A row with the deletion
// mark has its amount set to 0.00 in the extract itself as the report reaches it, so that it adds
// nothing here nor in any later output of the same extract; the sub-total report also writes the
// ddmmmyy form of each row's date into its dmy field, so that a key typed over dmy reads it.
//
// The rows are visited in the extract's order as it stands when the report starts, whatever the
// report then writes into them (a key over amt does not move a zeroed row).
#pragma once
#include <string>
#include <vector>

#include "transactions/records.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::reports {

// The payment amount of a P&R row in cents: its amt when its effect is R or L, else 0.
transactions::Cents payment_cents(const table::Table& pa);

// The record numbers of the rows of T in its current order (rows with the deletion mark
// included); T is left at its first row.
std::vector<long> rows_in_order(table::Table& t);

// The member columns of the detail report (from column 6, 32 characters at most) for the first
// N&A record of MCODE in NA (in its first order; nullptr for no table): "  " and the name for a
// member in order, " *" and the name for one not in order, " *Deleted N&A record" for a deleted
// one and " *No N&A record" when there is none or the code finds only an alias record.
std::string pr_member_text(table::Table* na, const std::string& mcode);

void krevrp90(ui::App& app);
void krevrp92(ui::App& app);

}  // namespace krev::reports
