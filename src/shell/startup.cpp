#include "shell/startup.h"

#include "shell/hooks.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/screen/terminal_backend.h"
#include "platform/value/mem_file.h"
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

// Plays FILE through PLAYER and waits for it; output discarded. Failures are silent: the bell is
// not worth a message.
void play(const fs::path& player, const fs::path& file) {
  posix_spawn_file_actions_t fa;
  if (posix_spawn_file_actions_init(&fa) != 0) return;
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  std::string p = player.string(), f = file.string();
  std::string quiet = "-q";
  std::vector<char*> argv = {p.data()};
  if (player.filename() == "aplay") argv.push_back(quiet.data());
  argv.push_back(f.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, p.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&fa);
}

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

// The start-up from step 2 on; may end through kr_qt (ProgramEnd).
int start(ui::App& app) {
  // 2. The global settings, completed with the font defaults.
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
  // 3. The main window: 25 rows of 80 columns in the screen font, titled "Krev02".
  if (app.scr.main_rows() != 25 || app.scr.main_cols() != 80) app.scr.resize_main(25, 80);
  app.scr.backend().set_title("Krev02");

  // 4. The working folder.
  if (!is_home_folder_name(app.home)) {
    refuse(app, {"Krev02 must ...", "       have \\krev02 as its working directory.",
                 "Please press any key to quit."});
    return 1;
  }
  // 5. The screen font.
  if (!app.scr.backend().can_show_cp437()) {
    refuse(app, {"Tilefont does not appear to be installed.", "Any key to exit Krev & install font."});
    return 1;
  }
  // 6. The home folder is current.
  app.cwd = app.home;

  // 7 and 8. The single-instance marker, made in one step that no other copy can come between.
  std::string flag;
  try {
    flag = os::read_file(app.path("\\krev02\\krevflg.dbf"));
  } catch (const os::FileError&) {
    refuse(app, {"Krev cannot start: the file krevflg.dbf is missing from the home folder.",
                 "Please reinstall Krev.", "Please press any key to quit."});
    return 1;
  }
  for (;;) {
    std::error_code ec;
    if (fs::exists(marker(app), ec)) {
      if (!problem_screen(app)) {
        app.scr.clear(ui::colours::nor(app));
        app.scr.refresh();
        return 1;
      }
      os::remove_file(marker(app));
    }
    if (os::create_exclusive(marker(app), flag)) break;
    // Another copy made it in the meantime: ask again.
  }

  // From here on the program ends through the orderly quit, which removes the marker.
  // 9. Orphan files that nothing writes any more (the home folder is current).
  ui::kr_fdel(app, "krevex1.dbf krev-ex1.txt");
  // 10. The installation merges.
  try {
    install_merges(app);
  } catch (const MemFileError& e) {
    std::string m = e.what();
    if (m.size() > 80) m = m.substr(m.size() - 80);
    ui::kr_qt(app, "An installation file cannot be merged.//" + m + "//Nothing has been changed.", 1);
  }
  // 11. Everything is released and the folder manager starts.
  app.vars.release_all();
  kr_fldr(app);
}

}  // namespace

std::optional<fs::path> find_sound_player(const std::string& search_path) {
  for (const char* name : {"aplay", "paplay"}) {
    size_t start = 0;
    while (start <= search_path.size()) {
      size_t end = search_path.find(':', start);
      std::string dir = search_path.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!dir.empty()) {
        fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0 && !fs::is_directory(p)) return p;
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return std::nullopt;
}

void set_bell(ui::App& app, const std::optional<fs::path>& player) {
  std::optional<fs::path> wav = os::find_nocase(app.home, "Chimes.wav");
  if (wav && player) {
    fs::path p = *player, w = *wav;
    app.ring_bell = [p, w](ui::App&) { play(p, w); };
  } else {
    app.ring_bell = [](ui::App& a) { a.scr.bell(); };
  }
}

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
    // 1. The bell; no Escape interrupt.
    const char* path = std::getenv("PATH");
    set_bell(app, find_sound_player(path ? path : ""));
    app.kb.arm_escape(false);
    install_program_hooks(app);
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
