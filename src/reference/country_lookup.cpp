// The country look-up lu_cc1 (see krevlu.h).
#include <optional>

#include "platform/keycodes/key_codes.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/krevlu.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/lookup_list.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::reference {

using table::Table;

namespace {

// Order 1 is used below as the code order and order 2 as the name order, so the sequence of the
// two index files matters.
constexpr const char* kCountryOpen = "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry";
const ui::LookupShape kShape{0, 38, 6, 63, 5, 1, true};

}  // namespace

// Shows the countries in a box over the current screen, starting near the code already in the
// calling field, and writes the chosen row back to variables. Work area, table order and screen
// are put back on the way out.
void lu_cc1(ui::App& app) {
  const std::string f = lookup::field(app);
  const std::string var = ascii_lower(f);
  // The code is padded to two characters and stored back, so the variable keeps its full width
  // even if the user escapes.
  const std::string given = lookup::fill(ltrim(app.vars.text(var)), 2);
  app.vars.set(var, given);

  const int area = app.tables.selected();
  // Tells whether this call opened the table. One that was already open belongs to the caller and
  // must stay open.
  bool opened = false;
  try {
    opened = lookup::use_shared(app, "Ctry", kCountryOpen);
  } catch (const std::exception&) {
    // The guards below do not exist yet at this point, so the work area is reselected by hand.
    ui::ring_bell(app);
    app.tables.select(area);
    return;
  }
  Table& t = *app.tables.current();
  // Runs on every later exit, exceptions included. The table is looked up again by alias, and goes
  // back to code order even when it stays open.
  ui::OnExit close([&] {
    if (Table* c = app.tables.find("Ctry")) c->set_order(1);
    if (opened) app.tables.close("Ctry");
    app.tables.select(area);
  });
  t.set_order(1);
  std::string key = given;
  ui::krevseek(app, key);

  auto image = app.scr.save_image();
  // Covers an exit by exception. On the normal path the image is restored and reset further down,
  // which turns this guard into a no-op.
  ui::OnExit put_back([&] {
    if (image) app.scr.restore_image(image);
  });
  const screen::Attr nor = ui::colours::nor(app), inv = ui::colours::inv(app);
  app.scr.clear_rect(0, 0, 0, app.scr.cols() - 1, nor);
  app.scr.clear_rect(0, 55, 8, app.scr.cols() - 1, nor);

  auto draw = [&](int row, bool hl, bool last) {
    const char fill = last ? '_' : ' ';
    const bool by_name = t.order() == 2;
    // Drawing the highlighted row records its number in ghll, while other rows write back the
    // value already there.
    app.vars.set("ghll", hl ? static_cast<double>(row) : app.vars.number("ghll"));
    app.scr.say(row, 39, std::string(1, fill), nor);
    // The highlight falls on the column the table is ordered by, so the user can see what a find
    // will search.
    app.scr.say(row, 40, lookup::fill(t.get("ccode").text(), 6, fill), hl && !by_name ? inv : nor);
    app.scr.say(row, 46, lookup::fill(t.get("cname").text(), 17, fill), hl && by_name ? inv : nor);
  };
  ui::LookupList list(app, t, kShape, draw);
  auto frame = [&] {
    ui::draw_lookup_box(app, kShape, {{40, "ccode"}, {46, "cname"}});
    list.redraw();
  };
  frame();

  const std::string menu = ui::lookup_arrows_menu() + " " + ui::lookup_page_menu() + " <F>ind e<X>it";
  const std::string keyset = ui::lookup_move_keys() + ui::lookup_side_keys() + "FX" + ui::glyph::kF2;
  std::string k;
  for (;;) {
    ui::draw_lookup_menu(app, kShape, menu);
    app.kb.clear();
    k = ui::kr_ink(app, keyset, "0");
    const int code = static_cast<unsigned char>(k[0]);
    // F2 is accepted as a key but only redraws the menu.
    if (k[0] == ui::glyph::kF2) continue;
    // Of these three keys only Esc abandons the choice; X accepts the current row just as Enter
    // does.
    if (code == keys::kEnter || code == keys::kEsc || k == "X") break;
    if (list.move(code)) continue;
    if (code == keys::kLeft || code == keys::kRight) {
      // Returns to the current row before the order changes, so that the list is redrawn around
      // the same country.
      list.go_current();
      t.set_order(t.order() == 2 ? 1 : 2);
      list.redraw();
      continue;
    }
    if (k == "F") {
      const bool by_name = t.order() == 2;
      // The width follows the order: 16 characters for a name, 2 for a code.
      std::string typed(by_name ? 16 : 2, ' ');
      ui::Form form(app);
      if (by_name) {
        app.scr.say(kShape.bottom, 40, std::string("find") + '\x1A', ui::colours::hdg(app));
        form.text(kShape.bottom, 46, typed, 16).capitals();
      } else {
        form.text(kShape.bottom, 40, typed, 2).capitals();
        app.scr.say(kShape.bottom, 42, std::string(1, '\x1B') + "find", ui::colours::hdg(app));
      }
      ui::ReadEnd end = ui::kr_read(app, form);
      if (end != ui::ReadEnd::escape) {
        // Trailing blanks are cut so that a partly typed name can serve as a key. A blank entry
        // goes to the top instead.
        std::string seek = rtrim(typed);
        if (!seek.empty()) ui::krevseek(app, seek);
        else t.go_top();
      } else {
        list.go_current();
      }
      frame();
    }
  }

  // Needed before the fields are read below, since they come from whichever row the table stands
  // on.
  list.go_current();
  const bool accepted = k != std::string(1, static_cast<char>(keys::kEsc));
  // The old screen has to return before the fields are shown, or the restore would wipe out the
  // newly drawn values.
  app.scr.restore_image(image);
  image.reset();
  if (!accepted || list.empty()) return;
  const std::string code = lookup::fill(t.get("ccode").text(), 2);
  const std::string name = lookup::fill(t.get("cname").text(), 16);
  // This field takes the code alone; the name and the other variables stay untouched.
  if (f == "LCCODE") {
    app.vars.set("lccode", code);
    ui::show_field(app, "lccode", inv);
    return;
  }
  app.vars.set("mccode", code);
  app.vars.set("mcname", name);
  // When op1 exists, the choice also sets lset_cc and blanks lset_pc to eight characters.
  if (app.vars.has("op1")) {
    app.vars.set("lset_cc", code);
    app.vars.set("lset_pc", std::string(8, ' '));
  }
  ui::show_field(app, "mccode", inv);
  ui::show_field(app, "mcname", app.vars.has("op1") ? nor : ui::colours::hdg(app));
}

}  // namespace krev::reference
