/*
 * Two printed reports over the extract in work area 1, each built in one pass and laid out by row
 * and column through ReportRun. krevrp25 walks the extract in the order it already has and prints
 * a line whenever the key changes, so equal keys must stand together. krevrp21 collects one
 * PdivRow per record, sorts the rows itself and then counts runs of equal keys. Both ask their
 * questions first and leave on Esc before kr_pr1, so the printing between kr_pr1 and kr_pr2 starts
 * only once the options are accepted.
 */
#include "reports/na_subtotal_reports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "names/na_table.h"
#include "output/print_files.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reports/na_detail_report.h"
#include "reports/report_frame.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/tables.h"

namespace krev::reports {

// A "+" in last place gets nothing after it, since the joined-in text would leave the expression
// ending in another "+": "cen+" stays "cen+".
std::string spaced_key(const std::string& typed) {
  std::string out;
  for (size_t i = 0; i < typed.size(); ++i) {
    out += typed[i];
    if (typed[i] == '+' && i + 1 < typed.size()) out += "\"  \"+";
  }
  return out;
}

// Numbers keep at most ten significant digits: 3.0 prints as 3 and 2.50 as 2.5, while a value of
// eleven digits would turn to exponent form. A value of another type prints as an empty text.
std::string key_text(const Vars& vars, const Value& v) {
  switch (v.type()) {
    case 'C': return v.text();
    case 'N': {
      char b[64];
      std::snprintf(b, sizeof b, "%.10g", v.number());
      return b;
    }
    case 'D': return kr_dmmmy(vars, v);
    case 'L': return v.logical() ? "T" : "F";
    default: return "";
  }
}

std::string subtotal_line(long count, const std::string& value) {
  return pad_left(std::to_string(count), 5) + "    " + value.substr(0, 113);
}

void krevrp25(ui::App& app) {
  const ReportDefinition def = krevrp99(app, "SUB");
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "N&A sub-total report");
  app.scr.say(10, 5, "Enter the MINIMUM subtotal count to print ..........      1-99", ui::colours::hdg(app));
  double minimum = 1;
  {
    // The form has its own block so that it is gone before printing begins. Esc returns from
    // inside it, before kr_pr1 and before hit_dmy is set, so there is nothing to undo.
    ui::Form form(app);
    form.number(10, 58, minimum, "99").name("m_min").check([&] { return ui::kr_valid(app, minimum >= 1 && minimum <= 99); });
    if (ui::kr_read(app, form) == ui::ReadEnd::escape) return;
  }
  const long min_count = static_cast<long>(minimum);
  output::kr_pr1(app, "C", "N&A sub-total report");
  app.tables.select(1);
  table::Table* t = app.tables.current();
  ReportRun run(app);
  // hit_dmy is a variable, not a field of the extract, yet the typed key may name it. It therefore
  // has to be set again for each record before the key is evaluated, or the key would still show
  // the previous record's date. At the end of the table it is an empty text.
  auto set_hit_dmy = [&]() {
    app.vars.set("hit_dmy", t && !t->eof() ? kr_dmmmy(app.vars, t->get("hit_yymd")) : std::string());
  };
  // The key starts as def.msub. The first record is used as a probe: if msub gives a text there,
  // the typed form def.lsub is used instead, with blanks between its parts. A number or a date
  // keeps msub, because joining blanks to it would not make a valid expression.
  std::string key = def.msub;
  if (t && !def.msub.empty()) {
    t->go_top();
    set_hit_dmy();
    try {
      // An expression error in the probe is swallowed and leaves the key as def.msub, which is
      // then compiled below.
      if (!t->eof() && expr::evaluate(def.msub, *t).is_text()) key = spaced_key(def.lsub);
    } catch (const expr::ExprError&) {
    }
  }
  const expr::Expr k = key.empty() ? expr::Expr() : expr::Expr::compile(key);
  // The "?" is only a placeholder; the flag first is what stops a line being printed for it when
  // the first record arrives.
  Value previous("?");
  bool first = true;
  long group = 0, total = 0, progress = 0;
  if (t) {
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      set_hit_dmy();
      // With no key every record gets the same empty text, so the whole extract counts as one
      // group.
      const Value v = k.empty() ? Value(std::string()) : k.eval(*t);
      // The key has changed, so the group just finished is printed with its own value, previous,
      // before that is replaced. A group under the minimum prints no line, but its records are
      // already in total. With groups of 2, 1 and 3 and a minimum of 2, the lines show 2 and 3 and
      // the total 6.
      if (!same_group(previous, v)) {
        if (!first && group >= min_count) run.say(run.row++, 0, subtotal_line(group, key_text(app.vars, previous)));
        group = 0;
        previous = v;
      }
      first = false;
      // This comes after the group line, so the finished group stays on the page it belongs to and
      // the new heading serves the groups that follow. Ten rows are held back at the foot of the
      // page for the last group and the trailer.
      if (run.row >= run.lns - 10) {
        page_head_first_row(app, run.tmr, def.mtit, ++run.page);
        run.say(run.tmr + 1, 0, run.dashes);
        run.say(run.tmr + 2, 0, "count    " + def.lsub);
        run.say(run.tmr + 3, 0, run.dashes);
        run.row = run.tmr + 4;
      }
      ++group;
      ++total;
    }
  }
  // The loop prints a group only when the next one begins, so the last group is printed here. The
  // row is not moved on, because the total is placed at run.row + 1.
  if (!first && group >= min_count) run.say(run.row, 0, subtotal_line(group, key_text(app.vars, previous)));
  // A pass of the loop already turns the page when the row is too low, so this heading is for an
  // extract without records. It has no column titles, as no group lines follow.
  if (run.row >= run.lns - 10) {
    page_head_first_row(app, run.tmr, def.mtit, ++run.page);
    run.say(run.tmr + 1, 0, run.dashes);
    run.row = run.tmr + 4;
  }
  int r = run.row + 1;
  run.say(r++, 0, pad_left(std::to_string(total), 5) + "    TOTAL");
  run.say(r++, 0, run.dashes);
  for (const std::string& line : trailer_id_and_content(def, "NA", "REP4", "N&A sub-total report")) run.say(r++, 0, line);
  run.say(r++, 0, "sub-total ....... " + def.lsub);
  run.say(r++, 0, "minimum count ... " + std::to_string(min_count));
  run.say(r++, 0, "stat-date ....... " + app.vars.text("m_sta_dmmy"));
  run.say(r, 0, run.dashes);
  // hit_dmy exists only for the key expression and is removed again once the last key has been
  // evaluated.
  app.vars.release("hit_dmy");
  output::kr_pr2(app);
}

}  // namespace krev::reports

namespace krev::reports {

// An option other than B, C or D counts one copy and ignores both figures. With 1 and 3 copies, B
// gives 1, C gives 3 and D gives 4; with 0 and 0, all three give 0.
int pdiv_copies(char option, int first, int second) {
  switch (option) {
    case 'B': return first + second > 0 ? 1 : 0;
    case 'C': return std::max(first, second);
    case 'D': return first + second;
    default: return 1;
  }
}

// Blanks are skipped wherever they stand, so " M" becomes "M ". An all-blank field is accepted and
// comes back as two blanks, which tran_copies reads as no category.
std::optional<std::string> checked_cats(const std::string& cats) {
  std::string out;
  for (char c : cats) {
    if (c == ' ') continue;
    const char u = ascii_upper(c);
    if (std::string("ABFLMNPRS").find(u) == std::string::npos || out.find(u) != std::string::npos) return std::nullopt;
    out += u;
  }
  if (out.size() > 2) return std::nullopt;
  return pad_right(out, 2);
}

// A trailing comma, or a blank between two commas, is let through; krevrp21 drops the empty pieces
// when it splits the list.
std::optional<std::string> checked_pcodes(const std::string& pcodes, size_t width) {
  const std::string p = ltrim(pcodes);
  if ((!p.empty() && p[0] == ',') || p.find(",,") != std::string::npos) return std::nullopt;
  return pad_right(p, width);
}

std::string copies_option_text(char option) {
  switch (option) {
    case 'B': return "B=0/1";
    case 'C': return "C=MAX";
    case 'D': return "D=SUM";
    default: return "A=1";
  }
}

namespace {

// One record of the extract, reduced to what the report groups by. The fields are held at fixed
// widths of 2, 4 and 8, and copies is right-aligned in 3, so comparing the joined keys as text
// sorts by country, division, postcode and then copies as a number. Without the fixed widths,
// characters of one field would be compared with those of the next.
struct PdivRow {
  std::string ccode, pdiv, pcode;
  int copies;
  std::string key() const { return ccode + pdiv + pcode + pad_left(std::to_string(copies), 3); }
};

// Looks up the TRAN by the code at 6 characters plus the category letter. The key found is
// compared again with the one sought, so a record of another name or category is not counted. A
// missing table, a blank category, a blank stat or copies that are not a number all give 0.
int tran_copies(table::Table* tr, const std::string& mcode, char cat) {
  if (!tr || cat == ' ') return 0;
  const std::string key = fit(mcode, 6) + std::string(1, cat);
  if (!tr->seek(Value(key)) || tr->current_key().substr(0, key.size()) != key) return 0;
  if (trim(tr->get("stat").text()).empty()) return 0;
  const Value c = tr->get("copies");
  return c.is_number() ? static_cast<int>(c.number()) : 0;
}

}  // namespace

void krevrp21(ui::App& app) {
  Vars& v = app.vars;
  auto text_of = [&](const char* n) { return v.get(n).is_text() ? v.text(n) : std::string(); };
  // The settings as they were, kept so that Esc can put back all three. A variable that is not a
  // text counts as empty, and an empty option is offered as "A".
  const std::string old_pcode = text_of("m_pcode"), old_sta = text_of("m_lab_sta"), old_cop = text_of("m_lab_cop");
  std::string pcodes = pad_right(old_pcode, 35).substr(0, 35), cats = pad_right(old_sta, 2).substr(0, 2),
              option = pad_right(old_cop.empty() ? "A" : old_cop, 1).substr(0, 1);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Labels/COPIES/N&A PDIV report");
  const screen::Attr hdg = ui::colours::hdg(app);
  app.scr.say(10, 5, "Optional \"home\" PCODEs .............. ", hdg);
  app.scr.say(12, 5, "Calculate COPIES using CATs .........           ABFLMNPRS", hdg);
  app.scr.say(14, 5, "Labels/COPIES/N&A option ? ..........           A-D", hdg);
  ui::Form form(app);
  form.text(10, 43, pcodes, 35).name("m_pcode").capitals().check([&] {
    if (ui::check_exempt(app)) return ui::kr_pg(app, true);
    const auto p = checked_pcodes(pcodes);
    if (p) pcodes = *p;
    return ui::kr_pg(app, p.has_value());
  });
  form.text(12, 43, cats, 2).name("m_lab_sta").capitals().check([&] {
    if (ui::check_exempt(app)) return ui::kr_pg(app, true);
    const auto c = checked_cats(cats);
    if (c) cats = *c;
    return ui::kr_pg(app, c.has_value());
  });
  form.text(14, 43, option, 1).name("m_lab_cop").capitals().check([&] {
    const bool any = trim(cats).size() > 0;
    // Options B, C and D need at least one category to count from, so they are refused while the
    // CATs are blank; A needs none. This reads cats as the field above left it.
    return ui::kr_valid(app, (any && std::string("ABCD").find(option) != std::string::npos && option != " ") || option == "A");
  });
  if (ui::kr_read(app, form) == ui::ReadEnd::escape) {
    v.set("m_pcode", old_pcode);
    v.set("m_lab_sta", old_sta);
    v.set("m_lab_cop", old_cop);
    return;
  }
  v.set("m_pcode", trim(pcodes));
  v.set("m_lab_sta", cats);
  v.set("m_lab_cop", option);
  ui::kr_clrto(app, 1, 0, 24, 79);
  output::kr_pr1(app, "C", "Labels/COPIES/N&A PDIV report");
  const ReportDefinition def = krevrp99(app);
  std::vector<std::string> homes;
  // Splits the list at its commas and keeps the pieces that are not blank: "3056, 3068" gives two
  // postcodes and "3056," gives one. A blank list gives no homes, so no row shows a postcode.
  for (size_t at = 0;;) {
    const size_t comma = pcodes.find(',', at);
    const std::string p = trim(pcodes.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (!p.empty()) homes.push_back(p);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  // The TRANs for the copies, the divisions for their names, the countries for the rest.
  const int area = app.tables.selected();
  table::Table* tr = nullptr;
  table::Table* pd = nullptr;
  if (std::filesystem::exists(app.cwd / "krevtr.dbf")) {
    app.tables.select(0);
    ui::kr_use(app, "krevtr index krevtr alias PdTr", "");
    tr = app.tables.current();
  }
  if (std::filesystem::exists(app.home / "krevpd.dbf")) {
    app.tables.select(0);
    ui::kr_use(app, "..\\krevpd index ..\\krevpd1, ..\\krevpd2 alias Pd", "");
    pd = app.tables.current();
    // Division names are looked up by country plus division, so the second index, krevpd2, is made
    // the active one.
    if (pd) pd->set_order(2);
  }
  open_countries(app);
  app.tables.select(area);
  app.tables.select(1);
  std::vector<PdivRow> rows;
  long progress = 0;
  const char opt = option[0];
  if (table::Table* t = app.tables.current()) {
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      // The postcode starts as 8 blanks and is filled in only when it matches a home postcode
      // exactly. Records with other postcodes therefore fall together in one line for their
      // division.
      PdivRow r{fit(t->get("ccode").text(), 2), fit(t->get("pdiv").text(), 4), std::string(8, ' '), 1};
      const std::string pc = rtrim(t->get("pcode").text());
      for (const std::string& h : homes)
        if (pc == h) r.pcode = fit(pc, 8);
      const std::string mcode = t->get("mcode").text();
      // Option A skips the TRAN lookups. For the others cats[0] and cats[1] can be read directly,
      // because the field is kept padded to two characters.
      r.copies = opt == 'A' ? 1 : pdiv_copies(opt, tran_copies(tr, mcode, cats[0]), tran_copies(tr, mcode, cats[1]));
      rows.push_back(r);
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const PdivRow& a, const PdivRow& b) { return a.key() < b.key(); });
  // Gives the division's name, or the country's name when the division is blank or not on file, or
  // blanks when neither is known. The record found is compared on both fields, because it may
  // belong to a different division. The result is 30 wide in each case, which keeps the postcode
  // under its heading: 11 + 30 + 1 = column 42.
  auto division_name = [&](const PdivRow& r) {
    if (pd && !trim(r.pdiv).empty()) {
      const std::string key = r.ccode + r.pdiv;
      if (pd->seek(Value(key), true) && !pd->eof() && pd->get("pd_ccode").text() == r.ccode &&
          pd->get("pd_pdiv").text() == r.pdiv)
        return fit(pd->get("pd_pdname").text(), 30);
    }
    if (const auto c = names::find_country(app, r.ccode)) return pad_right(c->first, 30);
    return std::string(30, ' ');
  };
  ReportRun run(app);
  // Leaves the row on the lower rule, not below it, because the loop moves down before it prints
  // each line.
  auto head = [&]() {
    page_head_first_row(app, run.tmr, def.mtit, ++run.page);
    run.say(run.tmr + 1, 0, run.dashes);
    run.say(run.tmr + 2, 50, "COPIES");
    run.say(run.tmr + 2, 58, "---pdiv----");
    run.say(run.tmr + 2, 79, "--country--");
    run.say(run.tmr + 3, 0, "ccode pdiv-and-pdiv-name");
    run.say(run.tmr + 3, 42, "pcode");
    run.say(run.tmr + 3, 50, pad_left(copies_option_text(opt), 6));
    run.say(run.tmr + 3, 58, "count total");
    run.say(run.tmr + 3, 79, "count total");
    run.say(run.tmr + 4, 0, run.dashes);
    run.row = run.tmr + 4;
  };
  long n_total = 0, c_total = 0, n_country = 0, c_country = 0;
  // Each pass handles one run of equal keys, from i up to but not including j, and prints it as
  // one line. Three records with 2 copies each show a count of 3 and a total of 6.
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    while (j < rows.size() && rows[j].key() == rows[i].key()) ++j;
    if (run.row >= run.lns - 10) head();
    const PdivRow& r = rows[i];
    const long n = static_cast<long>(j - i);
    ++run.row;
    run.say(run.row, 0, r.ccode + "    " + r.pdiv);
    run.say(run.row, 11, division_name(r) + " " + r.pcode + "   " + pad_left(std::to_string(r.copies), 3));
    run.say(run.row, 59, pad_left(std::to_string(n), 4));
    run.say(run.row, 65, pad_left(std::to_string(n * r.copies), 4));
    n_country += n;
    c_country += n * r.copies;
    n_total += n;
    c_total += n * r.copies;
    // The country's figures go on its last line, which is known by looking at the row after the
    // run. They are cleared here and not at a page break, so a country that runs over a page still
    // gets its full sum.
    if (j == rows.size() || rows[j].ccode != r.ccode) {
      run.say(run.row, 80, pad_left(std::to_string(n_country), 4));
      run.say(run.row, 86, pad_left(std::to_string(c_country), 4));
      n_country = c_country = 0;
    }
    i = j;
  }
  // Without rows the loop has printed no heading, so one is printed here for the totals to stand
  // under.
  if (rows.empty()) head();
  run.row += 2;
  run.say(run.row, 0, "TOTALS");
  // Two columns wider than the figures above and starting two columns earlier, so the right edges
  // still meet: 57 + 6 and 59 + 4 both end at the same column.
  run.say(run.row, 57, pad_left(thousands(n_total), 6));
  run.say(run.row, 63, pad_left(thousands(c_total), 6));
  run.say(run.row, 78, pad_left(thousands(n_total), 6));
  run.say(run.row, 84, pad_left(thousands(c_total), 6));
  // The totals are already printed on the old page; only the trailer moves to a new one when too
  // few rows are left.
  if (run.row >= run.lns - 9) {
    page_head_first_row(app, run.tmr, def.mtit, ++run.page);
    run.row = run.tmr;
  }
  int r = run.row + 1;
  run.say(r++, 0, run.dashes);
  for (const std::string& l : trailer_id_and_content(def, "NA", "REP6", "Labels/COPIES/N&A PDIV report")) run.say(r++, 0, l);
  run.say(r++, 0, "seq ............. ccode + pdiv + pcode + copies");
  run.say(r++, 0, "home pcodes ..... " + trim(pcodes));
  run.say(r++, 0, "CATs ............ " + cats);
  run.say(r++, 0, "Labels/COPIES/N&A option " + copies_option_text(opt) + "  ");
  run.say(r, 0, run.dashes);
  // The tables opened here are closed by alias and the extract is selected again before printing
  // ends, so the caller finds work area 1 current.
  ui::kr_close(app, "PdTr, Pd, Ctry");
  app.tables.select(1);
  output::kr_pr2(app);
}

}  // namespace krev::reports
