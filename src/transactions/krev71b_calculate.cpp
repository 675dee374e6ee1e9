/*
 * Works out the amount of a new payment from the No-Effect payments that stand on the highlighted
 * line's date. krev71b gathers those lines and the stored exchange rates and hands both to
 * CalcScreen, which edits its own copies. Each redraw of the lines converts them again, so a
 * changed amount, currency or rate shows in the total. The rates and lines are written only when
 * the screen is left without Esc; krev71a then gets the total and the home currency for its entry
 * row.
 */
#include "transactions/krev71b_calculate.h"

#include <exception>

#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::transactions {

using table::Table;

namespace {

// Five lines fill rows 5 to 9 and stay clear of the total on row 11; krev71b lets no more than
// five through.
constexpr int kFirstLineRow = 5, kTotalRow = 11, kRatesTop = 13, kRateRow = 15;

std::string text_of(const Table& t, const std::string& field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// Entries run down seven rows, then move 25 columns right: entry 9 stands at row 17, column 29.
int rate_col(int i) { return 4 + (i / 7) * 25; }
int rate_row(int i) { return kRateRow + i % 7; }

class CalcScreen {
 public:
  CalcScreen(TranScreen& s, std::vector<CalcLine> lines, RateTable rates)
      : app_(s.app), lines_(std::move(lines)), rates_(std::move(rates)) {}

  // Returns false when Esc ends the menu, and krev71b then writes neither rates nor lines.
  bool run() {
    frame();
    sort_array();
    draw_lines();
    for (;;) {
      ui::krevmsg(app_, "modify  ^Payments  ^Exchange-rates  e~Xit");
      const std::string opt = app_.vars.text("m_opt");
      if (opt == "P") edit_payments();
      else if (opt == "E") edit_rates();
      else return app_.kb.last_key() != keys::kEsc;
    }
  }

  const std::vector<CalcLine>& lines() const { return lines_; }
  const RateTable& rates() const { return rates_; }
  // Adds what draw_lines last converted, so a change in a line or rate counts only after a redraw.
  Cents total() const {
    Cents t = 0;
    for (const CalcLine& l : lines_) t += l.new_amt;
    return t;
  }

 private:
  void frame() {
    const screen::Attr h = ui::colours::hdg(app_);
    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, "Adding a calculated payment");
    ui::kr_box(app_, 2, 2, 12, 77);
    app_.scr.say(2, 30, " No-effect Payment(s) ", h);
    app_.scr.say(4, 4, "dmy", h);
    app_.scr.say(4, 19, "amt", h);
    app_.scr.say(4, 24, "eff", h);
    app_.scr.say(4, 28, "ind", h);
    app_.scr.say(4, 32, "sub", h);
    app_.scr.say(4, 38, "curr'y", h);
    app_.scr.say(4, 52, "amount", h);
    app_.scr.say(kTotalRow, 4, "new payment's calculated amount...........", h);
    ui::kr_box(app_, kRatesTop, 2, 23, 77);
  }

  void draw_lines() {
    const screen::Attr nor = ui::colours::nor(app_);
    for (size_t i = 0; i < lines_.size(); ++i) {
      // Drawing also converts, which keeps crcy, new_amt and the total below in step with the
      // edits.
      convert_line(rates_, lines_[i]);
      const CalcLine& l = lines_[i];
      const int row = kFirstLineRow + static_cast<int>(i);
      app_.scr.clear_rect(row, 3, row, 76, nor);
      app_.scr.say(row, 4, fit(kr_dmmmy(app_.vars, Value(l.yymd)), 7) + " " +
                               amount_picture(l.amt, "9999,999.99") + "  " + fit(l.eff, 1) + "   " +
                               fit(l.ind, 1) + "   " + fit(l.sub, 5) + "  " + fit(l.crcy, 3) +
                               "   " + amount_picture(l.new_amt, "9999,999.99"),
                   nor);
    }
    app_.scr.say(kTotalRow, 47, amount_picture(total(), "9999,999.99"), nor);
  }

  // Sorts the table, draws it and finds the home currency.
  void sort_array() {
    const screen::Attr h = ui::colours::hdg(app_), nor = ui::colours::nor(app_);
    rates_.sort();
    const std::string home = trim(rates_.home());
    app_.scr.clear_rect(kRatesTop, 3, kRatesTop, 76, h);
    ui::kr_box(app_, kRatesTop, 2, 23, 77);
    app_.scr.say(kRatesTop, 20,
                 " Exchange-rates (home currency is " + (home.empty() ? "unknown" : home) + ") ", h);
    app_.scr.say(4, 52, "amount", h);
    app_.scr.say(3, 52, fit(home, 6), h);
    for (int i = 0; i < kRateEntries; ++i) draw_rate(i, nor);
  }

  void draw_rate(int i, screen::Attr a) {
    const RateEntry& e = rates_.entries[static_cast<size_t>(i)];
    app_.scr.say(rate_row(i), rate_col(i), fit(e.code, 3) + " " + rate_text(e.micros), a);
  }

  void edit_payments() {
    for (size_t i = 0; i < lines_.size();) {
      CalcLine& l = lines_[i];
      const int row = kFirstLineRow + static_cast<int>(i);
      std::string amt = amount_entry(l.amt, 10), sub = fit(l.sub, 5);
      ui::Form form(app_);
      form.text(row, 12, amt, 10).name("lamt").picture("@K ##########");
      form.text(row, 32, sub, 5).name("lsub").capitals();
      // Esc drops only the line being typed; lines accepted before it keep their new values.
      if (ui::kr_read(app_, form) == ui::ReadEnd::escape) break;
      Cents c = 0;
      if (!parse_amount(amt, c) || c <= 0 || sub.find('"') != std::string::npos) {
        ui::ring_bell(app_);
        continue;
      }
      l.amt = c;
      l.sub = fit(ltrim(sub), 5);
      draw_lines();
      ++i;
    }
    draw_lines();
  }

  void edit_rates() {
    const screen::Attr nor = ui::colours::nor(app_);
    for (int i = 0; i < kRateEntries;) {
      RateEntry& e = rates_.entries[static_cast<size_t>(i)];
      std::string code = fit(e.code, 3), rate = rate_text(e.micros);
      ui::Form form(app_);
      form.text(rate_row(i), rate_col(i), code, 3).name("lcode").capitals();
      form.text(rate_row(i), rate_col(i) + 4, rate, 12).name("lrate").picture("@K ############");
      if (ui::kr_read(app_, form) == ui::ReadEnd::escape) {
        draw_rate(i, nor);
        break;
      }
      long long micros = 0;
      // entry_acceptable judges the entry inside the table, so the new values go in first and this
      // copy brings the old ones back on refusal.
      const RateEntry before = e;
      bool ok = parse_rate(rate, micros) && micros <= kMaxRate;
      if (ok) {
        e.code = fit(ltrim(code), 3);
        e.micros = micros;
        ok = entry_acceptable(rates_, i);
      }
      if (!ok) {
        e = before;
        ui::ring_bell(app_);
        continue;
      }
      draw_rate(i, nor);
      ++i;
    }
    // Sorting waits until the loop ends, because it would move entries under the index i; after
    // Esc it still runs for the entries already accepted.
    sort_array();
    draw_lines();
  }

  ui::App& app_;
  std::vector<CalcLine> lines_;
  RateTable rates_;
};

}  // namespace

void convert_line(const RateTable& t, CalcLine& line) {
  // The line's text names its currency. Without a match the results are reset, so the line adds 0
  // and no earlier currency lingers.
  if (const RateEntry* e = find_currency(t, line.sub)) {
    line.crcy = e->code;
    line.rate = e->micros;
    line.new_amt = convert(line.amt, e->micros);
  } else {
    line.crcy.clear();
    line.rate = 0;
    line.new_amt = 0;
  }
}

std::vector<CalcLine> gather_no_effect(TranScreen& s, const std::string& mcode,
                                       const std::string& cat, const std::string& yymd) {
  std::vector<CalcLine> out;
  Table& pa = *s.pa;
  const long at = pa.recno();
  // mcode, cat and yymd, fitted to 6, 1 and 8, make the 15 characters that both the seek and the
  // loop compare.
  const std::string key = fit(mcode, 6) + fit(cat, 1) + fit(yymd, 8);
  pa.set_order(1);
  if (pa.seek(Value(key))) {
    for (; !pa.eof() && text_of(pa, "mcode") + text_of(pa, "cat") + text_of(pa, "yymd") == key;
         pa.skip(1)) {
      // The skip is the loop's own step, so continue still moves on; a deleted line or one of
      // another effect is passed over without ending the run.
      if (pa.deleted() || text_of(pa, "eff") != "N") continue;
      CalcLine l;
      l.recno = pa.recno();
      l.yymd = text_of(pa, "yymd");
      l.eff = text_of(pa, "eff");
      l.ind = text_of(pa, "ind");
      l.sub = fit(text_of(pa, "sub"), 5);
      try {
        l.amt = field_cents(pa, "amt");
      } catch (const table::TableError&) {
        // An unreadable amount does not lose the line: it shows as 0, and edit_payments accepts it
        // only once it is above 0.
        l.amt = 0;
      }
      out.push_back(std::move(l));
    }
  }
  pa.go_to(static_cast<uint32_t>(at));
  return out;
}

CalcResult krev71b(TranScreen& s) {
  ui::App& app = s.app;
  CalcResult r;
  const PaLine* h = s.highlighted();
  if (!h) return r;
  std::vector<CalcLine> lines = gather_no_effect(s, h->mcode, h->cat, h->yymd);
  // No window opens without lines or with more than five; the result goes back with neither shown
  // nor escaped set here.
  if (lines.empty() || lines.size() > 5) return r;
  const fs::path file = app.home / "krev-fac.mem";
  RateTable rates;
  try {
    rates = load_rates(file);
  } catch (const std::exception& e) {
    ui::kr_pop_e(app, std::string("The exchange rates cannot be read: ") + e.what());
    r.escaped = true;
    return r;
  }
  r.shown = true;
  const auto image = app.scr.save_image();
  CalcScreen screen(s, std::move(lines), std::move(rates));
  const bool kept = screen.run();
  app.scr.restore_image(image);
  if (!kept) {
    r.escaped = true;
    return r;
  }
  try {
    save_rates(file, screen.rates());
    for (const CalcLine& l : screen.lines()) {
      s.pa->go_to(static_cast<uint32_t>(l.recno));
      // Only amount and text can have changed on the screen; cents become units, 4500 being stored
      // as 45.00.
      s.pa->replace({{"amt", Value(static_cast<double>(l.amt) / 100.0)}, {"sub", Value(fit(l.sub, 5))}});
    }
  } catch (const std::exception& e) {
    ui::kr_pop_e(app, std::string("The calculation was not saved: ") + e.what());
    r.escaped = true;
  }
  // The loop above moved the table to the lines it wrote; the highlighted record becomes current
  // again, after a caught failure too.
  s.pa->go_to(static_cast<uint32_t>(h->recno));
  r.total = screen.total();
  r.home = fit(screen.rates().home(), 5);
  if (is_blank(r.home)) r.home = std::string(5, ' ');
  return r;
}

}  // namespace krev::transactions
