// The maintenance screen krev35d of the centre-and-flag table: a window of 16 lines on krevcf in
// code order, with add, new, modify, the removal mark, bar-to-top and paging.
//
// Screen: title row 0; heading row 2 and its underline row 3; the window lines on rows 4 to 19,
// each: 6 blanks, the code at kCfCodeCol, " Del " or 5 blanks, line 1 at kCfLine1Col, line 2 at
// kCfLine2Col, the count as 99,999 at kCfCountCol (blank when 0), the current row in the inverse
// colour; row 21 a full rule; the menu line on row 24.
//
// An edit (N, A, M) reads the code (three characters, capitals), line 1 and line 2 on the current
// line. The code is right-aligned as typed ("a b" gives " AB", "A" gives "  A"); the row is
// written only when the code is not blank, no other row holds it (rows marked for removal
// count), line 1 does not begin with a blank and line 2 is empty or does not begin with one;
// otherwise the bell rings and nothing changes. Esc in the edit changes nothing.
#pragma once
#include <string>

#include "ui/app.h"

namespace krev::names {

struct CfTally;

inline constexpr int kCfFirstLine = 4;
inline constexpr int kCfLines = 16;
inline constexpr int kCfCodeCol = 6;
inline constexpr int kCfLine1Col = 14;
inline constexpr int kCfLine2Col = 46;
inline constexpr int kCfCountCol = 67;

// The code as the edit stores it: right-aligned by the screen's rule.
std::string cf_typed_code(const std::string& typed);

// Runs the screen on the selected work area, which must hold krevcf with its index, until X,
// Enter or Esc; then packs the table (rows marked for removal go), writes krev-cf1.txt again
// (naming the codes cut to three that TALLY found, when given) and registers it. Throws
// table::TableError when no table with an index is selected.
void krev35d(ui::App& app, const CfTally* tally = nullptr);

}  // namespace krev::names
