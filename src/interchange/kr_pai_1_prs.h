// The P&R import (kr_pai_1): our lines of the target categories dated on or after the
// import-from date and the package's lines of the import categories of those dates (recoded
// into the target categories, their payments given the "Change VIAs to" payer when one is set)
// gathered into one set of rows. A line of theirs that repeats one of ours (member, category,
// date, eff, ind, text, payer and amount) is removed, one of theirs for each of ours; lines of
// one side are all kept, so two equal payments on one day stay two. Lines equal in all of that
// but the amount form a conflict group, browsed until none is left; a group whose lines are all
// equal, amount included, is in no conflict.
#pragma once
#include <string>
#include <vector>

#include "interchange/importers.h"
#include "ui/app.h"

namespace krev::interchange {

std::vector<LineRow> gather_lines(const ImportJob& job);

// Removes the lines of theirs that repeat ours and marks conflicts (above); rows come back in
// the repeat key's order. Answers the number of rows in conflict.
long settle_lines(std::vector<LineRow>& rows);

// The text check of the browse: any text on a payment line; on a rate line (IND "/") a period
// letter (A, M, Q, H or Y; 0.00 takes only A or Y, another rate not A), which becomes the
// period's name in TEXT. False when refused.
bool vet_sub(const std::string& ind, transactions::Cents amt, std::string& text);

StepEnd kr_pai_1(ui::App& app, const ImportJob& job, std::vector<LineRow>& rows);

}  // namespace krev::interchange
