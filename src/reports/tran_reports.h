// The printed reports of the current TRAN extract: krevrp61, the one-line report (TR REP1): one
// line per TRAN with the member's text block, its last payment, rate, bill, paid-to date and
// status, with running sub-totals and totals of last payments, monthly rates and bills.
//
// krevrp60, the five-line report (TR REP2): a block of five rows per TRAN with the member's
// first five communication lines and the TRAN's five latest P&R lines, a line with the deletion
// mark showing "(del)" in its payer column.
//
// krevrp62, the sub-total report (TR REP3): one line per group of the sub-total key with its
// count, bills and amounts paid. A text key is used as typed, its parts printed two blanks apart,
// CCODE, CAT and CEN (in capitals) standing for the country's, category's and centre's names.
//
// The last payment counts only live P&R lines (no deletion mark) dated on or before the
// stat-date: a struck-out payment or one made after the date the statistics are taken on is not
// what the member last paid by then.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "transactions/dues.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::reports {

using transactions::Cents;

// The last payment of a member code and category: the latest date among its payment lines
// (effect R or L), the sum of that date's payment amounts and the payer of the first of them.
struct LastPayment {
  Cents amount = 0;
  std::string yymd, via;
};

// One P&R line as the last payment reads it, in the P&R index order (date order).
struct PaymentLine {
  std::string yymd;  // yyyymmdd
  char eff = ' ';
  Cents amt = 0;
  std::string via;
  bool deleted = false;  // carries the deletion mark
};

// The one rule of the last payment, used by every report and file that shows it: among LINES
// (in index order), the payment lines (effect R or L) without the deletion mark, dated (not
// blank) and on or before STAT_YYMD (any date when STAT_YYMD is blank); the latest date among
// them, the sum of that date's amounts and the payer of the first of them in index order.
std::optional<LastPayment> last_payment_of(const std::vector<PaymentLine>& lines, const std::string& stat_yymd);

// The same over PA (krevpa in its index order) for MCODE and CAT (as stored, padded): reads the
// TRAN's lines, marked ones included, and applies last_payment_of. PA is left after them.
std::optional<LastPayment> last_payment(table::Table& pa, const std::string& mcode, const std::string& cat,
                                        const std::string& stat_yymd);

// A rate a month in cents: RATE over PER months, rounded to the nearest cent; 0 when PER is 0.
Cents monthly_rate(Cents rate, int per);

// The rate column (11 characters): "99,999.99" and "/" with m, q, h or y; a rate of 0 as
// "      AdHoc" (period 0) or "    deleted".
std::string rate_column(Cents rate, int per);

// The text block cut into parts of at most 49 characters: the first at the last comma within
// its first 49 characters (the end of the text counting as one), failing that at the last blank;
// later parts try a comma, then a full stop, then a blank. A part with none of them is cut
// hard at 49. Leading blanks of each later part are removed.
std::vector<std::string> text_parts(const std::string& text);

// The five latest lines of a member code and category as the five-line report shows them, oldest
// first, each 36 characters from column 77 (date, amount, effect, indicator, sub, payer or
// "(del)"); with fewer than five lines the first rows are placeholders.
std::vector<std::string> latest_lines(table::Table& pa, const std::string& mcode, const std::string& cat,
                                      const Vars& vars);

// The typed text key of the sub-total report prepared for evaluation: two blanks between its
// parts, and the first CCODE, CAT and CEN replaced by the variables tr_cname, tr_catname and
// tr_cenname; and its heading copy (Country, CATegory, CEN-name).
std::string subtotal_expression(const std::string& typed);
std::string subtotal_heading(const std::string& typed);

void krevrp61(ui::App& app);
void krevrp62(ui::App& app);
void krevrp60(ui::App& app);

}  // namespace krev::reports
