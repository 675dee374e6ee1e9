#include "reports/extract_build.h"

#include <algorithm>
#include <set>
#include <vector>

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

Selection::Selection(Kind kind, const std::string& content) {
  const std::string c = trim(content);
  expr::Expr condition;
  if (!c.empty()) {
    condition = expr::Expr::compile(c);
    mark_left_ = (kind == Kind::pr || kind == Kind::notes) && condition.calls("deleted");
  }
  // The kind's rule and the content as one expression, which the table store tests on each
  // record where the file holds it, copying only the records that pass. A content that compiles
  // alone means the same in parentheses.
  // The content comes first: it is the more selective test, and the checks have tried it on
  // every record of the master, so it raises no error where the kind's rule would have stopped.
  std::vector<std::string> parts;
  if (!c.empty()) parts.push_back(c);
  if (kind == Kind::na) parts.push_back("aok$\"NYD\"");
  if (kind == Kind::notes) parts.push_back(".not. mcode==\"......\"");
  if ((kind == Kind::pr || kind == Kind::notes) && !mark_left_) parts.push_back(".not. deleted()");
  for (size_t i = 0; i < parts.size(); ++i) filter_ += (i ? " .and. (" : "(") + parts[i] + ")";
  if (!filter_.empty()) test_ = expr::Expr::compile(filter_);
}

bool Selection::selects(const table::Table& master) const { return filter_.empty() || test_.test(master); }

namespace {
// Walks the records of MASTER that SELECTION selects, in record order (none hidden by the
// deleted setting), calling VISIT and then EACH on each.
template <class F>
void walk(table::Table& master, const Selection& selection, const EachRecord& each, F&& visit) {
  master.set_order(0);
  const bool hide = master.hide_deleted();
  master.set_hide_deleted(false);
  master.set_filter(selection.filter());
  for (master.go_top(); !master.eof(); master.skip()) {
    visit();
    if (each) each(master.recno());
  }
  master.set_filter("");
  master.set_hide_deleted(hide);
}
}  // namespace

long count_selected(table::Table& master, const Selection& selection, const EachRecord& each) {
  long n = 0;
  walk(master, selection, each, [&] { ++n; });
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
    // Records go out in batches of about a megabyte.
    std::string batch;
    const size_t limit = std::max<size_t>(1, (1u << 20) / static_cast<size_t>(out.record_size()));
    size_t in_batch = 0;
    walk(master, selection, each, [&] {
      batch += master.raw();
      ++n;
      if (++in_batch == limit) {
        out.append_records(batch);
        batch.clear();
        in_batch = 0;
      }
    });
    out.append_records(batch);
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
      if (each) each(n + 1);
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
