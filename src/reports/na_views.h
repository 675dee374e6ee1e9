// The two screen views of the current N&A extract: krevrp24 "View current N&As on screen" (NA
// VEW2) and krevrp27 "View current Notes on screen" (NA VEW1). Each writes the whole text, cut
// into 80-column lines, then pages through it with the arrows, PgUp and PgDn. Nothing is changed.
#pragma once
#include <string>
#include <vector>

#include "names/na_record.h"
#include "platform/value/vars.h"
#include "ui/app.h"

namespace krev::reports {

// The N&A view's text of REC: status mark, code, name, address lines, country code (every "@"
// the postcode), comm lines, date of last change, flags, notes indicator and statuses, ending in
// exactly one comma.
std::string na_view_text(const Vars& vars, const names::NaRecord& rec);

// The notes view's text: status mark, code, FULL_NAME, the comm lines and a final comma.
std::string notes_view_text(const names::NaRecord& rec, const std::string& full_name);

// TEXT cut into screen lines: up to the last comma within 80 characters, then lines of 8 blanks
// and up to the last comma within 72; the text's final comma is left out.
std::vector<std::string> view_lines(const std::string& text);

// A note's line: 8 blanks, DMY and a blank (nothing for a blank date), the note, cut to 80.
std::string note_line(const std::string& dmy, const std::string& note);

// Pages through LINES under TITLE with LEGEND (the screen as both views show it).
void page_view(ui::App& app, const std::string& title, const std::string& legend, const std::vector<std::string>& lines);

void krevrp24(ui::App& app);
void krevrp27(ui::App& app);

}  // namespace krev::reports
