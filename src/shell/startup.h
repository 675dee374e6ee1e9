// The start-up: the only entry to the program. In this order: the bell, the global settings
// (with the font defaults written when they are absent), the working-folder check, the font
// check, the single-instance marker \krev02\kr_in.use (with the "There's a problem!" screen when
// it is there already), the orphan deletes, the installation merges, then the folder manager.
// The running copy holds a shared lock on the marker (os/marker_lock.h), kept in the App's
// slots: Proceed over a marker that another running copy holds keeps that marker and joins it;
// one that no copy holds is left from an abnormal end and is made again.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "ui/app.h"

namespace krev::shell {

// Runs the start-up on APP, whose home folder is the folder the program was started in (it
// must be named krev02, in any letter case). Answers the program's exit code: 0 after the
// orderly quit, 1 after a refusal or a settings file that cannot be read. Nothing here throws
// ProgramEnd past it.
int krev_startup(ui::App& app);

// The program on the terminal: the current folder as the home folder, the terminal back end,
// then krev_startup. Failures of the terminal itself are reported on standard error.
int run_on_terminal();

// The "There's a problem!" screen: answers whether the user typed Proceed.
bool problem_screen(ui::App& app);

}  // namespace krev::shell
