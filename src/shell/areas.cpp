/*
 * Turns a letter of the main menu into a running part of the program. The table is built afresh by
 * each call of areas(), and find_area() hands back a pointer into the caller's copy. That row then
 * goes to run_area(), which calls its routine or falls back to the message.
 */
#include "shell/areas.h"

#include "reference/housekeeping.h"
#include "reference/krevfx1_reindex.h"
#include "shell/hooks.h"
#include "dates/dates_screen.h"
#include "interchange/kr_imex1.h"
#include "interchange/kr_w0_website.h"
#include "names/krev35a_option_c.h"
#include "names/krevna0_na_screen.h"
#include "names/na_save.h"
#include "output/file_browse.h"
#include "reports/krev30a_hub.h"
#include "transactions/krev70a_tran_screen.h"
#include "ui/menu.h"

namespace krev::shell {

std::vector<Area> areas() {
  // N and T both run recover_na_save before their root, so it comes first whichever of the two is
  // entered.
  return {
      {'C', "krev35a", "The Cen-&-Flags menu is", [](ui::App& app) { names::krev35a(app); }},
      {'D', "krev13a", "Dates are", [](ui::App& app) { dates::krev13a(app, "Ask"); }},
      {'E', "krev30a", "Extracts and reports are", [](ui::App& app) { reports::krev30a(app); }},
      {'F', "kr_fb1", "File browsing is", [](ui::App& app) { output::kr_fb1(app); }},
      {'H', "krev90a", "Housekeeping is", [](ui::App& app) { reference::krev90a(app); }},
      {'I', "kr_imex1", "Importing and exporting are", [](ui::App& app) { interchange::kr_imex1(app); }},
      {'N', "krevna0", "Names & Addresses are", [](ui::App& app) { names::recover_na_save(app); names::krevna0(app); }},
      {'R', "krevfx1", "Reindex and check are", [](ui::App& app) { reference::krevfx1(app, reindex_hooks()); }},
      {'T', "krev70a", "Transactions are", [](ui::App& app) { names::recover_na_save(app); transactions::krev70a(app); }},
      {'W', "kr_w0", "Website processing is", [](ui::App& app) { interchange::kr_w0(app); }},
  };
}

// The result points into TABLE, so TABLE must outlive it; a temporary areas() passed here would
// leave it dangling after the statement.
const Area* find_area(const std::vector<Area>& table, char key) {
  for (const Area& a : table)
    if (a.key == key) return &a;
  return nullptr;
}

std::string not_available_message(const Area& area) {
  return " " + area.subject + " not available in this version.  <Any key>";
}

void run_area(ui::App& app, const Area& area) {
  // An empty std::function tests false here; calling one would throw std::bad_function_call.
  if (area.run) {
    area.run(app);
    return;
  }
  ui::ModuleScope scope(app, area.module);
  ui::kr_mnu(app, 24, 0, "", "0", not_available_message(area), 0);
}

}  // namespace krev::shell
