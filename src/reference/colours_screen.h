// The colours screen: the user sets the foreground and background of the normal, alert and
// heading colours by number (0 to 15); the inverse colour always follows from the normal one.
// The settings (m_clr_nor, m_clr_fls, m_clr_hdg, m_clr_inv) change in memory and take effect on
// the screen at once; the main-menu loop saves them after the housekeeping menu.
#pragma once
#include <array>
#include <string>

#include "ui/app.h"

namespace krev::reference {

// The number (0 to 15) of a three-character colour code ("W+ ", "BG "), or -1 for a code that
// is not one of the sixteen.
int colour_number(const std::string& code);

// The foreground and background numbers of the three settings the screen sets, in the order
// Data/Text (m_clr_nor), Alert/Warning (m_clr_fls), Heading/Title (m_clr_hdg): characters 1-3
// and 5-7 of each setting; -1 for a code that is not understood (or a setting that is missing),
// which the screen refuses until it is changed.
struct ColourNumbers {
  std::array<int, 3> fg{};
  std::array<int, 3> bg{};
};
ColourNumbers colour_numbers(const ui::App& app);

// Whether a pair may be set: both numbers 0 to 15 and not equal.
bool colour_pair_valid(int fg, int bg);

// A colour setting built from a pair: foreground code "/" background code "," background code
// "/" foreground code ("W+ /B  ,B  /W+ "). The pair must be valid.
std::string colour_setting(int fg, int bg);

// The derivation done each time the screen is drawn: a second-pair background of white or
// bright white in m_clr_nor and m_clr_hdg becomes "W* " (bright white background); m_clr_inv
// becomes m_clr_nor with its two pairs swapped. m_clr_fls is left as it is.
void derive_colours(ui::App& app);

// Applies the derivation and draws the colours screen with NUMBERS.
void krevcl2(ui::App& app, const ColourNumbers& numbers);

// The colours screen: "^Mod   e~Xit"; M edits the three pairs in turn, each until it is left
// valid and unchanged (an invalid pair rings the bell and stays open); X (the default) leaves.
void krevcl1(ui::App& app);

}  // namespace krev::reference
