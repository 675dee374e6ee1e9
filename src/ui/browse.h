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
//   P=[picture]  the input pattern, a template of picture letters (ui/picture.h: 9 a digit, A a
//                letter, ! any as a capital ...); other characters are literals the cursor
//                steps over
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
//
// This file and browse.cpp are the window: keys, editing, drawing and leaving. The column
// list and the rows on show are in browse_list.h, what a cell shows and takes in browse_cells.h.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ui/app.h"
#include "ui/browse_list.h"

namespace krev::ui {

struct BrowseOptions {
  int width = 108;       // the window, in cells: width (widened to show every column where the
                         // screen has room), top row, left column, height
  int from_row = 1;
  int from_col = 1;
  int depth = 25;
  bool keep_deletions = false;  // leaving with Esc packs too (the tenth argument)
  std::map<std::string, BrowseFunction> functions;  // by lower-case name
  // When set, Ctrl+D and Ctrl+T call it with the table on the row under the cursor, in place of
  // the browse's own mark (whatever LLDEL says); it marks, unmarks or refuses the row itself.
  std::function<void(App&, table::Table&)> mark_row;
  std::vector<int> save_keys;  // further keys that save and leave, as Ctrl+W does
  std::string title_end;       // when set, ends the title in place of "  ^X  Esc"
};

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
