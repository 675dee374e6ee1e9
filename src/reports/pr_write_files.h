// The write files of the current P&R extract, each written as krevpmm.dbf, krevpmm.xls and
// krevpmm.txt by the shared write-file steps (write_files.h), replacing those of any earlier run,
// the text file catalogued as "P&R text file":
//
// krevrp95, "Write P&R details" (PA TXT1): one record per extract row in the extract's order
// (member code, the member's full name, category, amount, date, effect, kind, text, payer) and a
// last record "Total" holding the sum of the payments. A row with the deletion mark is listed
// with 0.00; the extract is left as it is.
//
// krevrp96, "Write P&R receipts/sub-tots" (PA TXT2): one record per group of the sub-total key
// (taken in sub-total mode), for mail-merged receipts: the payer's and the member's greeting,
// names, address and country, the category, the latest date and paid-to date, the sum of the
// payments, and the group's member code, category, effect, kind, text and payer, each as all
// question marks when the group's rows differ in it. Such a group is not one person's receipt:
// its record names, in its last field `merged`, the member codes and payers it holds, and the
// screen counts these records. A struck-out row has its amount set to 0.00 in the extract itself.
//
// krevrp97, "Write P&Rs over 52 weeks" (PA TXT3): the payments of the extract added up in the 52
// weeks that end on a typed date, one record per week with the week-ending date. Rows with the
// deletion mark and rows whose date cannot be read count nowhere.
//
// A payment is a row whose effect is R or L; every other row adds 0.00 to any sum.
#pragma once
#include <string>
#include <vector>

#include "platform/table/field.h"
#include "platform/value/date.h"
#include "transactions/records.h"
#include "ui/app.h"

namespace krev::reports {

// The layouts of krevpmm: the details (11 fields), the receipts (33 fields and `merged`) and the
// weekly totals (amt N(11,2), we_dmy C7).
table::Structure pr_details_layout();
table::Structure pr_receipts_layout();
table::Structure pr_weekly_layout();

// ---- Receipts groups --------------------------------------------------------------------------

// One extract row as a receipt group takes it in.
struct ReceiptRow {
  std::string mcode, cat, eff, ind, sub, via;  // as stored (padded)
  std::string yymd;                            // the row's date
  std::string pd_to_yymd;                      // the paid-to date of the row's TRAN; blank: none
  transactions::Cents payment = 0;             // its amt when a payment (R or L), else 0
};

// The values of one group: a field common to every row keeps its value, one in which the rows
// differ becomes question marks of its width ("??????" for mcode and via, "?" for cat, eff and
// ind, "?????" for sub); the latest date and paid-to date win; the payments add up.
class ReceiptGroup {
 public:
  void add(const ReceiptRow& row);
  bool empty() const { return rows_ == 0; }
  long rows() const { return rows_; }
  const std::string& mcode() const { return mcode_; }
  const std::string& cat() const { return cat_; }
  const std::string& eff() const { return eff_; }
  const std::string& ind() const { return ind_; }
  const std::string& sub() const { return sub_; }
  const std::string& via() const { return via_; }
  const std::string& ymd() const { return ymd_; }
  const std::string& pd_to_yymd() const { return pd_to_; }
  transactions::Cents amount() const { return amount_; }
  // Whether the group holds rows of more than one member or more than one payer.
  bool merges_persons() const { return members_.size() > 1 || payers_.size() > 1; }
  // What the group merges, for the record's `merged` field: "members A B" and "payers C D" (each
  // only when there is more than one, codes in their order, joined by "; "), cut to WIDTH with
  // "..." at its end when longer. Empty for a group of one member and one payer.
  std::string merged(size_t width = 100) const;

 private:
  long rows_ = 0;
  std::string mcode_, cat_, eff_, ind_, sub_, via_, ymd_, pd_to_;
  transactions::Cents amount_ = 0;
  std::vector<std::string> members_, payers_;  // the codes met, in their order
};

// ---- Weekly totals ----------------------------------------------------------------------------

// The week (1 to 52) a payment dated D counts in when week 52 ends on E: week 1 when D is on or
// before E less 357 days (the end of week 1), week 52 when D is on or after E, otherwise the week
// whose end (7 days apart) is the first on or after D.
int week_of(const Date& e, const Date& d);
// The end of week N (1 to 52) when week 52 ends on E.
Date week_end(const Date& e, int n);

void krevrp95(ui::App& app);
void krevrp96(ui::App& app);
void krevrp97(ui::App& app);

}  // namespace krev::reports
