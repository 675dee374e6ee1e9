/*
 * Prints the current extract as a directory grouped by country, after asking for a flag and a
 * date. krevrp36 reads all records into rows, gives each a sort key, sorts them and then prints,
 * since the order depends on the country names and the flag, not on the extract. directory_entry
 * turns one record into its lines without touching the printer, and directory_code shortens the
 * code for the first of them. The answers are stored as settings and offered again on the next
 * run.
 */
#include "reports/changes_directory.h"

#include <algorithm>

#include "names/na_table.h"
#include "output/print_files.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reports/na_detail_report.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/tables.h"

namespace krev::reports {

// ".BRU.1" becomes " BRU 1", is trimmed to "BRU 1", loses its "1" and then the blank before it,
// giving "BRU". Only one final "1" goes, so "AB11" gives "AB1".
std::string directory_code(const std::string& mcode) {
  std::string c = mcode;
  for (char& ch : c)
    if (ch == '.' || ch == '-') ch = ' ';
  c = trim(c);
  if (!c.empty() && c.back() == '1') c.pop_back();
  return rtrim(c);
}

std::vector<std::string> directory_entry(const names::NaRecord& r, const std::string& from_yymd, bool section_flag,
                                         const std::string& cname, const std::string& idd) {
  std::vector<std::string> lines;
  const std::string code = directory_code(r.field("mcode"));
  std::string first = code;
  // Not OK takes precedence, so such an N&A shows X even when it also changed. The dates are year,
  // month, day text, which compares in date order; 11111111 is not treated as a change.
  if (r.field("aok") != "Y") first += std::string(" ") + kNotOkMark;
  else if (trim(r.field("hit_yymd")) >= trim(from_yymd) && trim(r.field("hit_yymd")) != "11111111")
    first += std::string(" ") + kChangedMark;
  lines.push_back(first);
  lines.push_back(rtrim(r.field("name")));
  const std::string pcode = rtrim(r.field("pcode"));
  for (const char* f : {"addr1", "addr2", "addr3", "addr4"}) {
    std::string a = r.field(f);
    // "@" in an address line stands for the postcode; the trim comes afterwards so that an empty
    // postcode leaves no blank at the end.
    for (size_t at; (at = a.find('@')) != std::string::npos;) a.replace(at, 1, pcode);
    a = rtrim(a);
    if (a.empty()) continue;
    // A leading "^" joins the text to the line before: "^Jr" in addr1 makes "John Smith Jr". The
    // name is already in the list, so there is a line to join even for addr1.
    if (a[0] == '^') lines.back() += " " + ltrim(a.substr(1));
    else lines.push_back(a);
  }
  if (section_flag) lines.push_back(rtrim(cname));
  for (const std::string& c : r.comm) {
    if (c.empty()) continue;
    const char k = c[0];
    // The first character of a comm field gives its kind. P is printed without a prefix, and kinds
    // not named here are skipped.
    std::string prefix;
    if (k == 'A' || k == 'D') prefix = "tel  ";
    else if (k == 'F') prefix = "tel&fax ";
    else if (k == 'E') prefix = "eml ";
    else if (k != 'P') continue;
    if (section_flag && (k == 'A' || k == 'D' || k == 'F')) prefix += "+" + rtrim(idd);
    lines.push_back(prefix + rtrim(c.substr(1)));
  }
  return lines;
}

namespace {

struct Row {
  std::string sort_key, ccode, cname, idd;
  names::NaRecord rec;
  long order;
};

}  // namespace

void krevrp36(ui::App& app) {
  Vars& v = app.vars;
  auto setting = [&](const char* name, const std::string& fallback) {
    return v.get(name).is_text() && !trim(v.text(name)).empty() ? v.text(name) : fallback;
  };
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "N&A \"changes from\" report");
  const screen::Attr hdg = ui::colours::hdg(app);
  app.scr.say(8, 10, "Date of last run .............. " + setting("m_chg_dmmy", v.text("m_dmmy")), hdg);
  app.scr.say(11, 10, "Enter Inter-Nat-Reg-ional FLAG. ", hdg);
  app.scr.say(13, 10, "Enter \"changes from\" date ..... ", hdg);
  std::string flag = fit(setting("m_in_flag", "IN"), 2);
  std::string from = pad_right(kr_dmmmy(v, Value(setting("m_chg_yymd", "19970101"))), 7);
  ui::Form form(app);
  form.text(11, 42, flag, 2).name("m_in_flag").capitals().check([&] {
    return ui::kr_valid(app, flag == "  " || flag[0] != ' ');
  });
  form.text(13, 42, from, 7).name("m_chg_dmmy").check([&] { return ui::kr_valid(app, krevyymd(v, Value(from)).size() == 8); });
  // Escape leaves before printing starts and before any setting is stored.
  if (ui::kr_read(app, form) == ui::ReadEnd::escape) return;
  const std::string from_yymd = krevyymd(v, Value(from));
  output::kr_pr1(app, "N", "N&A \"changes from\" report");
  v.set("m_chg_dmmy", v.text("m_dmmy"));
  v.set("m_in_flag", flag);
  v.set("m_chg_yymd", from_yymd);

  open_countries(app);
  std::vector<Row> rows;
  app.tables.select(1);
  long progress = 0;
  // The colons make the search match a whole flag: ":IN:" is not found in ":INT:".
  const std::string mark = ":" + rtrim(flag) + ":";
  if (table::Table* t = app.tables.current()) {
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      Row r{"", "", "", "", names::read_na(*t), static_cast<long>(rows.size())};
      r.ccode = r.rec.field("ccode");
      if (const auto c = names::find_country(app, r.ccode)) {
        r.cname = c->first;
        r.idd = c->second;
        r.sort_key = fit(c->first, 16) + fit(r.rec.field("cen"), 3);
      } else {
        // An unknown country is headed and sorted by its code, with "+++" for the calling code.
        r.cname = r.ccode;
        r.idd = "+++";
        r.sort_key = fit(r.ccode, 16) + fit(r.rec.field("cen"), 3);
      }
      // "--" replaces the country as the group, and the leading blank sorts the section ahead of
      // names that start with a letter. cname and idd stay, because the entry prints them.
      if (!trim(flag).empty() && r.rec.field("flags").find(mark) != std::string::npos) {
        r.ccode = "--";
        r.sort_key = " " + fit(r.rec.field("cen"), 3);
      }
      rows.push_back(std::move(r));
    }
  }
  // Stable, so N&As of one country and centre keep the order of the extract.
  std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.sort_key < b.sort_key; });
  const int tmr = static_cast<int>(v.number("m_pr_tmr", 0));
  const int lns = static_cast<int>(v.number("m_pr_lns", 66));
  // A row beyond any page sends the first entry to the top margin.
  int row = 999;
  std::string previous = "  ";
  for (const Row& r : rows) {
    const bool change = r.ccode != previous;
    // row stands on the last line of the previous entry, so 2 leaves one blank line and 3 leaves
    // two before a heading. With 66 lines, an entry ending on row 54 gives 56, which reaches the
    // limit, and the next one starts at the top.
    row += change ? 3 : 2;
    if (row >= lns - 10) row = tmr;
    if (change) {
      output::pr_say(app, row, 0, r.ccode == "--" ? "INTER-NAT-REG-IONAL" : rtrim(r.cname) + "  +" + rtrim(r.idd));
      row += 2;
    }
    previous = r.ccode;
    const auto lines = directory_entry(r.rec, from_yymd, r.ccode == "--", r.cname, r.idd);
    for (size_t i = 0; i < lines.size(); ++i) output::pr_say(app, row + static_cast<int>(i), 0, lines[i]);
    row += static_cast<int>(lines.size()) - 1;
  }
  ui::kr_close(app, "Ctry");
  app.tables.select(1);
  output::kr_pr2(app);
}

}  // namespace krev::reports
