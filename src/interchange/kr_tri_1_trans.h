// The TRAN import (kr_tri_1): our TRANs of the target categories and the package's TRANs of the
// import categories (recoded into the target categories) gathered into one set of rows, exact
// repeats removed (of repeated rows the first gathered stays: ours before theirs), and the rows
// that still share a member and category browsed until no such group is left. Nothing of ours
// is written: the frame puts the rows in place of our TRANs of the target categories.
#pragma once
#include <vector>

#include "interchange/importers.h"
#include "ui/app.h"

namespace krev::interchange {

// Our rows and the package's, gathered in that order (rows of theirs in category and member
// order), as step 3 and 4 make them.
std::vector<TranRow> gather_trans(const ImportJob& job);

// Removes repeats (member, category, copies, payer) and marks conflicts: a row keeps its from
// only in a group of two or more rows of one member and category. Rows come back in
// member-category-copies-payer order. Answers the number of rows in conflict.
long settle_trans(std::vector<TranRow>& rows);

// The copies check of the browse: 0 to 9.
bool vet_copies(double copies);

// Fills ROWS with the settled TRANs; cut short when the user leaves a browse with Esc.
StepEnd kr_tri_1(ui::App& app, const ImportJob& job, std::vector<TranRow>& rows);

}  // namespace krev::interchange
