#include "reports/extract_build.h"

#include <set>

#include "platform/table/dbf.h"
#include "platform/table/errors.h"
#include "platform/table/table.h"
#include "platform/value/text.h"

namespace krev::reports {

namespace {

Kind kind_of_short_name(const std::string& word) {
  for (Kind k : all_kinds())
    if (kind_info(k).short_name == word) return k;
  return Kind::na;
}

// A new table of MASTER's layout at PATH, filled by FILL(append) with raw records.
void create_like(const table::Table& master, const fs::path& path) {
  table::Structure s = master.fields();
  table::DbfFile::create(path, table::checked_structure(s, path.filename().string()));
}

void build_index(const fs::path& dbf, const fs::path& idx, const std::string& key) {
  table::Table t(dbf, true, "Ex");
  std::error_code ec;
  fs::remove(idx, ec);
  t.index_on(key, idx);
  t.close();
}

std::string ext_path(const fs::path& folder, Kind kind, const char* ext) {
  return (folder / (kind_info(kind).extract + ext)).string();
}

}  // namespace

std::optional<Kind> other_extract_source(Kind kind, const std::string& content) {
  if (kind != Kind::na) return std::nullopt;
  const std::string w = ascii_upper(trim(content));
  if (w == "NTX" || w == "TRX" || w == "PAX") return kind_of_short_name(w);
  return std::nullopt;
}

Selection::Selection(Kind kind, const std::string& content) : kind_(kind) {
  const std::string c = trim(content);
  if (!c.empty()) {
    condition_ = expr::Expr::compile(c);
    has_condition_ = true;
    mark_left_ = (kind == Kind::pr || kind == Kind::notes) && condition_.calls("deleted");
  }
}

bool Selection::selects(const table::Table& master) const {
  switch (kind_) {
    case Kind::na: {
      const std::string aok = master.get("aok").text();
      if (aok != "N" && aok != "Y" && aok != "D") return false;
      break;
    }
    case Kind::tran: break;
    case Kind::notes:
      if (master.get("mcode").text() == "......") return false;
      [[fallthrough]];
    case Kind::pr:
      if (!mark_left_ && master.deleted()) return false;
      break;
  }
  return !has_condition_ || condition_.test(master);
}

namespace {
// Walks MASTER in record order, every record (none hidden), calling VISIT on each.
template <class F>
void walk(table::Table& master, const EachRecord& each, F&& visit) {
  master.set_order(0);
  master.set_filter("");
  const bool hide = master.hide_deleted();
  master.set_hide_deleted(false);
  for (master.go_top(); !master.eof(); master.skip()) {
    if (each) each();
    visit();
  }
  master.set_hide_deleted(hide);
}
}  // namespace

long count_selected(table::Table& master, const Selection& selection, const EachRecord& each) {
  long n = 0;
  walk(master, each, [&] { n += selection.selects(master); });
  return n;
}

std::string extract_index_key(Kind kind, const std::string& sequence_fix) {
  std::string k = trim(sequence_fix);
  for (char& c : k)
    if (c == '&') c = '+';
  k = trim(k);
  while (!k.empty() && k[0] == '+') k = trim(k.substr(1));
  if (k.empty()) {
    k = kind_info(kind).default_sequence;
    k.erase(k.find('&'));
  }
  return k;
}

long build_extract(table::Table& master, Kind kind, const Selection& selection, const fs::path& folder,
                   const std::string& index_key, const EachRecord& each) {
  const fs::path dbf = ext_path(folder, kind, ".dbf");
  create_like(master, dbf);
  long n = 0;
  {
    table::DbfFile out(dbf, true);
    table::DbfFile::WriteScope w(out);
    walk(master, each, [&] {
      if (!selection.selects(master)) return;
      out.append(master.raw());
      ++n;
    });
    out.sync();
  }
  build_index(dbf, ext_path(folder, kind, ".idx"), index_key);
  return n;
}

long build_na_of_extract(table::Table& na, const OtherExtract& other, const fs::path& folder,
                         const std::string& index_key, const EachRecord& each) {
  const fs::path dbf = ext_path(folder, Kind::na, ".dbf");
  create_like(na, dbf);
  const fs::path source = ext_path(folder, other.source, ".dbf");
  std::set<std::string> codes;
  std::error_code ec;
  if (other.source_current && fs::exists(source, ec)) {
    table::Table src(source, false, "Src");
    src.set_hide_deleted(false);
    for (src.go_top(); !src.eof(); src.skip()) codes.insert(fit(src.get("mcode").text(), 6));
    src.close();
  }
  long n = 0;
  {
    table::Table out(dbf, true, "Nax");
    na.open_index(table::IndexSpec{folder / "krevN&A1.idx", "mcode + aok"});
    na.set_order(na.index_count());
    na.set_filter("");
    const bool hide = na.hide_deleted();
    na.set_hide_deleted(false);
    for (const std::string& code : codes) {
      if (each) each();
      const bool found = na.seek(Value(code)) && na.get("mcode").text() == code;
      const std::string aok = found ? na.get("aok").text() : "";
      if (aok == "Y" || aok == "N") {
        out.append_raw(na.raw());
        if (out.deleted()) out.recall();
      } else {
        out.append({{"mcode", Value(code)},
                    {"ccode", Value("XX")},
                    {"aok", Value("N")},
                    {"hit_yymd", Value(other.working_yymd)},
                    {"name", Value(aok == "D" ? "Deleted N&A record" : "No N&A record")}});
      }
      ++n;
    }
    na.set_hide_deleted(hide);
    na.close_indexes();
    out.close();
  }
  build_index(dbf, ext_path(folder, Kind::na, ".idx"), index_key);
  return n;
}

}  // namespace krev::reports
