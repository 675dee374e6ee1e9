// The generic browse window kr_brow1: the selected table in a scrolling grid, one row per
// record, with the columns of a browse column list.
//
// Browse column list: entries separated by commas (blanks between the parts are ignored). An
// entry is a field name of the selected table, or a computed column "name = expression" (never
// editable), followed by clauses each opened by ":" in any order:
//   H=[text]     the heading (blanks inside the brackets kept)
//   V=expr       the field check, run when the cell is left after a change
//   F            run the check even when the cell was not changed
//   R            read-only
//   P=[picture]  the input pattern: 9 or # a digit, A a letter, N a letter or digit, X any, ! any
//                as a capital; other characters are literals the cursor steps over
//   n            the display width in characters
// After the last column: "Valid :F expr" (a row check run whenever a row is left, changed or
// not; a false verdict keeps the user on the row; without ":F" only after a change) and
// "when expr" (the row can be changed only while it is true). The empty list shows every field
// under its own name and width.
//
// Checks and computed columns are expressions of the evaluator over the row being edited (its
// changed cells included) and the program's variables. A check answers a logical (accept or
// refuse) or a number (accept and move the cursor that many columns). An expression of the
// form name(arg, ...) whose name is one of BrowseOptions::functions calls that routine with the
// arguments evaluated, so that screens give their own checks (a format check that looks at the
// country table) and computed columns (a period name).
//
// Keys: arrows, Tab/Shift-Tab and Enter move between cells (Left and Right inside a cell
// first), PgUp/PgDn by a page, Ctrl+PgUp/Ctrl+PgDn to the first/last row; typing edits the
// cell (Ins toggles insert mode, Backspace, Del, Home, End, Ctrl+Y clears). Ctrl+D toggles the
// deletion mark of the row, Ctrl+A appends a blank row, Ctrl+X, Ctrl+W (and Ctrl+End) save and
// leave, Esc leaves dropping only the typing of the cell being edited. F1 shows help with
// app.field_name naming the column; F2 does nothing. The Ctrl letters are read as
// keys::ctrl_letter codes, so that they are not taken for the arrows whose codes they share.
//
// Changes are written to the table as each row is left. Leaving with Esc puts back the deletion
// marks of the rows whose mark was changed in this browse (marks set earlier, by other code or
// other users, stay as they were); any other way out (and Esc with keep_deletions) packs the
// table through kr_pack. Afterwards the table stands on the record number last shown, or on the
// last record when that number lies beyond the end.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/value/value.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::ui {

// The row being edited, as a routine of BrowseOptions::functions sees it.
class BrowseRow {
 public:
  virtual ~BrowseRow() = default;
  virtual table::Table& table() = 0;
  // A field of the row: the value being edited when the cell was changed, else the table's.
  virtual Value get(const std::string& field) const = 0;
  // Changes a field of the row (written with the row); throws TableError for an unknown field.
  virtual void set(const std::string& field, const Value& v) = 0;
  // The name of the column whose check runs ("" for the row check or a computed column).
  virtual const std::string& column() const = 0;
};

using BrowseFunction = std::function<Value(App& app, BrowseRow& row, const std::vector<Value>& args)>;

struct BrowseOptions {
  int width = 108;       // the window, in cells: width, top row, left column, height
  int from_row = 1;
  int from_col = 1;
  int depth = 25;
  bool keep_deletions = false;  // leaving with Esc packs too (the tenth argument)
  std::map<std::string, BrowseFunction> functions;  // by lower-case name
};

// One column of a browse column list taken apart.
struct BrowseColumn {
  std::string name;        // the field (upper case as in the table) or the computed column's name
  std::string expression;  // of a computed column; empty for a field
  std::string heading;
  std::string check;       // V=
  bool forced = false;     // F
  bool read_only = false;  // R
  std::string picture;     // P=
  int width = 0;           // 0: from the field or the heading
};

struct BrowseList {
  std::vector<BrowseColumn> columns;
  std::string row_check;   // Valid
  bool row_forced = false;
  std::string when;
};

// Takes a browse column list apart without looking at any table. Throws std::invalid_argument
// with a message fit for the user for a list it cannot read.
BrowseList parse_browse_list(const std::string& llbrowse);

// Shows the selected table in the browse window (see above). LLADD, LLDEL, LLMOD: "Y" or "N" in
// either case; appending, marking and changing are allowed only with "Y", and the title names
// Ctrl+A and Ctrl+D unless they are "N". Without a selected table, or with a list that names a
// field the table lacks or an expression that does not compile, a message pop-up says so and
// nothing else happens. A pack on leaving that cannot have the table to itself throws
// table::TableBusy (the window is closed and the key bindings are back by then).
void kr_brow1(App& app, const std::string& lltitle, const std::string& llbrowse,
              const std::string& lladd, const std::string& lldel, const std::string& llmod,
              const BrowseOptions& options = {});

// The window title of kr_brow1.
std::string browse_title(const std::string& lltitle, const std::string& lladd,
                         const std::string& lldel);

}  // namespace krev::ui
