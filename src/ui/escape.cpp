/*
 * Runs the pause that a waiting Esc opens during long work. check_escape polls the keyboard and
 * calls kr_esc, which saves the screen state, asks for one key and puts everything back before
 * acting on it. Control then returns to the interrupted work or leaves by the GoToMainMenu
 * exception.
 */
#include "ui/escape.h"

#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/error_handler.h"
#include "ui/menu.h"
#include "ui/stacks.h"

namespace krev::ui {

void kr_esc(App& app, const std::string& lprog) {
  ModuleScope scope(app, "kr_esc");
  (void)lprog;
  // 1. Where output went; the environment saved; no interrupt while the handler runs.
  const int before = app.scr.active_window();
  const bool cursor = app.scr.cursor_shown();
  const auto device = app.scr.device();
  kr_esave(app, "Save");
  app.kb.arm_escape(false);
  ring_bell(app);
  app.scr.set_device(screen::Screen::Device::screen);
  app.scr.show_cursor(false);

  // 2. The window.
  screen::WindowSpec desc;
  desc.top = 4;
  desc.left = 25;
  // The border adds one row and one column: 4 + 5 + 1 = 10 leaves five rows inside.
  desc.bottom = 4 + 5 + 1;
  desc.right = 25 + 45 + 1;
  desc.border = screen::Border::single;
  desc.attr = colours::nor(app);
  const int win = app.scr.open_window(desc);
  app.scr.clear(desc.attr);
  app.scr.say(1, 3, "You just pressed escape.", desc.attr);
  kr_mnu(app, 4, 3, "", "", "<Any key>-to-resume   <G>o-to-MainMenu ^", 0);

  // 3. One key.
  app.kb.clear();
  int code = 0;
  // A read can come back without a key, so it is repeated until one arrives.
  for (;;) {
    std::optional<keys::Key> k = app.kb.read(0, false);
    if (k) {
      code = k->code;
      break;
    }
  }

  // 4. Everything as it was (the restore arms the interrupt again).
  app.scr.close_window(win);
  if (before != 0 && app.scr.window(before)) app.scr.activate(before);
  kr_esave(app, "Restore");
  app.scr.set_device(device);
  app.scr.show_cursor(cursor);

  // 5-7.
  if (code == 'G' || code == 'g' || code == keys::kEsc) go_to_main_menu(app, before);
  if (code == '!' && maintainer_mode(app)) maintainer_inspection(app);
}

void check_escape(App& app) {
  if (app.kb.escape_requested()) kr_esc(app);
}

}  // namespace krev::ui
