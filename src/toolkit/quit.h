// The orderly quit kr_qt: the one way the program ends once it has started properly. It shows
// the reason, closes every table and removes the single-instance marker \krev02\kr_in.use.
#pragma once
#include <string>
#include <vector>

#include "toolkit/app.h"

namespace krev {

// Thrown to end the program. The entry function (shell/startup) catches it and returns CODE as
// the program's exit code; tests catch it to run the whole program in-process.
struct ProgramEnd {
  int code = 0;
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
[[noreturn]] void kr_qt(App& app, const std::string& lmess, int exit_code = 0);

}  // namespace krev
