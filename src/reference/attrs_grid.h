// The greeting-attribute grid kr_grt9 (housekeeping entry G, maintainer mode): every row of the
// home folder's kr_attrs in attr order, every field editable in place.
//
// The window (rows 1 to 23) is titled "^Y newline   ^T delete   ^W save   Esc"; inside, row 0
// holds the headings and the rows follow, one a line: "*" at column 0 for a row marked for
// deletion, attr at kGridAttrCol, patt at kGridPattCol, count at kGridCountCol. Up, Down, PgUp
// and PgDn move between rows, Tab, Enter, Left and Right between cells; typing overwrites the
// cell at the cursor, Backspace deletes before it, Home and End move in the cell. A cell's typing
// is written when the cell is left. Ctrl+Y appends a row, Ctrl+T marks or unmarks the row for
// deletion, Ctrl+W writes the cell and closes the grid, Esc closes it dropping only the typing
// of the cell being edited.
#pragma once
#include "ui/app.h"

namespace krev::reference {

inline constexpr int kGridAttrCol = 1;
inline constexpr int kGridPattCol = 43;
inline constexpr int kGridCountCol = 65;

// Runs the grid. Opens kr_attrs exclusively with its index (alias at) unless that alias is open.
// When the grid closes, every row whose attr is empty is marked for deletion and the table is
// packed, which removes every marked row; m_prv_msg is cleared, the program's loaded name tables
// are let go and the caller's work area is selected again.
void kr_grt9(ui::App& app);

}  // namespace krev::reference
