// The extract definition managers: one screen design over the four kinds (krevrp00 N&As,
// krevrp40 TRANs, krevrp80 P&Rs, krevnt00 notes), each with its definition screen, look-up list
// and checks.
//
// A manager is run by the hub with krevrp open exclusive with its index in work area 2 (it opens
// it there itself when it is not). It opens the kind's master table in work area 1, exclusive,
// in record order, appends the placeholder rows its kind and the next kind need, and starts at
// the look-up list on the current extract's definition. Its keys: the arrows step through the
// kind's rows (round from the last to the first), Add and Mod edit a copy of the row on screen,
// Del marks or recalls (the only row of a kind cannot be marked), Count, Extract, LookUp, Trim
// and eXit (Esc). m_prvx changes only as its rules say: Add or Mod saved over the current
// extract's id, Del of the current extract's row, and Extract.
//
// Definitions are checked once, at save and before each Count and Extract: the content and the
// sequence rewritten by the date rewriting, the content a logical condition that a trial count
// over the whole master table evaluates without an error (N&As also take NTX, TRX and PAX), the
// sequence a text or number with at most one "&" as typed; a rewritten form that would not fit
// its stored field is refused, so the stored definition is always the one that was checked.
//
// While an edit is read the running module is the kind's definition screen (krevrp01, krevrp41,
// krevrp81, krevnt01) and the content and sequence fields are named minc and mseq, by which the
// F2 key tells the kind and the field. With the maintainer setting on, F5 shows the rewritten
// forms. After an Extract the kind's output menu would run; until it exists, row 24 says so.
#pragma once
#include <string>
#include <vector>

#include "reports/extract_defs.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::reports {

// Runs the manager of KIND; returns to the caller (the hub).
void run_manager(ui::App& app, Kind kind);

void krevrp00(ui::App& app);  // N&As
void krevrp40(ui::App& app);  // TRANs
void krevrp80(ui::App& app);  // P&Rs
void krevnt00(ui::App& app);  // notes

// The outcome of the checks of one definition.
struct CheckedDefinition {
  std::string content_fix;   // the rewritten content, surrounding blanks removed
  std::string sequence_fix;  // the rewritten sequence, surrounding blanks removed
  std::string errs;          // "dates, ", "content, ", "sequence, " (and the "too long" words)
};

// The checks of a definition of KIND with the typed CONTENT and SEQUENCE (the sequence already
// completed with its "&"), over MASTER (the kind's master table; its pointer moves). With
// FOR_SAVE the rewritten forms must also fit their stored fields.
CheckedDefinition check_definition(ui::App& app, Kind kind, const std::string& content,
                                   const std::string& sequence, table::Table& master, bool for_save);

// A typed sequence as it is saved: the kind's default when empty; "&" appended after its last
// non-blank character when it holds none.
std::string completed_sequence(Kind kind, const std::string& sequence);

// Whether ID may stand as a definition's id: not empty, no blank before its last non-blank
// character, the first character one of A_9 (the letters and digits) or "!".
bool valid_id(const std::string& id, const std::string& a_9);

// A count as the screens show it: with a comma before the thousands, right-aligned in DIGITS
// digits and their comma ("99,999" for 5, "999,999" for 6).
std::string count_text(long n, int digits);

}  // namespace krev::reports
