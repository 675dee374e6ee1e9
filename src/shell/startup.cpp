#include "shell/startup.h"

#include "shell/hooks.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/os/marker_lock.h"
#include "platform/screen/terminal_backend.h"
#include "platform/settings/mem_file.h"
#include "shell/folder_manager.h"
#include "shell/install.h"
#include "shell/settings.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/quit.h"
#include "ui/tables.h"

extern char** environ;

namespace krev::shell {

namespace {

// Shows LINES from row 0, one blank row apart, rings the bell once, waits for any key and
// clears the screen: the refusals of the start-up.
void refuse(ui::App& app, const std::vector<std::string>& lines) {
  app.scr.clear(ui::colours::nor(app));
  int row = 0;
  for (const auto& l : lines) {
    app.scr.say(row, 0, l, ui::colours::nor(app));
    row += 2;
  }
  ui::ring_bell(app);
  app.kb.read(0, false);
  app.scr.clear(ui::colours::nor(app));
  app.scr.refresh();
}

// The start-up's own message for a settings file that cannot be read or written.
void settings_fault(ui::App& app, const std::string& what) {
  std::vector<std::string> lines = {"Krev cannot start: the settings cannot be used."};
  for (const auto& l : ui::wrap_text(what, 78)) lines.push_back(l);
  lines.push_back("Nothing has been changed. Restore the file from a backup or reinstall Krev.");
  lines.push_back("Please press any key to quit.");
  app.scr.clear(ui::colours::nor(app));
  for (size_t i = 0; i < lines.size() && i < 24; ++i)
    app.scr.say(static_cast<int>(i) + (i > 0 ? 1 : 0), 0, lines[i], ui::colours::nor(app));
  ui::ring_bell(app);
  app.kb.read(0, false);
  app.scr.clear(ui::colours::nor(app));
  app.scr.refresh();
}

fs::path marker(const ui::App& app) { return app.path("\\krev02\\kr_in.use"); }

// The start-up after the bell is set up; may end through kr_qt (ProgramEnd).
int start(ui::App& app) {
  // Read the global settings and complete them with the font defaults.
  app.vars.release_all();
  if (is_home_folder_name(app.home)) {
    try {
      read_global_settings(app);
      if (!app.vars.has("m_font")) {
        app.vars.set("m_font", font_defaults());
        write_global_file(app);
      }
    } catch (const MemFileError& e) {
      settings_fault(app, e.what());
      return 1;
    }
  }
  // Size the main window to 25 rows of 80 columns in the screen font, titled "Krev02".
  if (app.scr.main_rows() != 25 || app.scr.main_cols() != 80) app.scr.resize_main(25, 80);
  app.scr.backend().set_title("Krev02");

  // Refuse to run outside the home folder.
  if (!is_home_folder_name(app.home)) {
    refuse(app, {"Krev02 must ...", "       have \\krev02 as its working directory.",
                 "Please press any key to quit."});
    return 1;
  }
  // Refuse to run when the screen cannot show the font's glyphs.
  if (!app.scr.backend().can_show_cp437()) {
    refuse(app, {"Tilefont does not appear to be installed.", "Any key to exit Krev & install font."});
    return 1;
  }
  // Make the home folder current.
  app.cwd = app.home;

  // Make the single-instance marker in one step that no other copy can come between.
  std::string flag;
  try {
    flag = os::read_file(app.path("\\krev02\\krevflg.dbf"));
  } catch (const os::FileError&) {
    refuse(app, {"Krev cannot start: the file krevflg.dbf is missing from the home folder.",
                 "Please reinstall Krev.", "Please press any key to quit."});
    return 1;
  }
  // This copy holds a shared lock on the marker while it runs (marker_lock.h), so that the copy
  // that ends first leaves it for the others.
  std::shared_ptr<os::MarkerHold> hold;
  for (;;) {
    std::error_code ec;
    if (fs::exists(marker(app), ec)) {
      if (!problem_screen(app)) {
        app.scr.clear(ui::colours::nor(app));
        app.scr.refresh();
        return 1;
      }
      // A marker that a running copy holds stays as it is, now held by this copy too; one that
      // no copy holds is left from an abnormal end and is made again.
      if (os::marker_held(marker(app)) && (hold = os::join_marker(marker(app)))) break;
      os::remove_file(marker(app));
    }
    if ((hold = os::create_marker(marker(app), flag))) break;
    // Another copy made it in the meantime: ask again.
  }
  app.slots.set(hold);

  // From here on the program ends through the orderly quit, which removes the marker.
  // Delete orphan files that nothing writes any more (the home folder is current).
  ui::kr_fdel(app, "krevex1.dbf krev-ex1.txt");
  // Merge what the installation brought.
  try {
    install_merges(app);
  } catch (const MemFileError& e) {
    std::string m = e.what();
    if (m.size() > 80) m = m.substr(m.size() - 80);
    ui::kr_qt(app, "An installation file cannot be merged.//" + m + "//Nothing has been changed.", 1);
  }
  // Release everything and start the folder manager.
  app.vars.release_all();
  kr_fldr(app);
}

}  // namespace

bool problem_screen(ui::App& app) {
  ui::ModuleScope scope(app, "kr_inuse");
  const screen::Attr nor = ui::colours::nor(app);
  app.scr.clear(nor);
  const std::string title = "There's a problem!";
  app.scr.say(7, (80 - static_cast<int>(title.size())) / 2, title, nor);
  app.scr.say(11, 10, "o  <Esc>ape if Krev is already running on your PC or network.", nor);
  app.scr.say(14, 10, "o  Type in Proceed if you want to start Krev.", nor);
  app.scr.say(14, 21, "Proceed", ui::colours::fld(app));
  ui::ring_bell(app);
  ui::ring_bell(app);
  // An empty field of seven characters below the word; its first character typed as a capital.
  std::string entry(7, ' ');
  ui::Form form(app);
  form.text(16, 21, entry, 7).first_capital().name("lproceed");
  if (ui::kr_read(app, form) == ui::ReadEnd::escape) return false;
  return entry == "Proceed";
}

int krev_startup(ui::App& app) {
  ui::ModuleScope scope(app, "krev");
  try {
    // The bell and the other hooks; no Escape interrupt.
    install_program_hooks(app);
    app.kb.arm_escape(false);
    for (;;) {
      try {
        return start(app);
      } catch (const ui::ProgramEnd& e) {
        // The maintainer's exit stays at the maintainer's level: F9 starts again.
        if (!e.maintainer || !ui::maintainer_level(app)) return e.code;
      }
    }
  } catch (const ui::ProgramEnd& e) {
    return e.code;
  }
}

int run_on_terminal() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) {
    std::cerr << "krev: the current folder cannot be read: " << ec.message() << "\n";
    return 1;
  }
  try {
    screen::TerminalBackend backend;
    ui::App app(backend, cwd);
    return krev_startup(app);
  } catch (const screen::TerminalError& e) {
    std::cerr << "krev: " << e.what() << "\n";
  } catch (const std::exception& e) {
    std::cerr << "krev: " << e.what() << "\n";
  }
  return 1;
}

}  // namespace krev::shell
