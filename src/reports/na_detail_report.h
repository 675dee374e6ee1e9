// The N&A detail report krevrp20 (NA REP1): every N&A of the current N&A extract, in extract
// order, as one text of name, address, country and communication lines that wraps at commas,
// followed by a line of postal division, centre, flags, date of last change, notes indicator and
// the nine statuses; a count line closes each group of the sub-total key. 132 columns in the
// small font, with the common page head and trailer.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "names/na_record.h"
#include "platform/value/vars.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::reports {

// The entry text of REC; IDD is the country's calling code (nullopt when the country is not in
// the country table).
std::string detail_entry_text(const names::NaRecord& rec, const std::optional<std::string>& idd);

// The second line of an entry (printed from column 30).
std::string detail_second_line(const Vars& vars, const names::NaRecord& rec);

// Cuts TEXT into print lines as the 132-column N&A reports do: at most FIRST characters at
// column 0, cut after the last comma within them; the rest from column REST_COL, at most
// REST_WIDTH characters each, cut the same way (at the width when no comma is within reach).
std::vector<std::pair<int, std::string>> cut_at_commas(const std::string& text, size_t first, int rest_col,
                                                       size_t rest_width);

// The count line of a group: "sub-total-count = " COUNT, a blank and DOTS, cut to WIDTH.
std::string count_line(long count, const std::string& dots, size_t width);

// The calling code of CCODE from the country table (alias Ctry when open), nullopt when missing.
std::optional<std::string> calling_code(ui::App& app, const std::string& ccode);

// Opens the country table shared under alias Ctry in a free work area, unless it is open; the
// selected work area stays.
void open_countries(ui::App& app);

// krevrp20: prints the report and previews it (kr_pr2).
void krevrp20(ui::App& app);

}  // namespace krev::reports
