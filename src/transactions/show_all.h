// Show-all (S on the P&R panel): every live P&R line of the member, of every category, in one of
// seven orders, in a list of 16 rows where lines are tagged and the tagged amounts totalled.
//
// The lines are held in memory for the list's life; tags exist only in the list. Amounts take
// part in an order as numbers, so refunds sort in their place (-30.00 before -3.00 before 10.00).
#pragma once
#include <string>
#include <vector>

#include "transactions/krev70a_tran_screen.h"

namespace krev::transactions {

// The heading text of an order key (A C D E I S V); "" for any other key.
std::string show_all_heading(char key);

// LINES ordered by KEY (stable); a line's payer equal to the member is already blank.
void show_all_order(std::vector<PaLine>& lines, char key);

// One row of the list: the tag mark, the category name, dmy, amount, eff, ind, sub, via and
// "n of total".
std::string show_all_row(const std::string& m_cats, const Vars& vars, const PaLine& l, int n,
                         int total, bool tagged);

// krev81a: the order choice and the list; returns with the screen redrawn with the P&R focus
// (or at once after X).
void krev81a(TranScreen& s);

}  // namespace krev::transactions
