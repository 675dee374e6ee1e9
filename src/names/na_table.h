// The N&A table krevN&A of a data folder: its 616-byte structure, creating and opening it with
// its three index files, reading and writing its records as NaRecords, the alias routines
// kreval1 (link), kreval2 (mark the target deleted) and kreval3 (unlink), and the record buffer
// as the running program holds it.
//
// Index files (orders 1, 2, 3): krevN&A1.idx on mcode + aok (a code's real record before its
// alias records, which follow in the order "d", "n", "y"), krevN&A2.idx on ccode + pcode +
// mcode, krevN&A3.idx on ccode + the town line first + mcode (na_record.h gives the keys).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "names/na_record.h"
#include "platform/table/field.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::names {

namespace fs = std::filesystem;

inline constexpr const char* kNaTableName = "krevN&A";
// The table-open text of the N&A table in the current folder.
inline constexpr const char* kNaOpenText = "krevN&A index krevN&A1, krevN&A2, krevN&A3 alias Na";

// The field list in record order: 37 character fields of 615 bytes, 616 with the deletion mark.
table::Structure na_structure();

// Whether an open table has the N&A layout (its record size is 616 bytes).
bool has_na_layout(const table::Table& t);

// Creates the empty table FOLDER/NAME.dbf in the N&A layout with its index files
// NAME1.idx, NAME2.idx and NAME3.idx. Throws table::TableError when a table of that name is
// already there (nothing is overwritten), or the table store's errors for a failed write.
void create_na_table(const fs::path& folder, const std::string& name = kNaTableName);

// Opens the N&A table of the current folder in the selected work area with its three index files
// (order 1), under alias Na, without waiting (exclusive unless told otherwise): throws TableBusy,
// TableMissing, TableError.
table::Table& open_na_table(ui::App& app, bool exclusive = true);

// The shared helpers' way in: selects the work area of alias Na when it is open, otherwise opens
// the table shared through kr_use (which waits while it is busy or missing). Returns the table.
table::Table& use_na_table(ui::App& app);

// The current record of T (of the N&A layout) as an NaRecord, every field at its width; a table
// past its end gives blank fields.
NaRecord read_na(const table::Table& t);
// Writes every field of REC into the current record of T.
void write_na(table::Table& t, const NaRecord& rec);
// Appends REC as a new record of T, which becomes the current one.
void append_na(table::Table& t, const NaRecord& rec);

// The alias record of ALIAS pointing to TARGET, active, changed on YYMD.
NaRecord alias_record(std::string_view alias, std::string_view target, std::string_view yymd);
// Whether REC is an alias record (its status letter is lower case).
bool is_alias(const NaRecord& rec);

// The alias routines. ALIAS and TARGET are member codes (cut or padded to six characters). They
// work on the selected table, which must be of the N&A layout with index file 1 open; for their
// walk they use order 1 with no filter and records marked for deletion shown, and put order,
// filter and the deleted setting back afterwards (not the record pointer: callers go back to
// their own record). Records marked for deletion take no part. Every record changed gets
// hit_yymd = m_yymd. A blank alias or target changes nothing. Throws table::TableError when no
// table of the N&A layout with an index is selected.
//
// kreval1 links: afterwards exactly one active ("y") alias record of ALIAS and TARGET exists.
// One already there is kept (and any further active records of the same pair become obsolete
// "n"); otherwise the first "d" record of TARGET or "n" record of ALIAS, in index order, is
// reused; otherwise an alias record is appended.
void kreval1(ui::App& app, std::string_view alias, std::string_view target);
// kreval2 marks the target deleted: the active alias records of ALIAS and TARGET become "d".
void kreval2(ui::App& app, std::string_view alias, std::string_view target);
// kreval3 unlinks: the active alias records of ALIAS and TARGET become "n".
void kreval3(ui::App& app, std::string_view alias, std::string_view target);

// The record buffer: declares every buffer variable (mmcode ... mstat_s, mcomms, mcname, midd)
// as blanks of its field's width, mrec as 0 and mkey as the empty text. The main-menu loop does
// this on each pass. The buffer's names do not begin with "m_", so no settings file holds them.
void declare_na_buffer(Vars& vars);

// The name and the international dialling code of the country CCODE ({blanks, blanks} when the
// country table has no such code or cannot be read): from the work area of alias Ctry when it is
// open (its record pointer is put back), else from the home folder's krevctry.
std::pair<std::string, std::string> country_name_and_idd(ui::App& app, std::string_view ccode);
// The same, or nullopt when the country table has no row of that code (or cannot be read).
std::optional<std::pair<std::string, std::string>> find_country(ui::App& app, std::string_view ccode);

// Fills the record buffer from the current record of T (its record number as mrec, the country's
// name and dialling code from the country table); mcomms and mkey are left as they are.
void buffer_from_table(ui::App& app, const table::Table& t);

}  // namespace krev::names
