// "Bulk changes to P&Rs SUB info" (krevsub, P&R output menu 6): the payment lines of the P&R
// extract go out to krevsub.xls and the sub values the user changed in its first column come back
// from krevsub.csv into the P&R table krevpa.
//
// Sheet columns: new_sub (C7, the value the user changes), mcode (C6), cat (C13, the category's
// name, beginning with its letter), dmy (C7), amt (N10.2), eff (C3), ind (C3), sub (C7, as it
// was), yymd (C8), and the member's ccode (C5), pdiv (C4) and pcode (C8) from the first N&A record
// of the code. One row per line of krevpax except rate lines, sorted by category name, sub, date
// and member code.
//
// A changed row finds its line by member code, category letter, date, amount, effect, payment
// kind and old sub; its first five characters become the line's sub ("ABCDEFG" is stored
// "ABCDE"). A line that took a new sub is no longer found by its old key, so two rows of two
// identical lines change one line each. A row that finds no line (the line was changed or
// deleted, or the row's identifying columns were edited) is passed over. Lines dated on or before
// the P&R-freeze date are changed only when the user says so at the frozen prompt, asked once for
// all of them, as the P&R screen asks before it changes a frozen line; otherwise they are passed
// over and listed. No TRAN is recomputed.
#pragma once
#include <string>
#include <vector>

#include "reports/sheet_exchange.h"

namespace krev::reports {

class SubExchange : public SheetExchange {
 public:
  Texts texts() const override;
  std::vector<SheetColumn> columns() const override;
  std::vector<std::vector<Value>> sheet_rows(ui::App& app) override;
  bool changed(const SheetRow& row) const override;
  ExchangeOutcome apply(ui::App& app, const std::vector<SheetRow>& rows) override;
};

// The key by which a row finds its P&R line: mcode (6), the category letter, yymd (8), the amount
// as ten characters with two decimals right-aligned, the effect and payment-kind letters and sub
// (5).
std::string pr_line_key(const std::string& mcode, char cat, const std::string& yymd, long long cents,
                        char eff, char ind, const std::string& sub);

void krevrp98(ui::App& app);

}  // namespace krev::reports
