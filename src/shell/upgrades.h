// The structure upgrades of a folder open: the data folder's tables brought to the current
// layout, the catalogue rows every open makes sure of, and the catalogue's own layout.
//
// Each upgrade tests for itself whether it has anything to do, so a folder whose tables are
// current is not touched (not a byte changes). A table is rebuilt into a new file beside the old
// one, under a private name made for that run (the old file's name, the process id and a
// counter), filled with every record (fields taken by name; a new field blank, a wider field
// padded) and renamed over the old one in one step, so the old file is never deleted first and
// a stop at any point leaves the old table or the new one; its index files are then rebuilt.
//
//   krevtr   no field COMMS: COMMS C7 after PDIV;  no STATE: STATE C3 after CCODE;
//            no CC_DD: CC_DD C2 after TOT_AMT                       (index krevtr.idx)
//   krevN&A  no field STATE: STATE C3 after ADDR4, UNQ_ID C5 after STATE (krevN&A1..3.idx)
//   krevnt   record size other than 102: NOTE made C80              (index krevnt.idx)
//   kr_texts no field FFONT: FFONT and FHOLD C1 at the end; FFONT "C" for prn rows, "N" for
//            others; FHOLD "H" where the name does not begin kr_doc, kr_usr or kr_err
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/table/field.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::shell {

namespace fs = std::filesystem;

// Rebuilds the table at PATH (opened exclusively: TableBusy when another user has it) with the
// field list FIELDS, EACH (when given) changing every new record before the rename, then
// rebuilds the index files INDEXES (file names beside PATH, their keys the system's own).
// Throws the table store's errors; on any failure the old table stands as it was.
void rebuild_table(const fs::path& path, const table::Structure& fields,
                   const std::vector<std::string>& indexes,
                   const std::function<void(table::Table&)>& each = {});

// The structure upgrades of the current folder's tables, in their order (list above). Answers
// what was changed, one line per upgrade ("krevtr: COMMS added"). A busy or damaged table is
// reported in the error pop-up and the other upgrades go on.
std::vector<std::string> upgrade_folder_tables(ui::App& app);

// The catalogue rows "Z4 ", "Z4A" and "Z4B" of the home folder, added when missing.
void add_catalogue_rows_z4(ui::App& app);

// The catalogue's layout, when kr_texts has no field FFONT (list above).
void upgrade_catalogue_structure(ui::App& app);

}  // namespace krev::shell
