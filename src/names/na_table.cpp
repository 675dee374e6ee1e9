/*
 * Creates, opens, reads and writes the N&A table and runs the alias routines on it. The list from
 * na_fields() drives the structure, the read and the write alike, so a field added there reaches
 * all three. The kreval routines work on whichever table is selected: a WalkScope checks it and
 * switches its view, the walk gathers record numbers, and only then are records changed, because
 * aok is part of the index key being walked. The record buffer combines one record with a country
 * lookup that turns table errors into blanks.
 */
#include "names/na_table.h"

#include <optional>
#include <vector>

#include "names/text.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "ui/tables.h"

namespace krev::names {

using table::Table;
using table::TableError;

table::Structure na_structure() {
  table::Structure s;
  for (const auto& f : na_fields()) s.push_back({upper(f.name), 'C', f.width, 0, 0});
  return table::checked_structure(s, kNaTableName);
}

// The test is on the record length alone; field names and types are not looked at.
bool has_na_layout(const Table& t) { return t.record_size() == kNaRecordSize; }

void create_na_table(const fs::path& folder, const std::string& name) {
  fs::path dbf = folder / (name + ".dbf");
  if (fs::exists(dbf)) throw TableError("The table " + dbf.string() + " already exists.");
  table::DbfFile::create(dbf, na_structure());
  // Opened exclusively, so nobody else has the table while its index files are being built.
  Table t(dbf, true, "Na");
  const char* keys[] = {kNaIndex1, kNaIndex2, kNaIndex3};
  // The position in keys gives the digit of the file name and the order number: keys[0] becomes
  // krevN&A1.idx for the default name, which is order 1.
  for (int i = 0; i < 3; ++i)
    t.index_on(keys[i], folder / (name + std::to_string(i + 1) + ".idx"));
  t.set_order(1);
  t.close();
}

Table& open_na_table(ui::App& app, bool exclusive) { return ui::open_direct(app, kNaOpenText, exclusive); }

Table& use_na_table(ui::App& app) {
  if (app.tables.select(std::string("Na")) && app.tables.current()) return *app.tables.current();
  ui::kr_use(app, kNaOpenText, "");
  return *app.tables.current();
}

NaRecord read_na(const Table& t) {
  NaRecord r;
  for (const auto& f : na_fields()) {
    // A value that is not text is read as blanks, and fit brings every field to its full width, so
    // callers can compare fields without trimming.
    Value v = t.get(f.name);
    r.field(f.name) = fit(v.is_text() ? v.text() : std::string(), static_cast<size_t>(f.width));
  }
  return r;
}

namespace {

std::vector<std::pair<std::string, Value>> values_of(const NaRecord& rec) {
  NaRecord r = rec.fitted();
  std::vector<std::pair<std::string, Value>> out;
  for (const auto& f : na_fields()) out.emplace_back(f.name, Value(r.field(f.name)));
  return out;
}

}  // namespace

void write_na(Table& t, const NaRecord& rec) { t.replace(values_of(rec)); }

void append_na(Table& t, const NaRecord& rec) { t.append(values_of(rec)); }

NaRecord alias_record(std::string_view alias, std::string_view target, std::string_view yymd) {
  NaRecord r = NaRecord().fitted();
  r.set("mcode", alias);
  r.set("aok", "y");
  // The target's code sits in the first six characters of name, which is where points_to looks for
  // it.
  r.set("name", fit(target, 6));
  r.set("ccode", "zz");
  r.set("hit_yymd", yymd);
  return r;
}

bool is_alias(const NaRecord& rec) { return !rec.aok.empty() && is_lower(static_cast<unsigned char>(rec.aok[0])); }

namespace {

// The walk's view of the selected table: order 1, no filter, marked records shown; what was set
// before comes back at the end of the scope.
class WalkScope {
 public:
  // selected() throws before any setting is touched, so a refused table stays as it was. The old
  // order, filter and deleted setting are read before the first change.
  WalkScope(ui::App& app, const char* who) : t_(selected(app, who)) {
    order_ = t_.order();
    filter_ = t_.filter();
    hide_ = t_.hide_deleted();
    if (!filter_.empty()) t_.set_filter("");
    t_.set_hide_deleted(false);
    t_.set_order(1);
  }
  ~WalkScope() {
    // An exception leaving a destructor would end the program, so it is swallowed here; the steps
    // after a failing one are not run.
    try {
      t_.set_order(order_);
      t_.set_hide_deleted(hide_);
      if (!filter_.empty()) t_.set_filter(filter_);
    } catch (...) {
    }
  }
  Table& table() { return t_; }

 private:
  static Table& selected(ui::App& app, const char* who) {
    Table* t = app.tables.current();
    if (!t || !has_na_layout(*t) || t->index_count() < 1)
      throw TableError(std::string(who) + ": the selected table is not an N&A table in member-code order.");
    return *t;
  }
  Table& t_;
  int order_ = 0;
  std::string filter_;
  bool hide_ = false;
};

std::string text(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// TARGET must already be six characters wide, as pair_of makes it: "JS" without its four blanks
// would not equal the first six characters of a name field.
bool points_to(const Table& t, const std::string& target) { return text(t, "name").compare(0, 6, target) == 0; }

struct Pair {
  std::string alias, target;
  bool blank() const { return trim(alias).empty() || trim(target).empty(); }
};

Pair pair_of(std::string_view alias, std::string_view target) { return {fit(alias, 6), fit(target, 6)}; }

// The active records of the pair, in index order.
std::vector<uint32_t> active_records(Table& t, const Pair& p) {
  std::vector<uint32_t> out;
  // For alias "JS" the key is "JS    y". The index is on mcode + aok, so the records sharing it
  // lie together and the walk ends at the first key that begins otherwise.
  std::string key = p.alias + "y";
  if (!t.seek(Value(key))) return out;
  for (; !t.eof() && t.current_key().compare(0, key.size(), key) == 0; t.skip())
    if (!t.deleted() && points_to(t, p.target)) out.push_back(static_cast<uint32_t>(t.recno()));
  return out;
}

void set_status(Table& t, uint32_t recno, const char* aok, const std::string& yymd) {
  // Moves the record pointer and leaves it on this record.
  t.go_to(recno);
  t.replace({{"aok", Value(std::string(aok))}, {"hit_yymd", Value(fit(yymd, 8))}});
}

void mark_active(ui::App& app, std::string_view alias, std::string_view target, const char* aok, const char* who) {
  // The scope comes before the blank test, so an unsuitable table throws even when the pair is
  // blank.
  WalkScope scope(app, who);
  Pair p = pair_of(alias, target);
  if (p.blank()) return;
  Table& t = scope.table();
  std::string yymd = app.vars.text("m_yymd");
  // active_records finishes its walk before the first change: a new aok moves the record within
  // the index, which would upset a walk still under way.
  for (uint32_t r : active_records(t, p)) set_status(t, r, aok, yymd);
}

}  // namespace

void kreval1(ui::App& app, std::string_view alias, std::string_view target) {
  WalkScope scope(app, "kreval1");
  Pair p = pair_of(alias, target);
  if (p.blank()) return;
  Table& t = scope.table();
  std::string yymd = fit(app.vars.text("m_yymd"), 8);

  // One walk over the records of the alias code: the active records of the pair, and the first
  // record that a link may take over (a "d" record of the target or any "n" record).
  std::vector<uint32_t> active;
  // Record numbers start at 1, so 0 stands for "none found".
  uint32_t reuse = 0;
  if (t.seek(Value(p.alias))) {
    for (; !t.eof() && text(t, "mcode") == p.alias; t.skip()) {
      if (t.deleted()) continue;
      std::string aok = text(t, "aok");
      bool mine = points_to(t, p.target);
      // A real record of the same code has an upper-case letter and matches neither branch. With
      // "n" for BROWB1 as record 1 and "d" for SMITJ1 as record 2, linking SMITJ1 takes record 2,
      // since "d" comes before "n" in the index.
      if (aok == "y" && mine)
        active.push_back(static_cast<uint32_t>(t.recno()));
      else if (reuse == 0 && ((aok == "d" && mine) || aok == "n"))
        reuse = static_cast<uint32_t>(t.recno());
    }
  }
  if (!active.empty()) {
    // Already linked: any second active record of the same pair is made free.
    for (size_t i = 1; i < active.size(); ++i) set_status(t, active[i], "n", yymd);
    // The walk and the changes moved the pointer, so it is set on the kept record, whose hit_yymd
    // stays as it was.
    t.go_to(active[0]);
    return;
  }
  if (reuse != 0) {
    t.go_to(reuse);
    // An "n" record may name another target, so name is rewritten as well; mcode already matches.
    t.replace({{"name", Value(fit(p.target, 30))}, {"aok", Value(std::string("y"))}, {"hit_yymd", Value(yymd)}});
    return;
  }
  append_na(t, alias_record(p.alias, p.target, yymd));
}

void kreval2(ui::App& app, std::string_view alias, std::string_view target) {
  mark_active(app, alias, target, "d", "kreval2");
}

void kreval3(ui::App& app, std::string_view alias, std::string_view target) {
  mark_active(app, alias, target, "n", "kreval3");
}

void declare_na_buffer(Vars& vars) {
  NaRecord blank = NaRecord().fitted();
  fill_buffer(vars, blank, std::string(16, ' '), std::string(3, ' '), 0);
  // These two are set here because buffer_from_table leaves them as they are.
  vars.set("mcomms", Value(std::string(7, ' ')));
  vars.set("mkey", Value(std::string()));
}

std::optional<std::pair<std::string, std::string>> find_country(ui::App& app, std::string_view ccode) {
  std::string code = fit(ccode, 2);
  if (trim(code).empty()) return std::nullopt;
  auto read_row = [&](Table& c) -> std::optional<std::pair<std::string, std::string>> {
    if (!c.seek(Value(code)) || text(c, "ccode") != code) return std::nullopt;
    return std::make_pair(fit(text(c, "cname"), 16), fit(text(c, "idd"), 3));
  };
  try {
    if (Table* c = app.tables.find("Ctry")) {
      long rec = c->recno();
      int order = c->order();
      c->set_order(1);
      auto out = c->index_count() >= 1 ? read_row(*c) : std::nullopt;
      // The order goes back before the record pointer, and the result already holds its own copies
      // of the texts.
      c->set_order(order);
      c->go_to(static_cast<uint32_t>(rec));
      return out;
    }
    Table c(app.home / "krevctry.dbf", false, "Ctry_");
    c.open_index({app.home / "krevctry.idx", "ccode", false});
    return read_row(c);
  } catch (const TableError&) {
    return std::nullopt;
  }
}

std::pair<std::string, std::string> country_name_and_idd(ui::App& app, std::string_view ccode) {
  return find_country(app, ccode).value_or(std::make_pair(std::string(16, ' '), std::string(3, ' ')));
}

void buffer_from_table(ui::App& app, const Table& t) {
  NaRecord rec = read_na(t);
  auto [cname, idd] = country_name_and_idd(app, rec.ccode);
  fill_buffer(app.vars, rec, cname, idd, t.recno());
}

}  // namespace krev::names
