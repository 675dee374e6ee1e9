/*
 * Prints the extract in work area 1 as two-part entries: a text that wraps at commas, then a fixed
 * layout line of codes and statuses. The text functions build strings without printing, and
 * krevrp20 places them by moving run.row, which stands on the last row used between entries. Page
 * breaks are decided before an entry starts, so its lines stay together. The country table must be
 * open before the loop, because each entry looks up its calling code there.
 */
#include "reports/na_detail_report.h"

#include <algorithm>

#include "names/na_table.h"
#include "output/print_files.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reports/report_frame.h"
#include "ui/draw.h"
#include "ui/tables.h"

namespace krev::reports {

namespace {

std::string without_carets(const std::string& line) {
  std::string out;
  for (char c : line)
    if (c != '^') out += c;
  return trim(out);
}

}  // namespace

std::string detail_entry_text(const names::NaRecord& r, const std::optional<std::string>& idd) {
  std::string t = fit(r.field("mcode"), 6) + (r.field("aok") == "Y" ? " " : "*") + rtrim(r.field("name"));
  for (const char* f : {"addr1", "addr2", "addr3", "addr4"}) {
    const std::string& line = r.field(f);
    if (trim(line).empty()) continue;
    // A line whose first non-blank is "^" carries on the text before it: "Rosa" and "^Adamo" give
    // "Rosa Adamo", where other lines get a comma.
    t += ltrim(line).rfind('^', 0) == 0 ? " " : ",";
    t += without_carets(line);
  }
  t += "," + rtrim(r.field("ccode")) + ". +" + rtrim(idd.value_or("")) + " ";
  // This must come before the comm lines are added, or an e-mail address could lose its "@". The
  // search covers the name too, and just the first "@" is replaced.
  const size_t at = t.find('@');
  if (at != std::string::npos) t.replace(at, 1, rtrim(r.field("pcode")));
  for (const std::string& c : r.comm)
    if (!trim(c).empty()) t += rtrim(c) + ",";
  // Without comm lines the text ends in the blank after the calling code, so nothing is removed
  // here.
  if (!t.empty() && t.back() == ',') t.pop_back();
  return t;
}

std::string detail_second_line(const Vars& vars, const names::NaRecord& r) {
  std::string s = fit(r.field("pdiv"), 4) + "  " + fit(r.field("cen"), 3) + "     " + fit(r.field("flags"), 30) + "   ";
  const std::string d = kr_dmmmy(vars, Value(r.field("hit_yymd")));
  // A date that does not come out as seven characters is left out without padding, so the rest of
  // the line moves left.
  if (d.size() == 7) s += d;
  s += "   " + fit(r.field("notes"), 1) + "   ";
  for (const char* c : {"a", "b", "f", "l", "m", "n", "p", "r", "s"})
    s += ascii_upper(std::string(c)) + fit(r.field(std::string("stat_") + c), 2) + " ";
  return s;
}

std::vector<std::pair<int, std::string>> cut_at_commas(const std::string& text, size_t first, int rest_col,
                                                       size_t rest_width) {
  std::vector<std::pair<int, std::string>> out;
  auto piece = [](const std::string& s, size_t width) {
    if (s.size() <= width) return s.size();
    // Starting at width - 1 keeps the comma itself within the width: of 133 characters with the
    // last comma at index 100, the first 101 are taken.
    const size_t comma = s.rfind(',', width - 1);
    return comma == std::string::npos ? width : comma + 1;
  };
  size_t n = piece(text, first);
  out.emplace_back(0, text.substr(0, n));
  std::string rest = text.substr(n);
  // Both widths must be at least 1, so that each pass shortens the rest. An empty text still gives
  // one empty piece at column 0.
  while (!rest.empty()) {
    n = piece(rest, rest_width);
    out.emplace_back(rest_col, rest.substr(0, n));
    rest = rest.substr(n);
  }
  return out;
}

std::string count_line(long count, const std::string& dots, size_t width) {
  // The width covers words and dots together: "sub-total-count = 1 " takes 20 characters, which
  // leaves 103 dots of 123.
  return ("sub-total-count = " + std::to_string(count) + " " + dots).substr(0, width);
}

std::optional<std::string> calling_code(ui::App& app, const std::string& ccode) {
  const auto c = names::find_country(app, ccode);
  if (!c) return std::nullopt;
  return c->second;
}

void open_countries(ui::App& app) {
  if (app.tables.find("Ctry")) return;
  const int area = app.tables.selected();
  app.tables.select(0);
  ui::kr_use(app, "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry", "");
  app.tables.select(area);
}

void krevrp20(ui::App& app) {
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "*N&A detail report");
  output::kr_pr1(app, "C", "N&A detail report");
  const ReportDefinition def = krevrp99(app);
  open_countries(app);
  app.tables.select(1);
  table::Table* t = app.tables.current();
  ReportRun run(app);
  Groups groups(def.msub);
  long progress = 0;
  auto head = [&]() {
    ++run.page;
    page_head_first_row(app, run.tmr, def.mtit, run.page);
    run.say(run.tmr + 1, 0, run.dashes);
    run.say(run.tmr + 2, 0,
            "mcode aok    name,    addr1,    addr2,    addr3,    addr4,    ccode.   +idd    comm1 comm2 comm3 comm4 "
            "comm5 comm6 comm7");
    run.say(run.tmr + 3, 29, "pdiv   cen     flags                            hit_dmy notes stat_A,B,F,etc");
    run.say(run.tmr + 4, 0, run.dashes);
    run.row = run.tmr + 4;
  };
  // Without a current table the loop is passed over, but the trailer is still printed.
  if (t) {
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      // The new record is compared before it is printed or counted, so the count line covers just
      // the entries above it.
      if (groups.active() && groups.ends_group(*t)) {
        run.say(run.row + 1, 7, count_line(groups.count(), run.dots, 123));
        // With no room left the row stays where it is, at or past the limit, and the next test
        // starts a new page.
        if (run.row < run.lns - 10) run.row += 2;
        groups.restart();
      }
      if (run.row >= run.lns - 10) head();
      const names::NaRecord r = names::read_na(*t);
      // Leaves one blank row above the entry. A text of one piece goes to row + 2 and its second
      // line to row + 3, so such an entry takes three rows.
      run.row += 2;
      const auto parts = cut_at_commas(detail_entry_text(r, calling_code(app, r.field("ccode"))), 132, 30, 103);
      for (size_t i = 0; i < parts.size(); ++i) run.say(run.row + static_cast<int>(i), parts[i].first, parts[i].second);
      run.row += static_cast<int>(parts.size());
      run.say(run.row, 30, detail_second_line(app.vars, r));
      groups.add();
    }
  }
  // No later record ends the last group, so its count line is printed here.
  if (groups.active()) {
    run.say(run.row + 1, 7, count_line(groups.count(), run.dots, 123));
    run.row += 1;
  }
  // The trailer moves to a new page as a whole; that page gets the title row but no column heads.
  if (run.row >= run.lns - 9) {
    page_head_first_row(app, run.tmr, def.mtit, ++run.page);
    run.row = run.tmr;
  }
  int r = run.row + 2;
  run.say(r++, 0, run.dashes);
  for (const std::string& line : trailer_middle(def, "NA", "REP1", "N&A detail report")) run.say(r++, 0, line);
  run.say(r++, 0, kCommLegend);
  run.say(r++, 0, "stat-date ....... " + app.vars.text("m_sta_dmmy"));
  run.say(r, 0, run.dashes);
  ui::kr_close(app, "Ctry");
  app.tables.select(1);
  output::kr_pr2(app);
}

}  // namespace krev::reports
