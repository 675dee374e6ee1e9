// Extract definitions: the four kinds of extract, the definitions table krevrp, the current
// extract of each kind (the folder setting m_prvx) and the files that make up a kind's extract.
//
// krevrp holds one row per definition, in reptyp + reptid order through krevrp.idx: reptyp the
// kind code (R1 N&As, R2 TRANs, R3 P&Rs, R4 notes; R5 only on the row that closes the R4
// block), reptid the id (unique within its kind), reptit the title, repinc and repseq the
// content and the sub-tot & seq as typed, repinc_fix and repseq_fix the same as the date
// rewriting left them, repcnt and repdmmy the count and working date of the last Count or
// Extract. A deletion mark means the user deleted the definition; the row stays until its
// kind's Trim.
//
// m_prvx is twelve characters, four slots of three in the order NAX, TRX, PAX, NTX, each the id
// of the definition the kind's extract table was last built from, or "..." for none. The hub
// keeps a slot "..." exactly when its kind's extract table is missing, and every file of such a
// kind deleted (sync_current_extracts).
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/table/field.h"
#include "query/condition.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::reports {

enum class Kind { na, tran, pr, notes };

// What tells the four kinds apart. Every text is as the screens and files name it.
struct KindInfo {
  Kind kind;
  std::string code;         // "R1"
  std::string next_code;    // the kind after it in krevrp: "R2" ... "R5"
  std::string short_name;   // "NAX", "TRX", "PAX", "NTX"
  std::string plural;       // "N&As", "TRANs", "P&Rs", "NOTEs" (the hub's headings)
  std::string master;       // the master table: "krevN&A", "krevtr", "krevpa", "krevnt"
  std::string alias;        // its alias in work area 1: "Na", "Tr", "Pa", "Nt"
  std::string extract;      // the extract table: "krevnax" ...
  std::vector<std::string> further_files;  // the spreadsheet exchanges outputs of the kind leave
  int slot;                 // 0-3: which three characters of m_prvx (NAX, TRX, PAX, NTX)
  std::string manager;      // "krevrp00", "krevrp40", "krevrp80", "krevnt00"
  std::string screen_module, list_module, checks_module, output_menu;
  std::string screen_title;  // "N&A extract definition"
  std::string list_title;    // "LookUp N&A extract definitions"
  std::string f2_word;       // "N&A", "TR", "PA", "NT"
  std::string default_sequence;  // "mcode&" ...
  std::string error_tail;    // end of the Count and Extract error message
  std::string help1, help2;  // the definition screen's two help lines
  // The field list of the definition screen: each field's width (numbers as digits before and
  // after the point) and the name it is typed under.
  std::vector<std::pair<std::string, std::string>> fields;
  query::TableKind table_kind;
};

const KindInfo& kind_info(Kind kind);
// The definition screen's field list laid out in pairs of lines (widths over names), each line
// at most WIDTH characters.
std::vector<std::string> field_list_lines(Kind kind, size_t width);

// The kinds in slot order (N&As, TRANs, P&Rs, notes).
const std::vector<Kind>& all_kinds();
// The kind of a code "R1" ... "R4"; nullopt for any other text.
std::optional<Kind> kind_of_code(const std::string& code);

// ---- The current extracts ------------------------------------------------------------------

inline constexpr const char* kNoExtract = "...";

// m_prvx as twelve characters: a missing or malformed setting reads as twelve dots.
std::string current_extracts(const Vars& vars);
// The slot of KIND ("..." when the kind has no current extract), without trailing blanks
// folded: an id shorter than three characters is kept padded ("AB ").
std::string current_id(const Vars& vars, Kind kind);
// Sets KIND's slot to ID (padded or cut to three characters).
void set_current_id(Vars& vars, Kind kind, const std::string& id);

// Deletes every file of KIND's extract in the current folder: the extract table with its index
// and memo files and the kind's further files (kr_fdel). Tables open on them must be closed.
void delete_kind_files(ui::App& app, Kind kind);
// Sets KIND's slot to "..." and deletes its files.
void drop_current_extract(ui::App& app, Kind kind);
// Whether KIND's extract table exists in the current folder.
bool extract_table_exists(const ui::App& app, Kind kind);

// The hub's invariant: a kind whose extract table is missing gets "...", and every file of a
// kind whose slot is "..." is deleted.
void sync_current_extracts(ui::App& app);

// ---- The definitions table -----------------------------------------------------------------

table::Structure krevrp_structure();
// Widths of the stored fields that the edit values go into.
inline constexpr size_t kIdWidth = 3, kTitleWidth = 60, kContentWidth = 180, kSequenceWidth = 120,
                        kContentFixWidth = 225, kSequenceFixWidth = 150;

// Opens krevrp of the current folder with krevrp.idx in the selected work area, exclusive, under
// alias Rp; an absent table is created empty first (each manager appends the rows it needs).
table::Table& open_definitions(ui::App& app);

// One row of krevrp.
struct Definition {
  std::string typ, id, title, inc, seq, inc_fix, seq_fix, dmmy;  // trailing blanks removed
  long count = 0;
  bool deleted = false;
  long recno = 0;
};
Definition read_definition(const table::Table& rp);

// The key a definition is sought by: the kind code and the id padded to three characters.
std::string definition_key(Kind kind, const std::string& id);

// Appends the placeholder row of CODE ("AAA", "Dummy report", DMMY, the rest blank).
void append_placeholder(table::Table& rp, const std::string& code, const std::string& dmmy);
// Appends the placeholder of KIND when it has no row, and that of the next kind when that one
// has none. RP must be in key order; it is left on no row in particular.
void ensure_placeholders(table::Table& rp, Kind kind, const std::string& dmmy);

// The record numbers of KIND's first and last row in key order (deletion-marked rows included),
// or {0, 0} when it has none. RP must be in key order; the record pointer moves.
std::pair<long, long> kind_bounds(table::Table& rp, Kind kind);
// The record numbers of KIND's rows in key order.
std::vector<long> kind_rows(table::Table& rp, Kind kind);

// Removes KIND's rows that carry the deletion mark and no other row: the marked rows of the other
// kinds stay marked until their own managers trim. The table is packed and its index rebuilt;
// afterwards KIND and the next kind have their placeholder rows again when they have none. RP
// must be open exclusive in key order. Returns the number of rows removed.
long trim_kind(table::Table& rp, Kind kind, const std::string& dmmy);

}  // namespace krev::reports
