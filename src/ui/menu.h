// The bottom-line talk of every screen: menu lines with hot keys (kr_mnu), hot-key messages that
// wait for one of their options (krevmsg), reading one key of a key set (kr_ink), the bell that
// throws away typed-ahead keys (kr_beep) and the flush of typed-ahead keys and table data
// (kr_flush). All texts are code page 437 bytes.
//
// Public variables kept in app.vars (all texts):
//   m_cmenu   identity of the menu line on screen: row (2 digits), column (2), the text, lfill (2);
//             set by kr_mnu, cleared by krevmsg and by anything that overwrites the bottom line.
//   m_prv_msg the last message drawn by krevmsg; cleared by kr_mnu.
//   m_opt     the option chosen at the last krevmsg (a blank when it had none); dot a copy of it.
//   gink      the key last returned by kr_ink (also after a waiting kr_mnu); "" after a time-out.
#pragma once
#include <string>
#include <vector>

#include "ui/app.h"

namespace krev::ui {

// The characters by which menus show and report keys.
namespace glyph {
inline constexpr char kLeft = '\xAE';   // left arrow option
inline constexpr char kRight = '\xAF';  // right arrow option
inline constexpr char kUp = '\xEF';     // up arrow option (also the up-arrow glyph of menus)
inline constexpr char kDown = 'U';      // down arrow option
inline constexpr char kPgUp = '^';      // PgUp at a message holding the PgUp pair
inline constexpr char kPgDn = 'v';      // PgDn at a message holding the PgDn pair
inline constexpr char kF2 = '\xFF';     // F2 as kr_ink reports it and as key sets name it
inline constexpr char kFill = '\xDC';   // fill glyph of message lines (lower half block)
inline constexpr const char* kEnter = "<\xD9";  // the two-byte Enter glyph
}  // namespace glyph

// Draws the menu-line text LLOT at (LROW, LCOL) in the heading colour with its hot-key segments in
// the inverse colour. Marks are "<" and ">" when the text's first "<" stands before its first
// ">", otherwise "{" and "}"; a final "^" means no padding, else the line is padded with blanks
// to column max(LFILL, 80) - 1; when the line ends before column LFILL it is continued up to
// LFILL inclusive; with LCHAR (one byte, "" for none) every blank outside the hot keys shows as
// LCHAR. A line already on screen (its identity equals m_cmenu, no wait, no window active) is not
// drawn again. LBEEP non-empty rings the bell first. LWAIT "" does not wait; otherwise any key is
// read through kr_ink with LWAIT as the time limit in seconds ("0": none) and left in gink. The
// Escape interrupt is off meanwhile; sets m_prv_msg to "".
void kr_mnu(App& app, int lrow, int lcol, const std::string& lbeep, const std::string& lwait,
            const std::string& llot, int lfill, const std::string& lchar = "");

// Draws the hot-key message LMSG from (LROW, LCOL) to LFIN and, when it declares options, waits
// for one. Marks: "^" an option shown inverse, "~" the same and the default, "|" an option in the
// heading colour, "`" inverse decoration. A leading "*" rings the bell. "K", "E", "Y" in that
// order make any key answer "K"; "pg^"/"pg|" + the up-arrow glyph offers PgUp as "^", "^Upg" or
// "|Upg" offers PgDn as "v". Blank, Enter, a click and Esc give the default; arrows give their
// option characters; F1 shows help, F2 runs the F2 dispatcher, Ins toggles insert mode, F4 to
// F10 run their key bindings when bound, and the wait goes on; any other key that is not an
// option rings the bell. A message equal to the last one (m_prv_msg) is not drawn again. Sets
// m_opt, dot and m_prv_msg; clears m_cmenu.
void krevmsg(App& app, const std::string& lmsg, int lrow = 24, int lcol = 1, int lfin = 78);

// Reads one key of the key set LSTR (characters of the accepted keys, letters in upper case, F2
// as glyph::kF2; "" for any key; Esc and Enter always accepted) within LWAIT seconds ("0": no
// limit). Returns it as a one-character text (letters in upper case, F2 as glyph::kF2, keys
// outside 1-254 as Esc) or "" after a time-out, and leaves it in gink. F1 shows help, Ins toggles
// insert mode, F2 (unless the set holds glyph::kF2) opens the F2 pop-up, PgUp and PgDn stand for
// the up and down arrows when the set holds those; every other refused key rings the bell
// through kr_beep; then the next key is read. Clicks are not seen. LWAIT "" shows the error
// pop-up "Kr_ink was passed a bad parameter.  Please contact Ulvan." and returns Esc.
std::string kr_ink(App& app, const std::string& lstr, const std::string& lwait);

// Rings the bell LTIMES times with the key bindings suspended, then clears the type-ahead buffer.
void kr_beep(App& app, int ltimes = 1);

// Clears the type-ahead buffer and writes all buffered table data to disk (app.flush_tables),
// with the Escape interrupt off meanwhile.
void kr_flush(App& app);

// The F2 pop-up, shared with the F2 dispatcher.
namespace f2 {

// Whether F2 may open the pop-up: the active window is at least 77 columns by 24 rows, at most
// three screens are on the screen stack (m_sctr) and the current folder is not the home folder.
bool popup_allowed(App& app);

// Shows the window "F2 LookUp/Calculate" with ENTRIES (13-character names, "Calendar     " and
// "Calculator   " among them) and answers the number of the chosen entry (from 1), or 0 after
// Esc. Arrows move the highlight, Enter, X or an entry's number chooses; F1 and every other key
// ring the bell. The type-ahead buffer is cleared first; the window is closed before it returns.
int popup_choose(App& app, const std::vector<std::string>& entries);

// Runs the Calendar or Calculator entry named ENTRY ("" after Esc at the pop-up: neither), then
// clears the type-ahead buffer and programs F3 with the result: the calculator's amount with two
// decimals when it is not zero, otherwise the calendar's date text ("" unprograms F3).
void popup_result(App& app, const std::string& entry);

// The pop-up of kr_ink: Calendar and Calculator; the result goes on F3.
void popup(App& app);

}  // namespace f2

}  // namespace krev::ui
