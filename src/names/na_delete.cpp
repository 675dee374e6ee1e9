/*
 * Marks the N&A shown as deleted or active again, and rewrites the N&A table without the dropped
 * records. krevna2 works on the open table at its current record, while krevna1 closes that table,
 * hands the folder to trim_na_table and opens the result in the same work area. Past their
 * refusals both end in krevna3, which redraws the screen for the record the table then stands on,
 * so the position has to be settled before that call.
 */
#include "names/na_delete.h"

#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "names/krevna0_na_screen.h"
#include "names/na_find.h"
#include "names/na_table.h"
#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::names {

using table::Table;

namespace {

constexpr int kRow = NaPlaces::menu_row;

// One field that is not blank is enough: "-2" in stat_m alone refuses a delete.
bool has_status(const NaRecord& r) {
  for (const std::string* s : {&r.stat_a, &r.stat_b, &r.stat_f, &r.stat_l, &r.stat_m, &r.stat_n, &r.stat_p,
                               &r.stat_r, &r.stat_s})
    if (!is_blank(*s)) return true;
  return false;
}

// Only these three letters count, so "N" or a blank does not stand in the way of a delete.
bool has_notes(const NaRecord& r) {
  const std::string n = trim(r.notes);
  return n == "P" || n == "Y" || n == "!";
}

void message(ui::App& app, const std::string& text) {
  app.vars.set("m_prv_msg", std::string());
  ui::krevmsg(app, text, kRow, 1, NaPlaces::cols - 1);
}

}  // namespace

void krevna2(ui::App& app) {
  ui::ModuleScope scope(app, "krevna2");
  Table* t = app.tables.find("Na");
  if (!t) return;
  app.tables.select("Na");
  if (t->eof()) {
    ui::ring_bell(app);
    return;
  }
  NaRecord rec = read_na(*t);
  const bool undelete = rec.aok == "D";
  // Only a delete can be refused here; an undelete goes straight to the confirmation.
  if (!undelete) {
    if (has_status(rec)) {
      message(app, "*This member has current TRANsactions.  Any ^k^e^y to continue");
      return;
    }
    if (has_notes(rec)) {
      message(app, "*This member has Notes.  Any ^k^e^y to continue");
      return;
    }
  }
  const std::string p = std::string("     Press ") + ui::glyph::kEnter + " to confirm " +
                        (undelete ? "undelete" : "delete and skip to next \"delete-able\"");
  app.scr.clear_rect(kRow, 0, kRow, NaPlaces::cols - 1, ui::colours::nor(app));
  app.scr.say(kRow, 0, p, ui::colours::hdg(app));
  // The field starts out holding the member code, so Enter alone confirms, and a different code
  // typed over it cancels with a bell.
  std::string code = fit(rec.mcode, 6);
  ui::Form f(app);
  f.text(kRow, static_cast<double>(p.size()) + 1, code, 6).capitals();
  if (ui::kr_read(app, f) == ui::ReadEnd::escape) return;
  if (fit(upper(code), 6) != fit(rec.mcode, 6)) {
    ui::ring_bell(app);
    return;
  }

  // The alias calls below may leave another table or record current, so the loop selects Na and
  // comes back to this record number after each of them.
  const uint32_t at = static_cast<uint32_t>(t->recno());
  const std::string yymd = app.vars.text("m_yymd");
  // An undeleted N&A becomes "Y" even if it was "N" before its deletion, because the earlier
  // letter is overwritten here.
  t->replace({{"aok", Value(undelete ? "Y" : "D")}, {"hit_yymd", Value(yymd)}});
  for (const std::string* a : {&rec.alias1, &rec.alias2, &rec.alias3}) {
    if (is_blank(*a)) continue;
    if (undelete) kreval1(app, *a, rec.mcode);
    else kreval2(app, *a, rec.mcode);
    app.tables.select("Na");
    t->go_to(at);
  }
  if (!undelete) {
    // On to the next N&A that could be deleted, or the first real one past the end.
    for (t->skip(); !t->eof(); t->skip()) {
      const NaRecord r = read_na(*t);
      if (r.aok == "D" || is_alias(r) || has_notes(r) || has_status(r)) continue;
      break;
    }
    // The wrap to the top passes over alias records only, so the N&A it stops at may be one that
    // has notes or TRANs.
    if (t->eof()) {
      t->go_top();
      while (!t->eof() && is_alias(read_na(*t))) t->skip();
    }
  }
  krevna3(app);
}

long trim_na_table(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  const fs::path old_dbf = os::find_nocase(folder, std::string(kNaTableName) + ".dbf").value_or(folder / "krevN&A.dbf");
  const fs::path temp = folder / "Temp1.dbf";
  std::error_code ec;
  // Clears what an interrupted run may have left; a failure goes into ec and is ignored.
  for (const char* ext : {".dbf", ".idx", ".fpt"}) fs::remove(folder / (std::string("Temp1") + ext), ec);

  std::vector<NaRecord> kept;
  std::optional<std::pair<size_t, NaRecord>> first_deleted;  // where it stands among the kept
  {
    Table old(old_dbf, true, "Na_trim");
    bool real = false;
    for (uint32_t i = 1; i <= old.reccount(); ++i) {
      old.go_to(i);
      NaRecord r = read_na(old);
      // The alias letters "n" and "d" match neither branch, which is how inactive alias records
      // drop out.
      if (r.aok == "Y" || r.aok == "N" || r.aok == "y") {
        real = real || !is_alias(r);
        kept.push_back(r);
      } else if (r.aok == "D" && !first_deleted) {
        r.aok = "N";
        // kept.size() is the place this N&A would have had: with one alias record kept before it,
        // it goes back in at index 1, right after that alias.
        first_deleted.emplace(kept.size(), r);
      }
    }
    old.close();
    // Never a table without a real N&A: the first deleted one stays, as not OK.
    if (!real && first_deleted)
      kept.insert(kept.begin() + static_cast<long>(first_deleted->first), first_deleted->second);
  }

  table::DbfFile::create(temp, na_structure());
  {
    Table out(temp, true, "Na_new");
    for (const NaRecord& r : kept) append_na(out, r);
    out.close();
  }
  // The new table takes the old one's name in one step; the old index files go after it.
  fs::rename(temp, old_dbf);
  // The old index files point at record numbers that the rewriting has shifted.
  for (int i = 1; i <= 3; ++i) {
    const std::string idx = std::string(kNaTableName) + std::to_string(i) + ".idx";
    if (auto p = os::find_nocase(folder, idx)) fs::remove(*p, ec);
  }
  return static_cast<long>(kept.size());
}

void krevna1(ui::App& app) {
  ui::ModuleScope scope(app, "krevna1");
  if (!app.tables.find("Na")) return;
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Trim Names-&-Addresses");
  const screen::Attr nor = ui::colours::nor(app);
  app.scr.say(10, 20, "Trimming permanently removes deleted N&A", nor);
  app.scr.say(11, 20, "records - those with aok = [D].", nor);
  app.scr.say(13, 20, "Trimming is not reversible!", ui::colours::fls(app));
  message(app, std::string("^Continue   `") + ui::glyph::kEnter[0] + "`" + ui::glyph::kEnter[1] + "e~Xit");
  // Only "C" goes on; Enter, Esc and X leave the table as it is.
  if (app.vars.text("m_opt") != "C" || app.kb.last_key() == keys::kEsc) {
    krevna3(app);
    return;
  }
  ui::kr_mnu(app, kRow, 0, "", "", " Please wait", NaPlaces::cols - 1);
  clear_content_filter(app);
  app.tables.select("Na");
  // The file has to be closed while it is rewritten, so the area number is kept to open the new
  // table in the same place.
  const int area = app.tables.selected();
  app.tables.close();
  trim_na_table(app.cwd);
  app.tables.select(area);
  open_na_table(app);
  // The table is looked up again because the one found at the start has been closed.
  Table* t = app.tables.find("Na");
  t->go_top();
  while (!t->eof() && is_alias(read_na(*t))) t->skip();
  message(app, "N&As trimmed.  Any ^k^e^y");
  krevna3(app);
}

}  // namespace krev::names
