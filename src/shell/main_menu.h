// The main-menu loop of an open data folder. Each pass puts the environment back into a known
// state (settings re-read when they were lost, tables closed, keys and handlers bound, the
// stacks emptied, every variable but the settings released and the public scratch variables
// declared afresh), keeps the dates current when the system date has changed, draws the menu
// with its warnings, runs the ":?:" test, reads one choice and runs the chosen area. The left and
// right arrows as the last key pressed hand over between the N&A and TRAN screens without the
// menu. X or Esc leaves: tempflg.dbf goes, the backup reminder runs and the settings are saved.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/value/date.h"
#include "shell/areas.h"
#include "ui/app.h"

namespace krev::shell {

// The system date as the loop reads it on every pass.
using Today = std::function<Date()>;

// The loop with the areas of this version and the clock's date. Returns when the menu is left
// (the caller closes the tables and makes the home folder current).
void main_menu(ui::App& app);
// The same over the areas AREAS, with TODAY giving the system date.
void main_menu(ui::App& app, const std::vector<Area>& areas, const Today& today);

// The title "MainMenu" in the main style, as the menu's row 0 shows it.
inline constexpr const char* kMainMenuTitle = "*            MainMenu            ";
// The hot-key line of the menu: the four arrows, C D E F H I N R T W and eXit, N the default.
std::string main_menu_line();

// Draws the menu with its warnings on a cleared screen; SYSTEM_DATE is T of the warnings.
void draw_main_menu(ui::App& app, Date system_date);

// The ":?:" test: whether the N&A table of the current folder holds a record whose flags hold
// ":?:" (alias and deleted records included). Then one waiting key is taken from the type-ahead
// buffer: a capital R is put back and nothing is shown; any other key is dropped, and a flagged
// record brings up the "Flags with :?:" message box. The table is closed again.
void flags_test(ui::App& app);

// Binds F1 to help (app.show_help) and F2 to the F2 dispatcher (app.f2_dispatcher), as the
// folder open and every pass of the loop do. Run-time errors that a screen does not report
// itself reach the error handler through the loop's own catch (and a step run under guarded()
// through its own); the Escape handler is reached through the armed interrupt at the check
// points of long work (escape.h).
void bind_global_keys(ui::App& app);

// Declares the public scratch variables and the N&A record buffer afresh (gopt = "1").
void declare_scratch_variables(Vars& vars);

}  // namespace krev::shell
