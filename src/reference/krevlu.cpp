/*
 * Chooses and runs the F2 look-up window for the field being edited, and holds the small helpers
 * the windows share. krevlu maps the field name to a window, saves the environment, runs the
 * window and restores on the way out. The helpers leave a table the caller already had open as
 * they found it, and close one they opened themselves.
 */
#include "reference/krevlu.h"

#include "names/state_postcode.h"

#include "platform/table/table.h"
#include "platform/value/text.h"
#include "platform/keycodes/key_codes.h"
#include "ui/draw.h"
#include "ui/scopes.h"
#include "ui/stacks.h"
#include "ui/tables.h"

namespace krev::reference {

using table::Table;

namespace lookup {

std::string fill(std::string_view text, int width, char fill_char) {
  std::string s = rtrim(std::string(text));
  if (static_cast<int>(s.size()) > width) s.resize(static_cast<size_t>(std::max(0, width)));
  s.append(static_cast<size_t>(width - static_cast<int>(s.size())), fill_char);
  return s;
}

std::string field(const ui::App& app) { return ascii_upper(trim(app.field_name)); }

bool use_shared(ui::App& app, const std::string& alias, const std::string& open_text) {
  if (app.tables.select(alias)) return false;
  // Area 0 stands for a free work area, so the open does not push out the table the caller has
  // selected.
  app.tables.select(0);
  ui::open_direct(app, open_text, false);
  return true;
}

std::string postal_division(ui::App& app, std::string_view ccode, std::string_view pcode) {
  return names::krevpd2(app, std::string(ccode), std::string(pcode));
}

std::string country_name(ui::App& app, std::string_view ccode) {
  const int area = app.tables.selected();
  bool opened = false;
  try {
    opened = use_shared(app, "Ctry", "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry");
  } catch (const std::exception&) {
    // use_shared has already moved to another work area when the open fails, so the caller's area
    // is put back here too.
    app.tables.select(area);
    return std::string(16, ' ');
  }
  Table* t = app.tables.current();
  const int order = t->order();
  const long at = t->recno();
  t->set_order(1);
  std::string key = fill(ltrim(std::string(ccode)), 2);
  ui::krevseek(app, key);
  std::string name = t->eof() ? std::string() : t->get("cname").text();
  // A table opened here is just closed; one that was the caller's gets its order and record back.
  if (opened) {
    app.tables.close();
  } else {
    t->set_order(order);
    t->go_to(static_cast<uint32_t>(at));
  }
  app.tables.select(area);
  return fill(name, 16);
}

}  // namespace lookup

bool krevlu(ui::App& app, const std::string& kind) {
  ui::ModuleScope scope(app, "krevlu");
  app.vars.set("ghll", 0.0);
  const std::string f = lookup::field(app);
  if (f == "MMCODE" || f == "MALIAS1" || f == "MALIAS2" || f == "MALIAS3") {
    if (app.f2_dispatcher) app.f2_dispatcher(app);
    return true;
  }
  enum { none, country, postcode, centre_flag, snippet } which = none;
  if (f == "MCCODE" || f == "LCCODE") which = country;
  else if (f == "MPCODE") which = postcode;
  else if (f == "MCEN" || f == "MFLAGS" || f.ends_with("SUB")) which = centre_flag;
  else if (f == "MINC" || f == "MSEQ" || f == "LPAR") which = snippet;
  // Leaves before anything is saved, so an unlisted field costs no save and restore.
  if (which == none) return true;

  ui::kr_esave(app, "S");
  ui::OnExit back([&app] { ui::kr_esave(app, "R"); });
  // No F2 inside a look-up.
  ui::BindingsScope bindings(app);
  app.kb.bind(keys::kF2, [&app] { ui::ring_bell(app); });
  switch (which) {
    case country: lu_cc1(app); break;
    case postcode: lu_pc1(app); break;
    case centre_flag: lu_cf1(app); break;
    case snippet: lu_ext1(app, kind); break;
    case none: break;
  }
  return true;
}

}  // namespace krev::reference
