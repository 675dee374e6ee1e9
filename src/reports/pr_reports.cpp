/*
 * Prints two reports from the P&R extract in work area 1: krevrp90 gives one line per row,
 * krevrp92 one line per sub-total group. Both take their definition from krevrp99 and fix the row
 * sequence with rows_in_order before anything is written into the extract. They walk the rows
 * once: a struck-out row is zeroed first, a Groups object tells when the key changes, and the
 * cents summed beside it are printed and reset at that moment. The last group, the totals and the
 * trailer follow the loop.
 */
#include "reports/pr_reports.h"

#include <filesystem>

#include "names/na_table.h"
#include "output/print_files.h"
#include "platform/expr/expr.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reports/na_subtotal_reports.h"
#include "reports/report_frame.h"
#include "transactions/krev70a_tran_screen.h"
#include "transactions/tran_table.h"
#include "ui/draw.h"
#include "ui/tables.h"

namespace krev::reports {

using transactions::Cents;

namespace {

// An amt that raises TableError counts as 0, so such a field neither stops a report nor gets
// overwritten by zero_if_deleted.
Cents amount_of(const table::Table& t) {
  try {
    return transactions::field_cents(t, "amt");
  } catch (const table::TableError&) {
    return 0;
  }
}

// A row with the deletion mark adds nothing in this or any later output of the extract.
void zero_if_deleted(table::Table& t) {
  if (t.deleted() && amount_of(t) != 0) t.replace("amt", Value(0.0));
}

// The N&A table under alias Na in its first order, opened shared when it is not open (nullptr
// when the folder has none). The selected work area is kept.
table::Table* open_na(ui::App& app) {
  table::Table* na = app.tables.find("Na");
  if (!na && std::filesystem::exists(app.cwd / "krevN&A.dbf")) {
    const int area = app.tables.selected();
    app.tables.select(0);
    ui::kr_use(app, names::kNaOpenText, "");
    na = app.tables.current();
    app.tables.select(area);
  }
  if (na) na->set_order(1);
  return na;
}

std::string category_of(const ui::App& app, const table::Table& t) {
  const std::string cat = t.get("cat").text();
  return transactions::category_name(app.vars.text("m_cats"), cat.empty() ? ' ' : cat[0]);
}

// Prints downwards from row FROM without a page check, so the caller must leave room for it or
// start a new page first.
void trailer(ReportRun& run, int from, const ReportDefinition& def, const std::string& code,
             const std::string& name) {
  int r = from;
  run.say(r++, 0, run.dashes);
  for (const std::string& l : trailer_middle(def, "PA", code, name)) run.say(r++, 0, l);
  run.say(r++, 0, "stat-date ....... " + run.app.vars.text("m_sta_dmmy"));
  run.say(r, 0, run.dashes);
}

}  // namespace

Cents payment_cents(const table::Table& pa) {
  const std::string eff = pa.get("eff").text();
  return eff == "R" || eff == "L" ? amount_of(pa) : 0;
}

std::vector<long> rows_in_order(table::Table& t) {
  std::vector<long> rows;
  for (t.go_top(); !t.eof(); t.skip()) rows.push_back(t.recno());
  t.go_top();
  return rows;
}

std::string pr_member_text(table::Table* na, const std::string& mcode) {
  // Fitting the code to six characters lets it be compared whole with the record found; the
  // comparison turns away a seek that stops on another code.
  const std::string code = fit(mcode, 6);
  if (!na || trim(code).empty() || !na->seek(Value(code), true) || na->eof() || na->get("mcode").text() != code)
    return " *No N&A record";
  const std::string aok = na->get("aok").text();
  if (aok == "Y") return "  " + rtrim(na->get("name").text());
  if (aok == "N") return " *" + rtrim(na->get("name").text());
  if (aok == "D") return " *Deleted N&A record";
  return " *No N&A record";
}

void krevrp90(ui::App& app) {
  const std::string name = "P&R detail report";
  ui::kr_clear(app);
  ui::kr_stit(app, 0, name);
  output::kr_pr1(app, "C", name);
  const ReportDefinition def = krevrp99(app, "NOR");
  table::Table* na = open_na(app);
  app.tables.select(1);
  ReportRun run(app);
  Groups groups(def.msub);
  auto head = [&]() {
    ++run.page;
    run.say(run.tmr, 0, app.vars.text("m_coy"));
    run.say(run.tmr, 30, def.mtit);
    run.say(run.tmr, 93, rtrim(app.vars.text("m_dow")) + " " + app.vars.text("m_dmmy"));
    run.say(run.tmr, 122, "Page " + std::to_string(run.page));
    run.say(run.tmr + 1, 0, run.dashes);
    run.say(run.tmr + 2, 0, "mcode aok name                count");
    run.say(run.tmr + 2, 39, "cat             dmy         amount eff ind sub   via");
    run.say(run.tmr + 3, 0, run.dashes);
    run.row = run.tmr + 4;
  };
  auto sums = [&](const std::string& lead, long n, Cents paid) {
    run.say(run.row, 8, lead);
    run.say(run.row, 30, pad_left(thousands(n), 5));
    run.say(run.row, 36, run.dots.substr(0, 24));
    run.say(run.row, 61, transactions::amount_picture(paid, "9,999,999.99"));
    run.say(run.row, 74, run.dots.substr(0, 56));
  };
  long n = 0;
  Cents paid = 0, group_paid = 0;
  long progress = 0;
  if (table::Table* t = app.tables.current()) {
    for (long recno : rows_in_order(*t)) {
      t->go_to(static_cast<uint32_t>(recno));
      ui::kr_pcnt1(app, progress, 14, 28);
      zero_if_deleted(*t);
      // Must come after zero_if_deleted, so that a struck-out payment already reads as 0 in both
      // sums.
      const Cents pay = payment_cents(*t);
      n += 1;
      paid += pay;
      // A row whose key differs belongs to the next group, so the sub-total is printed before the
      // row is added. At this point n and paid already include the row, but groups and group_paid
      // do not.
      if (groups.active() && groups.ends_group(*t)) {
        run.row += 1;
        sums("sub-total ............", groups.count(), group_paid);
        run.row += 1;
        groups.restart();
        group_paid = 0;
      }
      groups.add();
      group_paid += pay;
      // A row is printed at lns - 10 at the latest. A closing sub-total then falls at lns - 9 and
      // TOTALS two rows lower at lns - 7, so neither has a page check of its own.
      if (run.row >= run.lns - 10) head();
      run.row += 1;
      const std::string mcode = t->get("mcode").text();
      run.say(run.row, 0, mcode);
      run.say(run.row, 6, pr_member_text(na, mcode));
      run.say(run.row, 39, category_of(app, *t));
      // The mark sits in column 52, directly before the date in column 53, as in *15jan14.
      if (t->deleted()) run.say(run.row, 52, "*");
      run.say(run.row, 53, kr_dmmmy(app.vars, t->get("yymd")));
      run.say(run.row, 61, transactions::amount_picture(amount_of(*t), "9,999,999.99"));
      run.say(run.row, 75, t->get("eff").text());
      run.say(run.row, 79, t->get("ind").text());
      run.say(run.row, 82, t->get("sub").text());
      const std::string via = t->get("via").text();
      if (via != mcode) run.say(run.row, 88, via);
    }
    t->go_top();
  }
  // No later row closes the last group, so it is closed here; with an empty extract the count is 0
  // and no sub-total appears.
  if (groups.active() && groups.count() > 0) {
    run.row += 1;
    sums("sub-total ............", groups.count(), group_paid);
  }
  run.row += 2;
  sums("TOTALS ...............", n, paid);
  int from = run.row + 1;
  // When TOTALS stands at lns - 7 or lower, the trailer goes to a fresh page, starting two rows
  // under its heading.
  if (run.row >= run.lns - 7) {
    page_head_first_row(app, run.tmr, def.mtit, ++run.page);
    from = run.tmr + 2;
  }
  trailer(run, from, def, "REP1", name);
  ui::kr_close(app, "Ctry");
  app.tables.select(1);
  output::kr_pr2(app);
}

void krevrp92(ui::App& app) {
  const std::string name = "P&R sub-total report";
  ui::kr_clear(app);
  ui::kr_stit(app, 0, name);
  output::kr_pr1(app, "C", name);
  const ReportDefinition def = krevrp99(app, "SUB");
  app.tables.select(1);
  table::Table* t = app.tables.current();
  std::vector<long> rows;
  if (t) rows = rows_in_order(*t);
  // What the row's key is evaluated over: the amount of a struck-out row zeroed, the date in dmy.
  auto prepare = [&](long recno) {
    t->go_to(static_cast<uint32_t>(recno));
    zero_if_deleted(*t);
    const std::string dmy = kr_dmmmy(app.vars, t->get("yymd"));
    if (t->get("dmy").text() != fit(dmy, 7)) t->replace("dmy", Value(dmy));
  };
  std::string key = trim(def.msub);
  // The first row is prepared before the trial evaluation, because a key over dmy needs the date
  // written into that field. Only a text key is replaced by its spaced form; a number or date key
  // keeps the rewritten one.
  if (t && !key.empty() && !rows.empty()) {
    prepare(rows.front());
    const Value first = expr::Expr::compile(key).eval(*t);
    if (first.is_text()) {
      // The key as typed, its parts two blanks apart; its rewritten form when the typed one
      // cannot be read (a date literal only the rewriting understands).
      try {
        const std::string typed = spaced_key(trim(def.lsub));
        expr::Expr::compile(typed).eval(*t);
        key = typed;
      } catch (const expr::ExprError&) {
      }
    }
  }
  Groups groups(key);
  ReportRun run(app);
  auto head = [&]() {
    page_head_first_row(app, run.tmr, def.mtit, ++run.page);
    run.say(run.tmr + 1, 0, run.dashes);
    run.say(run.tmr + 2, 0, " count       amount   " + def.lsub);
    run.say(run.tmr + 3, 0, run.dashes);
    run.row = run.tmr + 3;
  };
  auto line = [&](long count, Cents amount, const std::string& text) {
    run.row += 1;
    run.say(run.row, 0, pad_left(thousands(count), 6));
    run.say(run.row, 7, transactions::amount_picture(amount, "9,999,999.99"));
    run.say(run.row, 22, text);
  };
  long n = 0;
  Cents total = 0, group_paid = 0;
  long progress = 0;
  for (long recno : rows) {
    ui::kr_pcnt1(app, progress, 14, 28);
    prepare(recno);
    const Cents pay = payment_cents(*t);
    n += 1;
    total += pay;
    // Without an active key only the totals are kept, and TOTALS is the one line of figures
    // printed.
    if (!groups.active()) continue;
    if (groups.ends_group(*t)) {
      if (run.row >= run.lns - 10) head();
      // The value still belongs to the group being closed, so it must be read before restart.
      line(groups.count(), group_paid, key_text(app.vars, groups.value()));
      groups.restart();
      group_paid = 0;
    }
    groups.add();
    group_paid += pay;
  }
  // One check covers all that follows: the last group at lns - 10 at the latest, a blank row,
  // TOTALS at lns - 8 and the trailer from lns - 7.
  if (run.row >= run.lns - 10) head();
  if (groups.active() && groups.count() > 0) line(groups.count(), group_paid, key_text(app.vars, groups.value()));
  run.row += 1;
  line(n, total, "TOTALS");
  trailer(run, run.row + 1, def, "REP2", name);
  if (t) t->go_top();
  app.tables.select(1);
  output::kr_pr2(app);
}

}  // namespace krev::reports
