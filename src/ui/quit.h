// The orderly quit kr_qt: the one way the program ends once it has started properly. It shows
// the reason, closes every table and removes the single-instance marker \krev02\kr_in.use.
#pragma once
#include <string>
#include <vector>

#include "ui/app.h"

namespace krev::ui {

// Thrown to end the program. The entry function (shell/startup) catches it and returns CODE as
// the program's exit code; tests catch it to run the whole program in-process.
struct ProgramEnd {
  int code = 0;
  // The maintainer's exit: the settings are saved and the program stays at the maintainer's
  // level (maintainer_level) instead of ending.
  bool maintainer = false;
};

// The lines of a kr_qt message: trailing blanks cut, then split at each "//". The empty text
// gives no lines.
std::vector<std::string> quit_message_lines(const std::string& lmess);

// Ends the program in order. LMESS is a message in lines separated by "//" (code page 437), or
// "" for none. With a message: the screen is cleared in the normal colour, row 10 cleared in the
// flashing colour, each line shown centred in 80 columns from row 11 down in the flashing
// colour, the row after the last cleared, and the menu line " <Any key>" on row 24 with the bell
// waits for any key. Then every table is closed, the marker is removed (its absence is no
// error), the screen is cleared, all variables are dropped, and ProgramEnd{EXIT_CODE} is thrown.
// The Escape interrupt is off from the start.
//
// The maintainer's exit: when the home folder's settings have m_test on (maintainer_mode) and the
// last folder-manager or main-menu choice m_choice is "!", after the marker is gone the cursor is
// shown, the normal colour set, the Escape interrupt armed, every key binding and programmed
// function key dropped, a double-line box at rows 10 to 12 from column 15 says that F9 starts the
// program again, the settings are saved (app.save_settings) and ProgramEnd{EXIT_CODE, true} is
// thrown with the variables kept as the save left them.
[[noreturn]] void kr_qt(App& app, const std::string& lmess, int exit_code = 0);

// The maintainer's level after a maintainer's exit: waits for a key and answers true for F9
// (start the program again from its beginning), false for any other key (end it).
bool maintainer_level(App& app);

}  // namespace krev::ui
