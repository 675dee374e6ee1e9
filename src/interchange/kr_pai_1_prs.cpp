/*
 * Combines our payment and rate lines with the package's and has the user resolve those that
 * differ in amount alone. gather_lines collects and recodes both sides, settle_lines removes
 * repeats and marks conflicts, and kr_pai_1 alternates settling with browsing until no conflict is
 * left. The from mark is worked out afresh at each settling, while origin keeps the side a line
 * came from. The rows go back to the caller in memory; the live lines table is read here but not
 * written.
 */
#include "interchange/kr_pai_1_prs.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "interchange/amounts.h"
#include "interchange/kr_nti_1_notes.h"
#include "interchange/raw_table.h"
#include "platform/os/files.h"
#include "platform/table/field.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "transactions/records.h"
#include "ui/colours.h"
#include "ui/draw.h"

namespace krev::interchange {

namespace {

// The fields come from fixed-width columns, so joining them without separators cannot make two
// different lines look alike. DMY is left out, as YYMD already gives the date.
std::string conflict_key(const LineRow& r) { return r.mcode + r.cat + r.yymd + r.eff + r.ind + r.sub + r.via; }
// The conflict key is the leading part, so sorting by this key also brings each conflict group
// together, which settle_lines relies on.
std::string repeat_key(const LineRow& r) { return conflict_key(r) + amount_key(r.amt); }

table::Structure work_structure() {
  return table::checked_structure({{"MCODE", 'C', 6, 0, 0},
                                   {"CAT", 'C', 1, 0, 0},
                                   {"AMT", 'N', 10, 2, 0},
                                   {"YYMD", 'C', 8, 0, 0},
                                   {"DMY", 'C', 7, 0, 0},
                                   {"EFF", 'C', 1, 0, 0},
                                   {"IND", 'C', 1, 0, 0},
                                   {"SUB", 'C', 5, 0, 0},
                                   {"VIA", 'C', 6, 0, 0},
                                   {"FROM", 'C', 1, 0, 0}},
                                  "krevpai2");
}

// Serves our table, the package and the work table alike. ORIGIN fills both mark fields, so a line
// read back from the browse knows its side again.
LineRow row_of(const RawTable& t, const std::string& r, char origin) {
  return LineRow{t.get(r, "mcode"), t.get(r, "cat"), parse_cents(t.get(r, "amt")), t.get(r, "yymd"),
                 t.get(r, "dmy"),   t.get(r, "eff"), t.get(r, "ind"),               t.get(r, "sub"),
                 t.get(r, "via"),   origin,          origin};
}

}  // namespace

// Only the first letter after leading blanks counts, in either case: "quick" is taken as Q. Empty
// text yields a blank and is refused on a rate line. With amount 0, "m" is a known letter but
// fails the zero test. TEXT changes only on acceptance.
bool vet_sub(const std::string& ind, transactions::Cents amt, std::string& text) {
  if (ind != "/") return true;
  const char c = ascii_upper(fit(ltrim(text), 1)[0]);
  if (std::string("AMQHY").find(c) == std::string::npos || c == ' ') return false;
  if (amt == 0 && c != 'A' && c != 'Y') return false;
  if (amt != 0 && c == 'A') return false;
  text = transactions::period_name(std::string(1, c));
  return true;
}

std::vector<LineRow> gather_lines(const ImportJob& job) {
  std::vector<LineRow> rows;
  const std::string& from = job.answers.from_yymd;
  const RawTable ours = RawTable::load(job.work->path(LiveTable::lines));
  // Dates are compared as text, which works because YYMD puts the year first at a fixed width.
  for (const std::string& r : ours.recs)
    if (!marked(r) && job.answers.is_target(ours.get(r, "cat")[0]) && ours.get(r, "yymd") >= from)
      rows.push_back(row_of(ours, r, 'O'));
  const auto pai = os::find_nocase(job.folder, "krevpai.dbf");
  if (!pai) return rows;
  const RawTable theirs = RawTable::load(*pai);
  std::vector<LineRow> package;
  for (const std::string& r : theirs.recs) {
    // A blank target means the category is not being imported, so the line is skipped.
    const char to = job.answers.target_of(theirs.get(r, "cat")[0]);
    if (marked(r) || to == ' ' || theirs.get(r, "yymd") < from) continue;
    LineRow l = row_of(theirs, r, 'T');
    l.cat = std::string(1, to);
    if (l.eff != "/" && !is_blank(job.answers.via)) l.via = fit(job.answers.via, 6);
    package.push_back(l);
  }
  // In the package's index order (category, member, date, eff, ind, text, payer).
  std::stable_sort(package.begin(), package.end(), [](const LineRow& a, const LineRow& b) {
    return a.cat + a.mcode + a.yymd + a.eff + a.ind + a.sub + a.via < b.cat + b.mcode + b.yymd + b.eff + b.ind + b.sub + b.via;
  });
  rows.insert(rows.end(), package.begin(), package.end());
  return rows;
}

long settle_lines(std::vector<LineRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const LineRow& a, const LineRow& b) { return repeat_key(a) < repeat_key(b); });
  // Each line of ours takes away one line of theirs with the same repeat key.
  std::map<std::string, long> ours;
  for (const LineRow& r : rows)
    if (r.origin == 'O') ++ours[repeat_key(r)];
  std::vector<LineRow> kept;
  for (LineRow& r : rows) {
    if (r.origin == 'T') {
      auto it = ours.find(repeat_key(r));
      if (it != ours.end() && it->second > 0) {
        --it->second;
        continue;
      }
    }
    kept.push_back(std::move(r));
  }
  long left = 0;
  // Each pass takes one run of equal conflict keys, from i up to j. Amounts 10.00, 10.00 and 12.00
  // in a run mark all three lines and add 3 to the count; 10.00 twice, or a line on its own, gets
  // a blank mark.
  for (size_t i = 0; i < kept.size();) {
    size_t j = i;
    bool differ = false;
    while (j < kept.size() && conflict_key(kept[j]) == conflict_key(kept[i])) {
      differ = differ || kept[j].amt != kept[i].amt;
      ++j;
    }
    for (size_t k = i; k < j; ++k) {
      if (!differ) kept[k].from = ' ';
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

StepEnd kr_pai_1(ui::App& app, const ImportJob& job, std::vector<LineRow>& rows) {
  ui::kr_clear(app);
  ui::kr_stit(app, 0, " Importing P&Rs ");
  ui::kr_box(app, 21, 30, 23, 48);
  app.scr.say(22, 34, "Please wait", ui::colours::nor(app));
  rows = gather_lines(job);
  const table::Structure work = work_structure();
  const RawTable shape{work, {}};
  const fs::path path = job.folder / "krevpai2.dbf";
  ui::BrowseOptions opt;
  opt.width = 60;
  opt.functions["krevdmy"] = [](ui::App& ap, ui::BrowseRow&, const std::vector<Value>& a) {
    return Value(a.empty() ? std::string() : kr_dmmmy(ap.vars, a[0]));
  };
  opt.functions["vet_sub"] = [](ui::App&, ui::BrowseRow& row, const std::vector<Value>&) {
    const Value ind = row.get("ind"), amt = row.get("amt"), sub = row.get("sub");
    std::string text = sub.is_text() ? sub.text() : std::string();
    // Rounding is needed because a decimal amount may sit just below its true value in binary:
    // 4.35 * 100 gives 434.999..., which truncation would turn into 434 cents.
    const transactions::Cents cents = amt.is_number() ? std::llround(amt.number() * 100) : 0;
    if (!vet_sub(ind.is_text() ? rtrim(ind.text()) : std::string(), cents, text)) return Value(false);
    row.set("sub", Value(text));
    return Value(true);
  };
  // Settling runs again after each browse, since deleting a line or changing its text can end a
  // conflict or create a new one. After Esc, ROWS still holds the lines in conflict.
  while (settle_lines(rows) > 0) {
    ui::ring_bell(app);
    std::vector<std::string> recs;
    std::vector<LineRow> settled;
    for (const LineRow& r : rows) {
      // Lines without a conflict stay out of the browse and wait in SETTLED, to be joined by the
      // rows that come back.
      if (r.from == ' ') {
        settled.push_back(r);
        continue;
      }
      std::string rec = shape.blank();
      for (const auto& [f, v] : {std::pair<const char*, std::string>{"mcode", r.mcode}, {"cat", r.cat},
                                 {"amt", amount_text(r.amt)}, {"yymd", r.yymd}, {"dmy", r.dmy}, {"eff", r.eff},
                                 {"ind", r.ind}, {"sub", r.sub}, {"via", r.via}, {"from", std::string(1, r.from)}})
        shape.set(rec, f, v);
      recs.push_back(rec);
    }
    const auto back = browse_work_rows(
        app, path, work, recs, "\"Duplicate\" Payments-&-Rates ",
        "cat :R, mcode :R, shown = krevdmy(yymd) :H=[  dmy] :7, amt :H=[       amt] :R, eff :R, ind :R, "
        "sub :H=[SUB] :V=vet_sub() :F, from :H=[?] :R",
        "N", "Y", opt);
    if (!back) return StepEnd::cut_short;
    for (const std::string& r : *back) {
      // Only lines marked O or T were written to the work table, so FROM can restore the origin
      // that the next settling needs.
      LineRow l = row_of(shape, r, shape.get(r, "from")[0]);
      settled.push_back(l);
    }
    rows = std::move(settled);
  }
  std::error_code ec;
  fs::remove(path, ec);
  return StepEnd::done;
}

}  // namespace krev::interchange
