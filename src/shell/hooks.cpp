#include "shell/hooks.h"

#include "output/print_files.h"
#include "shell/settings.h"
#include "ui/calculator.h"
#include "ui/draw.h"
#include "ui/help.h"
#include "ui/menu.h"

namespace krev::shell {

void install_program_hooks(ui::App& app) {
  app.tables.set_variables(&app.vars);
  app.flush_tables = [](ui::App& a) { a.tables.flush(); };
  app.save_settings = [](ui::App& a) { krev09a(a); };
  app.end_print_file = output::end_print_file;
  ui::install_help_key(app);
  ui::install_calendar_and_calculator(app);
  // Until the look-up windows exist, F2 offers what every screen has: the calendar and the
  // calculator, where their pop-up is allowed.
  app.f2_dispatcher = [](ui::App& a) {
    if (ui::f2::popup_allowed(a)) ui::f2::popup(a);
    else ui::ring_bell(a);
  };
}

}  // namespace krev::shell
