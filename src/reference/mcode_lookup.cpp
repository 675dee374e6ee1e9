// The member-code look-up kr_lu1 (see krevlu.h).
#include "names/full_name.h"
#include "names/name_tables.h"
#include "names/na_table.h"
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
#include "ui/stacks.h"
#include "ui/tables.h"

namespace krev::reference {

using table::Table;

namespace {

const ui::LookupShape kShape{5, 10, 20, 72, 14, 1, true};
// The comparison is with capitals only. An alias record, marked with a small "y", fails all three
// tests and is not listed.
constexpr const char* kRealRecords = "aok = \"Y\" .or. aok = \"N\" .or. aok = \"D\"";

}  // namespace

// VALUE gives the code on which the list opens and receives the chosen one. It is written only at
// the very end, so Esc or an empty list leaves it unchanged.
void kr_lu1(ui::App& app, std::string& value) {
  ui::ModuleScope scope(app, "kr_lu1");
  const int area = app.tables.selected();
  Table* na = app.tables.find("Na");
  if (!na) na = &names::use_na_table(app);
  app.tables.select(std::string("Na"));

  // The N&A table as the caller had it, put back however the look-up ends.
  const bool was_eof = na->eof();
  const long rec = na->recno();
  const int order = na->order();
  const std::string filter = na->filter();
  // The position goes back last, after filter and order. A record number beyond the present count
  // is treated like the end of the table. The table is looked up again by alias, and if it is gone
  // only the work area is selected.
  ui::OnExit restore([&] {
    if (Table* t = app.tables.find("Na")) {
      t->set_filter(filter);
      t->set_order(order);
      if (was_eof || rec > static_cast<long>(t->reccount())) t->go_past_end();
      else t->go_to(static_cast<uint32_t>(rec));
    }
    app.tables.select(area);
  });
  na->set_order(1);
  na->set_filter(kRealRecords);
  std::string key = value;
  ui::kr_fnd(app, "*", key);

  ui::CursorScope cursor(app, false);
  ui::kr_ssave(app, "S");
  ui::OnExit pop([&] { ui::kr_ssave(app, "R"); });

  // If the name tables cannot be loaded, the names are drawn with an empty set of noise words and
  // the look-up still works.
  const names::NoiseWords* noise = nullptr;
  try {
    noise = &names::name_tables(app).noise;
  } catch (const std::exception&) {
  }
  static const names::NoiseWords kNone;
  const screen::Attr nor = ui::colours::nor(app), inv = ui::colours::inv(app), fls = ui::colours::fls(app);
  app.scr.clear_rect(4, 9, 22, 73, nor);
  auto draw = [&](int row, bool hl, bool last) {
    const char fill = last ? '_' : ' ';
    const std::string mcode = na->get("mcode").text();
    std::string full = names::kr_grt2(noise ? *noise : kNone, mcode, na->get("name").text(), na->get("addr1").text());
    full = rtrim(full);
    if (full.size() > 47) full.resize(47);
    // At most 36 fill characters follow the name. "Bob Baker" has 9, so it gets 36 and ends at 45;
    // a name of 20 gets 27 and fills all 47.
    full += std::string(std::min<size_t>(36, 47 - full.size()), fill);
    app.scr.say(row, 11, std::string(2, fill), nor);
    app.scr.say(row, 13, lookup::fill(mcode, 9, fill), hl ? inv : nor);
    app.scr.say(row, 22, lookup::fill(full, 47, ' '), nor);
    // Column 21 is the last of the nine that the code's field covers, so the star must be drawn
    // after the code.
    if (na->get("aok").text() != "Y") app.scr.say(row, 21, "*", fls);
    if (hl) app.vars.set("ghll", static_cast<double>(row));
  };
  ui::LookupList list(app, *na, kShape, draw);
  auto frame = [&] {
    ui::draw_lookup_box(app, kShape, {{13, "mcode"}, {22, "name"}});
    list.redraw();
  };
  frame();

  const std::string menu = std::string("{\x19\x18} {\x19pg\x18} {F}ind  ") + ui::glyph::kEnter + "e{X}it";
  const std::string keyset = ui::lookup_move_keys() + "FX" + ui::glyph::kF2;
  std::string k;
  for (;;) {
    ui::draw_lookup_menu(app, kShape, menu);
    k = ui::kr_ink(app, keyset, "0");
    const int code = static_cast<unsigned char>(k[0]);
    if (k[0] == ui::glyph::kF2) {
      ui::kr_beep(app);
      continue;
    }
    if (code == keys::kEnter || code == keys::kEsc || k == "X") break;
    if (list.move(code)) continue;
    if (k == "F") {
      std::string typed(6, ' ');
      ui::Form form(app);
      form.text(kShape.bottom, 13, typed, 6).capitals();
      app.scr.say(kShape.bottom, 19, std::string(1, '\x1B') + "find", ui::colours::hdg(app));
      // A find leaves the table on the record it reached; after Esc, go_current returns it to the
      // highlighted one. The frame is then drawn again, because the entry field covered its bottom
      // line.
      if (ui::kr_read(app, form) != ui::ReadEnd::escape) {
        std::string seek = typed;
        ui::kr_fnd(app, "*", seek);
      } else {
        list.go_current();
      }
      frame();
    }
  }
  // Drawing reads a record for each row, so the table is put back on the highlighted one before
  // its code is taken.
  list.go_current();
  if (k != std::string(1, static_cast<char>(keys::kEsc)) && !list.empty()) value = na->get("mcode").text();
}

}  // namespace krev::reference
