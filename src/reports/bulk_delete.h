// "Bulk delete N&As (set AOK to D)" (krevdel1, N&A output menu F): every member of the N&A
// extract that has no notes (notes indicator N, n or blank) and no live TRAN (all nine category
// statuses blank) becomes deleted in the organisation's sense: aok "D", with the working date as
// its date of last change so that the changes directory shows it. Only a member's real N&A is
// ever changed: an alias record of the code is left as it is. The alias records stay active and
// the TRANs keep their copy of aok until reindex and check; the N&A Trim removes the records.
//
// The run ends with the counts: members deleted, members kept because of their notes or TRANs,
// members already deleted, codes of the extract that find no real N&A.
#pragma once
#include <string>
#include <vector>

#include "names/na_record.h"
#include "ui/app.h"

namespace krev::reports {

// Whether the bulk delete sets REC's aok to "D": a real N&A, not yet "D", with no notes and no
// category status.
bool bulk_deletes(const names::NaRecord& rec);

struct BulkDeleteCount {
  long deleted = 0, kept = 0, already = 0, not_found = 0;
};

// The change itself over the current folder's tables (krevnax read in record order). Throws the
// table store's errors (TableBusy when another user has the N&A table; nothing is written then).
BulkDeleteCount bulk_delete_extract(ui::App& app);

// The lines that report a run.
std::vector<std::string> bulk_delete_lines(const BulkDeleteCount& c);

void krevdel1(ui::App& app);

}  // namespace krev::reports
