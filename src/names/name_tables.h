// The home folder's noise words (kr_nse) and greeting patterns (kr_attrs) read into memory for
// the name routines, and the greeting counts written back. The N&A check and reindex load them
// once per run; nothing is opened per word or per record.
#pragma once
#include <filesystem>

#include "names/greeting.h"
#include "platform/table/field.h"
#include "ui/app.h"

namespace krev::names {

// The field lists of the two tables. kr_attrs' attr holds "P/" and up to 38 tags.
table::Structure kr_nse_structure();
table::Structure kr_attrs_structure();

// Reads HOME/kr_nse.dbf (every row; those marked for deletion are kept but never found) and
// HOME/kr_attrs.dbf (every row, in record order). Throws table::TableMissing or TableError.
NameTables load_name_tables(const std::filesystem::path& home);

// Writes each pattern's count into its row of HOME/kr_attrs.dbf (rows in the order loaded).
void save_greeting_counts(const std::filesystem::path& home, const GreetingPatterns& patterns);

// The running program's name tables: loaded on first use and kept in the App's slots, so screens
// and runs share one copy. A table open in a work area under alias nse or at (the noise-word
// screen leaves kr_nse open, exclusively) is read there, otherwise the home folder's file is
// opened shared for the reading. Throws as load_name_tables does.
NameTables& name_tables(ui::App& app);
// Lets the loaded copy go (after kr_nse or kr_attrs changed); the next use loads them afresh.
void forget_name_tables(ui::App& app);

}  // namespace krev::names
