// The noise-word screen kr_nse1 (housekeeping entry N): the home folder's kr_nse in a window of
// 16 lines, in one of three orders (word, Per/Ent, attribute), with add, new, modify, delete
// marks, bar-to-top, find and trim.
//
// Screen: title row 0; the heading on row kNoiseHeadRow; the list lines on the 16 rows after it:
// column 0 "*" for a row marked for deletion, the word at kNoiseWordCol, "Person"/"Entity" at
// kNoisePerEntCol, "Joiner"/"Prefix"/"Suffix"/"Word" at kNoiseAttrCol; the explaining box on
// the right; the hot-key message on row 24.
#pragma once
#include "ui/app.h"

namespace krev::reference {

inline constexpr int kNoiseHeadRow = 3;
inline constexpr int kNoiseLines = 16;
inline constexpr int kNoiseWordCol = 1;
inline constexpr int kNoisePerEntCol = 18;
inline constexpr int kNoiseAttrCol = 27;

// Runs the screen until X. Opens kr_nse exclusively with its four index files (kr_nse_w,
// kr_nse_p, kr_nse_a, kr_nse_u) under alias nse unless that alias is open; a table that cannot
// be opened throws the table store's error. On leaving the table stays open in order 1, and the
// program's loaded name tables are let go so that the next greeting reads the words afresh.
void kr_nse1(ui::App& app);

}  // namespace krev::reference
