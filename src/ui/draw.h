// The drawing primitives every screen shares: clearing, boxes and lines, the title line, the two
// pop-up message boxes and the percentage display of long runs. They draw on the active target
// of app.scr; positions may be fractional and are cut to whole cells. Texts are code page 437.
#pragma once
#include <string>
#include <vector>

#include "platform/screen/screen.h"
#include "ui/app.h"

namespace krev::ui {

// Rings the bell: app.ring_bell when the shell has set it, else the screen's own bell.
void ring_bell(App& app);

// Wraps TEXT into lines of at most WIDTH characters, breaking at blanks; a word longer than
// WIDTH is split. The blanks at a break are dropped. The empty text gives one empty line.
std::vector<std::string> wrap_text(const std::string& text, int width);

// Clears the active target in the normal colour and puts the cursor at (0, 0); does nothing
// while output goes to the printer.
void kr_clear(App& app);

// Clears the cells from (LFROW, LFCOL) to (LTROW, LTCOL), both corners included, in the normal
// colour.
void kr_clrto(App& app, double lfrow, double lfcol, double ltrow, double ltcol);

// Draws a box or a line in the heading colour (or ATTR); the inside is left as it is.
// Without LCHRS: a thin single-line frame through rows LFROW and LTROW with its sides at columns
// LFCOL and LTCOL; equal rows draw a horizontal line, equal columns a vertical one. Thin lines
// that meet thin lines already drawn join them (tees and crosses).
// With LCHRS: eight border characters clockwise from the top-left corner (top-left, top,
// top-right, right, bottom-right, bottom, bottom-left, left); one character stands for eight
// copies, a shorter string is completed with blanks, characters after the eighth are ignored.
// A vertical line uses the right-side character throughout, a horizontal line the top one.
void kr_box(App& app, double lfrow, double lfcol, double ltrow, double ltcol,
            const std::string& lchrs = "");
void kr_box(App& app, double lfrow, double lfcol, double ltrow, double ltcol,
            const std::string& lchrs, screen::Attr attr);

// Draws the title line on row LROW, LLEN columns wide, and clears m_cmenu. A title LHD that
// begins with "*" and fits (at most LLEN - 31 - the trimmed weekday m_dow characters after the
// "*"), and is neither filter caption m_par_na_v nor m_par_tr_v, is shown in the main style: the
// organisation m_coy at column 1 (heading colour), the title centred with a blank each side
// (inverse), the weekday and m_dmmy ending at column LLEN - 1 (heading). Otherwise the title
// alone, without its "*", centred across the whole row in the inverse colour.
void kr_stit(App& app, int lrow, const std::string& lhd, int llen = 80);

// The error pop-up: ERR_MESS wrapped at 34 columns in a double-bordered, shadowed window in the
// flashing colour ending at row 23, columns 42-79, with " <Any key>" under it; rings the bell
// and waits for any key with the key bindings set aside. Returns true.
bool kr_pop_e(App& app, const std::string& err_mess);

// The message pop-up: POPMESS wrapped at 30 columns in a double-bordered, shadowed window in
// the heading colour at (ROW, COL) (default 0, 46), moved to column 46 when the first line would
// pass column 76 and up when it would pass row 21. Rings the bell through kr_beep and waits for
// a key or a click with the bindings set aside and the cursor hidden. Returns true.
bool kr_pop_m(App& app, const std::string& popmess);
bool kr_pop_m(App& app, double row, const std::string& popmess);
bool kr_pop_m(App& app, double row, double col, const std::string& popmess);

// Counts one record of the caller's run over the selected table (LREC_CTR += 1) and, every
// step (1 below 100 records, else RECCOUNT / 100), shows the percentage done at (LROW, LCOL) in
// the normal colour with the pattern LPIC ("9" marks a digit), on the screen even while a report
// is printing. RECCOUNT is the whole table's record count; the overload without it takes that of
// the selected work area.
void kr_pcnt1(App& app, long& lrec_ctr, long reccount, double lrow, double lcol,
              const std::string& lpic = "999% complete ");
void kr_pcnt1(App& app, long& lrec_ctr, double lrow, double lcol,
              const std::string& lpic = "999% complete ");

// Fills the "9" positions of the pattern PIC with the digits of N, right-aligned, blanks before
// them; a number with more digits than the pattern has room for shows as "*" in every position.
std::string number_pattern(long n, const std::string& pic);

}  // namespace krev::ui
