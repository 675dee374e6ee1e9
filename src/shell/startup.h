// The start-up: the only entry to the program. In this order: the bell, the global settings
// (with the font defaults written when they are absent), the working-folder check, the font
// check, the single-instance marker \krev02\kr_in.use (with the "There's a problem!" screen when
// it is there already), the orphan deletes, the installation merges, then the folder manager.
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

// The bell: a sound player found on SEARCH_PATH (a PATH-style list: aplay, then paplay), or
// nullopt when there is none.
std::optional<std::filesystem::path> find_sound_player(const std::string& search_path);

// Sets app.ring_bell: Chimes.wav of the home folder played through PLAYER when both exist,
// otherwise the back end's beep. The player is started with an argument vector, never through
// a shell, with its output discarded, and waited for.
void set_bell(ui::App& app, const std::optional<std::filesystem::path>& player);

// The "There's a problem!" screen: answers whether the user typed Proceed.
bool problem_screen(ui::App& app);

}  // namespace krev::shell
