// The routines of higher layers that the toolkit reaches through the App: F1 help, F2, the
// bell, the calendar and calculator of the F2 pop-up, writing buffered tables, the settings
// save, ending the print file. They are installed here and nowhere else (tests set their own).
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "reference/krevfx1_reindex.h"
#include "ui/app.h"

namespace krev::shell {

// Sets every hook of APP that the running program needs; the start-up calls it once. The bell
// is set as set_bell does with the sound player found on the PATH.
void install_program_hooks(ui::App& app);

// The bell: a sound player found on SEARCH_PATH (a PATH-style list: aplay, then paplay), or
// nullopt when there is none.
std::optional<std::filesystem::path> find_sound_player(const std::string& search_path);

// Sets app.ring_bell: Chimes.wav of the home folder played through PLAYER when both exist,
// otherwise the back end's beep. The player is started with an argument vector, never through
// a shell, with its output discarded, and waited for.
void set_bell(ui::App& app, const std::optional<std::filesystem::path>& player);

// What reindex and check takes from the subsystems around it: the payers' "patron of" note
// keeping for the dues engine, the N&A check and the home index rebuild (empty members take
// the run's own ways until those routines exist).
reference::ReindexHooks reindex_hooks();


}  // namespace krev::shell
