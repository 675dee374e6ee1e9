// The TRAN rates-paid file (krevrp50, TR TXT2): one row per TRAN of the current TRAN extract,
// in the extract's order, with the member's name, the category's name, the rate per year, the
// total paid and the date of the last payment up to the stat-date, written as krevtmm in the
// three forms of the write files (the name and the category's name with the accented letters
// translated for Windows programs).
//
// The last payment is the one rule of tran_reports.h (last_payment): live payment lines only,
// dated on or before the stat-date.
#pragma once
#include <string>

#include "platform/table/field.h"
#include "transactions/dues.h"
#include "ui/app.h"

namespace krev::reports {

// The fields of krevtmm as this file writes it: mcode C6, name_a C60, catname C13, rate_pa
// N(10,2), tot_paid N(10,2), pmnt_dmy C9, pmnt_ymd C8.
table::Structure rates_paid_layout();

// The rate per year of RATE for PER months: RATE times 12 over PER, to the nearest cent; 0 when
// PER is 0.
transactions::Cents rate_per_year(transactions::Cents rate, int per);

// name_a of a member: for its own N&A record of status AOK ("Y", "N" or "D") "*" unless AOK is
// "Y", then FULL_NAME trimmed; "No N&A record" for any other status (none, or an alias record).
std::string rates_paid_name(const std::string& aok, const std::string& full_name);

void krevrp50(ui::App& app);

}  // namespace krev::reports
