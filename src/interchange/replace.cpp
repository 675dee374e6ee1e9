/*
 * Merges the imported rows into the work copies of the TRAN and P&R tables, then recomputes the
 * dues. Both tables are loaded whole, the new contents are built in memory, and each file is then
 * replaced by a rename. TRANs come first, then lines; after that each side is completed from the
 * other, so that a live TRAN and a live line of a target category do not stand alone. The dues run
 * last, because they work on the finished files and a new index.
 */
#include "interchange/replace.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>

#include "interchange/amounts.h"
#include "interchange/raw_table.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"

namespace krev::interchange {

namespace {

using Key = std::pair<std::string, std::string>;  // member code, category

// These names are looked up in both the N&A and the TRAN table, so each must exist in both or the
// lookup throws.
constexpr const char* kNaCopies[] = {"aok", "ccode", "state", "pcode", "pdiv", "comms", "flags", "cen"};

// The N&A copies of a TRAN of MCODE taken from our N&A, when we hold a real one.
void copy_na_fields(const RawTable& tr, std::string& rec, const RawTable& na,
                    const std::map<std::string, size_t>& real_na, const std::string& mcode) {
  auto it = real_na.find(mcode);
  // Without a real N&A the copied fields stay as the caller left them, blank in a new TRAN.
  if (it == real_na.end()) return;
  for (const char* f : kNaCopies) tr.set(rec, f, na.get(na.recs[it->second], f));
}

std::string number_text(long n, int width) { return pad_left(std::to_string(n), static_cast<size_t>(width)); }

std::string new_tran(const RawTable& tr, const std::string& mcode, const std::string& cat, int copies,
                     const std::string& patron) {
  // Fields not set below stay blank, from_yymd among them; the rate-line pass relies on that to
  // fall back on the working date.
  std::string rec = tr.blank();
  tr.set(rec, "mcode", mcode);
  tr.set(rec, "cat", cat);
  tr.set(rec, "copies", number_text(copies, tr.field("copies").len));
  tr.set(rec, "patron", patron);
  tr.set(rec, "rate", amount_text(0, tr.field("rate").len));
  tr.set(rec, "per", number_text(0, tr.field("per").len));
  tr.set(rec, "tot_due", amount_text(0, tr.field("tot_due").len));
  tr.set(rec, "tot_amt", amount_text(0, tr.field("tot_amt").len));
  return rec;
}

std::string pa_key(const RawTable& pa, const std::string& r) {
  std::string k;
  // Fields keep their stored width, padding included, so comparing the joined text compares
  // member, category, date and the rest in turn.
  for (const char* f : {"mcode", "cat", "yymd", "eff", "ind", "sub", "via"}) k += pa.get(r, f);
  return k;
}

void replace_file(const fs::path& next, const fs::path& work, const table::Structure& fields,
                  const std::vector<std::string>& recs) {
  // The new table is complete and synced under another name before the rename, so the work path
  // does not hold a half-written table.
  write_table(next, fields, recs);
  os::rename_durably(next, work);
}

}  // namespace

ReplaceSummary replace_target_categories(const ImportJob& job, const std::vector<TranRow>& trans,
                                         const std::vector<LineRow>& lines,
                                         const transactions::DuesSettings& dues, const Vars& vars) {
  const ImportAnswers& a = job.answers;
  ReplaceSummary sum;
  const fs::path tr_path = job.work->path(LiveTable::trans);
  const fs::path pa_path = job.work->path(LiveTable::lines);
  const RawTable tr = RawTable::load(tr_path);
  const RawTable pa = RawTable::load(pa_path);
  const RawTable na = RawTable::load(job.work->path(LiveTable::na));
  std::map<std::string, size_t> real_na;
  for (size_t i = 0; i < na.recs.size(); ++i) {
    const std::string aok = na.get(na.recs[i], "aok");
    // The comparison is exact, so a lower-case y is not real. With a repeated code the first
    // record wins, as emplace does not overwrite.
    if (aok == "Y" || aok == "N" || aok == "D") real_na.emplace(na.get(na.recs[i], "mcode"), i);
  }
  std::map<Key, std::string> package_trans;  // by member code and package category
  if (const auto tri = os::find_nocase(job.folder, "krevtri.dbf")) {
    const RawTable t = RawTable::load(*tri);
    // The key is the category as the package has it, which may differ from the one a row is merged
    // into; hence the lookup by package_cat below.
    for (const std::string& r : t.recs) package_trans.emplace(Key{t.get(r, "mcode"), t.get(r, "cat")}, r);
  }

  // TRANs: ours of the other categories whole, then the merged rows.
  std::vector<std::string> tr_out;
  std::map<Key, std::string> ours;  // our live-table TRANs of the target categories
  for (const std::string& r : tr.recs) {
    const std::string cat = tr.get(r, "cat");
    // Records of other categories pass through with their deletion marks. Marked ones of a target
    // category are dropped, and live ones return only if a merged row names them or a remaining
    // line calls for a TRAN.
    if (!a.is_target(cat[0])) tr_out.push_back(r);
    else if (!marked(r)) ours.emplace(Key{tr.get(r, "mcode"), cat}, r);
  }
  std::set<Key> have;
  for (const TranRow& row : trans) {
    std::string rec;
    if (auto it = ours.find({row.mcode, row.cat}); it != ours.end()) {
      // Our own record is the base, so everything but copies and patron is kept.
      rec = it->second;
      tr.set(rec, "copies", number_text(row.copies, tr.field("copies").len));
      tr.set(rec, "patron", row.patron);
    } else {
      rec = new_tran(tr, row.mcode, row.cat, row.copies, row.patron);
      if (auto p = package_trans.find({row.mcode, row.package_cat}); p != package_trans.end())
        tr.set(rec, "cc_dd", tr.get(p->second, "cc_dd"));
      copy_na_fields(tr, rec, na, real_na, row.mcode);
    }
    have.insert({row.mcode, row.cat});
    tr_out.push_back(rec);
  }

  // P&R lines: ours outside the replaced range whole, then the merged rows.
  std::vector<std::string> pa_out;
  // Dates are compared as text, which is right for year, month and day in that order: with a start
  // of 20140101 a line of 20131231 stays and one of 20140101 goes.
  for (const std::string& r : pa.recs)
    if (!a.is_target(pa.get(r, "cat")[0]) || pa.get(r, "yymd") < a.from_yymd) pa_out.push_back(r);
  for (const LineRow& l : lines) {
    std::string rec = pa.blank();
    pa.set(rec, "mcode", l.mcode);
    pa.set(rec, "cat", l.cat);
    pa.set(rec, "amt", amount_text(l.amt, pa.field("amt").len));
    pa.set(rec, "yymd", l.yymd);
    pa.set(rec, "dmy", l.dmy);
    pa.set(rec, "eff", l.eff);
    pa.set(rec, "ind", l.ind);
    pa.set(rec, "sub", l.sub);
    pa.set(rec, "via", l.via);
    pa_out.push_back(rec);
  }
  // Only merged rows count here; rate lines made further down have their own count.
  sum.lines = static_cast<long>(lines.size());

  // A TRAN for each line of a target category that has none.
  std::vector<size_t> order(pa_out.size());
  // Positions are sorted and not the records, so the file keeps the order in which the lines were
  // gathered.
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return pa_key(pa, pa_out[x]) < pa_key(pa, pa_out[y]); });
  std::set<Key> with_lines;
  for (size_t i : order) {
    const std::string& r = pa_out[i];
    const std::string mcode = pa.get(r, "mcode"), cat = pa.get(r, "cat");
    if (marked(r) || !a.is_target(cat[0])) continue;
    // The pair is noted before the check for an existing TRAN, so the later pass also knows of
    // pairs that already had one.
    with_lines.insert({mcode, cat});
    if (have.count({mcode, cat})) continue;
    std::string rec = new_tran(tr, mcode, cat, 1, mcode);
    // Only the first line of a pair in key order gets here. If it is not a "/" line, the new TRAN
    // keeps rate and period 0.
    if (pa.get(r, "eff") == "/") {
      tr.set(rec, "per", number_text(transactions::period_months(pa.get(r, "sub")), tr.field("per").len));
      tr.set(rec, "rate", amount_text(parse_cents(pa.get(r, "amt")), tr.field("rate").len));
    }
    copy_na_fields(tr, rec, na, real_na, mcode);
    tr_out.push_back(rec);
    have.insert({mcode, cat});
    ++sum.added_trans;
  }

  // A rate line for each TRAN of a target category that has no line.
  for (const std::string& r : tr_out) {
    const std::string mcode = tr.get(r, "mcode"), cat = tr.get(r, "cat");
    if (marked(r) || !a.is_target(cat[0]) || with_lines.count({mcode, cat})) continue;
    // A TRAN made from a line never gets this far, since its pair is already in with_lines.
    std::string yymd = tr.get(r, "from_yymd");
    if (is_blank(yymd)) yymd = job.working_yymd;
    std::string rec = pa.blank();
    pa.set(rec, "mcode", mcode);
    pa.set(rec, "cat", cat);
    pa.set(rec, "amt", amount_text(parse_cents(tr.get(r, "rate")), pa.field("amt").len));
    pa.set(rec, "yymd", yymd);
    pa.set(rec, "dmy", kr_dmmmy(vars, Value(yymd)));
    pa.set(rec, "eff", "/");
    pa.set(rec, "ind", "/");
    // parse_cents yields hundredths, so a stored period of 12 comes back as 1200 and is divided by
    // 100.
    pa.set(rec, "sub", transactions::period_name(static_cast<int>(parse_cents(tr.get(r, "per")) / 100)));
    pa.set(rec, "via", mcode);
    pa_out.push_back(rec);
    // A second TRAN of the same pair gets no second rate line.
    with_lines.insert({mcode, cat});
    ++sum.added_rates;
  }
  for (const std::string& r : tr_out)
    if (!marked(r) && a.is_target(tr.get(r, "cat")[0])) ++sum.trans;

  replace_file(job.work->folder() / "kr_imw_tr_new.dbf", tr_path, tr.fields, tr_out);
  replace_file(job.work->folder() / "kr_imw_pa_new.dbf", pa_path, pa.fields, pa_out);

  // The dues of the target categories' TRANs, as at the stat-date in force.
  table::Table t(tr_path, true, "Tr");
  table::Table p(pa_path, true, "Pa");
  // The index is built only now because record positions changed when the file was replaced.
  p.index_on(transactions::kPaIndexKey, job.work->index_path(LiveTable::lines));
  for (uint32_t n = 1; n <= t.reccount(); ++n) {
    t.go_to(n);
    // A blank category is tested as a single blank, which avoids taking the first character of an
    // empty text.
    if (t.deleted() || !a.is_target(rtrim(t.get("cat").text()).empty() ? ' ' : t.get("cat").text()[0])) continue;
    try {
      transactions::run_dues(t, p, nullptr, dues);
    } catch (const transactions::DuesError&) {
      // A TRAN whose dues fail is counted and the loop goes on; other errors leave the function.
      ++sum.dues_errors;
    }
  }
  p.close();
  t.close();
  return sum;
}

}  // namespace krev::interchange
