/*
 * Holds the fixed facts of the four extract kinds and keeps the two records that change: which
 * extract is current for each kind, and the table of stored definitions. Most functions look up
 * the kind's facts first and take codes, file names or slots from there. The current extracts
 * share one 12-character variable, three characters a kind, which has to stay in step with the
 * files on disk. The definitions of all kinds share one table, grouped by type code, so the
 * functions that seek a code need it open under its index, as open_definitions leaves it.
 */
#include "reports/extract_defs.h"

#include <algorithm>
#include <set>

#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/tables.h"

namespace krev::reports {

namespace {

// The two help lines differ in that the second offers dele() where this one offers ==. The second
// goes to P&Rs and notes, the kinds for which calling the deletion function changes the selection.
const std::string kHelp2Eq =
    "upper() subs() FIELDs < = > == # $ () + and or numbers [strings] [dates] etc.";
const std::string kHelp2Dele =
    "upper() subs() dele() FIELDs < = > # $ () + and or numbers [strings] [dates].";

// Each entry must stand at the position of its Kind value, because kind_info indexes by it. The
// default sequence must contain an "&", since extract_index_key cuts it there. The size and name
// pairs are text for display, so a name may cover several fields, as "alias1-3" does.
std::vector<KindInfo> make_kinds() {
  std::vector<KindInfo> k(4);
  k[0] = {Kind::na, "R1", "R2", "NAX", "N&As", "krevN&A", "Na", "krevnax",
          {"krevtel.xls", "krevtel.csv"}, 0, "krevrp00", "krevrp01", "krevrp02", "krevrp03",
          "krevrp07", "N&A extract definition", "LookUp N&A extract definitions", "N&A", "mcode&",
          "Any ^k^e^y",
          "Define the content, sub-tot & sequence of N&A extracts (NAX) using ! left()", kHelp2Eq,
          {{"2", "ccode"}, {"8", "pcode"}, {"3", "state"}, {"6", "mcode"}, {"6", "alias1-3"},
           {"1", "aok"}, {"30", "name"}, {"30", "addr1-4"}, {"4", "pdiv"}, {"50", "comm1-7"},
           {"7", "comms"}, {"3", "cen"}, {"30", "flags"}, {"1", "notes"}, {"5", "unq_id"},
           {"2", "stat_ A B F L M N P R S"}, {"7", "hit_dmy"}},
          query::TableKind::na};
  k[1] = {Kind::tran, "R2", "R3", "TRX", "TRANs", "krevtr", "Tr", "krevtrx", {}, 1, "krevrp40",
          "krevrp41", "krevrp42", "krevrp43", "krevrp47", "TRANsaction extract definition",
          "LookUp TRANs extract definitions", "TR", "mcode+cat&", "Any ^k^e^y.",
          "Define the content, sub-tot & sequence of TRANs extracts (TRX) using ! left()", kHelp2Eq,
          {{"7.2", "rate"}, {"2.0", "per"}, {"1.0", "copies"}, {"7.2", "tot_due"},
           {"8.2", "tot_amt"}, {"6", "mcode"}, {"1", "cat"}, {"2", "stat"}, {"6", "patron"},
           {"2", "cc_dd"}, {"1", "aok"}, {"2", "ccode"}, {"8", "pcode"}, {"3", "state"},
           {"3", "cen"}, {"30", "flags"}, {"4", "pdiv"}, {"7", "comms"}, {"7", "from_dmy"},
           {"7", "pd_to_dmy"}},
          query::TableKind::tran};
  k[2] = {Kind::pr, "R3", "R4", "PAX", "P&Rs", "krevpa", "Pa", "krevpax",
          {"krevsub.xls", "krevsub.csv"}, 2, "krevrp80", "krevrp81", "krevrp82", "krevrp83",
          "krevrp87", "P&R extract definition", "LookUp P&R extract definitions", "PA", "cat+dmy&",
          "Any ^k^e^y.",
          "Define the content, sub-tot & sequence of P&R extracts (PAX) using ! left()", kHelp2Dele,
          {{"7.2", "amt"}, {"6", "mcode"}, {"1", "cat"}, {"1", "eff"}, {"1", "ind"}, {"5", "sub"},
           {"6", "via"}, {"7", "dmy"}},
          query::TableKind::pr};
  k[3] = {Kind::notes, "R4", "R5", "NTX", "NOTEs", "krevnt", "Nt", "krevntx",
          {"krevntx.xls", "krevntx.csv"}, 3, "krevnt00", "krevnt01", "krevnt02", "krevnt03",
          "krevnt07", "NOTEs extract definition", "LookUp NOTEs extract definitions", "NT",
          "mcode+dmy&", "Any ^k^e^y.",
          "Define the content, sub-tot & sequence of NOTEs extracts (NTX) using ! left()",
          kHelp2Dele, {{"6", "mcode"}, {"80", "note"}, {"7", "dmy"}}, query::TableKind::notes};
  return k;
}

// Character fields come back padded to their width; without the trim, comparisons with plain
// strings would fail.
std::string text_field(const table::Table& t, const char* name) { return rtrim(t.get(name).text()); }

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const KindInfo& kind_info(Kind kind) {
  static const std::vector<KindInfo> kKinds = make_kinds();
  return kKinds[static_cast<size_t>(kind)];
}

// Lays the fields out in pairs of lines, sizes above names, each column as wide as the longer of
// the two plus a blank.
std::vector<std::string> field_list_lines(Kind kind, size_t width) {
  std::vector<std::string> out;
  std::string sizes, names;
  for (const auto& [size, name] : kind_info(kind).fields) {
    const size_t w = std::max(size.size(), name.size()) + 1;
    // The extra 1 allows for the last column's blank, which is trimmed off. The notes columns take
    // 6, 5 and 4 characters, 15 in all, and so fit on one pair of lines at width 14 but break
    // before dmy at 13. A first column that is too wide is still placed, so no empty pair is
    // written.
    if (!names.empty() && names.size() + w > width + 1) {
      out.push_back(rtrim(sizes));
      out.push_back(rtrim(names));
      sizes.clear();
      names.clear();
    }
    sizes += pad_right(size, w);
    names += pad_right(name, w);
  }
  if (!names.empty()) {
    out.push_back(rtrim(sizes));
    out.push_back(rtrim(names));
  }
  return out;
}

const std::vector<Kind>& all_kinds() {
  static const std::vector<Kind> kAll = {Kind::na, Kind::tran, Kind::pr, Kind::notes};
  return kAll;
}

// The match is exact. "R5" follows the notes in the code sequence but belongs to no kind, so it
// gives nullopt.
std::optional<Kind> kind_of_code(const std::string& code) {
  for (Kind k : all_kinds())
    if (kind_info(k).code == code) return k;
  return std::nullopt;
}

// ---- The current extracts ------------------------------------------------------------------

std::string current_extracts(const Vars& vars) {
  // A value of any other length cannot be split into slots and is read as no current extract for
  // any kind.
  std::string v = vars.text("m_prvx");
  if (v.size() != 12) return std::string(12, '.');
  return v;
}

// With "...T01P02...", the P&R slot 2 starts at character 6 and gives "P02".
std::string current_id(const Vars& vars, Kind kind) {
  return current_extracts(vars).substr(static_cast<size_t>(kind_info(kind).slot) * 3, 3);
}

// The id is fitted to three characters so that the whole stays at 12; otherwise the next read
// would take every slot as empty.
void set_current_id(Vars& vars, Kind kind, const std::string& id) {
  std::string v = current_extracts(vars);
  v.replace(static_cast<size_t>(kind_info(kind).slot) * 3, 3, fit(id, 3));
  vars.set("m_prvx", v);
}

// The names go in one blank-separated list, for N&As "krevnax krevtel.xls krevtel.csv".
void delete_kind_files(ui::App& app, Kind kind) {
  const KindInfo& k = kind_info(kind);
  std::string list = k.extract;
  for (const std::string& f : k.further_files) list += " " + f;
  ui::kr_fdel(app, list);
}

// The slot is cleared before the files go, so it does not name an extract that is already deleted.
void drop_current_extract(ui::App& app, Kind kind) {
  set_current_id(app.vars, kind, kNoExtract);
  delete_kind_files(app, kind);
}

// Only the table is looked for, not its index. A file system error counts as absent instead of
// throwing.
bool extract_table_exists(const ui::App& app, Kind kind) {
  std::error_code ec;
  return fs::exists(ui::kr_path(app, kind_info(kind).extract, ".dbf"), ec);
}

// Brings slots and files into agreement in both directions. The second pass also sees the slots
// the first has just cleared, so when a P&R extract table is missing, its leftover krevsub files
// go as well.
void sync_current_extracts(ui::App& app) {
  for (Kind k : all_kinds())
    if (!extract_table_exists(app, k)) set_current_id(app.vars, k, kNoExtract);
  for (Kind k : all_kinds())
    if (current_id(app.vars, k) == kNoExtract) delete_kind_files(app, k);
}

// ---- The definitions table -----------------------------------------------------------------

table::Structure krevrp_structure() {
  // The rewritten content and sequence get 225 and 150 characters against 180 and 120 for the
  // typed ones, which leaves room for the rewriting to lengthen them.
  return {{"REPTYP", 'C', 2, 0, 0},       {"REPTID", 'C', 3, 0, 0},     {"REPTIT", 'C', 60, 0, 0},
          {"REPINC", 'C', 180, 0, 0},     {"REPSEQ", 'C', 120, 0, 0},   {"REPINC_FIX", 'C', 225, 0, 0},
          {"REPSEQ_FIX", 'C', 150, 0, 0}, {"REPCNT", 'N', 7, 0, 0},     {"REPDMMY", 'C', 7, 0, 0}};
}

table::Table& open_definitions(ui::App& app) {
  const fs::path dbf = ui::kr_path(app, "krevrp", ".dbf");
  std::error_code ec;
  if (!fs::exists(dbf, ec)) {
    table::DbfFile::create(dbf, table::checked_structure(krevrp_structure(), "krevrp"));
    // An index left from an earlier table would point to rows that the new, empty table does not
    // have.
    fs::remove(ui::kr_path(app, "krevrp", ".idx"), ec);
  }
  return ui::open_direct(app, "krevrp index krevrp alias Rp", true);
}

// Reads the record the table stands on, so the caller positions it first. The record number is
// kept so that the row can be found again.
Definition read_definition(const table::Table& rp) {
  Definition d;
  d.typ = text_field(rp, "reptyp");
  d.id = text_field(rp, "reptid");
  d.title = text_field(rp, "reptit");
  d.inc = text_field(rp, "repinc");
  d.seq = text_field(rp, "repseq");
  d.inc_fix = text_field(rp, "repinc_fix");
  d.seq_fix = text_field(rp, "repseq_fix");
  d.dmmy = text_field(rp, "repdmmy");
  d.count = static_cast<long>(rp.get("repcnt").number());
  d.deleted = rp.deleted();
  d.recno = rp.recno();
  return d;
}

// Type code and id together make five characters, such as "R1AAA", matching the widths of REPTYP
// and REPTID.
std::string definition_key(Kind kind, const std::string& id) { return kind_info(kind).code + fit(id, 3); }

void append_placeholder(table::Table& rp, const std::string& code, const std::string& dmmy) {
  rp.append({{"reptyp", Value(code)}, {"reptid", Value("AAA")}, {"reptit", Value("Dummy report")},
             {"repcnt", Value(0.0)}, {"repdmmy", Value(dmmy)}});
}

namespace {
// The type is compared again after the seek, so a hit counts only when the row really has this
// code. The record pointer moves.
bool code_has_row(table::Table& rp, const std::string& code) {
  return rp.seek(Value(code)) && rp.get("reptyp").text() == code;
}
}  // namespace

// Adds a row only where a code has none, so repeated calls add nothing more. With the next code
// present too, the kind's rows are followed by a row of another code.
void ensure_placeholders(table::Table& rp, Kind kind, const std::string& dmmy) {
  const KindInfo& k = kind_info(kind);
  if (!code_has_row(rp, k.code)) append_placeholder(rp, k.code, dmmy);
  if (!code_has_row(rp, k.next_code)) append_placeholder(rp, k.next_code, dmmy);
}

// Marked rows are included, as hiding is switched off for the walk and then put back. The numbers
// come in index order and need not ascend.
std::vector<long> kind_rows(table::Table& rp, Kind kind) {
  std::vector<long> out;
  const std::string code = kind_info(kind).code;
  const bool hide = rp.hide_deleted();
  rp.set_hide_deleted(false);
  if (rp.seek(Value(code)))
    for (; !rp.eof() && rp.get("reptyp").text() == code; rp.skip()) out.push_back(rp.recno());
  rp.set_hide_deleted(hide);
  return out;
}

// Record numbers start at 1, so 0 and 0 stand for no rows. The pair is the first and last row in
// index order, not the lowest and highest number.
std::pair<long, long> kind_bounds(table::Table& rp, Kind kind) {
  std::vector<long> rows = kind_rows(rp, kind);
  if (rows.empty()) return {0, 0};
  return {rows.front(), rows.back()};
}

long trim_kind(table::Table& rp, Kind kind, const std::string& dmmy) {
  const std::string code = kind_info(kind).code;
  // The marked rows of the other kinds are recalled for the pack and marked again afterwards;
  // the pack keeps the order of the rows, so each one's new number follows from how many rows
  // before it went.
  std::vector<uint32_t> others, removed;
  // Going by record number reaches every row in ascending order, which leaves the list of removed
  // rows sorted as the binary search below requires.
  for (uint32_t r = 1; r <= rp.reccount(); ++r) {
    rp.go_to(r);
    if (!rp.deleted()) continue;
    if (rp.get("reptyp").text() == code) removed.push_back(r);
    else others.push_back(r);
  }
  // When this kind has no marked row there is no pack, and the marks of the other kinds are left
  // untouched.
  if (!removed.empty()) {
    for (uint32_t r : others) {
      rp.go_to(r);
      rp.recall();
    }
    rp.pack();
    for (uint32_t r : others) {
      // With rows 2 and 5 removed, row 4 has one of them before it and becomes 3, and row 7 has
      // two and becomes 5. The two lists share no number, so the lower bound is exactly the count
      // of removed rows before r.
      const auto before = std::lower_bound(removed.begin(), removed.end(), r) - removed.begin();
      rp.go_to(r - static_cast<uint32_t>(before));
      rp.delete_record();
    }
  }
  // This follows the pack because the pack may have taken the last row of this kind, its
  // placeholder included.
  ensure_placeholders(rp, kind, dmmy);
  rp.flush();
  return static_cast<long>(removed.size());
}

}  // namespace krev::reports
