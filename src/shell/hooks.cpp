#include "shell/hooks.h"

#include "shell/settings.h"
#include "toolkit/calculator.h"
#include "toolkit/help.h"

namespace krev::shell {

void install_program_hooks(App& app) {
  app.tables.set_variables(&app.vars);
  app.flush_tables = [](App& a) { a.tables.flush(); };
  app.save_settings = [](App& a) { krev09a(a); };
  install_help_key(app);
  install_calendar_and_calculator(app);
}

}  // namespace krev::shell
