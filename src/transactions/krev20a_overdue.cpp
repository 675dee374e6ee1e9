/*
 * Summarises the whole TRAN table by category, rate and period and prints the result. krev20a
 * copies the table into plain OverdueTran records with the screen's filter lifted, then hands them
 * to krev21a between kr_pr1 and kr_pr2, which bracket the output. krev21a groups them, formats
 * each group as one line and starts pages as rows run out. Grouping and line building touch
 * neither table nor screen, so they can be called with hand-made data.
 */
#include "transactions/krev20a_overdue.h"

#include <algorithm>
#include <map>

#include "output/print_files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::transactions {

namespace {

// rate x n / per, rounded halves away from zero.
Cents monthly_total(Cents rate, long n, int per) {
  const long long d = per == 0 ? 1 : per;
  const long long num = rate * n;
  const bool negative = num < 0;
  long long a = negative ? -num : num;
  long long q = a / d;
  // The sign is already off, so halves move outward on both sides. 7000 / 12 is 583 remainder 4,
  // and 8 < 12 keeps 583; remainder 6 would give 584.
  if ((a % d) * 2 >= d) ++q;
  return negative ? -q : q;
}

// The map sorts these keys as text, so the padding is what gives the report order: a blank sorts
// before a digit, which puts 4.00 ahead of 120.00.
std::string group_key(char cat, Cents rate, int per) {
  std::string r = amount_entry(rate, 10);
  std::string p = pad_left(std::to_string(per), 2);
  return std::string(1, cat) + r + p;
}

// Formats with two decimals and cuts them off: 25 becomes 2500, then "25.00", then "25" in six
// places. Above 99,999 the picture overflows and six asterisks come back.
std::string count_text(long n) { return amount_picture(n * 100, "99,999.99").substr(0, 6); }

}  // namespace

std::vector<OverdueGroup> overdue_groups(const std::vector<OverdueTran>& trans) {
  std::map<std::string, OverdueGroup> by_key;
  for (const OverdueTran& t : trans) {
    OverdueGroup& g = by_key[group_key(t.cat, t.rate, t.per)];
    g.cat = t.cat;
    g.rate = t.rate;
    g.per = t.per;
    ++g.trans;
    // A credit lowers the group's due but does not count as owing.
    if (t.tot_due > 0) ++g.owing;
    g.due += t.tot_due;
  }
  std::vector<OverdueGroup> out;
  for (auto& [key, g] : by_key) {
    // Needs the final count, so it waits until all TRANs are in; rounding happens once per group.
    g.monthly = monthly_total(g.rate, g.trans, g.per);
    out.push_back(g);
  }
  return out;
}

OverdueGroup overdue_totals(const std::vector<OverdueGroup>& groups) {
  OverdueGroup t;
  for (const OverdueGroup& g : groups) {
    t.trans += g.trans;
    t.monthly += g.monthly;
    t.owing += g.owing;
    t.due += g.due;
  }
  return t;
}

std::string overdue_heads() {
  return "Category              Rate  Per          Num    Mthly_Tot     Num     Overdues   ";
}

std::string overdue_rules() {
  // A rule of box characters under each head.
  const std::string heads = overdue_heads();
  std::string out(heads.size(), ' ');
  // An underscore is not blank, so Mthly_Tot gets one unbroken rule.
  for (size_t i = 0; i < heads.size(); ++i)
    if (heads[i] != ' ') out[i] = '\xC4';
  return rtrim(out);
}

static std::string figures(const OverdueGroup& g) {
  return "  " + count_text(g.trans) + amount_picture(g.monthly, "99,999,999.99") + "  " +
         count_text(g.owing) + amount_picture(g.due, "99,999,999.99");
}

std::string overdue_line(const std::string& m_cats, const OverdueGroup& g) {
  std::string per;
  // Eight wide, like the name, months and "m" of the other branch, so the figures stay in their
  // columns. Rate 0 with period 0 takes the other branch.
  if (g.rate == 0 && g.per != 0) per = "deleted ";
  else per = period_name(g.per) + pad_left(std::to_string(g.per), 2) + "m";
  return category_name(m_cats, g.cat) + amount_picture(g.rate, "99,999,999.99") + "  " + per +
         figures(g);
}

std::string overdue_totals_line(const OverdueGroup& t) {
  // The blanks stand for the rate (13), the gap (2) and the period (8).
  return fit("TOTALS", 13) + std::string(13 + 2 + 8, ' ') + figures(t);
}

namespace {

// The main-style title line of a printed page: the organisation at column 1, the title centred
// with a blank each side, the weekday and date ending at column 79.
void print_title(ui::App& app, int row, const std::string& title) {
  output::pr_say(app, row, 1, trim(app.vars.text("m_coy")));
  const std::string t = " " + title + " ";
  output::pr_say(app, row, std::max(0, 40 - static_cast<int>(t.size()) / 2), t);
  const std::string when = trim(app.vars.text("m_dow")) + " " + trim(app.vars.text("m_dmmy"));
  output::pr_say(app, row, std::max(0, 80 - static_cast<int>(when.size())), when);
}

// krev21a: the report lines into the open print file, over TRANS in report order.
void krev21a(TranScreen& s, const std::vector<OverdueTran>& trans) {
  ui::App& app = s.app;
  const std::string cats = app.vars.text("m_cats");
  const int page_lines = static_cast<int>(app.vars.number("m_pr_lns", 66));
  const int top = static_cast<int>(app.vars.number("m_pr_tmr", 0));
  int row = 0;
  bool started = false;
  auto line = [&](const std::string& text) {
    // With 66 lines a page, a line may still go on row 58; the next one starts a new page.
    if (!started || row > page_lines - 9) {
      row = top;
      print_title(app, row, "Overdue TRANsactions");
      output::pr_say(app, row + 2, 0, overdue_heads());
      output::pr_say(app, row + 3, 0, overdue_rules());
      row += 3;
      started = true;
    }
    ++row;
    if (!text.empty()) output::pr_say(app, row, 0, text);
  };
  long counter = 0;
  const long n = static_cast<long>(trans.size());
  for (size_t i = 0; i < trans.size(); ++i) ui::kr_pcnt1(app, counter, n, 24, 60);
  const std::vector<OverdueGroup> groups = overdue_groups(trans);
  for (const OverdueGroup& g : groups) line(overdue_line(cats, g));
  // With no groups this blank line opens the page, so the heads still stand above zero totals.
  line("");
  line(overdue_totals_line(overdue_totals(groups)));
}

}  // namespace

void krev20a(TranScreen& s) {
  ui::App& app = s.app;
  table::Table& tr = *s.tr;
  const long at = tr.recno();
  const std::string filter = tr.filter();
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "TRAN overdue report");
  ui::kr_mnu(app, 24, 0, "", "", " Please wait", 0);
  std::vector<OverdueTran> trans;
  {
    if (!filter.empty()) tr.set_filter("");
    // Runs when the block ends, also by an exception, so the filter and the record are back before
    // printing starts.
    ui::OnExit back([&] {
      if (!filter.empty()) tr.set_filter(filter);
      tr.go_to(static_cast<uint32_t>(at));
    });
    for (tr.go_top(); !tr.eof(); tr.skip(1)) {
      if (tr.deleted()) continue;
      OverdueTran t;
      const Value c = tr.get("cat");
      t.cat = c.is_text() && !c.text().empty() ? c.text()[0] : ' ';
      try {
        // A failing rate leaves both amounts at 0; a failing tot_due keeps the rate already read.
        t.rate = field_cents(tr, "rate");
        t.tot_due = field_cents(tr, "tot_due");
      } catch (const table::TableError&) {
      }
      const Value p = tr.get("per");
      t.per = p.is_number() ? static_cast<int>(p.number()) : 12;
      trans.push_back(t);
    }
  }
  output::kr_pr1(app, "N", "TRAN overdue report");
  krev21a(s, trans);
  output::kr_pr2(app);
  s.draw(TranScreen::Focus::tran);
}

}  // namespace krev::transactions
