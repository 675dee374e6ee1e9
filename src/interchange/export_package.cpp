/*
 * Builds the package by filtering whole records, not by converting them. select() reduces a base
 * table to a set of member codes, or of code and category pairs, and index_order() fixes the order
 * in which the live tables are walked. In write_package the put lambda writes each filtered list
 * as a table and notes it in items. That list then drives both the zip and check_archive, so the
 * comparison is made against the very files that were packed.
 */
#include "interchange/export_package.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <utility>

#include "interchange/package.h"
#include "interchange/raw_table.h"
#include "platform/archive/archive.h"
#include "platform/os/env.h"
#include "platform/os/inside.h"
#include "platform/value/error.h"
#include "platform/value/text.h"

namespace krev::interchange {

namespace {

// Only N&A keeps its capitals: "TRX" gives "krevtrx.dbf". The callers look the name up without
// regard to case.
std::string base_table(const std::string& code) {
  return code == "N&A" ? "krevN&A.dbf" : "krev" + ascii_lower(code) + ".dbf";
}

bool real_status(const std::string& aok) { return aok == "Y" || aok == "N" || aok == "D"; }

// Record numbers (from 0) of T in the order of the fields KEYS, records of equal keys in
// record order: the order of the table's index on those fields.
std::vector<size_t> index_order(const RawTable& t, const std::vector<std::string>& keys) {
  // Each key is joined once before the sort, with the fields in the order of KEYS, so the first
  // field weighs most.
  std::vector<std::string> k(t.recs.size());
  for (size_t i = 0; i < t.recs.size(); ++i)
    for (const std::string& f : keys) k[i] += t.get(t.recs[i], f);
  std::vector<size_t> order(t.recs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // The sort must be stable: with equal keys the lower record number comes first, and
  // write_package takes the first real record of a code.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return k[a] < k[b]; });
  return order;
}

// What a base selects: its member codes, and for TRX and PAX its pairs of code and category.
struct Selection {
  // Filled in both modes. As a set it drops the repeats of a member listed on several rows and
  // hands the codes out sorted, which gives krevnai its order.
  std::set<std::string> codes;
  std::set<std::pair<std::string, std::string>> pairs;
  bool by_pair = false;
  bool has(const std::string& mcode, const std::string& cat) const {
    // With by_pair set, the codes are not consulted: if only ADAMS1 with category A is selected, a
    // TRAN of ADAMS1 in category M stays out.
    return by_pair ? pairs.count({mcode, cat}) > 0 : codes.count(mcode) > 0;
  }
};

// The selection of base CODE; REAL_ONLY keeps, of the N&A table and the N&A extract, only the
// codes of real records (the N&A table always does).
Selection select(const fs::path& folder, const std::string& code, bool real_only, bool pairs) {
  const auto path = os::find_nocase(folder, base_table(code));
  if (!path) throw Error(ErrorKind::missing, "The table " + base_table(code) + " is not in the folder.");
  const RawTable t = RawTable::load(*path);
  Selection s;
  s.by_pair = pairs && (code == "TRX" || code == "PAX");
  const bool na_layout = code == "N&A" || code == "NAX";
  for (const std::string& r : t.recs) {
    // The layout tests come first, so that aok is read only from the two tables that have the N&A
    // layout.
    if (na_layout && (code == "N&A" || real_only) && !real_status(t.get(r, "aok"))) continue;
    const std::string mcode = t.get(r, "mcode");
    s.codes.insert(mcode);
    if (s.by_pair) s.pairs.insert({mcode, t.get(r, "cat")});
  }
  return s;
}

bool patron_note(const std::string& text) {
  // Compares at most the first nine characters in any case, so "Patron of the arts" counts, while
  // a shorter text or one with a leading blank does not.
  return equals_ascii_nocase(std::string_view(text).substr(0, std::min<size_t>(9, text.size())), "patron of");
}

RawTable live(const fs::path& folder, const char* name) {
  const auto path = os::find_nocase(folder, std::string(name) + ".dbf");
  if (!path) throw Error(ErrorKind::missing, "The table " + std::string(name) + ".dbf is not in the folder.");
  return RawTable::load(*path);
}

// Reads the archive back: the same entries as the tables written, each of its size, whose data
// unpacks to the same bytes.
void check_archive(const fs::path& zip, const std::vector<archive::ZipItem>& items, const fs::path& scratch) {
  const std::vector<archive::Entry> entries = archive::test(zip);
  // Equal counts, together with finding each distinct item name below, rule out extra entries as
  // well as missing ones.
  if (entries.size() != items.size())
    throw Error(ErrorKind::damaged, "The package does not hold the tables written.");
  const fs::path back = scratch / "check";
  os::make_dirs(back);
  archive::extract(zip, back, archive::Paths::keep);
  for (const archive::ZipItem& it : items) {
    const auto e = std::find_if(entries.begin(), entries.end(), [&](const archive::Entry& x) { return x.name == it.name; });
    if (e == entries.end()) throw Error(ErrorKind::damaged, "The package lacks " + it.name + ".");
    const std::string want = os::read_file(it.source);
    // Checks both the size listed in the archive and the unpacked bytes, since either could
    // disagree with the source table.
    if (e->size != want.size() || os::read_file(back / it.name) != want)
      throw Error(ErrorKind::damaged, "The package's " + it.name + " does not read back as written.");
  }
}

}  // namespace

std::vector<std::string> bases_offered(const fs::path& folder) {
  // N&A is offered without looking for its table; if that is absent, select() throws when the base
  // is used. The loop skips the code so that it is not listed twice.
  std::vector<std::string> out = {"N&A"};
  for (const char* code : kBaseCodes)
    if (std::string(code) != "N&A" && os::find_nocase(folder, base_table(code))) out.push_back(code);
  return out;
}

std::string bases_text(const std::vector<std::string>& bases) {
  std::string s;
  for (const std::string& b : bases) s += (s.empty() ? "" : "/") + b;
  return s;
}

ExportCounts write_package(const fs::path& folder, const ExportRequest& request) {
  const std::vector<std::string> offered = bases_offered(folder);
  // Both bases are checked before anything is written, pr_base even when no P&Rs are requested.
  for (const std::string& b : {request.na_base, request.pr_base})
    if (std::find(offered.begin(), offered.end(), b) == offered.end())
      throw Error(ErrorKind::missing, "The base krev" + b + " is not in the folder.");

  ExportCounts n;
  ScratchFolder scratch(folder, ".krev-export-");
  std::vector<archive::ZipItem> items;
  // Writes one package table and registers it for the archive. A table left out of items would be
  // neither packed nor checked.
  auto put = [&](const char* name, const table::Structure& fields, const std::vector<std::string>& recs) {
    const fs::path p = scratch.dir() / (std::string(name) + ".dbf");
    write_table(p, fields, recs);
    items.push_back({p, std::string(name) + ".dbf"});
  };

  // N&As and notes.
  const Selection members = select(folder, request.na_base, false, false);
  const RawTable na = live(folder, "krevN&A");
  std::map<std::string, size_t> first_real;  // member code -> its first real record in code+status order
  // emplace keeps the first record met for a code. Statuses sort D, N, Y, so a member with both an
  // N and a Y record is exported with the N one.
  for (size_t i : index_order(na, {"mcode", "aok"}))
    if (real_status(na.get(na.recs[i], "aok"))) first_real.emplace(na.get(na.recs[i], "mcode"), i);
  std::vector<std::string> na_rows;
  // A listed code without a real record yields no row here, but its notes can still go out,
  // because they are matched against members.codes.
  for (const std::string& code : members.codes)
    if (auto it = first_real.find(code); it != first_real.end()) na_rows.push_back(na.recs[it->second]);
  n.nas = static_cast<long>(na_rows.size());
  put("krevnai", na.fields, na_rows);

  // Loaded even when notes are not requested, because krevnti is written in any case, then with no
  // rows, and takes its fields from this table.
  const RawTable nt = live(folder, "krevnt");
  std::vector<std::string> note_rows;
  if (request.notes)
    for (size_t i : index_order(nt, {"mcode", "yymd"})) {
      const std::string& r = nt.recs[i];
      if (members.codes.count(nt.get(r, "mcode")) && !patron_note(nt.get(r, "note"))) note_rows.push_back(r);
    }
  n.notes = static_cast<long>(note_rows.size());
  put("krevnti", nt.fields, note_rows);

  // TRANs and P&R lines.
  if (request.prs) {
    const Selection pr = select(folder, request.pr_base, true, true);
    const RawTable tr = live(folder, "krevtr");
    std::vector<std::string> tran_rows;
    for (size_t i : index_order(tr, {"mcode", "cat"}))
      if (pr.has(tr.get(tr.recs[i], "mcode"), tr.get(tr.recs[i], "cat"))) tran_rows.push_back(tr.recs[i]);
    const RawTable pa = live(folder, "krevpa");
    std::vector<std::string> line_rows;
    for (size_t i : index_order(pa, {"mcode", "cat", "yymd", "eff", "ind", "sub", "via"})) {
      const std::string& r = pa.recs[i];
      if (!marked(r) && pr.has(pa.get(r, "mcode"), pa.get(r, "cat"))) line_rows.push_back(r);
    }
    n.trans = static_cast<long>(tran_rows.size());
    n.lines = static_cast<long>(line_rows.size());
    put("krevtri", tr.fields, tran_rows);
    put("krevpai", pa.fields, line_rows);
  }

  // The archive, checked before it takes the place of the earlier one.
  const fs::path zip = scratch.dir() / kPackageFile;
  archive::write_zip(zip, items);
  check_archive(zip, items, scratch.dir());
  // Looked up before the rename, since afterwards a search that ignores case could find the new
  // package instead.
  const auto old = os::find_nocase(folder, kPackageFile);
  os::rename_durably(zip, folder / kPackageFile);
  if (old && old->filename() != kPackageFile) os::remove_file(*old);
  // Comes last, so that a throw from any step above leaves these tables in place.
  delete_package_tables(folder);
  return n;
}

}  // namespace krev::interchange
