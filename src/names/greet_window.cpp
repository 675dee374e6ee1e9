/*
 * Shows the salutation and the label of the current record and lets a key turn its per_ent between
 * person and entity. kr_grt5 runs a loop: it reads the record anew, builds the salutation through
 * kr_grt1, works out whether a change to a person is barred, draws both boxes and waits for a key.
 * E or P stores the other letter and goes round again, so the boxes follow the record. After the
 * loop Esc is undone, mper_ent is set, a net change is dated and the pattern counts are saved.
 */
#include "names/greet_window.h"

#include <optional>

#include "names/address_block.h"
#include "names/greeting.h"
#include "names/krevna0_na_screen.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::names {

namespace {

constexpr int kGreetWidth = 30;
constexpr int kGreetLines = 3;
// Less than the 90 cells of the box, because wrapping at words leaves line ends unused.
constexpr size_t kGreetChars = 75;
constexpr int kMenuCol = 70;

// The mark can stand in the middle, as in "Dear John &  odd <I>", so the whole text is searched.
bool odd(const std::string& salutation) { return salutation.find("odd <") != std::string::npos; }

// A box of ROWS lines of 30 characters at (TOP, NaPlaces::greet_col) of the N&A window, its title
// on the top border, LINES inside it.
void draw_box(ui::App& app, int top, int rows, const std::string& title, const std::vector<std::string>& lines) {
  const screen::Attr hdg = ui::colours::hdg(app), nor = ui::colours::nor(app);
  const int left = NaPlaces::greet_col, right = left + kGreetWidth + 1;
  app.scr.clear_rect(top, left, top + rows + 1, right, nor);
  ui::kr_box(app, top, left, top + rows + 1, right);
  app.scr.say(top, left + 1 + (kGreetWidth - static_cast<int>(title.size())) / 2, title, hdg);
  for (int i = 0; i < static_cast<int>(lines.size()) && i < rows; ++i)
    app.scr.say(top + 1 + i, left + 1, fit(lines[static_cast<size_t>(i)], kGreetWidth), nor);
}

// The two boxes at the right of the N&A window: the salutation, and the label below it.
void show_boxes(ui::App& app, const std::vector<std::string>& greeting, const AddressBlock& block) {
  draw_box(app, NaPlaces::list_row, kGreetLines, " Greeting ", greeting);
  std::vector<std::string> label;
  for (const AddressRow& r : block.rows) label.push_back(r.text);
  // The Greeting box takes 3 lines and 2 borders, so this one starts 5 rows lower: with list_row
  // at 8, its title is on row 13. An empty label still gets one inner row.
  draw_box(app, NaPlaces::list_row + kGreetLines + 2, std::max(1, static_cast<int>(label.size())), " Label ", label);
}

}  // namespace

std::vector<std::string> greeting_lines(const std::string& salutation) {
  std::vector<std::string> lines = ui::wrap_text(salutation.substr(0, std::min(salutation.size(), kGreetChars)), kGreetWidth);
  if (lines.size() > static_cast<size_t>(kGreetLines)) lines.resize(kGreetLines);
  return lines;
}

void kr_grt5(ui::App& app) {
  ui::ModuleScope scope(app, "kr_grt5");
  table::Table* t = app.tables.find("Na");
  if (!t || t->eof()) {
    ui::ring_bell(app);
    return;
  }
  app.tables.select("Na");
  NameTables* tables = nullptr;
  try {
    tables = &name_tables(app);
  } catch (const table::TableError& e) {
    ui::kr_mnu(app, NaPlaces::menu_row, 0, "*", "0",
               " The greeting tables cannot be read: " + std::string(e.what()) + "  <Any key>", NaPlaces::cols - 1);
    return;
  }

  // Taken before the first turn: Esc and the test for a net change both go by this letter, not by
  // that of the turn before.
  const std::string remembered = read_na(*t).per_ent;
  std::string key;
  for (;;) {
    NaRecord rec = read_na(*t);
    const bool person = rec.per_ent == "P";
    app.scr.clear_rect(NaPlaces::name_row, NaPlaces::per_ent_col, NaPlaces::name_row, NaPlaces::per_ent_col + 5,
                       ui::colours::nor(app));
    app.scr.say(NaPlaces::name_row, NaPlaces::per_ent_col, person ? "PERSON" : "ENTITY", ui::colours::inv(app));

    const std::string salutation = kr_grt1(*tables, rec);
    if (odd(salutation)) ui::ring_bell(app);
    // Whether this N&A may become a person: not with contact persons, nor with a name that
    // gives no proper person greeting.
    bool locked = false;
    // The greeting as "P" is a trial that leaves the record alone, though it can raise pattern
    // counts like the real one. A G line is answered in kr_grt1 before the name is tried, so an
    // odd name behind it does not lock.
    if (!person) locked = rec.comms.find('P') != std::string::npos || odd(kr_grt1(*tables, rec, std::string("P")));

    const AddressBlock block = kr_n_a1(app);
    {
      ui::SavedScreen picture(app);
      show_boxes(app, greeting_lines(salutation), block);
      app.scr.clear_rect(NaPlaces::menu_row, 0, NaPlaces::menu_row, NaPlaces::cols - 1, ui::colours::nor(app));
      std::string keyset;
      if (locked) {
        ui::kr_mnu(app, NaPlaces::menu_row, kMenuCol, "", "", "<Any key>", NaPlaces::cols - 1);
      } else {
        const std::string offer = person ? "Change PERSON to {E}NTITY  {" : "Change ENTITY to {P}ERSON  {";
        // The offer ends in an open brace that is closed here, around the Enter sign.
        ui::kr_mnu(app, NaPlaces::menu_row, kMenuCol, "", "", offer + ui::glyph::kEnter + "}e{X}it", NaPlaces::cols - 1);
        keyset = person ? "EX" : "PX";
      }
      key = ui::kr_ink(app, keyset, "0");
      app.vars.set("m_cmenu", std::string());
    }
    // Locked, the empty keyset lets P through as any key, so the lock must be asked again here.
    if (!locked && ((person && key == "E") || (!person && key == "P"))) {
      t->replace("per_ent", Value(std::string(person ? "E" : "P")));
      continue;
    }
    break;
  }

  // Has to come before the record is read again: with the old letter back, the comparison below
  // finds no change and hit_yymd stays.
  if (key == std::string(1, static_cast<char>(keys::kEsc))) t->replace("per_ent", Value(remembered));
  const NaRecord rec = read_na(*t);
  app.vars.set("mper_ent", rec.per_ent);
  draw_per_ent(app, rec.per_ent);
  if (rec.per_ent != remembered) {
    const std::string yymd = fit(app.vars.text("m_yymd"), 8);
    t->replace("hit_yymd", Value(yymd));
    draw_hit_date(app, yymd);
  }
  try {
    save_greeting_counts(app.home, tables->patterns);
  } catch (const table::TableError&) {
    // The counts are statistics only; a kr_attrs that cannot be written keeps its old counts.
  }
}

}  // namespace krev::names
