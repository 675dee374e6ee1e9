// The postcode screen krevpc1 (housekeeping entry 4): the home country's towns and postcodes of
// the home folder's table krevpc in a window of 16 lines, with add, new, modify, delete and
// undelete, trim, find, the switch to another country's list, export to and import from the
// country's postcode file, and the layout of the postcode line (m_pclayout).
//
// Postcode file HOME/kr_pc_<cc>.txt (<cc> the country code, lower case): one line per row,
// "NAME","PCODE" with trailing blanks removed, lines ended by CR LF. Export writes the rows not
// marked for deletion in the current order. Import reads lines ended by CR LF or LF (the last
// one may have no ending) and applies the checks of the screen's fields: a name of two to 20
// characters, unique ignoring case, a postcode of one to 8; neither may hold a double quote.
// Lines that fail are not loaded and are reported by number and reason, never cut to fit.
//
// Screen: title "Maintain PCODE file" on row 0; the heading on row kPcHeadRow and the 16 lines
// of the window below it from column kPcNameCol (a "*" in the warning colour before a row marked
// for deletion, the name, the postcode at kPcCodeCol); the country and layout box and the note
// box on the right; the hot-key message on row 24.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::reference {

inline constexpr int kPcHeadRow = 2;
inline constexpr int kPcFirstRow = 3;
inline constexpr int kPcLines = 16;
inline constexpr int kPcNameCol = 2;
inline constexpr int kPcCodeCol = 24;
inline constexpr int kPcBoxCol = 40;

// The postcode file of country CCODE in HOME; empty when the code is not two letters (no other
// name ever reaches the file system).
std::filesystem::path postcode_file(const std::filesystem::path& home, const std::string& ccode);

// The layout text of m_pclayout 1, 2 or 3 ("city/suburb @ state" ...).
std::string layout_text(int layout);

// Why a name or postcode is refused ("" when it passes); NAME_TAKEN says whether another row has
// the name, ignoring case. Both values are stripped of leading blanks first.
std::string postcode_name_fault(std::string& name, const std::function<bool(const std::string&)>& name_taken);
std::string postcode_code_fault(std::string& pcode);

// One line of a postcode file that import refused.
struct RefusedLine {
  int line = 0;
  std::string reason;
};

// Writes the rows of T not marked for deletion, in its current order, to FILE (replacing it in
// one step). Returns the number of rows written. T's position moves.
long export_postcodes(table::Table& t, const std::filesystem::path& file);

// Empties T and fills it from FILE with the checks above; returns the lines refused. T must be
// open exclusively; its indexes are rebuilt.
std::vector<RefusedLine> import_postcodes(table::Table& t, const std::filesystem::path& file);

// The message after an import that refused lines: the count and the first line's number and
// reason, e.g. "*2 lines not loaded: line 7, name longer than 20.  Any ^k^e^y".
std::string refused_message(const std::vector<RefusedLine>& refused);

// Runs the screen until X (also Enter, space, a click, Esc). It opens the country table shared
// through kr_use (positioned on m_cpcode) and, unless it is open under alias Pc, krevpc directly
// and exclusively under alias pc with krevpca and krevpcn, order 1; it closes them when it
// returns. Changes m_cpcode (country switch) and m_pclayout (L).
void krevpc1(ui::App& app);

}  // namespace krev::reference
