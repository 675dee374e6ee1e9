// The screen stack kr_ssave and the environment stack kr_esave: what a routine started from the
// middle of any screen (the error and Escape handlers, the F2 dispatcher, the look-ups) uses to
// leave everything as it found it. Saves and restores must nest.
//
// Screen stack, public variables in app.vars: m_sctr (number of screens saved, 0 to 5), m_ssave
// (5 entries: .T. where an image is saved; the images themselves are app.saved_screens) and
// m_smenu (5 entries: the m_cmenu of each saved screen). Entry 1 is the oldest.
//
// Environment stack: the files kr_esv1.mem ... kr_esv9.mem of the current folder, one per level,
// each holding sv_area, sv_excl, sv_path, sv_order, sv_filter, sv_recno, sv_esc, sv_dvc and
// sv_crsr; the level is the highest n whose file exists. The key bindings of each level stay on
// the keyboard's binding stack.
//
// Misuse ends the program through the orderly quit (kr_qt), which throws ProgramEnd.
#pragma once
#include <string>

#include "ui/app.h"

namespace krev::ui {

inline constexpr const char* kScreenStackError = "Screen saving error, Kr_scr.//Please contact Ulvan.";
inline constexpr const char* kEnvStackError = "Environment save/restore error.//Please contact Ulvan.";

// Empties the screen stack: m_sctr = 0, m_ssave and m_smenu five empty entries, no images.
void screen_stack_reset(App& app);

// LACT's first letter, either case: S saves the screen and m_cmenu (at most five), R restores the
// last saved ones. A sixth save, or an unknown action while screens are saved, ends the program
// with kScreenStackError; a restore or an unknown action with nothing saved does nothing.
void kr_ssave(App& app, const std::string& lact);

// The level of the environment stack: the highest n (1 to 9) for which kr_esv<n>.mem exists in
// the current folder; 0 when none does.
int env_level(const App& app);

// The name of the file of level N, "kr_esv<n>.mem", in the current folder.
std::filesystem::path env_file(const App& app, int n);

// LACT's first letter, either case: S (or no argument) saves the environment at the next level,
// R restores the last level and deletes its file. A tenth save, a restore with nothing saved, an
// unknown action or a level file that cannot be written or read end the program with
// kEnvStackError.
void kr_esave(App& app, const std::string& lact = "S");

// Deletes every kr_esv?.mem of the current folder (the main-menu loop does so on each pass).
void env_stack_clear(App& app);

}  // namespace krev::ui
