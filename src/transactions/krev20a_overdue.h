// The overdue report (Overdues on the TRAN panel): one line per category, rate and period over
// the whole TRAN table, live or deleted, with the number of TRANs, their monthly total, how many
// owe something and the sum of their amounts due, then the totals; written to a print file that
// is previewed and printed.
//
// The monthly total of a group is rate x TRANs / period in cents, rounded halves away from zero
// as it is printed (an AdHoc group divides by 1); the TOTALS line adds the printed group figures.
#pragma once
#include <string>
#include <vector>

#include "transactions/krev70a_tran_screen.h"

namespace krev::transactions {

// What the report reads of one TRAN.
struct OverdueTran {
  char cat = ' ';
  Cents rate = 0;
  int per = 12;
  Cents tot_due = 0;
};

struct OverdueGroup {
  char cat = ' ';
  Cents rate = 0;
  int per = 12;
  long trans = 0;
  Cents monthly = 0;
  long owing = 0;   // TRANs whose tot_due is above 0
  Cents due = 0;    // the sum of tot_due, credits included
};

// The groups in report order: category, then the rate as ten-wide text with two decimals, then
// the period as two-wide text.
std::vector<OverdueGroup> overdue_groups(const std::vector<OverdueTran>& trans);
OverdueGroup overdue_totals(const std::vector<OverdueGroup>& groups);

// The column heads and a group's line (category name from M_CATS; "deleted" for rate 0 with a
// period, else the period name, the months two wide and "m"). The TOTALS line has "TOTALS" in
// the name's place and no rate or period.
std::string overdue_heads();
std::string overdue_rules();
std::string overdue_line(const std::string& m_cats, const OverdueGroup& g);
std::string overdue_totals_line(const OverdueGroup& totals);

// krev20a: the frame, run from the TRAN panel; leaves the screen on the TRAN it showed, with its
// filter, redrawn with the TRAN focus.
void krev20a(TranScreen& s);

}  // namespace krev::transactions
