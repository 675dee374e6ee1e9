// The error handler kr_err: the one way run-time errors reach the user. A run-time error is a
// typed exception of our layers (a table that will not open or is damaged, a file that cannot be
// written, an expression that does not compile, a damaged settings file...). The handler shows
// the error window with its number, message, module and line, appends one line to the error log
// kr_errs.txt in the home folder and lets the user retry the step, continue after it or go back
// to the main menu. Only a step run under guarded() can be retried or continued after; no screen
// does so yet: an error that a screen does not report itself reaches the main-menu loop's catch,
// where the window shows it and every answer ends in the loop's next pass. (The folder manager
// runs before the handler is bound and reports its failures on its own screen.)
//
// Also here: the maintainer check shared by every "!" key of the system, and the jump back to
// the main menu that the error and Escape handlers share.
#pragma once
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>

#include "ui/app.h"

namespace krev::ui {

// Thrown to abandon everything that runs and go back to the main menu. The main-menu loop
// catches it and begins its next pass; every table is closed before it is thrown. It is not a
// std::exception, so guarded() and catch (const std::exception&) let it pass.
struct GoToMainMenu {};

// What the user chose in the error window.
enum class ErrorChoice { retry, resume };

// Whether E is a run-time error for the handlers: every std::exception but the end of a test's
// key script (the in-memory screen's ScriptEnded), which must reach the test driver.
bool is_run_time_error(const std::exception& e);

// The error number this system shows for E:
//   1 a table or file that does not exist     2 a table held by another user
//   3 a damaged table, index or memo file     4 a file name refused (outside the home folder)
//   5 a file that cannot be read or written   6 a settings file that cannot be read or written
//   7 an expression that is not understood    8 too little memory
//   9 any other error
int error_number(const std::exception& e);

// One line of the error log, exactly 120 characters: the version (leading blanks cut), a blank,
// "\" + the folder's name in lower case padded to 10, the date as ddmmmyy, a blank, the time as
// HH:MM, two blanks, MODULE in upper case + "," + LINE padded (or cut) to 15, and MESSAGE with
// its trailing blanks cut; the whole cut or blank-padded to 120. DDMMMYY is the date text.
std::string error_log_line(const std::string& version, const std::string& folder,
                           const std::string& ddmmmyy, int hour, int minute,
                           const std::string& module, int line, const std::string& message);

// The largest number of lines the error log keeps: past it the oldest lines are dropped.
inline constexpr size_t kErrorLogLines = 2000;

// Appends LINE (cut or padded to 120 characters) with CR LF to the log at PATH, creating it when
// absent; a last line left without its line end is ended first. When the log then holds more
// than MAX_LINES lines it is written anew through a new file with the newest MAX_LINES lines
// (each cut or padded to 120). Never throws: answers false when the log could not be written.
bool append_error_log(const std::filesystem::path& path, const std::string& line,
                      size_t max_lines = kErrorLogLines) noexcept;

// The module to report: MODULE when given, otherwise the innermost running module that is not
// one of the toolkit's own (kr_help1, kr_ink, kr_err, kr_mnu), in upper case; "" when none runs.
std::string error_module(const App& app, const std::string& module);

// Whether the maintainer setting m_test is on in the home folder's global settings file
// (\krev02\krev.mem), where only the installation or a maintainer puts it. A folder's settings
// or a value in memory never turn it on; an absent or unreadable file means off.
bool maintainer_mode(const App& app);

// The maintainer's suspension: a read-only window of the running modules, the folder, the
// selected table and record and the field being edited, until any key. Opens nothing else.
void maintainer_inspection(App& app);

// Goes back to the main menu: a print file with a started page has the page fed out and is
// closed, output goes to the screen, the window WINDOW (when not 0) is closed, every table is
// closed, and GoToMainMenu is thrown.
[[noreturn]] void go_to_main_menu(App& app, int window = 0);

// The error window for MESSAGE with error NUMBER in module LPROG at line LINENO (0: none known):
// bell, environment saved, Escape interrupt off, output to the screen, cursor off; a window at
// row 4, column 25 of 8 rows by 45 columns shows "ERROR <number>. <message>" (at most two lines),
// "Program = <module>", "Line    = <line>" when above 0, "Field = <field>" while a field is
// edited; one line is appended to kr_errs.txt; then "<R>etry   <C>ontinue   <G>o-to-MainMenu"
// waits, every other key showing the help for the context word ERROR. "!" does something only in
// maintainer mode: a read-only look at the running modules and the selected table, then retry.
// The window closes and the environment is restored before it answers: retry (R, or "!") or
// resume (C). G goes back to the main menu (go_to_main_menu) and does not return.
ErrorChoice kr_err(App& app, const std::string& message, int number, const std::string& lprog,
                   int lineno);
// The same for a caught exception; called only from its handler (the end of a test's key script
// is thrown on as it is).
ErrorChoice kr_err(App& app, const std::exception& e, const std::string& lprog, int lineno);

// Runs STEP under the error handler: a run-time error (any std::exception) raised by it shows
// the error window for MODULE and LINE; Retry runs STEP again, Continue returns after it, and
// Go-to-MainMenu throws GoToMainMenu. ProgramEnd and GoToMainMenu pass through untouched.
template <class F>
void guarded(App& app, const char* module, int line, F&& step) {
  for (;;) {
    try {
      step();
      return;
    } catch (const std::exception& e) {
      if (kr_err(app, e, module ? module : "", line) == ErrorChoice::resume) return;
    }
  }
}

}  // namespace krev::ui
