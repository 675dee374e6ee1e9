#include "names/name_tables.h"

#include "names/text.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"

namespace krev::names {

namespace fs = std::filesystem;

table::Structure kr_nse_structure() {
  return {{"WORD", 'C', kNoiseWordWidth, 0}, {"PER_ENT", 'C', 1, 0}, {"ATTR", 'C', 1, 0}, {"ATTRIB", 'C', 1, 0}};
}

table::Structure kr_attrs_structure() {
  return {{"ATTR", 'C', 40, 0}, {"PATT", 'C', 20, 0}, {"COUNT", 'N', 8, 0}};
}

namespace {

std::string text_of(const table::Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

}  // namespace

namespace {

// Every row of an open kr_nse (those marked for deletion kept, but never found); its record
// pointer is put back.
NoiseWords read_noise(table::Table& t) {
  long at = t.recno();
  std::vector<NoiseWord> rows;
  for (uint32_t r = 1; r <= t.reccount(); ++r) {
    t.go_to(r);
    std::string pe = text_of(t, "per_ent"), a = text_of(t, "attr");
    rows.push_back({rtrim(text_of(t, "word")), pe.empty() ? ' ' : pe[0], a.empty() ? ' ' : a[0], t.deleted()});
  }
  t.go_to(static_cast<uint32_t>(at));
  return NoiseWords(std::move(rows));
}

// Every row of an open kr_attrs, in record order; its record pointer is put back.
GreetingPatterns read_patterns(table::Table& t) {
  long at = t.recno();
  std::vector<GreetingPattern> rows;
  for (uint32_t r = 1; r <= t.reccount(); ++r) {
    t.go_to(r);
    Value c = t.get("count");
    rows.push_back({rtrim(text_of(t, "attr")), rtrim(text_of(t, "patt")), c.is_number() ? c.number() : 0});
  }
  t.go_to(static_cast<uint32_t>(at));
  return GreetingPatterns(std::move(rows));
}

}  // namespace

NameTables load_name_tables(const fs::path& home) {
  NameTables out;
  {
    table::Table t(home / "kr_nse.dbf", false, "nse");
    out.noise = read_noise(t);
  }
  {
    table::Table t(home / "kr_attrs.dbf", false, "at");
    out.patterns = read_patterns(t);
  }
  return out;
}

void save_greeting_counts(const fs::path& home, const GreetingPatterns& patterns) {
  table::Table t(home / "kr_attrs.dbf", false, "at");
  const auto& rows = patterns.rows();
  for (uint32_t i = 0; i < rows.size() && i < t.reccount(); ++i) {
    t.go_to(i + 1);
    if (rtrim(text_of(t, "attr")) == rows[i].attr) t.replace("count", Value(rows[i].count));
  }
  t.close();
}

NameTables& name_tables(ui::App& app) {
  if (auto kept = app.slots.get<NameTables>()) return *kept;
  // A table that a screen holds open (kr_nse1 leaves nse open, exclusively) is read where it is.
  auto out = std::make_shared<NameTables>();
  if (table::Table* open = app.tables.find("nse")) {
    out->noise = read_noise(*open);
  } else {
    table::Table t(app.home / "kr_nse.dbf", false, "nse");
    out->noise = read_noise(t);
  }
  if (table::Table* open = app.tables.find("at")) {
    out->patterns = read_patterns(*open);
  } else {
    table::Table t(app.home / "kr_attrs.dbf", false, "at");
    out->patterns = read_patterns(t);
  }
  app.slots.set(out);
  return *out;
}

void forget_name_tables(ui::App& app) { app.slots.set<NameTables>(nullptr); }

}  // namespace krev::names
