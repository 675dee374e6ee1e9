// F1 help: the help text for the situation (the module that runs, the field being edited or a
// context word, the menu state and the active window), read from the help table kr_help of the
// home folder and shown in a help window that the user may move and resize; in maintainer mode
// (maintainer_mode(), the home folder's m_test) F1 opens the situation's text for editing.
//
// The help table kr_help.dbf (alias Help, memo texts in kr_help.fpt) with its index kr_help.idx
// on proc_name + vari_name + menu_name + acti_wind + menu_value:
//   proc_name C10   module, upper case          vari_name C10   field or context word
//   menu_name C10   "MENU_TO" without a field   acti_wind C10   active window's name
//   menu_value C6   prompt value ("00MT00" for the situations without a field)
//   menu_ch   L     per-prompt row               h_ul_rr, h_ul_cc N   top row, left column
//   h_lr_rr, h_lr_cc N  height and width (inner size + 1.2 and + 1.7)   help_mess M  the text
// A text "#MODULE,FIELD" is a cross-reference: the first row of that module and field is shown.
//
// The table is read shared, so that another copy's F1 is never held up; a user's new window
// geometry is written through the shared table; the maintainer's edits take the table
// exclusively only for the moment of the write, and rows whose text was emptied are removed
// then.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "ui/app.h"

namespace krev::ui {

namespace fs = std::filesystem;

inline constexpr const char* kNoHelp = "No (further) help is available for this situation.";
inline constexpr const char* kHelpKeyExpr = "proc_name+vari_name+menu_name+acti_wind+menu_value";

// One row of the help table.
struct HelpRow {
  std::string proc, vari, menu, window, value;  // the key fields, upper case
  bool per_prompt = false;
  double top = 2, left = 2, height = 22, width = 75;
  std::string text;  // lines separated by CR LF
};

// The situation F1 is pressed in.
struct HelpSituation {
  std::string module;   // upper case
  std::string field;    // the field being edited or the context word, upper case
  bool menu = false;    // neither: a menu situation (MENU_TO, prompt value, per-prompt)
  std::string window;   // the active window's name, upper case ("" for the main screen)
  std::string prompt;   // the prompt value: "00MT00" (or the caller's) for menu situations
  bool single = false;  // the calculator and the calendar: one text each, by module alone
  // The key: module, field, menu part and window, each padded to 10; module alone for single.
  std::string key() const;
};

// The situation of APP for the context word LPARA (trimmed, upper case) and, for a menu
// situation, the prompt value PROMPT ("" means "00MT00"). The module is the innermost running
// one that is not kr_read, kr_help1, kr_ink, kr_mnu, krevmsg or kr_brow2.
HelpSituation help_situation(const App& app, const std::string& lpara,
                             const std::string& prompt = "");

// The module and field that a cross-reference text names ("#KREVNA8,MCCODE", blanks around the
// parts ignored), upper case; false for a text that is no cross-reference.
bool parse_cross_reference(const std::string& text, std::string& module, std::string& field);

// F1: shows the help for the situation (see above), or the viewer's key list while the text
// viewer (module kr_view) runs, or "No (further) help is available for this situation.". In
// maintainer mode edits the situation's text instead. F1 and F2 ring the bell while help is
// open; F1 pressed inside help (a second call) rings the bell and returns. Keys in the window:
// X, Ctrl+W or Ctrl+X store the window's geometry and close; Esc closes forgetting moves and
// sizes; M then the arrows moves the window, S then the arrows sizes it (Enter ends either);
// the arrows, PgUp, PgDn, Home and End scroll the text; F1 tells how. A help table that cannot be
// read shows what is wrong in the error pop-up; a row's geometry off the screen is brought onto
// it. Nothing of the table is lost on any failure.
void kr_help1(App& app, const std::string& lpara = "", const std::string& prompt = "");

// Sets app.show_help to kr_help1 without a context word (the shell calls it at start).
void install_help_key(App& app);

// While in scope, F1 through app.show_help (kr_ink, krevmsg, the browse...) asks for the help of
// the context word WORD (the folder manager's FLDR, its prompts' FLDR_B and FLDR_R); the
// show_help that was set before comes back afterwards.
class HelpContext {
 public:
  HelpContext(App& app, std::string word);
  ~HelpContext();
  HelpContext(const HelpContext&) = delete;
  HelpContext& operator=(const HelpContext&) = delete;

 private:
  App& app_;
  std::function<void(App&)> before_;
};

// The help texts of readable text files. An entry begins with a line
//   @@ module=KREV field=FLDR window=NAME menu prompt=00MT00 at=2,2,22,75
// (module is required; "menu" makes a menu situation: menu part MENU_TO, prompt value "00MT00"
// unless prompt= gives another, per-prompt row; at= gives top, left, height, width) and holds the
// lines up to the next "@@" line, blank lines at its end dropped. Lines before the first entry and
// lines beginning "%%" are comments. Throws std::invalid_argument naming the line for a bad one.
std::vector<HelpRow> parse_help_texts(const std::string& text);

// Creates the help table kr_help.dbf (with kr_help.fpt) and its index kr_help.idx in HOME with
// ROWS. Throws table::TableError, os::FileError.
void create_help_table(const fs::path& home, const std::vector<HelpRow>& rows);

// Lays out kr_help in the home folder HOME from the help texts *.txt of DATA_DIR/help (or of
// DATA_DIR itself when it has no help folder), read in name order. An existing kr_help.dbf is
// never replaced: os::FileError. A bad text file throws std::invalid_argument.
void install_help(const fs::path& home, const fs::path& data_dir);

}  // namespace krev::ui
