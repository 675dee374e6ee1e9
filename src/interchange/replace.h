// The last steps of an import of TRANs and P&R lines, on the work tables: our TRANs of the
// target categories and our P&R lines of those categories dated on or after the import-from date
// give way to the merged rows, the gaps between TRANs and lines are filled, and the dues engine
// recomputes every TRAN of the target categories.
//
// Nothing else of ours is lost on the way. Records of other categories (and older lines of the
// target categories) are copied whole, deletion marks included, so that a marked line can still
// be recalled. A merged TRAN that we held already keeps every field of ours (card or direct
// debit, the N&A copies) but its copies and payer; one that comes from the package takes its
// card or direct debit from the package's TRAN and the N&A copies from our N&A.
#pragma once
#include <vector>

#include "interchange/importers.h"
#include "platform/value/vars.h"
#include "transactions/tran_table.h"

namespace krev::interchange {

struct ReplaceSummary {
  long trans = 0;        // TRANs of the target categories afterwards
  long lines = 0;        // P&R lines put in from the merged rows
  long added_trans = 0;  // TRANs added for lines that had none
  long added_rates = 0;  // rate lines added for TRANs that had none
  long dues_errors = 0;  // TRANs the dues engine could not compute (left for reindex and check)
};

// Replaces, in JOB's work tables, the target categories' TRANs by TRANS and their lines dated on
// or after the import-from date by LINES (rows as the importers hand them back), fills the gaps
// and runs the dues engine with DUES over the target categories' TRANs. VARS gives the month
// table for the dates written. Throws the table store's errors; the live tables are untouched
// whatever happens.
ReplaceSummary replace_target_categories(const ImportJob& job, const std::vector<TranRow>& trans,
                                         const std::vector<LineRow>& lines,
                                         const transactions::DuesSettings& dues, const Vars& vars);

}  // namespace krev::interchange
