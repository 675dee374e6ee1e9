// krevfx1: reindex and check, the data folder's repair and recomputation run. It removes invalid
// N&A records (listing every field of each in krev-na1.txt), rebuilds every index of the folder
// and of the home folder, rebuilds the alias records from the alias fields (through the work
// table tempaL1), the notes indicators and the TRANs' copies of N&A fields, adopts the stat-date
// (krevfx3) and runs the dues engine over every TRAN, and ends with the N&A check, which writes
// krev-na2.txt. Progress and a summary are shown on the screen.
//
// The steps, in order:
//   1  extracts and exchange files deleted (a worksheet the user saved, a .csv newer than its
//      .xls, is moved aside instead), m_prvx emptied, the run's mark krev-fx1.run written
//   2  first pass over the N&As in record order: invalid records (a member code that is blank or
//      holds a blank, an empty name) marked and logged; fields normalised; alias rows gathered
//   3  the three N&A indexes built
//   4  alias records made or set from tempaL1;  5  alias records no field backs made obsolete
//   6  "patron of " notes and the placeholder removed (the notes index is built in step 10)
//   7  the folder's indexes built, then the home indexes (krevfx2)
//   8  the TRANs' copies of N&A fields refreshed
//   9  krevfx3: the stat-date adopted, the dues engine over every TRAN (it revives a deleted
//      member that has a live TRAN and writes the payers' "patron of" notes)
//  10  the notes pass: indicators set, notes of missing, alias and still-deleted members removed
//      (after 9, so that a member revived there keeps its notes)
//  11  the N&A check;  12  the summary
//
// The run's mark: krev-fx1.run stands in the data folder from step 1 until the run has ended;
// the folder open finds it after a run that was stopped (a crash, a killed program, an error)
// and runs reindex and check again, so statuses blanked by an unfinished run never stay.
// m_rein_dmy is set only when the run ends.
//
// Failures: a table held by another user, a damaged table, a full disk: the step stops, the
// error pop-up names it, the run ends there with its mark left for the next open, and every
// table stays as the table store leaves it after a failed write (readable and whole).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "transactions/tran_table.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::reference {

inline constexpr const char* kRunMark = "krev-fx1.run";

// What the run needs from the subsystems above and beside it. Empty members do nothing, or take
// the run's own way as said.
struct ReindexHooks {
  // The payers' "patron of" note keeping, handed to the dues engine.
  transactions::PatronNote patron;
  // The N&A check over NA (the N&A table opened shared with its three indexes): writes
  // krev-na2.txt and answers the number of lines written. Empty: check_na_table below.
  std::function<long(ui::App&, table::Table& na)> na_check;
  // The home index rebuild. Empty: krevfx2.
  std::function<void(ui::App&)> home_indexes;
};

struct ReindexResult {
  bool completed = false;  // every step ran
  long read = 0;           // N&A records read in the first pass
  long checked = 0;        // real N&As among them
  long removed = 0;        // invalid records removed
  long obsolete = 0;       // obsolete alias records removed
  long aliases_added = 0;  // alias records appended in step 4
  long aliases_dropped = 0;  // alias records made obsolete in step 5
  long notes_removed = 0;  // notes removed in the notes pass
  long suspects = 0;       // lines of krev-na2.txt
  transactions::DuesRunSummary dues;
  std::vector<std::string> messages;  // worksheets moved aside, failures
  std::vector<std::pair<std::string, double>> step_ms;  // each step's time
};

// krevfx1 in the current folder. Returns with every table closed and Esc as it was.
ReindexResult krevfx1(ui::App& app, const ReindexHooks& hooks = {});

// Whether the current folder holds the mark of a run that did not end.
bool reindex_pending(const ui::App& app);

// The least N&A check, until the full one comes: visits the real records in member-code order
// and logs, in krev-na2.txt, a name or address line holding "$", "%" or a double quote, a name
// with the word "and", a centre code holding ":" (removed), flags holding the centre code
// (removed) and a member code of characters outside A-Z 0-9 . ' & - (or shorter than six, or
// beginning with ' & -); sets a blank hit_yymd to m_yymd; adds ":?:" to a record with a finding
// (when the flags have room) and takes it from one without. Registers the log as "N&A suspect
// entries" when it wrote a line. Answers the number of lines written.
long check_na_table(ui::App& app, table::Table& na);

}  // namespace krev::reference
