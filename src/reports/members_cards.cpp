/*
 * Prints cards with a name, centre and expiry date, or a single pattern card for lining up the
 * stock. krevrp26 first takes the report definition from krevrp99, then loops on a form: a pattern
 * returns to the form, while a run of cards ends the function. The records come from the table in
 * area 1, and area 2 holds krevcf for the centre lookup. The expiry date is kept in m_crd_dmmy, so
 * a later run offers it again.
 */
#include "reports/members_cards.h"

#include <filesystem>

#include "names/cf_table.h"
#include "output/print_files.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reports/report_frame.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/tables.h"

namespace krev::reports {

// "mar14" is passed on as "33mar14": the day beyond any month's end asks kr_dmmmy for the last
// day. A result that is not 7 characters long means the month was not understood.
std::optional<std::string> expiry_date(const Vars& vars, const std::string& mmmyy) {
  if (trim(mmmyy).empty()) return vars.text("m_dmmy");
  const std::string d = kr_dmmmy(vars, Value("33" + trim(mmmyy)));
  if (d.size() != 7) return std::nullopt;
  return d;
}

// Centres the text in the 30 columns from 11, ignoring trailing blanks: length 20 starts at 16,
// length 25 at 13. A text longer than 30 starts further left, so length 40 starts at 6.
int card_column(const std::string& line) { return 11 + (30 - static_cast<int>(rtrim(line).size())) / 2; }

std::vector<std::string> card_lines(const std::string& name, const std::optional<std::pair<std::string, std::string>>& centre,
                                    const std::string& expiry) {
  std::vector<std::string> out{rtrim(name)};
  if (centre) {
    out.push_back(rtrim(centre->first));
    out.push_back(trim(centre->second).empty() ? expiry : rtrim(centre->second) + ".  " + expiry);
  } else {
    // The empty second line keeps the expiry date on the third line of the card.
    out.emplace_back();
    out.push_back(expiry);
  }
  return out;
}

void krevrp26(ui::App& app) {
  const ReportDefinition def = krevrp99(app);
  Vars& v = app.vars;
  // A stored date is used only if it is text that kr_dmmmy can turn into 7 characters. The substr
  // calls below rely on that ddmmmyy shape.
  std::string expiry = v.get("m_crd_dmmy").is_text() && kr_dmmmy(v, Value(v.text("m_crd_dmmy"))).size() == 7
                           ? v.text("m_crd_dmmy")
                           : std::string("31dec97");
  const int tmr = static_cast<int>(v.number("m_pr_tmr", 0));
  for (;;) {
    ui::kr_clear(app);
    ui::kr_stit(app, 0, "N&A members' cards");
    const screen::Attr hdg = ui::colours::hdg(app);
    app.scr.say(7, 5, "Ensure that a tractor-feed printer is on-line and loaded", hdg);
    app.scr.say(8, 5, "with CARDS that are 1\" - 6\" deep and at least 5.5\" wide.", hdg);
    app.scr.say(12, 5, "What expiry date for cards? .................. " + expiry.substr(0, 2), hdg);
    app.scr.say(16, 5, "Patterns or Cards ? ..........................        P/C", hdg);
    // "31dec97" splits into the day "31", shown as plain text, and "dec97", which can be edited.
    std::string month = expiry.substr(2, 5), choice = "P";
    ui::Form form(app);
    form.text(12, 54, month, 5).name("m_crd_mmy").check([&] {
      if (ui::check_exempt(app)) return ui::kr_pg(app, true);
      const auto d = expiry_date(v, month);
      if (!d) return ui::kr_pg(app, false);
      // An accepted month changes the expiry date at once. The field is refilled because an empty
      // entry becomes the working date's month, and the day is redrawn because it lies outside the
      // field.
      expiry = *d;
      v.set("m_crd_dmmy", expiry);
      month = expiry.substr(2, 5);
      app.scr.say(12, 52, expiry.substr(0, 2), hdg);
      return ui::kr_pg(app, true);
    });
    form.text(16, 54, choice, 1).name("m_crd_pc").capitals().check([&] {
      return ui::kr_valid(app, choice == "P" || choice == "C");
    });
    // Escape prints nothing, but a date the check has accepted stays in m_crd_dmmy.
    if (ui::kr_read(app, form) == ui::ReadEnd::escape) return;
    if (choice == "P") {
      output::kr_pr1(app, "N", "N&A members' cards");
      output::pr_say(app, tmr + 1, 11, "......member's full name......");
      output::pr_say(app, tmr + 2, 11, "......centre's full name......");
      output::pr_say(app, tmr + 3, 11, "..centre's country...  " + expiry);
      output::kr_pr2(app);
      continue;
    }
    output::kr_pr1(app, "N", "N&A members' cards");
    table::Table* cf = nullptr;
    // Without krevcf the cards are still printed, with no centre lines.
    if (std::filesystem::exists(app.cwd / "krevcf.dbf")) {
      app.tables.select(2);
      ui::kr_close(app, "Rp");
      app.tables.select(2);
      ui::open_direct(app, names::kCfOpenText, false);
      cf = app.tables.current();
    }
    app.tables.select(1);
    table::Table* t = app.tables.current();
    long progress = 0;
    bool first = true;
    if (t) {
      for (t->go_top(); !t->eof(); t->skip()) {
        ui::kr_pcnt1(app, progress, 14, 28);
        std::optional<std::pair<std::string, std::string>> centre;
        const std::string cen = rtrim(t->get("cen").text());
        if (cf && !cen.empty()) {
          // The key is padded on the left to 3 characters, and the found record must carry exactly
          // that key.
          const std::string key = pad_left(cen, 3);
          if (cf->seek(Value(key)) && cf->get("cen_flg").text() == key)
            centre = std::make_pair(cf->get("cf_ln1").text(), cf->get("cf_ln2").text());
        }
        const auto lines = card_lines(t->get("name").text(), centre, expiry);
        if (!first) output::pr_say(app, tmr, 0, "");  // a new card, a new page
        first = false;
        for (size_t i = 0; i < lines.size(); ++i)
          output::pr_say(app, tmr + 1 + static_cast<int>(i), card_column(lines[i]), rtrim(lines[i]));
      }
    }
    // Going back to the top row starts another card, this one describing the definition.
    int r = tmr;
    output::pr_say(app, r++, 11, def.mtit);
    const auto inc = content_lines(def.linc);
    // The first line is printed even when empty; later empty ones are skipped and take up no row.
    for (size_t i = 0; i < inc.size(); ++i)
      if (i == 0 || !inc[i].empty()) output::pr_say(app, r++, 11, inc[i]);
    const auto seq = sequence_lines(def.lseq);
    for (size_t i = 0; i < seq.size(); ++i)
      if (i == 0 || !seq[i].empty()) output::pr_say(app, r++, 11, seq[i]);
    output::pr_say(app, r, 11,
                   "count " + std::to_string(def.mcnt) + ", on " + v.text("m_dmmy") + ", stat-date " + v.text("m_sta_dmmy"));
    if (cf) ui::kr_close(app, "Cf");
    v.set("m_crd_dmmy", expiry);
    app.tables.select(1);
    output::kr_pr2(app);
    return;
  }
}

}  // namespace krev::reports
