#include "names/notes_window.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "names/full_name.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "names/patron_notes.h"
#include "platform/keys/keys.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/browse.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::names {

using table::Table;

const char* const kNotesBrowseList =
    "dmy:H=[  DMY]:V=kr_nt_1():F, note:H=[NOTE]:V=kr_nt_1():F when nt_open()";

namespace {

std::string text_of(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

std::string text_of(const ui::BrowseRow& row, const char* field) {
  Value v = row.get(field);
  return v.is_text() ? v.text() : std::string();
}

// The user may not write a note that begins "patron" (any case, after blanks).
bool begins_patron(const std::string& note) { return lower(ltrim(note)).rfind("patron", 0) == 0; }

// The work table of the window: temp1 in the data folder, in date order (undated rows last, as
// "99999999"), rows of one date in the order they were added.
constexpr const char* kTempName = "temp1";
constexpr const char* kTempKey = "IIF(EMPTY(yymd), \"99999999\", yymd) + STR(RECNO(), 6)";

struct Row {
  std::string dmy, yymd, note;
};

bool same_rows(const std::vector<Row>& a, const std::vector<Row>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (rtrim(a[i].dmy) != rtrim(b[i].dmy) || rtrim(a[i].yymd) != rtrim(b[i].yymd) ||
        rtrim(a[i].note) != rtrim(b[i].note))
      return false;
  return true;
}

// The title's full name; the plain name when the noise words cannot be read.
std::string full_name_of(ui::App& app, const NaRecord& rec) {
  try {
    return trim(kr_grt2(name_tables(app).noise, rec.mcode, rec.name, rec.addr1));
  } catch (const std::exception&) {
    return trim(rec.name);
  }
}

// The live rows of MCODE in NT in index order (NT put back as it was).
std::vector<uint32_t> member_rows(Table& nt, const std::string& mcode) {
  std::vector<uint32_t> out;
  const int order = nt.order();
  const std::string filter = nt.filter();
  const bool hide = nt.hide_deleted();
  if (!filter.empty()) nt.set_filter("");
  nt.set_hide_deleted(false);
  nt.set_order(1);
  if (nt.seek(Value(mcode)))
    for (; !nt.eof() && text_of(nt, "mcode") == mcode; nt.skip())
      if (!nt.deleted()) out.push_back(static_cast<uint32_t>(nt.recno()));
  nt.set_order(order);
  if (!filter.empty()) nt.set_filter(filter);
  nt.set_hide_deleted(hide);
  return out;
}

// Writes ROWS for MCODE into free rows of NT (those without the deletion mark), appending where
// there are none, then frees OLD: the old rows go only after the new ones are all in the table.
void write_back(Table& nt, const std::string& mcode, const std::vector<Row>& rows,
                const std::vector<uint32_t>& old) {
  const int order = nt.order();
  const std::string filter = nt.filter();
  const bool hide = nt.hide_deleted();
  if (!filter.empty()) nt.set_filter("");
  nt.set_hide_deleted(false);
  nt.set_order(1);
  for (const Row& r : rows) {
    std::vector<std::pair<std::string, Value>> values = {
        {"mcode", Value(mcode)}, {"dmy", Value(r.dmy)}, {"yymd", Value(r.yymd)}, {"note", Value(r.note)}};
    bool placed = false;
    if (nt.seek(Value(kFreeNoteCode)))
      for (; !nt.eof() && text_of(nt, "mcode") == kFreeNoteCode; nt.skip())
        if (!nt.deleted()) {
          nt.replace(values);
          placed = true;
          break;
        }
    if (!placed) nt.append(values);
  }
  nt.flush();
  for (uint32_t r : old) {
    nt.go_to(r);
    nt.replace({{"mcode", Value(kFreeNoteCode)}, {"dmy", Value(std::string())},
                {"yymd", Value(std::string())}, {"note", Value(std::string())}});
  }
  nt.flush();
  nt.set_order(order);
  if (!filter.empty()) nt.set_filter(filter);
  nt.set_hide_deleted(hide);
}

}  // namespace

bool check_note_row(const Vars& vars, NoteRow& row) {
  const bool patron = row.yymd == kPatronYymd && begins_patron(row.note);
  if (is_blank(row.dmy) && is_blank(row.note)) {
    row.yymd.clear();
    return true;
  }
  if (patron && row.marked) return false;
  if (row.yymd == kPatronYymd && is_blank(row.dmy)) return true;
  if (is_blank(row.dmy)) row.dmy = vars.text("m_dmmy");
  if (row.yymd != kPatronYymd && begins_patron(row.note)) return false;
  const std::string dmy = kr_dmmmy(vars, Value(trim(row.dmy)));
  const std::string yymd = dmy.empty() ? std::string() : krevyymd(vars, Value(dmy));
  if (dmy.empty() || yymd.size() != 8) return false;
  row.dmy = dmy;
  row.yymd = yymd;
  return true;
}

Value kr_nt_1(ui::App& app, ui::BrowseRow& row, const std::vector<Value>&) {
  NoteRow r{text_of(row, "dmy"), text_of(row, "yymd"), text_of(row, "note"), row.table().deleted()};
  r.yymd = rtrim(r.yymd);
  const std::string dmy = r.dmy, yymd = r.yymd;
  if (!check_note_row(app.vars, r)) return Value(false);
  if (rtrim(r.dmy) != rtrim(dmy)) row.set("dmy", Value(r.dmy));
  if (r.yymd != yymd) row.set("yymd", Value(r.yymd));
  return Value(true);
}

std::map<std::string, ui::BrowseFunction> notes_browse_functions() {
  return {{"kr_nt_1", kr_nt_1},
          {"nt_open", [](ui::App&, ui::BrowseRow& row, const std::vector<Value>&) {
             return Value(!is_patron_line(rtrim(text_of(row, "yymd")), text_of(row, "note")));
           }}};
}

NotesOutcome krevnan(ui::App& app) {
  ui::ModuleScope scope(app, "krevnan");
  const bool armed = app.kb.escape_armed();
  app.kb.arm_escape(false);
  const int area = app.tables.selected();
  ui::OnExit back([&] {
    app.kb.arm_escape(armed);
    app.tables.select(area);
  });

  Table* na = app.tables.find("Na");
  if (!na) {
    na = &use_na_table(app);
    const long mrec = static_cast<long>(app.vars.get("mrec").is_number() ? app.vars.get("mrec").number() : 0);
    if (mrec > 0) na->go_to(static_cast<uint32_t>(mrec));
  }
  NotesOutcome out;
  if (na->eof()) {  // no member shown: nothing to open
    out.flag = "N";
    return out;
  }
  const uint32_t na_rec = static_cast<uint32_t>(na->recno());
  const NaRecord rec = read_na(*na);
  const std::string mcode = fit(rec.mcode, 6);
  Table& nt = use_notes_table(app);

  // The notes as they are (they stay in the table until the edited set is written back).
  const std::vector<uint32_t> old = member_rows(nt, mcode);
  std::vector<Row> before;
  for (uint32_t r : old) {
    nt.go_to(r);
    before.push_back({text_of(nt, "dmy"), rtrim(text_of(nt, "yymd")), text_of(nt, "note")});
  }

  // The work table, removed however the window ends.
  const fs::path dbf = app.cwd / (std::string(kTempName) + ".dbf"), idx = app.cwd / (std::string(kTempName) + ".idx");
  table::DbfFile::create(dbf, notes_structure());
  ui::OnExit drop([&] {
    try {
      app.tables.close("T1");
    } catch (const std::exception&) {
      // A work table that cannot be written back is dropped all the same.
    }
    std::error_code ec;
    fs::remove(dbf, ec);
    fs::remove(idx, ec);
  });
  app.tables.select(0);
  Table& t1 = app.tables.open(dbf, {}, "T1", true);
  for (const Row& r : before)
    t1.append({{"mcode", Value(mcode)}, {"dmy", Value(r.dmy)}, {"yymd", Value(r.yymd)}, {"note", Value(r.note)}});
  t1.append({{"mcode", Value(mcode)}});
  t1.index_on(kTempKey, idx);

  ui::BrowseOptions opt;
  opt.functions = notes_browse_functions();
  ui::kr_brow1(app, " Notes - " + trim(mcode) + " - " + full_name_of(app, rec) + " ", kNotesBrowseList, "Y", "Y",
               "Y", opt);
  out.escaped = app.kb.last_key() == keys::kEsc;

  std::vector<Row> after;
  if (out.escaped) {
    after = before;
  } else {
    Table& t = *app.tables.find("T1");
    t.set_order(1);
    t.set_hide_deleted(false);
    std::vector<std::pair<Row, bool>> rows;  // with the deletion mark
    for (t.go_top(); !t.eof(); t.skip()) {
      Row r{text_of(t, "dmy"), rtrim(text_of(t, "yymd")), text_of(t, "note")};
      r.note.erase(std::remove(r.note.begin(), r.note.end(), '"'), r.note.end());
      rows.push_back({r, t.deleted()});
    }
    while (!rows.empty() && (is_blank(rows.back().first.note) || rows.back().second)) rows.pop_back();
    std::vector<Row> kept;
    // The patron lines are the system's: they come back as they were, whatever the browse did.
    for (const Row& r : before)
      if (is_patron_line(r.yymd, r.note)) kept.push_back(r);
    for (auto& [r, marked] : rows) {
      if (marked || is_patron_line(r.yymd, r.note)) continue;
      if (is_blank(r.dmy)) {
        r.dmy = app.vars.text("m_dmmy");
        r.yymd = app.vars.text("m_yymd");
      }
      kept.push_back(r);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Row& a, const Row& b) { return a.yymd < b.yymd; });
    after = kept;
    out.changed = !same_rows(before, after);
  }

  if (out.changed) write_back(nt, mcode, after, old);
  std::vector<std::string> texts;
  for (const Row& r : after) texts.push_back(r.note);
  out.flag = notes_flag(texts);

  // The N&A takes the flag, and the date of change when the notes changed.
  Table& n = *app.tables.find("Na");
  n.go_to(na_rec);
  std::vector<std::pair<std::string, Value>> values;
  if (text_of(n, "notes") != out.flag) values.push_back({"notes", Value(out.flag)});
  if (out.changed) values.push_back({"hit_yymd", Value(app.vars.text("m_yymd"))});
  if (!values.empty()) n.replace(values);
  app.vars.set("mnotes", out.flag);
  return out;
}

}  // namespace krev::names
