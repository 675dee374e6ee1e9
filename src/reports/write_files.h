// Write files: one result table handed to other programs as three files of one name in the data
// folder, NAME.dbf (the table), NAME.xls (an Excel 2 worksheet whose first row holds the field
// names) and NAME.txt (comma-delimited text without a header line: texts trimmed and in double
// quotes, a double quote inside doubled, numbers bare), all with the same fields and rows.
//
// write_files runs the steps every writer shares once its result rows stand in a work table:
// the three files of the name are deleted, the rows copied to NAME.dbf, the write-file screen
// shown (its first line, the three files with their kinds, the field list), the browse offered
// when the writer gives columns for it (deletions made there are carried into all three files;
// Esc takes them back), then NAME.xls and NAME.txt written from NAME.dbf as it then stands, the
// text file catalogued, NAME.dbf closed and the work table deleted.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/table/table.h"
#include "platform/value/vars.h"
#include "ui/app.h"

namespace krev::reports {

namespace fs = std::filesystem;

struct WriteFile {
  std::string name;                      // "krevnmm": the three files' name, without extension
  std::string first_line;                // the screen's first line
  std::vector<std::string> field_lines;  // the field list as the screen shows it, line by line
  std::string browse;                    // kr_brow1 column list for editing; empty: no editing
  std::string description;               // the catalogue description of NAME.txt
};

// Writes DIR/NAME.xls and DIR/NAME.txt from the records T shows (records marked for deletion
// left out), each file replaced whole. Throws sheet::SheetError when the rows do not fit a
// worksheet, os::FileError or table::TableError when a file cannot be written.
void write_sheet_and_text(table::Table& t, const fs::path& dir, const std::string& name);

// The write-file steps for the rows of the work table RESULT (a closed table of the current
// folder; its records marked for deletion are left out). Leaves NAME.dbf closed and an unused
// work area selected.
void write_files(ui::App& app, const fs::path& result, const WriteFile& wf);

// TEXT with each of the letters of m_sc_dos replaced by the letter at the same position of
// m_sc_win (code page 437 to Windows-1252); every other character passes unchanged.
std::string windows_letters(const Vars& vars, const std::string& text);

}  // namespace krev::reports
