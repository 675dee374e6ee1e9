/*
 * Runs a menu from a list of entries: each pass draws the entries, asks for one key, runs the
 * matching entry's function and starts again, until X or an empty option. The settings are read
 * afresh on each pass, so a change made by a screen shows at the next drawing. One visibility test
 * serves both drawing and choosing, which keeps a hidden entry from being run. The caller may pass
 * its own list, with other functions or none.
 */
#include "reference/housekeeping.h"
#include "platform/value/text.h"

#include "reference/attrs_grid.h"
#include "reference/colours_screen.h"
#include "reference/country_screen.h"
#include "reference/krevtz1_tz_screen.h"
#include "reference/noise_screen.h"
#include "reference/organisation.h"
#include "ui/colours.h"
#include "platform/value/date_forms.h"
#include "ui/draw.h"
#include "reference/fonts_screen.h"
#include "reference/krevpc1_postcode_screen.h"
#include "reference/krevpd1_pdiv_screen.h"
#include "ui/menu.h"

namespace krev::reference {

namespace {

bool maintainer(const ui::App& app) { return app.vars.logical("m_test"); }

// The text an entry shows, as the settings now stand.
std::string entry_text(const ui::App& app, char key) {
  switch (key) {
    case '1': return maintainer(app) ? "1  Maintain COUNTRY     file" : "1  View     COUNTRY     file";
    case '2': return "2  Maintain TIME ZONES  file";
    case '3': return "3  Maintain PDIV        file";
    case '4': return postcode_entry_text(app.vars.text("m_cpcode"));
    case 'C': return "C  Colors";
    case 'F': return "F  Fonts";
    case 'N': return "N  Noise words";
    case 'U': return "U  User/CATs/Options";
    case 'G': return "G  Greeting attributes";
    default: return "";
  }
}

bool shown(const ui::App& app, const HousekeepingEntry& e) { return !e.maintainer_only || maintainer(app); }

}  // namespace

std::vector<HousekeepingEntry> housekeeping_entries() {
  return {
      {'1', 8, "krevctry", "The country file is", [](ui::App& app) { krevctry(app); }},
      {'2', 9, "krevtz1", "The time-zone file is", [](ui::App& app) { krevtz1(app); }},
      {'3', 10, "krevpd1", "The postal-division file is", [](ui::App& app) { krevpd1(app); }},
      {'4', 11, "krevpc1", "The postcode file is", [](ui::App& app) { krevpc1(app); }},
      {'C', 13, "krevcl1", "Colors are", [](ui::App& app) { krevcl1(app); }},
      {'F', 14, "kr_font", "Fonts are", [](ui::App& app) { kr_font(app); }},
      {'N', 15, "kr_nse1", "Noise words are", [](ui::App& app) { kr_nse1(app); }},
      {'U', 17, "krev92a", "User/CATs/Options are", [](ui::App& app) { krev92a(app); }},
      {'G', 20, "kr_grt9", "Greeting attributes are", [](ui::App& app) { kr_grt9(app); }, true},
  };
}

std::string housekeeping_version_line(const ui::App& app) {
  const Value& released = app.vars.get("m_ver_in");
  const std::string when = released.is_date() ? kr_dmmmy(app.vars, released) : app.vars.text("m_ver_in");
  return "You are running Krev02 version " + app.vars.text("m_ver") + " released " + when;
}

std::string postcode_entry_text(const std::string& m_cpcode) {
  std::string owner = rtrim(m_cpcode) + "'s";
  // The width is held at five so that PCODE stays in its column: "AU's" gains one blank, while
  // "NZL's" fills the five and touches PCODE.
  owner.resize(5, ' ');
  return "4  Maintain " + owner + "PCODE  file";
}

std::string housekeeping_line(bool maintainer) {
  return std::string("^1 ^2 ^3 ^4 ^C ^F ^N ^U") + (maintainer ? " ^G" : "") + "   e~Xit";
}

std::string housekeeping_not_available(const HousekeepingEntry& entry) {
  return " " + entry.subject + " not available in this version.  <Any key>";
}

void draw_housekeeping(ui::App& app, const std::vector<HousekeepingEntry>& entries) {
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "*Housekeeping");
  const std::string version = housekeeping_version_line(app);
  // Kept as a fraction until each column is cut to a whole number. With 49 characters half is
  // 24.5, so the text starts at 15 (from 15.5) and the box runs from 14 to 65; halving in whole
  // numbers would start the text at 16.
  const double half = static_cast<double>(version.size()) / 2;
  ui::kr_box(app, 3, static_cast<int>(39 - half), 5, static_cast<int>(41 + half));
  app.scr.say(4, static_cast<int>(40 - half), version, ui::colours::nor(app));
  for (const HousekeepingEntry& e : entries) {
    if (!shown(app, e)) continue;
    // Entry 1 changes both its wording and its colour with m_test, so entry_text and this test
    // must agree on the mode.
    const bool alert = e.key == 'G' || (e.key == '1' && maintainer(app));
    app.scr.say(e.row, kHousekeepingCol, entry_text(app, e.key), alert ? ui::colours::fls(app) : ui::colours::nor(app));
  }
}

void krev90a(ui::App& app) { krev90a(app, housekeeping_entries()); }

void krev90a(ui::App& app, const std::vector<HousekeepingEntry>& entries) {
  ui::ModuleScope scope(app, "krev90a");
  for (;;) {
    draw_housekeeping(app, entries);
    app.vars.set("m_prv_msg", "");
    ui::krevmsg(app, housekeeping_line(maintainer(app)));
    // krevmsg leaves the key in m_opt. It is copied before a screen runs, because that screen may
    // ask for options of its own.
    const std::string choice = app.vars.text("m_opt");
    app.vars.set("m_choice", choice);
    if (choice == "X" || choice.empty()) return;
    for (const HousekeepingEntry& e : entries) {
      if (e.key != choice[0] || !shown(app, e)) continue;
      if (e.run) {
        e.run(app);
      } else {
        // The message is shown under the entry's own module name, which lasts until the end of
        // this block.
        ui::ModuleScope inner(app, e.module);
        ui::kr_mnu(app, 24, 0, "", "0", housekeeping_not_available(e), 0);
      }
      // The first entry with the key wins, so keys should be unique within a list.
      break;
    }
  }
}

}  // namespace krev::reference
