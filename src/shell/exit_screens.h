// The backup reminder of the main menu and the exit screens that end the program.
#pragma once
#include <string>
#include <vector>

#include "ui/app.h"

namespace krev::shell {

// The twelve maxims of the exit screen, each one line of at most 74 characters.
const std::vector<std::string>& maxims();

// The backup reminder, shown when the main menu of a data folder is left: only when the day of
// the working date m_yymd is 02 or 15, the "absolute minimum" screen, waiting for any key. On
// any other day nothing is shown. The caller has cleared the screen and saves the settings
// after it.
void kr_150(ui::App& app);

// Draws MAXIM (trailing blanks dropped) on row 9, centred in 80 columns (rounded down), with
// rows 8 to 10 cleared from three columns before it to three after it and a single-line frame
// from two columns before it to two after it.
void draw_maxim(ui::App& app, const std::string& maxim);

// The exit screens: on the 3rd and the 18th of the date m_yymd in force, the "HAVE YOU BACKED
// UP THIS WEEK?" question (any key, at most 10 seconds); then always one maxim picked at random
// through app.rng (any key, at most 15 seconds).
void kr_200(ui::App& app);

// Ends the program from the folder manager: kr_200, then the orderly quit with no message,
// which removes the single-instance marker. Never returns (throws ProgramEnd).
[[noreturn]] void exit_screens(ui::App& app);

}  // namespace krev::shell
