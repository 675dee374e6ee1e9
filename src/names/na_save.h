// The N&A editor's save: writes the record buffer into the N&A table (alias Na) and keeps in
// step everything that refers to the member: its alias records; when the member code changed,
// its TRANs (tr), the TRANs it pays for, its P&Rs and the P&Rs that came through it (pa), its
// notes and the "patron of" lines (nt); the copies of N&A fields in its TRANs and their statuses
// in the N&A; the date of last change, the state and unique id, the person-or-entity letter and
// the ":?:" mark of a doubtful N&A.
//
// All or nothing: before the first row is written, every row the save may write (the N&A rows of
// the member's old and new codes and aliases and of its payers, the TRANs and P&Rs of the two
// codes, the notes rows of those codes and the free ones) is kept in the row journal
// krevsave.jnl of the data folder (row_journal.h). A save that fails is rolled back before the
// error goes on; one cut short by a crash or a kill is rolled back by recover_na_save at the
// next open.
//
// Tables: Na (the N&A table, order 1 with its three index files) must be open; tr, pa and nt are
// used where they are open, and otherwise opened exclusively (krevtr, krevpa, krevnt of the
// folder, with their index files): one that another user holds stops the save before anything
// is written. The buffer and op1 ("A", "N" or "M") and mrec are read; for Add and
// New a record is appended and mrec becomes its number.
#pragma once
#include <string>

#include "ui/app.h"

namespace krev::names {

// Runs the save; answers the warnings (the member-code rule's findings, "greeting",
// "state/pcode odd", joined by ", "; empty when none). Nothing is shown. Throws what a failed
// write throws, after the rows written so far have been put back.
std::string na_save(ui::App& app);

// Shows the warnings of a save on the N&A window's menu row ("*Warning: ...  Any key"), when
// there are any.
void show_save_warnings(ui::App& app, const std::string& warnings);

// Puts back a save cut short, from the journal left in the current folder; uses the tables open
// under Na, tr, pa and nt and opens the others itself. Answers whether there was one to undo.
bool recover_na_save(ui::App& app);

}  // namespace krev::names
