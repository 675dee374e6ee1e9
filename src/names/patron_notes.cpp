/*
 * Keeps the "patron of" lines among a payer's notes in step with what that payer pays for other
 * members, and the flag on the payer's N&A record in step with those notes. kr_pat1 and kr_pat2
 * save the caller's environment, find or open both tables and pass them to add_patron_entry or
 * remove_patron_entry. Those edit one line through the text helpers, under a Place that puts the
 * table back, and write the flag last. A changed TRAN is handled by removing its old entry first
 * and then adding the new one.
 */
#include "names/patron_notes.h"

#include "names/na_table.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/stacks.h"
#include "ui/tables.h"

namespace krev::names {

using table::Table;

namespace {

std::string text_of(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// A table's order, filter, deleted setting and record pointer, put back when the scope ends;
// meanwhile the table is in its first order, unfiltered, with marked records visible.
class Place {
 public:
  explicit Place(Table& t)
      : t_(t), order_(t.order()), filter_(t.filter()), hide_(t.hide_deleted()),
        recno_(t.eof() ? 0 : static_cast<uint32_t>(t.recno())) {
    if (!filter_.empty()) t.set_filter("");
    // Marked records now turn up in seeks and skips, so code working under a Place has to test
    // deleted() itself.
    t.set_hide_deleted(false);
    if (t.index_count() > 0) t.set_order(1);
  }
  ~Place() {
    try {
      t_.set_order(order_ <= t_.index_count() ? order_ : 0);
      if (!filter_.empty()) t_.set_filter(filter_);
      t_.set_hide_deleted(hide_);
      // The pointer goes back after order and filter, so no later step here can move it. The catch
      // below is needed because a destructor must not throw.
      if (recno_ > 0 && recno_ <= t_.reccount()) t_.go_to(recno_);
      else if (t_.reccount() > 0) t_.go_to(t_.reccount());  // a table at its end: its last record
      else t_.go_past_end();
    } catch (...) {
    }
  }
  Place(const Place&) = delete;
  Place& operator=(const Place&) = delete;

 private:
  Table& t_;
  int order_;
  std::string filter_;
  bool hide_;
  uint32_t recno_;
};

// The record numbers of MCODE's live rows of NT in index order (NT in its first order).
std::vector<uint32_t> rows_of(Table& nt, const std::string& mcode) {
  // MCODE must be padded to six characters, as it is compared with the whole field. Collecting the
  // numbers first lets callers move the record pointer without upsetting this walk.
  std::vector<uint32_t> out;
  if (!nt.seek(Value(mcode))) return out;
  for (; !nt.eof() && text_of(nt, "mcode") == mcode; nt.skip())
    if (!nt.deleted()) out.push_back(static_cast<uint32_t>(nt.recno()));
  return out;
}

// Stores FLAG in the notes field of MCODE's real N&A, when it has one.
void store_flag(Table* na, const std::string& mcode, const std::string& flag) {
  if (!na) return;
  Place keep(*na);
  if (!na->seek(Value(mcode))) return;
  for (; !na->eof() && text_of(*na, "mcode") == mcode; na->skip()) {
    const std::string aok = text_of(*na, "aok");
    // Deleted records and other statuses are passed over; the first one left gets the flag and
    // ends the search. The field is written only when it differs.
    if (na->deleted() || (aok != "Y" && aok != "N" && aok != "D")) continue;
    if (text_of(*na, "notes") != flag) na->replace("notes", Value(flag));
    return;
  }
}

}  // namespace

table::Structure notes_structure() {
  // The widths add up to 6 + 7 + 8 + 80 = 101, and the deletion mark makes the record 102 bytes.
  return {{"MCODE", 'C', 6, 0, 0}, {"DMY", 'C', 7, 0, 0}, {"YYMD", 'C', 8, 0, 0},
          {"NOTE", 'C', kNoteWidth, 0, 0}};
}

void create_notes_table(const std::filesystem::path& folder) {
  const auto dbf = folder / (std::string(kNotesTableName) + ".dbf");
  if (std::filesystem::exists(dbf)) throw table::TableError("The table " + dbf.string() + " exists already.");
  table::DbfFile::create(dbf, notes_structure());
  Table t(dbf, true, "Nt");
  t.index_on(table::standard_index_key("krevnt.idx")->key, folder / "krevnt.idx");
  t.close();
}

bool is_patron_line(std::string_view yymd, std::string_view note) {
  // Leading blanks are allowed here and no blank is needed after "of", so this is looser than the
  // tests against kPatronPrefix.
  return yymd == kPatronYymd && ltrim(note).rfind("patron of", 0) == 0;
}

std::string notes_flag(const std::vector<std::string>& notes) {
  std::string flag = "N";
  for (const std::string& n : notes) {
    // "P" outranks the rest and ends the loop. A plain note raises only "N", so "Owes a cake!"
    // followed by "later note" stays "!".
    if (n.rfind(kPatronPrefix, 0) == 0) return "P";
    if (n.find('!') != std::string::npos) flag = "!";
    else if (flag == "N") flag = "Y";
  }
  return flag;
}

std::string patron_entry(std::string_view mcode, std::string_view cat) {
  return rtrim(mcode) + "/" + std::string(cat.substr(0, 1));
}

bool holds_patron_entry(std::string_view line, std::string_view entry) {
  std::string l = rtrim(line);
  if (l.rfind(kPatronPrefix, 0) != 0) return false;
  // The search runs on after a partial hit. "MITJ1/A" in "patron of SMITJ1/A" is found at 11
  // behind an "S", is rejected, and the next search from 12 finds nothing.
  size_t pos = std::string(kPatronPrefix).size() - 1;  // the blank before the first entry
  for (;;) {
    size_t at = l.find(entry, pos);
    if (at == std::string::npos) return false;
    const bool starts = at > 0 && l[at - 1] == ' ';
    const bool ends = at + entry.size() == l.size() || l[at + entry.size()] == ' ';
    if (starts && ends) return true;
    pos = at + 1;
  }
}

std::string with_patron_entry(std::string_view line, std::string_view entry) {
  std::string l = rtrim(line);
  // Five eight-character entries make 10 + 40 + 4 = 54 characters, so a sixth fits and gives 63,
  // which is full. The longest result is 60 + 1 + 8 = 69, within the 80 of the field.
  if (l.size() >= kPatronLineRoom) return "";
  return l + " " + std::string(entry);
}

std::string without_patron_entry(std::string_view line, std::string_view entry) {
  std::string l = rtrim(line);
  size_t pos = 0;
  while ((pos = l.find(entry, pos)) != std::string::npos) {
    const bool starts = pos > 0 && l[pos - 1] == ' ';
    const bool ends = pos + entry.size() == l.size() || l[pos + entry.size()] == ' ';
    // The blank before the entry goes with it, so "patron of SMITJ1/A" becomes "patron of" with no
    // blank at its end.
    if (starts && ends) return l.erase(pos - 1, entry.size() + 1);
    ++pos;
  }
  return l;
}

std::string member_notes_flag(Table& nt, std::string_view mcode) {
  Place keep(nt);
  std::vector<std::string> texts;
  for (uint32_t r : rows_of(nt, fit(mcode, 6))) {
    nt.go_to(r);
    texts.push_back(text_of(nt, "note"));
  }
  return notes_flag(texts);
}

void add_patron_entry(Table& nt, Table* na, std::string_view payer, std::string_view mcode,
                      std::string_view cat, long long rate_cents, int per) {
  const std::string p = fit(payer, 6), m = fit(mcode, 6);
  // Both codes are padded before this test, so trailing blanks cannot make a member look like
  // someone else's payer. Rate 0 with period 0 is live and goes on.
  if (p == m || is_blank(p) || (rate_cents == 0 && per > 0)) return;
  const std::string entry = patron_entry(m, cat);
  {
    Place keep(nt);
    std::vector<uint32_t> rows = rows_of(nt, p);
    uint32_t room = 0;
    for (uint32_t r : rows) {
      nt.go_to(r);
      const std::string note = text_of(nt, "note");
      if (note.rfind(kPatronPrefix, 0) != 0) continue;
      if (holds_patron_entry(note, entry)) return;
      // Only the first line with room is remembered, but the scan goes on because a later line may
      // already hold the entry.
      if (!room && rtrim(note).size() < kPatronLineRoom) room = r;
    }
    if (room) {
      nt.go_to(room);
      nt.replace("note", Value(with_patron_entry(text_of(nt, "note"), entry)));
    } else {
      nt.append({{"mcode", Value(p)}, {"dmy", Value(std::string())}, {"yymd", Value(kPatronYymd)},
                 {"note", Value(kPatronPrefix + entry)}});
    }
  }
  store_flag(na, p, "P");
}

void remove_patron_entry(Table& nt, Table* na, std::string_view payer, std::string_view mcode,
                         std::string_view cat) {
  const std::string p = fit(payer, 6), m = fit(mcode, 6);
  if (p == m || is_blank(p)) return;
  const std::string entry = patron_entry(m, cat);
  bool freed = false;
  {
    Place keep(nt);
    uint32_t line = 0;
    for (uint32_t r : rows_of(nt, p)) {
      nt.go_to(r);
      const std::string note = text_of(nt, "note");
      if (note.rfind(kPatronPrefix, 0) == 0 && holds_patron_entry(note, entry)) {
        line = r;
        break;
      }
    }
    if (!line) return;
    nt.go_to(line);
    const std::string left = without_patron_entry(text_of(nt, "note"), entry);
    // A line without entries is "patron of", 9 characters; with one it is longer than the 10 of
    // the prefix. The freed row's new member code takes it out of the payer's rows.
    if (left.size() < 10) {
      nt.replace({{"mcode", Value(kFreeNoteCode)}, {"dmy", Value(std::string())},
                  {"yymd", Value(std::string())}, {"note", Value(std::string())}});
      freed = true;
    } else {
      nt.replace("note", Value(left));
    }
  }
  // This must follow the freeing, or the emptied line would still be among the payer's notes. A
  // line that keeps other entries leaves the flag at "P", so nothing is recomputed.
  if (freed) store_flag(na, p, member_notes_flag(nt, p));
}

Table& use_notes_table(ui::App& app) {
  if (app.tables.select(std::string("Nt")) && app.tables.current()) return *app.tables.current();
  app.tables.select(0);
  ui::kr_use(app, kNotesOpenText, "");
  return *app.tables.current();
}

namespace {

// Runs WORK over the notes and N&A tables with the caller's environment saved and restored.
template <class Work>
void with_note_tables(ui::App& app, Work work) {
  // The save comes before the tables are looked up, because that changes the selected work area.
  // Restore runs on an exception too.
  ui::kr_esave(app, "S");
  struct Restore {
    ui::App& app;
    ~Restore() {
      try {
        ui::kr_esave(app, "R");
      } catch (...) {
      }
    }
  } restore{app};
  Table* na = &use_na_table(app);
  Table& nt = use_notes_table(app);
  // Na is looked up again once the notes table is open, so the pointer passed on does not date
  // from before that.
  na = app.tables.find("Na");
  work(nt, na);
}

}  // namespace

void kr_pat1(ui::App& app, std::string_view payer, std::string_view mcode, std::string_view cat,
             long long rate_cents, int per) {
  ui::ModuleScope scope(app, "kr_pat1");
  with_note_tables(app, [&](Table& nt, Table* na) { add_patron_entry(nt, na, payer, mcode, cat, rate_cents, per); });
}

void kr_pat2(ui::App& app, std::string_view payer, std::string_view mcode, std::string_view cat) {
  ui::ModuleScope scope(app, "kr_pat2");
  // No rate or period is asked for, so the entry of a TRAN that has since become deleted can still
  // be taken off.
  with_note_tables(app, [&](Table& nt, Table* na) { remove_patron_entry(nt, na, payer, mcode, cat); });
}

}  // namespace krev::names
