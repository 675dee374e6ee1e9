/*
 * Combines our transaction rows with the package's so that each member and category ends up with
 * one row. gather_trans lists ours first and then the package's recoded ones, settle_trans drops
 * repeats and marks what still clashes, and kr_tri_1 browses the clashes and settles again until
 * none is left. The result stays in the caller's rows; the live table is not written here.
 */
#include "interchange/kr_tri_1_trans.h"

#include <algorithm>
#include <numeric>

#include "interchange/kr_nti_1_notes.h"
#include "interchange/raw_table.h"
#include "platform/os/files.h"
#include "platform/table/field.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"

namespace krev::interchange {

namespace {

// Text that is not exactly one digit counts as no copies: " 3" gives 3, while blank and "12" give
// 0.
int copies_of(const std::string& text) {
  const std::string t = trim(text);
  return t.size() == 1 && t[0] >= '0' && t[0] <= '9' ? t[0] - '0' : 0;
}

// Copies is a single digit here, so the joined key keeps a fixed layout, and rows sorted by it
// also lie grouped by conflict_key.
std::string repeat_key(const TranRow& r) { return r.mcode + r.cat + std::to_string(r.copies) + r.patron; }
std::string conflict_key(const TranRow& r) { return r.mcode + r.cat; }

table::Structure work_structure() {
  return table::checked_structure({{"CAT", 'C', 1, 0, 0},
                                   {"MCODE", 'C', 6, 0, 0},
                                   {"COPIES", 'N', 1, 0, 0},
                                   {"PATRON", 'C', 6, 0, 0},
                                   {"FROM", 'C', 1, 0, 0}},
                                  "krevtri2");
}

}  // namespace

bool vet_copies(double copies) { return copies >= 0 && copies <= 9; }

std::vector<TranRow> gather_trans(const ImportJob& job) {
  std::vector<TranRow> rows;
  const RawTable ours = RawTable::load(job.work->path(LiveTable::trans));
  for (const std::string& r : ours.recs) {
    const std::string cat = ours.get(r, "cat");
    if (marked(r) || !job.answers.is_target(cat[0])) continue;
    rows.push_back({cat, ours.get(r, "mcode"), copies_of(ours.get(r, "copies")), ours.get(r, "patron"), 'O', 'O', ""});
  }
  const auto tri = os::find_nocase(job.folder, "krevtri.dbf");
  if (!tri) return rows;
  const RawTable theirs = RawTable::load(*tri);
  // Sorting positions by the package's own category fixes which row survives when two categories
  // share a target. If A and B both become C with the same member, copies and patron, the row from
  // A comes first and is the one settle_trans keeps.
  std::vector<size_t> order(theirs.recs.size());
  std::iota(order.begin(), order.end(), size_t{0});
  auto key = [&](size_t i) { return theirs.get(theirs.recs[i], "cat") + theirs.get(theirs.recs[i], "mcode"); };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(a) < key(b); });
  for (size_t i : order) {
    const std::string& r = theirs.recs[i];
    if (marked(r)) continue;
    const std::string cat = theirs.get(r, "cat");
    const char to = job.answers.target_of(cat[0]);
    if (to == ' ') continue;
    rows.push_back({std::string(1, to), theirs.get(r, "mcode"), copies_of(theirs.get(r, "copies")),
                    theirs.get(r, "patron"), 'T', 'T', cat});
  }
  return rows;
}

long settle_trans(std::vector<TranRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const TranRow& a, const TranRow& b) { return repeat_key(a) < repeat_key(b); });
  std::vector<TranRow> kept;
  // The first of equal rows is kept, so on the first settling ours wins over an identical one of
  // theirs. The comparison uses kept.back() because the previous element of ROWS may have been
  // moved from.
  for (TranRow& r : rows)
    if (kept.empty() || repeat_key(kept.back()) != repeat_key(r)) kept.push_back(std::move(r));
  long left = 0;
  for (size_t i = 0; i < kept.size();) {
    size_t j = i;
    while (j < kept.size() && conflict_key(kept[j]) == conflict_key(kept[i])) ++j;
    for (size_t k = i; k < j; ++k) {
      // Repeats are already gone, so two rows in a group must differ in copies or patron. Copies 1
      // and 2 for one member and category mark both rows and add 2 to the count.
      if (j - i < 2) kept[k].from = ' ';
      else {
        kept[k].from = kept[k].origin;
        ++left;
      }
    }
    i = j;
  }
  rows = std::move(kept);
  return left;
}

StepEnd kr_tri_1(ui::App& app, const ImportJob& job, std::vector<TranRow>& rows) {
  ui::kr_clear(app);
  ui::kr_stit(app, 0, " Importing Transactions ");
  ui::kr_box(app, 21, 30, 23, 48);
  app.scr.say(22, 34, "Please wait", ui::colours::nor(app));
  rows = gather_trans(job);
  const table::Structure work = work_structure();
  const RawTable shape{work, {}};
  const fs::path path = job.folder / "krevtri2.dbf";
  ui::BrowseOptions opt;
  opt.width = 55;
  opt.functions["vet_copies"] = [](ui::App&, ui::BrowseRow& row, const std::vector<Value>&) {
    const Value v = row.get("copies");
    return Value(v.is_number() && vet_copies(v.number()));
  };
  // A clash ends when rows are deleted until one is left, or when an edit makes them equal: copies
  // 1 and 2 changed to 2 and 2 with the same patron collapse into one row at the next settling.
  while (settle_trans(rows) > 0) {
    ui::ring_bell(app);
    std::vector<std::string> recs;
    std::vector<TranRow> settled;
    for (const TranRow& r : rows) {
      if (r.from == ' ') {
        settled.push_back(r);
        continue;
      }
      std::string rec = shape.blank();
      shape.set(rec, "cat", r.cat);
      shape.set(rec, "mcode", r.mcode);
      shape.set(rec, "copies", std::to_string(r.copies));
      shape.set(rec, "patron", r.patron);
      shape.set(rec, "from", std::string(1, r.from));
      recs.push_back(rec);
    }
    // The payer column shows blanks where the patron is the member itself; the stored PATRON field
    // keeps its code and is what gets read back.
    const auto back = browse_work_rows(
        app, path, work, recs, "\"Duplicate\" TRANsactions ",
        "cat :R, mcode :R, copies :H=[   COPIES] :V=vet_copies() :F :P=[9], "
        "payer = IIF(patron == mcode, SPACE(6), patron) :H=[patron] :6, from :H=[?] :R",
        "N", "Y", opt);
    if (!back) return StepEnd::cut_short;
    for (const std::string& r : *back) {
      const char from = shape.get(r, "from")[0];
      settled.push_back({shape.get(r, "cat"), shape.get(r, "mcode"), copies_of(shape.get(r, "copies")),
                         shape.get(r, "patron"), from, from, ""});
    }
    rows = std::move(settled);
  }
  std::error_code ec;
  fs::remove(path, ec);
  return StepEnd::done;
}

}  // namespace krev::interchange
