/*
 * Ends a session by throwing ProgramEnd, once any message has been answered with a key, the tables
 * closed and the marker file deleted. The maintainer branch comes before the variables are
 * released because it reads m_choice and saves the settings from them. A separate key wait then
 * tells whether to start again.
 */
#include "ui/quit.h"

#include "platform/os/files.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/error_handler.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::ui {

std::vector<std::string> quit_message_lines(const std::string& lmess) {
  std::string m = lmess;
  while (!m.empty() && m.back() == ' ') m.pop_back();
  std::vector<std::string> lines;
  if (m.empty()) return lines;
  size_t start = 0;
  for (;;) {
    size_t sep = m.find("//", start);
    // Adjacent separators keep an empty piece: "a////b" splits at 1 and 3 into "a", "" and "b",
    // which gives a blank row on screen.
    lines.push_back(m.substr(start, sep == std::string::npos ? std::string::npos : sep - start));
    if (sep == std::string::npos) break;
    start = sep + 2;
  }
  return lines;
}

void kr_qt(App& app, const std::string& lmess, int exit_code) {
  ModuleScope scope(app, "kr_qt");
  // 1. Normal colour, a clear screen, no Escape interrupt.
  app.kb.arm_escape(false);
  app.scr.set_device(screen::Screen::Device::screen);
  app.scr.activate(0);
  app.scr.clear(colours::nor(app));

  // 2. The message, centred, and a key.
  std::vector<std::string> lines = quit_message_lines(lmess);
  if (!lines.empty()) {
    const screen::Attr fls = colours::fls(app);
    app.scr.clear_rect(10, 0, 10, 79, fls);
    int row = 11;
    for (const std::string& line : lines) {
      // Cutting to 80 keeps the unsigned subtraction below from wrapping. An odd remainder rounds
      // down, so 21 characters start at column 29.
      std::string l = line.size() > 80 ? line.substr(0, 80) : line;
      app.scr.clear_rect(row, 0, row, 79, fls);
      app.scr.say(row, static_cast<int>((80 - l.size()) / 2), l, fls);
      ++row;
    }
    // Thirteen lines fill rows 11 to 23; the closing blank row is then skipped, since row 24 holds
    // the menu line.
    if (row <= 23) app.scr.clear_rect(row, 0, row, 79, fls);
    kr_mnu(app, 24, 0, "Y", "0", " <Any key>", 0);
  }

  // 3. Tables closed, the marker removed.
  kr_close(app);
  try {
    os::remove_file(app.path("\\krev02\\kr_in.use"));
  } catch (const os::FileError&) {
    // A marker that cannot be removed stays; the next start asks about it.
  }

  // 4. The maintainer's exit: the program stays at the maintainer's level with the settings saved.
  if (os::upper(app.vars.text("m_choice")) == "!" && maintainer_mode(app)) {
    app.scr.show_cursor(true);
    app.scr.clear(colours::nor(app));
    app.kb.arm_escape(true);
    app.kb.clear_bindings();
    for (int n = 3; n <= 10; ++n) app.kb.program_function_key(n, "");
    kr_box(app, 10, 15, 12, 64, "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA");
    app.scr.say(11, 17, "Maintainer exit.  F9 starts Krev again.", colours::nor(app));
    app.scr.refresh();
    try {
      if (app.save_settings) app.save_settings(app);
    } catch (const std::exception& e) {
      // The exception stops here, so a failed save still leads to the maintainer's ProgramEnd
      // below.
      kr_pop_e(app, std::string("The settings cannot be saved: ") + e.what());
    }
    throw ProgramEnd{exit_code, true};
  }

  // 5. The end.
  app.scr.clear(colours::nor(app));
  app.scr.refresh();
  app.vars.release_all();
  throw ProgramEnd{exit_code};
}

bool maintainer_level(App& app) {
  for (;;) {
    // A read may come back without a key; the loop then waits again instead of taking that as an
    // answer.
    std::optional<keys::Key> k = app.kb.read(0, false);
    if (k) return k->code == keys::kF9;
  }
}

}  // namespace krev::ui
