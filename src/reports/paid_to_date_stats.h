// Paid-to-date statistics (krevsts2, TR TXT1): every TRAN of the current TRAN extract counted by
// country and state over eleven slots of paid-to months around the stat month, written under
// three heading rows of month labels as the Excel 5 worksheet krevtmm.xls and the comma-delimited
// text krevtmm.txt. Nothing is printed and no table is written: a krevtmm.dbf of an earlier
// member statistics or rates-paid run stays as it was.
//
// Slots: 8 is the stat month; 2 to 10 the single months from 6 before to 2 after it; 1 every
// month 7 or more before it (and a TRAN without a paid-to date); 11 every month 3 or more after.
// Counts are whole numbers of any size (a slot of 10,000 TRANs or more is written whole); a
// slot without TRANs is a blank cell.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/value/vars.h"
#include "ui/app.h"

namespace krev::reports {

// A month as year times 12 plus month (m_sta_mth's form).
using MonthNumber = long;

// The paid-to month of a yyyymmdd paid-to date; 0 for a blank or malformed one.
MonthNumber paid_to_month(const std::string& pd_to_yymd);

// The slot (1 to 11) of a TRAN paid to PAID_TO in the statistics of STAT_MONTH.
int paid_to_slot(MonthNumber paid_to, MonthNumber stat_month);

// The key of a TRAN: its country code ("??" when empty), "/" and its state, 6 characters.
std::string paid_to_key(const std::string& ccode, const std::string& state);

// A month's label: its three letters from the month table m_mths and the two-digit year
// ("may14").
std::string month_label(const Vars& vars, MonthNumber month);

// A TRAN as the statistics count it.
struct PaidToInput {
  std::string ccode, state, pd_to_yymd;
};

// One row of krevtmm: the key and the eleven cells fld_01 .. fld_11.
using PaidToRow = std::array<std::string, 12>;

// The rows of krevtmm in key order: the heading rows "  /1" (January 00, the month 3 after the
// stat month), "  /2" (the month 7 before, the nine single months, December 99) and "  /3"
// (blank), then one row per key with its counts.
std::vector<PaidToRow> paid_to_date_rows(const std::vector<PaidToInput>& trans, MonthNumber stat_month,
                                         const Vars& vars);

// krevsts2: counts the extract in stored order, writes krevtmm.xls and krevtmm.txt, catalogues
// the text file and shows what was written until a key is pressed.
void krevsts2(ui::App& app);

}  // namespace krev::reports
