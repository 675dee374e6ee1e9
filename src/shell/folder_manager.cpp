/*
 * Runs the screen that lists the data folders and lets the user open, back up, restore, copy,
 * delete or make one. The work goes in passes: each pass resets the environment, rereads the
 * settings and the folder list, draws the screen and then handles keys without end. An operation
 * that is refused early returns to the key loop, while one that completes saves what it must,
 * releases the variables and throws NewPass. The program itself is left through kr_qt. The
 * operations share the highlighted folder and the box position worked out when the list is drawn.
 */
#include "shell/folder_manager.h"

#include <algorithm>
#include <optional>

#include "platform/os/files.h"
#include "platform/value/mem_file.h"
#include "shell/drives.h"
#include "shell/exit_screens.h"
#include "shell/folder_ops.h"
#include "shell/open_folder.h"
#include "shell/settings.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/error_handler.h"
#include "ui/fields.h"
#include "ui/help.h"
#include "ui/menu.h"
#include "ui/quit.h"
#include "ui/stacks.h"
#include "ui/tables.h"

namespace krev::shell {

namespace {

const std::string kEnterGlyph = ui::glyph::kEnter;
constexpr const char* kWarning = "BEWARE!  Press F1 to understand this action's consequences";

// A new pass of the folder manager begins.
struct NewPass {};

// Holds references to the app and the hooks, so both must outlive run().
class FolderManager {
 public:
  FolderManager(ui::App& app, const FolderManagerHooks& hooks) : app_(app), hooks_(hooks) {}

  // Only NewPass is caught, so any other exception, such as the one that ends the program, passes
  // through. The module scope and the help context stand outside the loop and stay in place from
  // pass to pass.
  [[noreturn]] void run() {
    ui::ModuleScope scope(app_, "kr_fldr");
    ui::HelpContext help(app_, "FLDR");  // F1 while a menu line or message waits
    for (;;) {
      try {
        pass();
      } catch (const NewPass&) {
      }
    }
  }

 private:
  ui::App& app_;
  const FolderManagerHooks& hooks_;
  std::vector<std::string> folders_;  // listed, at most 16
  int current_ = 0;                   // the highlighted one
  // Place of the list box, set by draw_list(). Prompts, fields and the warning are positioned from
  // it, so it must be drawn before a key is handled.
  int top_ = 0, left_ = 0, width_ = 0, menu_row_ = 0;
  // Text of a failed first make. It is held back until the list is drawn, because the message
  // needs a finished screen around it.
  std::string first_make_error_;

  Vars& v() { return app_.vars; }

  // ---- one pass ---------------------------------------------------------------------------

  void pass() {
    environment();
    settings();
    app_.scr.clear(ui::colours::nor(app_));
    title();
    read_list();
    draw_list();
    duplicate_warning();
    // Drops keys typed ahead, so that they neither dismiss the message below nor choose an action.
    app_.kb.clear();
    if (!first_make_error_.empty()) {
      message(first_make_error_);
      first_make_error_.clear();
    }
    for (;;) key_loop_once();
  }

  // 1. The environment defaults of the whole system, the keys of this screen.
  void environment() {
    while (app_.kb.binding_depth() > 0) app_.kb.pop_bindings();
    // The loop above has taken off the layers of bindings left by other screens; this empties what
    // remains before F1 is bound.
    app_.kb.clear_bindings();
    app_.tables.set_exclusive_default(true);
    app_.scr.show_cursor(false);
    app_.kb.arm_escape(false);
    app_.kb.bind(keys::kF1, [this] { ui::kr_help1(app_, "FLDR"); });
    for (int n = 3; n <= 10; ++n) app_.kb.program_function_key(n, "");
  }

  // 2. The global settings afresh and the folder manager's defaults.
  void settings() {
    try {
      read_global_settings(app_);
    } catch (const MemFileError& e) {
      std::string m = e.what();
      // Keeps the end of a long text: of 100 characters the first 20 are dropped.
      if (m.size() > 80) m = m.substr(m.size() - 80);
      ui::kr_qt(app_, "The settings file krev.mem cannot be read.//" + m + "//Nothing has been changed.", 1);
    }
    ui::screen_stack_reset(app_);
    v().set("m_cmenu", std::string());
    v().set("m_test", false);
    // A date already held as text is kept; today is only the fallback.
    if (!v().get("m_yymd").is_text()) v().set("m_yymd", today().yyyymmdd());
    // Normally this matches no listed folder, so read_list() falls back to the first row.
    if (!v().has("m_prvfldr")) v().set("m_prvfldr", "???");
    if (!v().get("m_prvbak").is_text() || v().text("m_prvbak").empty()) v().set("m_prvbak", "A");
  }

  Date today() const { return hooks_.today ? hooks_.today() : Date::today(); }

  // 3. The title and the F1 box.
  void title() {
    const std::string t = "Krev Folders";
    app_.scr.say(0, (80 - static_cast<int>(t.size())) / 2, t, ui::colours::inv(app_));
    ui::kr_box(app_, 0, 74, 3, 79);
    app_.scr.say(1, 75, " F1 ", ui::colours::hdg(app_));
    app_.scr.say(2, 75, "Help", ui::colours::hdg(app_));
  }

  // 4. The folder list; the first folder is made when there is none.
  void read_list() {
    std::vector<std::string> all = list_folders(app_.home);
    if (all.empty()) {
      app_.tables.close_all();
      try {
        make_folder(app_.home, kFirstFolder);
      } catch (const FolderError& e) {
        first_make_error_ = e.what();
      }
      // Listed again even after a failed make. The list may then still be empty, which the rest of
      // the class allows for through any_folder().
      all = list_folders(app_.home);
    }
    // More rows would not fit in the box. A folder cut off here cannot be highlighted, even when
    // m_prvfldr names it.
    if (all.size() > kListedFolders) all.resize(kListedFolders);
    folders_ = all;
    const std::string prv = v().text("m_prvfldr");
    auto it = std::find(folders_.begin(), folders_.end(), prv);
    current_ = it == folders_.end() ? 0 : static_cast<int>(it - folders_.begin());
  }

  // 5. The list in a block-framed box centred on the screen, the menu line in its bottom edge.
  void draw_list() {
    const int n = static_cast<int>(folders_.size());
    // Measured on the full menu line in both states, so the box keeps its width when the shorter
    // line is shown.
    width_ = static_cast<int>(folder_menu_line(false).size()) + 2;
    left_ = (80 - width_) / 2;
    // Two folders give top row (24 - 4) / 2 = 10 and menu row 13. The full 16 give top row 3 and
    // menu row 20, which leaves row 22 for the warning and row 24 for messages.
    top_ = std::max(3, (24 - (n + 2)) / 2);
    menu_row_ = top_ + n + 1;
    ui::kr_box(app_, top_, left_, menu_row_, left_ + width_ - 1, "\xDB");
    app_.scr.clear_rect(top_ + 1, left_ + 1, menu_row_ - 1, left_ + width_ - 2, ui::colours::nor(app_));
    for (int i = 0; i < n; ++i) draw_name(i);
  }

  void draw_name(int i) {
    const std::string& name = folders_[static_cast<size_t>(i)];
    // Pads names of up to 9 characters to a cell of 10, so the highlight bar has one width and
    // starts at column 35. The inner min keeps the unsigned subtraction from wrapping on a longer
    // name.
    std::string cell = " " + name + std::string(std::max<size_t>(0, 9 - std::min<size_t>(9, name.size())), ' ');
    app_.scr.say(top_ + 1 + i, (80 - static_cast<int>(cell.size())) / 2, cell,
                 i == current_ ? ui::colours::inv(app_) : ui::colours::nor(app_));
  }

  bool any_folder() const { return !folders_.empty(); }
  // Needs a list that is not empty; callers test any_folder() or the number of folders first.
  const std::string& highlighted() const { return folders_[static_cast<size_t>(current_)]; }

  // 6. Files that are both in the highlighted folder and in the home folder.
  void duplicate_warning() {
    if (!any_folder()) return;
    std::optional<fs::path> dir = find_folder(app_.home, highlighted());
    if (!dir) return;
    std::error_code ec;
    // The error code forms of the iterator end the loop on an unreadable folder instead of
    // throwing.
    for (fs::directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code e2;
      if (!it->is_regular_file(e2)) continue;
      const std::string name = it->path().filename().string();
      // Letter case is ignored, so NAMES.DBF in the folder and names.dbf in the home folder count
      // as the same file. The user gets one message for each such pair.
      std::optional<fs::path> same = os::find_nocase(app_.home, name);
      if (!same || !fs::is_regular_file(*same, e2)) continue;
      ui::kr_pop_m(app_, 3, 2,
               name + " exists in \\krev02\\ and \\krev02\\" + highlighted() + "\\.  " +
                   "One of these files must be deleted, but first please read What's New dated "
                   "19jun2001.");
    }
  }

  // ---- the key loop -------------------------------------------------------------------------

  void key_loop_once() {
    // Looked up again before each key, so the menu and the permitted choices follow the state of
    // the home folder.
    const bool upgrade = catalogue_index_missing(app_);
    // Wipes what an abandoned operation left below the box, such as its warning.
    app_.scr.clear_rect(menu_row_ + 1, 0, 24, 79, ui::colours::nor(app_));
    draw_menu(upgrade);
    v().set("m_test", ui::maintainer_mode(app_));
    std::optional<keys::Key> k = app_.kb.read(0, true);
    if (!k) return;
    int code = k->code;
    // Must come before the narrowing to char: a code of 322 would otherwise become 66, the letter
    // B, and start a backup.
    if (code < 5 || code > 122) return bell();
    char c = static_cast<char>(code);
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    const int n = static_cast<int>(folders_.size());
    switch (c) {
      case keys::kUp:
      case keys::kDown:
        if (n == 0) return bell();
        {
          int was = current_;
          // Wraps at both ends. With three folders, Up from row 0 gives (0 + 3 - 1) % 3 = 2;
          // adding n keeps the remainder from going negative.
          current_ = c == keys::kUp ? (current_ + n - 1) % n : (current_ + 1) % n;
          draw_name(was);
          draw_name(current_);
        }
        return;
      case 'B': return upgrade ? bell() : backup();
      case 'C': return upgrade ? bell() : copy();
      // Delete needs at least two listed folders, so the last one cannot be removed here.
      case 'D': return upgrade || n < 2 ? bell() : remove();
      case 'M': return make();
      case 'R': return upgrade ? bell() : restore();
      case 'K':
      case keys::kEnter: return open();
      case 'X':
      case keys::kEsc: return end();
      case '!': return maintainer_end();
      default: return bell();
    }
  }

  void bell() { ui::ring_bell(app_); }

  void draw_menu(bool upgrade) {
    v().set("m_cmenu", std::string());
    ui::kr_mnu(app_, menu_row_, left_ + 1, "", "", folder_menu_line(upgrade), 0, "\xDC");
  }

  // Shows TEXT on the bottom row with the bell and waits for a key.
  void message(const std::string& text) {
    // Cut so that the text stays within the 80 columns of the row.
    std::string t = text.size() > 79 ? text.substr(0, 79) : text;
    app_.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app_));
    ui::kr_mnu(app_, 24, 0, "Y", "0", t + "^", 0);
    app_.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app_));
  }

  void please_wait() {
    app_.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app_));
    app_.scr.say(24, 0, " Please wait ", ui::colours::hdg(app_));
    // Puts the text on the screen now, since the work that follows may not draw or read a key for
    // a while.
    app_.scr.refresh();
  }

  void warning() {
    app_.scr.clear_rect(menu_row_ + 2, 0, menu_row_ + 2, 79, ui::colours::nor(app_));
    app_.scr.say(menu_row_ + 2, (80 - static_cast<int>(std::string(kWarning).size())) / 2, kWarning,
                 ui::colours::fls(app_));
  }

  // The prompt that replaces the menu line.
  void prompt(const std::string& text) {
    v().set("m_cmenu", std::string());
    std::string t = text;
    // Padding to the inner width of the box overwrites the whole menu line; a longer prompt is cut
    // there and spares the frame.
    t.resize(static_cast<size_t>(width_ - 2), ' ');
    app_.scr.say(menu_row_, left_ + 1, t, ui::colours::hdg(app_));
  }

  // Reads a WIDTH-character field at column COL of the prompt row; nullopt when it is left with
  // any key but Enter or left empty. Enter is needed even when the field is full.
  std::optional<std::string> read_field(int col, int width, std::string initial) {
    initial.resize(static_cast<size_t>(width), ' ');
    std::string value = initial;
    ui::Form form(app_);
    // The check accepts Enter. A printable last key means the field has just filled up, so it is
    // refused and the cursor stays. Any other key moves on out of the field, and the test after
    // the read turns that into nullopt.
    form.text(menu_row_, left_ + 1 + col, value, width).capitals().name(width == 1 ? "ldrive" : "lfolder")
        .check([this]() -> ui::Verdict {
          int k = app_.kb.last_key();
          if (k == keys::kEnter) return true;
          if (k >= 32 && k <= 254 && k != keys::kBackspace) return false;  // full: wait for Enter
          return ui::Verdict::move(1);
        });
    ui::ReadEnd end = ui::kr_read(app_, form);
    app_.scr.show_cursor(false);
    if (end != ui::ReadEnd::past_last || app_.kb.last_key() != keys::kEnter) return std::nullopt;
    // Blanks are trimmed and letters raised, so callers compare capitals only and can rely on at
    // least one character.
    std::string t = os::upper(trim_blanks(value));
    if (t.empty()) return std::nullopt;
    return t;
  }

  // Done: the settings as the operation left them; every variable released, a new pass.
  [[noreturn]] void completed() {
    // Settings worth keeping must be written before this, as the next pass knows only what it
    // reads back from the file.
    app_.vars.release_all();
    throw NewPass{};
  }

  // A refused operation after the screen was changed: the message, then a new pass.
  [[noreturn]] void failed(const std::string& text) {
    // Used by backup and restore, which have already cleared the screen: returning to the key loop
    // would redraw the menu line but not the list.
    message(text);
    app_.vars.release_all();
    throw NewPass{};
  }

  void write_global() {
    try {
      // A failed write is reported and then passed over, because the folder operation before it
      // has already been done.
      write_global_file(app_);
    } catch (const MemFileError& e) {
      message(" Error: the settings file krev.mem cannot be written!  <Any key>");
    }
  }
  void save_settings() {
    try {
      krev09a(app_);
    } catch (const MemFileError& e) {
      message(" Error: the settings file krev.mem cannot be written!  <Any key>");
    }
  }

  // The Highlit / Krev02 choice of Backup and Restore: 'H', 'K', or nullopt.
  std::optional<char> which(const std::string& verb, const std::string& help_key) {
    v().set("m_cmenu", std::string());
    ui::kr_mnu(app_, menu_row_, left_ + 1, "", "", verb + " the " + kEnterGlyph + "{H}ighlit folder or the {K}rev02 folder^", 0);
    for (;;) {
      // F1 is tested in this loop, so that the help shown is that of the operation and not the
      // general help of the screen.
      std::optional<keys::Key> k = app_.kb.read(0, false);
      if (!k) continue;
      if (k->code == keys::kF1) {
        ui::kr_help1(app_, help_key);
        continue;
      }
      if (k->code == keys::kEnter || k->code == 'h' || k->code == 'H') return 'H';
      if (k->code == 'k' || k->code == 'K') return 'K';
      // Any other key gives up the operation without a message.
      return std::nullopt;
    }
  }

  // The highlighted folder when an operation may use it, else its message and nullopt.
  bool highlighted_operable() {
    if (!any_folder()) {
      bell();
      return false;
    }
    // A folder can be listed although its name breaks the rule; it is then shown but refused by
    // the operations that ask here.
    if (!folder_name_ok(highlighted())) {
      message(kNameRuleError);
      return false;
    }
    return true;
  }

  // The drive letter of Backup and Restore, checked: nullopt after a silent end or a message.
  std::optional<char> drive(const std::string& text) {
    prompt(text + "  :  (" + kEnterGlyph + " to do)");
    // The field takes the second blank after the text, just before the colon. "Backup highlit
    // folder to drive" has 30 characters, so the letter is typed at offset 31. The drive used last
    // is offered.
    std::optional<std::string> d = read_field(static_cast<int>(text.size()) + 1, 1, v().text("m_prvbak").substr(0, 1));
    if (!d) return std::nullopt;
    char letter = (*d)[0];
    if (!is_drive_letter(letter)) {
      message(" Error: drive can only be A-Z!  <Any key>");
      return std::nullopt;
    }
    return letter;
  }

  std::optional<fs::path> drive_dir(char letter) {
    try {
      // Reads the map afresh, so a changed map counts at once. An unmapped letter and a mapped
      // folder that is absent both end in the "does not exist" message.
      if (auto d = drive_folder(app_.home, read_drive_map(app_.home), letter)) return d;
    } catch (const MemFileError&) {
      message(" Error: the drive map krevdrv.mem cannot be read!  <Any key>");
      return std::nullopt;
    }
    message(std::string(" Error: drive ") + letter + ": does not exist!  <Any key>");
    return std::nullopt;
  }

  void backup() {
    std::optional<char> w = which("Backup", "FLDR_B");
    if (!w) return;
    const bool home = *w == 'K';
    if (!home && !highlighted_operable()) return;
    warning();
    std::optional<char> letter =
        drive(home ? "Backup \\krev02 folder to drive" : "Backup highlit folder to drive");
    if (!letter) return;
    please_wait();
    std::optional<fs::path> dir = drive_dir(*letter);
    if (!dir) return;
    const std::string name = home ? "krev02" : highlighted();
    app_.tables.close_all();
    app_.scr.clear(ui::colours::nor(app_));
    app_.scr.say(0, 35, "Backing Up", ui::colours::inv(app_));
    app_.scr.refresh();
    try {
      // The home folder is passed as an empty name, while its archive is called krev02.
      backup_folder(app_.home, home ? "" : name, archive_path(*dir, *letter, name),
                    archive_display_name(*letter, name));
    } catch (const FolderError& e) {
      failed(e.what());
    }
    // Remembered only after success; a failed backup leaves the earlier drive as the one offered.
    v().set("m_prvbak", std::string(1, *letter));
    if (any_folder()) v().set("m_prvfldr", highlighted());
    write_global();
    completed();
  }

  void restore() {
    std::optional<char> w = which("Restore", "FLDR_R");
    if (!w) return;
    const bool home = *w == 'K';
    if (!home && !highlighted_operable()) return;
    warning();
    std::optional<char> letter =
        drive(home ? "Restore \\krev02 folder from drive" : "Restore highlit folder from drive");
    if (!letter) return;
    std::optional<fs::path> dir = drive_dir(*letter);
    if (!dir) return;
    const std::string name = home ? "krev02" : highlighted();
    const fs::path archive = archive_path(*dir, *letter, name);
    const std::string display = archive_display_name(*letter, name);
    std::error_code ec;
    // Checked while the list is still on the screen, so a missing archive simply leads back to the
    // key loop.
    if (!fs::is_regular_file(archive, ec)) {
      message(" Error: cannot find file " + display + "  <Any key>");
      return;
    }
    app_.tables.close_all();
    app_.scr.clear(ui::colours::nor(app_));
    app_.scr.say(0, 35, "Restoring", ui::colours::inv(app_));
    app_.scr.refresh();
    try {
      restore_folder(app_.home, home ? "" : name, archive, display);
    } catch (const FolderError& e) {
      failed(e.what());
    }
    if (home) {
      // The home folder's own settings came back with it: they are the ones kept.
      try {
        // Has to come before the two values below are set, or the restored settings would replace
        // them. If the file cannot be read, the run goes on to the save.
        read_global_settings(app_);
      } catch (const MemFileError&) {
      }
    }
    if (any_folder()) v().set("m_prvfldr", highlighted());
    v().set("m_prvbak", std::string(1, *letter));
    save_settings();
    completed();
  }

  void copy() {
    if (!highlighted_operable()) return;
    warning();
    const std::string text = "Copy highlit folder to new folder ";
    prompt(text + "........ (" + kEnterGlyph + " to do)");
    // The field of 8 lies over the eight dots of the prompt, which start at offset 34, the length
    // of the text.
    std::optional<std::string> name = read_field(static_cast<int>(text.size()), 8, "");
    if (!name) return;
    if (!folder_name_ok(*name)) return message(kNameRuleError);
    // Any entry of the home folder with this name blocks the copy, whatever its letter case and
    // whether it is a file or a folder.
    if (os::find_nocase(app_.home, *name)) return message(" Error: folder name entered must be a new one!  <Any key>");
    please_wait();
    app_.tables.close_all();
    try {
      copy_folder(app_.home, highlighted(), *name);
    } catch (const FolderError& e) {
      return message(e.what());
    }
    v().set("m_prvfldr", *name);
    write_global();
    completed();
  }

  void remove() {
    warning();
    const std::string text = "Delete highlit folder ";
    prompt(text + "         " + kEnterGlyph + " to do)");
    std::optional<std::string> name = read_field(static_cast<int>(text.size()), 8, "");
    if (!name) return;
    // Typing the name is the confirmation. What was read is in capitals, so "parvane" confirms
    // PARVANE.
    if (*name != highlighted())
      return message(" Error: folder name entered did not match highlit folder!  <Any key>");
    app_.tables.close_all();
    try {
      delete_folder(app_.home, highlighted());
    } catch (const FolderError& e) {
      return message(e.what());
    }
    // No new m_prvfldr is set. If the settings still name the deleted folder, the next pass
    // highlights the first one.
    completed();
  }

  void make() {
    warning();
    const std::string text = "(re)make folder ";
    prompt(text + "........ using Parvane Inc data (" + kEnterGlyph + " to do)");
    std::optional<std::string> name = read_field(static_cast<int>(text.size()), 8, "");
    if (!name) return;
    if (!folder_name_ok(*name)) return message(kNameRuleError);
    // The highlighted folder may be made again under its own name; any other name already in the
    // home folder is refused below.
    const bool again = any_folder() && *name == highlighted();
    if (!again && os::find_nocase(app_.home, *name))
      return message(" Error: folder name entered must be the highlit one or a new one!  <Any key>");
    please_wait();
    app_.tables.close_all();
    try {
      make_folder(app_.home, *name);
    } catch (const FolderError& e) {
      return message(e.what());
    }
    v().set("m_prvfldr", *name);
    save_settings();
    completed();
  }

  void open() {
    if (!highlighted_operable()) return;
    const std::string name = highlighted();
    if (hooks_.open) {
      // The open folder's screens ask for their own help, not the folder manager's.
      const auto folder_help = app_.show_help;
      ui::install_help_key(app_);
      try {
        hooks_.open(app_, name);
      } catch (...) {
        app_.show_help = folder_help;
        throw;
      }
      app_.show_help = folder_help;
    }
    app_.tables.close_all();
    // The opened folder may have changed the working folder, and the next pass starts from home.
    app_.cwd = app_.home;
    completed();
  }

  [[noreturn]] void end() {
    app_.scr.clear(ui::colours::nor(app_));
    v().set("m_choice", "X");
    if (hooks_.exit) hooks_.exit(app_);
    // Reached when there is no exit hook or when the hook returns; the default hook ends the
    // program itself.
    ui::kr_qt(app_, "");
  }

  // The maintainer's way out, without the exit screens: the settings are saved.
  [[noreturn]] void maintainer_end() {
    v().set("m_choice", "!");
    v().set("m_test", true);
    save_settings();
    ui::kr_qt(app_, "");
  }
};

}  // namespace

// The letters in braces must agree with key_loop_once(): in the upgrade state B, C, D and R only
// ring the bell.
std::string folder_menu_line(bool upgrade) {
  const std::string arrows = "\x18\x19";
  if (upgrade) return arrows + " {M}ake " + kEnterGlyph + "{K}rev e{X}it ^";
  return arrows + " {B}ackup {C}opy {D}elete {M}ake {R}estore " + kEnterGlyph + "{K}rev e{X}it ^";
}

bool catalogue_index_missing(const ui::App& app) {
  return !os::find_nocase(app.home, "kr_texts.idx").has_value();
}

FolderManagerHooks default_folder_manager_hooks() {
  FolderManagerHooks h;
  h.open = [](ui::App& app, const std::string& folder) { open_folder(app, folder); };
  h.exit = [](ui::App& app) { exit_screens(app); };
  h.today = [] { return Date::today(); };
  return h;
}

// The temporary hooks live until this call ends, which is long enough for the reference that the
// manager keeps.
void kr_fldr(ui::App& app) { kr_fldr(app, default_folder_manager_hooks()); }

void kr_fldr(ui::App& app, const FolderManagerHooks& hooks) { FolderManager(app, hooks).run(); }

}  // namespace krev::shell
