#include "shell/hooks.h"

#include "shell/settings.h"
#include "toolkit/calculator.h"
#include "toolkit/draw.h"
#include "toolkit/help.h"
#include "toolkit/menu.h"

namespace krev::shell {

void install_program_hooks(App& app) {
  app.tables.set_variables(&app.vars);
  app.flush_tables = [](App& a) { a.tables.flush(); };
  app.save_settings = [](App& a) { krev09a(a); };
  install_help_key(app);
  install_calendar_and_calculator(app);
  // Until the look-up windows exist, F2 offers what every screen has: the calendar and the
  // calculator, where their pop-up is allowed.
  app.f2_dispatcher = [](App& a) {
    if (f2::popup_allowed(a)) f2::popup(a);
    else ring_bell(a);
  };
}

}  // namespace krev::shell
