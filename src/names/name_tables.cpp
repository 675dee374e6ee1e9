#include "names/name_tables.h"

#include "names/text.h"
#include "platform/table/table.h"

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

NameTables load_name_tables(const fs::path& home) {
  NameTables out;
  {
    table::Table t(home / "kr_nse.dbf", false, "nse");
    std::vector<NoiseWord> rows;
    for (t.go_top(); !t.eof(); t.skip()) {
      std::string pe = text_of(t, "per_ent"), at = text_of(t, "attr");
      rows.push_back({rtrim(text_of(t, "word")), pe.empty() ? ' ' : pe[0], at.empty() ? ' ' : at[0], t.deleted()});
    }
    out.noise = NoiseWords(std::move(rows));
  }
  {
    table::Table t(home / "kr_attrs.dbf", false, "at");
    std::vector<GreetingPattern> rows;
    for (t.go_top(); !t.eof(); t.skip()) {
      Value c = t.get("count");
      rows.push_back({rtrim(text_of(t, "attr")), rtrim(text_of(t, "patt")), c.is_number() ? c.number() : 0});
    }
    out.patterns = GreetingPatterns(std::move(rows));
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

NameTables& name_tables(App& app) {
  if (!app.name_tables) app.name_tables = std::make_shared<NameTables>(load_name_tables(app.home));
  return *app.name_tables;
}

void forget_name_tables(App& app) { app.name_tables.reset(); }

}  // namespace krev::names
