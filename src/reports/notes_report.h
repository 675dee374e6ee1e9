// The two outputs of the notes extract that read it note by note with each member's name: the
// notes report krevnt10 (NT REP1; 132 columns in the small font, a sub-total count after each
// group of the sub-total key, a total, the trailer without a stat-date line) and the notes write
// file krevnt15 (NT TXT1; krevntmm with one row per note, by the write-file steps with editing).
//
// Both read the notes extract in work area 1 in its definition's order, every row of it, rows
// with the deletion mark included (the report marks them with "*"), and look the member up in
// the N&A table of the folder: an N&A is its own record of status Y, N or D; a code found only
// as an alias record has none.
#pragma once
#include <optional>
#include <string>

#include "names/na_record.h"
#include "platform/table/field.h"
#include "ui/app.h"

namespace krev::reports {

// The report's line of one note (columns 0 to 128): member code at 0; the name at 8 for an N&A
// of status Y, " *" and the name from 6 for status N, " *Deleted N&A record" from 6 for status D,
// " *No N&A record" from 6 when there is no N&A; "*" at 40 for a note with the deletion mark; the
// date (ddmmmyy, empty for none) at 41 and the note's text at 49.
std::string note_line(const std::string& mcode, const std::optional<names::NaRecord>& na, bool marked,
                      const std::string& dmy, const std::string& note);

// A count as the picture 9,999 shows it (five places, right-aligned, a comma between thousands;
// wider counts keep all their digits).
std::string count_9999(long n);

// The 5 fields of krevntmm.
table::Structure notes_write_layout();

// krevnt10: prints the notes report and previews it (kr_pr2).
void krevnt10(ui::App& app);

// krevnt15: writes krevntmm (.dbf, .xls, .txt), offering the browse of name_a and mcode.
void krevnt15(ui::App& app);

}  // namespace krev::reports
