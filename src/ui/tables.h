// The table-open and file helpers: kr_use opens a table from a table-open text, retrying a busy
// or missing table after a countdown until the user gives up; kr_close, kr_fdel, kr_pack, and
// the nearest-key positioning krevseek and kr_fnd.
//
// A table-open text names the table, optionally the word "index" and index files separated by
// commas (the first gives the order), and the word "alias" with the alias:
//   "krevN&A index krevN&A1, krevN&A2, krevN&A3 alias Na", "..\krevctry index ..\krevcn alias Ctry",
//   "\krev02\kr_texts.dbf alias Tx1". Names without an extension mean ".dbf" and ".idx".
// Names are resolved from the current folder ("..\x" and "\krev02\x" name the home folder); a
// name that would lead outside the home folder and its data folders is refused.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/table/errors.h"
#include "ui/app.h"

namespace krev::ui {

// A name refused because it would leave the home folder.
struct NameRefused : table::TableError {
  using table::TableError::TableError;
};

// A table-open text taken apart. ALIAS is empty when the text holds no " alias ".
struct OpenText {
  std::string table;
  std::vector<std::string> indexes;
  std::string alias;
  bool has_alias = false;
};
OpenText parse_open_text(const std::string& text);

// The file that NAME stands for (with EXT added when NAME has no extension); throws NameRefused
// for a name that leads outside the home folder.
std::filesystem::path kr_path(const App& app, const std::string& name, const std::string& ext = "");

// Opens the table of an open text in the selected work area with the given mode (the default
// open mode when none), without retrying: throws TableBusy, TableMissing, TableError.
table::Table& open_direct(App& app, const std::string& text, std::optional<bool> exclusive = std::nullopt);

// Whether an open-mode argument asks for exclusive use: EX, EXC, YES or ON in any case.
bool exclusive_mode(const std::string& lexc);

// Opens a table: afterwards it is selected, at its first record in the
// order of its first index. A busy or missing table is retried after the bell and a countdown
// from 4 to 0 seconds and the message "File <text> busy/missing.  Any key to retry or Esc.";
// Esc closes every table and ends the program at once (ProgramEnd, no orderly quit). A text
// without " alias " ends the program through kr_qt. A refused name or a damaged table throws.
void kr_use(App& app, const std::string& lfile, const std::string& lexc = "");

// Closes the tables open under the aliases listed (commas and/or blanks), or every table when
// the list is empty; then selects an unused work area.
void kr_close(App& app, const std::string& llaliases = "");

// Deletes each listed file (commas and/or blanks), then the same name with ".dbf", ".idx" and
// ".fpt". A file open in a work area is asked for with "The file <name> needs to be closed."
// until it can be deleted.
void kr_fdel(App& app, const std::string& lfiles);

// Packs the selected table and leaves it open as before (area, alias, index files, filter,
// shared or exclusive) at its first record. A shared table is reopened exclusively for the pack
// without waiting: when another user has it, TableBusy is thrown.
void kr_pack(App& app);

// Positions the selected table at the first record of the longest beginning of LLKEY that its
// controlling order holds (LLKEY comes back shortened to it), or at the first record.
void krevseek(App& app, std::string& llkey);

// The nearest key with fall-back: LKEY trimmed; a key after the last key becomes the last key;
// not found, it loses its last character, or a one-character key from "!" to "Z" becomes the
// character before it; then, unless LDEL is "*", records marked for deletion are passed over
// (at the end: the last record). LKEY comes back as it was last sought.
void kr_fnd(App& app, const std::string& ldel, std::string& lkey);

}  // namespace krev::ui
