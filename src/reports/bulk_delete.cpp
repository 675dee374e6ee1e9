/*
 * Sets the members of the current extract to deleted after one confirmation screen, then reports
 * the outcome. krevdel1 runs the dialogue; bulk_delete_extract gathers the codes from krevnax,
 * opens the N&A table, seeks each code and asks bulk_deletes whether the record found may change.
 * Each code lands in exactly one counter, so the four figures of a report add up to the number of
 * codes read.
 */
#include "reports/bulk_delete.h"

#include "names/na_table.h"
#include "platform/keycodes/key_codes.h"
#include "platform/table/errors.h"
#include "platform/value/text.h"
#include "reports/sheet_exchange.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::reports {

// An aok of "N" does not keep a member from deletion. Any notes indicator besides N, n and blank
// does, "!" and "P" as much as "Y".
bool bulk_deletes(const names::NaRecord& rec) {
  if (names::is_alias(rec) || rec.aok == "D") return false;
  const std::string notes = trim(rec.notes);
  if (!(notes.empty() || notes == "N" || notes == "n")) return false;
  return !rec.any_status();
}

BulkDeleteCount bulk_delete_extract(ui::App& app) {
  BulkDeleteCount c;
  std::vector<std::string> codes;
  // Codes are brought to six characters, the form in which they are sought and compared with
  // rec.mcode below.
  for_each_record(app, "krevnax", "NAX", [&](const table::Table& t) { codes.push_back(fit(rtrim(t.get("mcode").text()), 6)); });
  const auto na_table = open_na_for_exchange(app, true);
  table::Table& na = *na_table;
  const std::string today = fit(trim(app.vars.text("m_yymd")), 8);
  for (const std::string& mcode : codes) {
    if (!na.seek(Value(mcode))) {
      ++c.not_found;
      continue;
    }
    names::NaRecord rec = names::read_na(na);
    // The code of a member who has moved may lead to an alias record; it is counted as not found
    // and left unwritten.
    if (rec.mcode != mcode || names::is_alias(rec)) {
      ++c.not_found;
      continue;
    }
    // This test has to precede bulk_deletes, which refuses "D" as well: without it these members
    // would be counted as kept.
    if (rec.aok == "D") {
      ++c.already;
      continue;
    }
    if (!bulk_deletes(rec)) {
      ++c.kept;
      continue;
    }
    na.replace({{"aok", Value(std::string("D"))}, {"hit_yymd", Value(today)}});
    ++c.deleted;
  }
  na.close();
  return c;
}

std::vector<std::string> bulk_delete_lines(const BulkDeleteCount& c) {
  return {std::to_string(c.deleted) + " N&As set to AOK D,",
          std::to_string(c.kept) + " kept for their Notes or live Transactions,",
          std::to_string(c.already) + " deleted already,",
          std::to_string(c.not_found) + " not found as members in krevN&A."};
}

void krevdel1(ui::App& app) {
  ui::ModuleScope scope(app, "krevdel1");
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "*Bulk delete N&As (set AOK to D)");
  const screen::Attr nor = ui::colours::nor(app);
  const char* lines[] = {"This option sets AOK to D (deleted) on",
                         "every krevN&A record which:",
                         "- is present on krevNAX",
                         "- has no Notes",
                         "- has no live Transactions.",
                         "",
                         "To actually remove N&A records with aok=[D],",
                         "you need to run an N&A Trim (MainMenu | N | T)."};
  int row = 6;
  for (const char* l : lines) app.scr.say(row++, 18, l, nor);
  ui::krevmsg(app, "^Continue   e~Xit");
  // Any answer but C, Esc included, leaves before a table is opened.
  if (app.vars.text("m_opt") != "C" || app.kb.last_key() == keys::kEsc) return;
  ui::kr_close(app);
  ui::kr_clrto(app, 5, 0, 23, 79);
  ui::kr_box(app, 9, 28, 13, 52);
  app.scr.say(10, 31, "Working.   ", ui::colours::hdg(app));
  app.scr.say(11, 31, "Please wait.", ui::colours::hdg(app));
  app.scr.refresh();
  BulkDeleteCount c;
  // Only a busy table is reported here; other errors pass on to the caller.
  try {
    c = bulk_delete_extract(app);
  } catch (const table::TableBusy& e) {
    ui::kr_pop_e(app, std::string(e.what()) + "  Nothing was deleted.");
    ui::kr_close(app);
    return;
  }
  ui::kr_clrto(app, 5, 0, 23, 79);
  row = 9;
  for (const std::string& l : bulk_delete_lines(c)) app.scr.say(row++, 18, l, nor);
  ui::kr_mnu(app, 24, 0, "", "0", " Any key", 0);
  ui::kr_close(app);
}

}  // namespace krev::reports
