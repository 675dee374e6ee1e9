/*
 * Turns what is typed on the P&R entry row into one stored line. krev71a fills the row from a
 * calculated total, from the TRAN's defaults or from the highlighted line, then loops:
 * adjust_entry settles the typed values and entry_errors judges the result, until no error word is
 * left or the user gives up. The accepted line is first set among the TRAN's other lines as a
 * projection, and the commit gets both that projection and the write. Leaving before the commit
 * succeeds puts the old screen back.
 */
#include "transactions/krev71a_pr_entry.h"

#include <algorithm>

#include "platform/keys/keys.h"
#include "transactions/krev71b_calculate.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "transactions/entry_fields.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::transactions {

namespace {

// The same day five years after YYMD (a 29 February stays on the 29th: compared as text).
std::string five_years_after(const std::string& yymd) {
  if (yymd.size() != 8) return yymd;
  // "20140120" gives "20190120": only the year is counted up, so the text stays eight long and
  // compares in date order.
  return std::to_string(std::atoi(yymd.substr(0, 4).c_str()) + 5) + yymd.substr(4);
}

// A blank payer stands for the member, so both forms become the same six characters and compare
// equal.
std::string own_or(const std::string& via, const std::string& mcode) {
  return trim(via).empty() ? fit(mcode, 6) : fit(via, 6);
}

}  // namespace

bool makes_rate_line(const std::string& eff, const std::string& ind) {
  auto r = [](const std::string& s) { return !s.empty() && (s[0] == '/' || s[0] == '\\'); };
  return r(eff) || r(ind);
}

PrLine adjust_entry(const Vars& vars, PrEntry& e, const PrContext& ctx) {
  PrLine l;
  // Padding to five comes first because the first letter is read below even when no text was
  // typed.
  e.sub = fit(ltrim(e.sub), 5);
  std::string yymd = is_blank(e.dmmy) ? std::string() : krevyymd(vars, Value(lower(trim(e.dmmy))));
  if (makes_rate_line(e.eff, e.ind)) {
    l.rate = true;
    if (yymd.empty()) yymd = trim(ctx.pd_to_yymd);
    // The two day digits compare as text, so "20140731" becomes "20140728"; day 28 exists in every
    // month.
    if (yymd.size() == 8 && yymd.substr(6) > "28") yymd = yymd.substr(0, 6) + "28";
    e.eff = "/";
    e.ind = "/";
    const char first = ascii_upper(e.sub[0]);
    if (std::string_view("AMQHY").find(first) == std::string_view::npos) e.sub = fit("Y", 5);
    if (ascii_upper(e.sub[0]) == 'A') e.amt = 0;
    else if (e.amt < 0) e.amt = -e.amt;
    // This needs the amount and the period already settled: "M" with 0 turns into Year, while
    // AdHoc keeps its 0.
    if (ascii_upper(e.sub[0]) != 'A' && e.amt == 0) e.sub = fit("Y", 5);
    e.via = std::string(6, ' ');
    l.sub = period_name(e.sub);
    l.via = fit(ctx.mcode, 6);
  } else {
    e.sub = payment_text(e.sub);
    l.sub = e.sub;
    l.via = own_or(e.via, ctx.mcode);
  }
  if (yymd.empty()) yymd = trim(ctx.working_yymd);
  l.yymd = yymd;
  // The date goes back to the row, so after Retry it counts as typed: a payment changed into a
  // rate line then keeps the working date and no longer takes the paid-to date.
  e.dmmy = fit(kr_dmmmy(vars, Value(yymd)), 7);
  l.eff = fit(e.eff, 1);
  l.ind = fit(e.ind, 1);
  l.amt = e.amt;
  return l;
}

std::vector<std::string> entry_errors(const PrLine& l, const PrContext& ctx) {
  std::vector<std::string> words;
  const std::string work = trim(ctx.working_yymd);
  if (l.rate ? l.yymd > five_years_after(work) : l.yymd > work) words.push_back("dmy");
  if (ctx.add && is_frozen(l.yymd, trim(ctx.prf_yymd))) words.push_back("frozen");
  if (l.amt == 0 && l.eff != "/" && l.eff != "N") words.push_back("amt");
  if (ctx.lines) {
    for (const PaLine& o : *ctx.lines) {
      if (!ctx.add && o.recno == ctx.modified) continue;
      if (o.yymd != l.yymd) continue;
      const bool same = l.rate ? (fit(o.eff, 1) == "/" && fit(o.ind, 1) == "/")
                               : (fit(o.eff, 1) == l.eff && fit(o.ind, 1) == l.ind &&
                                  fit(o.sub, 5) == fit(l.sub, 5) &&
                                  own_or(o.via, ctx.mcode) == own_or(l.via, ctx.mcode));
      if (same) {
        words.push_back("duplicate");
        break;
      }
    }
  }
  return words;
}

void krev71a(TranScreen& s, char option) {
  ui::App& app = s.app;
  ui::ModuleScope module(app, "krev71a");
  // The screen as it was, put back unless the change lands (the screen is then redrawn).
  const auto image = app.scr.save_image();
  bool landed = false;
  ui::OnExit back([&] {
    if (!landed) app.scr.restore_image(image);
  });
  const bool calc = option == 'C';
  const bool add = option == 'A' || calc;
  const PaLine* h = s.highlighted();
  if (!add && !h) return;
  if (calc && !h) return;
  const std::string mcode = s.mcode();

  PrEntry e;
  if (calc) {
    const CalcResult r = krev71b(s);
    // krev71b also reports unreadable rates and a failed save as escaped, so the entry row opens
    // in neither case.
    if (r.escaped) return;
    // The No-Effect lines may have been rewritten: the screen's lines are read again.
    s.load_lines();
    // The pointer taken before the reload may no longer hold, so the highlighted line is asked for
    // anew.
    h = s.highlighted();
    if (!h) return;
    e.dmmy = fit(kr_dmmmy(app.vars, Value(h->yymd)), 7);
    e.amt = r.total;
    e.eff = "R";
    e.ind = "X";
    e.sub = fit(r.home, 5);
    e.via = fit(h->via, 6) == fit(mcode, 6) || is_blank(h->via) ? std::string(6, ' ') : fit(h->via, 6);
  } else if (add) {
    e.dmmy = s.working_dmmy();
    Cents due = 0, rate = 0;
    try {
      due = s.tr_cents("tot_due");
      rate = s.tr_cents("rate");
    } catch (const table::TableError&) {
    }
    // The total due wins over the rate: due 0 and rate 4500 offers 45.00. If a read throws, what
    // was not read stays 0.
    e.amt = due != 0 ? due : rate;
    e.eff = "R";
    e.ind = fit(app.vars.text("m_prv_ind"), 1);
    e.sub = std::string(5, ' ');
    const std::string patron = fit(s.tr_text("patron"), 6);
    if (!trim(patron).empty() && patron != fit(mcode, 6)) e.via = patron;
    else if (h && !trim(h->via).empty() && fit(h->via, 6) != fit(mcode, 6)) e.via = fit(h->via, 6);
    else e.via = std::string(6, ' ');
  } else {
    e.dmmy = fit(kr_dmmmy(app.vars, Value(h->yymd)), 7);
    e.amt = h->amt;
    e.eff = fit(h->eff, 1);
    e.ind = fit(h->ind, 1);
    e.sub = fit(h->sub, 5);
    // The member's own code shows as blank; own_or puts it back when adjust_entry makes the line.
    e.via = fit(h->via, 6) == fit(mcode, 6) ? std::string(6, ' ') : fit(h->via, 6);
  }
  const std::string message =
      calc  ? "Adding a calculated payment"
      : add ? "Adding a payment or rate"
          : std::string("Modifying a ") + (fit(h->ind, 1) == "/" ? "rate" : "payment");
  PrContext ctx;
  ctx.add = add;
  ctx.mcode = mcode;
  ctx.pd_to_yymd = s.tr_text("pd_to_yymd");
  ctx.working_yymd = s.working_yymd();
  ctx.prf_yymd = app.vars.text("m_prf_yymd");
  ctx.lines = &s.lines;
  ctx.modified = add ? 0 : h->recno;

  ui::krevmsg(app, std::string(34, ' ') + message);
  PrLine line;
  for (;;) {
    // Built anew from e on each pass, so Retry shows the adjusted values, not the keystrokes.
    EntryTexts t(e);
    {
      ui::Form form(app);
      app.scr.clear_rect(21, 38, 21, 78, ui::colours::nor(app));
      add_entry_fields(s, form, 21, t, add, false, calc);
      if (ui::kr_read(app, form) == ui::ReadEnd::escape) return;
    }
    if (!t.to_entry(e)) {
      ui::ring_bell(app);
      continue;
    }
    line = adjust_entry(app.vars, e, ctx);
    std::vector<std::string> words = entry_errors(line, ctx);
    if (words.empty()) break;
    const std::string list = error_list(words, 16);
    ui::krevmsg(app, "*Errors: " + list + "  ~Retry   e^Xit");
    if (app.vars.text("m_opt") != "R" || app.kb.last_key() == keys::kEsc) return;
    ui::krevmsg(app, "Retrying " + list);
  }

  // The TRAN's live lines as they will stand, for the engine to try first.
  std::vector<PaLine> after;
  // On M the old version is left out because the new one goes in below; with both, the engine
  // would be given the same line twice.
  for (const PaLine& o : s.lines)
    if (add || o.recno != ctx.modified) after.push_back(o);
  PaLine nl;
  nl.yymd = line.yymd;
  nl.eff = line.eff;
  nl.ind = line.ind;
  nl.sub = line.sub;
  nl.via = line.via;
  nl.amt = line.amt;
  // A marked line keeps its mark when modified; add is tested first because h may be null then.
  nl.marked = !add && h->marked;
  after.push_back(nl);
  std::vector<DuesLine> projected = projected_lines(after);

  table::Table& pa = *s.pa;
  long saved_rec = add ? 0 : h->recno;
  const std::vector<std::pair<std::string, Value>> values = {
      {"mcode", Value(fit(mcode, 6))},      {"cat", Value(fit(s.cat(), 1))},
      {"yymd", Value(line.yymd)},           {"amt", Value(static_cast<double>(line.amt) / 100.0)},
      {"eff", Value(line.eff)},             {"ind", Value(line.ind)},
      {"sub", Value(line.sub)},             {"via", Value(line.via)}};
  const bool ok = s.commit(
      s.tran_recno(),
      [&](TranScreen::Change& c) {
        // An append's record number is known only afterwards; saved_rec takes it so that the new
        // line can be highlighted.
        if (add) {
          append_line(pa, values, c);
          saved_rec = pa.recno();
        } else {
          rewrite_line(pa, saved_rec, values, c);
        }
      },
      &projected);
  if (!ok) return;
  // The kind becomes the next add's default, except the "/" of a rate line and the "X" of a
  // calculated payment.
  if (line.ind != "/" && line.ind != "X") app.vars.set("m_prv_ind", line.ind);
  s.remember();
  app.vars.set("m_hl_parec", saved_rec);
  landed = true;
  s.draw(TranScreen::Focus::pa, saved_rec);
}

}  // namespace krev::transactions
