/*
 * Builds both one-line reports from one routine, with OneLine choosing between the wide and the
 * 75-column layout. The options screen runs first and fills OneLineOptions, which then steers the
 * entry text, the column heading and the line width. For each record the text is composed, cut
 * into print lines and placed at run.row, with the grid of starred flags beside its first line
 * when expanding. Group counts and page breaks are settled before an entry is printed, and the
 * trailer comes last.
 */
#include "reports/na_oneline_reports.h"

#include "names/na_table.h"
#include "output/print_files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/na_detail_report.h"
#include "reports/report_frame.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/tables.h"

namespace krev::reports {

namespace {

// Has no leading blank, while flags_grid leaves its position 0 blank; so the heading is printed
// one column to the right of the grid, at 103 against 102 or 48 against 47.
const char* const kGridHead = "*ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The starred group of FLAGS: where its "*" stands and the position of the colon closing it
// (or the end of the first 30 characters).
std::optional<std::pair<size_t, size_t>> starred_group(const std::string& flags) {
  // In ":V:*CF:" the star is at 3 and the closing colon at 6. The end is exclusive: callers read
  // the codes up to it, or add 1 to take the colon as well.
  const size_t star = flags.find('*');
  if (star == std::string::npos) return std::nullopt;
  size_t end = flags.find(':', star + 1);
  if (end == std::string::npos) end = std::min<size_t>(flags.size(), 30);
  return std::make_pair(star, end);
}

}  // namespace

std::string flags_text(const std::string& flags_in, bool expand) {
  std::string f = rtrim(flags_in);
  if (expand) {
    // Takes the closing colon too, so ":V:*CF:" becomes ":V:" and no doubled colon is left.
    if (const auto g = starred_group(f)) f.erase(g->first, std::min(f.size(), g->second + 1) - g->first);
  }
  // One character other than a colon or blank is enough to keep the text; ":*AB:" shrinks to ":"
  // when expanded and so gives an empty string.
  for (char c : f)
    if (c != ':' && c != ' ') return f;
  return "";
}

std::string flags_grid(const std::string& flags_in) {
  const std::string f = flags_in.substr(0, std::min<size_t>(30, flags_in.size()));
  std::string grid(28, ' ');
  if (const auto g = starred_group(f)) {
    // Starts after the opening star, so "*" is marked just when a second one stands in the group.
    // Codes go to fixed places: A to 2, Z to 27, the last of the 28. Their order and repeats make
    // no difference, and digits are passed over.
    for (size_t i = g->first + 1; i < g->second && i < f.size(); ++i) {
      const char c = static_cast<char>(ascii_upper(f[i]));
      if (c == '*') grid[1] = '*';
      else if (c >= 'A' && c <= 'Z') grid[static_cast<size_t>(2 + (c - 'A'))] = c;
    }
  }
  return rtrim(grid);
}

std::string oneline_entry_text(OneLine kind, const names::NaRecord& r, const std::optional<Country>& country,
                               const OneLineOptions& o) {
  std::string t = fit(r.field("mcode"), 6) + (r.field("aok") == "Y" ? " " : "*") + rtrim(r.field("name"));
  for (const char* f : {"addr1", "addr2", "addr3", "addr4"}) {
    if (trim(r.field(f)).empty()) continue;
    std::string line;
    for (char c : r.field(f))
      if (c != '^') line += c;
    // Unlike detail_entry_text, this joins a line that starts with "^" by a comma like the others.
    t += "," + trim(line);
  }
  const std::string code = rtrim(r.field("ccode"));
  // The commas around both sides make whole codes match: "AU,US" is searched as ",AU,US," for
  // ",US,", so part of a code does not count.
  const bool hidden = ("," + rtrim(o.homes) + ",").find("," + code + ",") != std::string::npos;
  const bool looked_up = !hidden && country.has_value();
  if (looked_up) t += "," + trim(country->cname);
  // Added even when no country name was printed, so it also closes the address before the comm
  // lines.
  t += ",";
  if (looked_up && !trim(country->idd).empty()) {
    const char k = r.comm[0].empty() ? ' ' : r.comm[0][0];
    // The one/line report gives the dialling code just when comm1 starts with A, N, D or F; an
    // empty comm1 counts as a blank and gets none.
    if (kind == OneLine::faxable || std::string("ANDF").find(k) != std::string::npos) t += "+" + rtrim(country->idd) + " ";
  }
  const std::string pcode = rtrim(r.field("pcode"));
  // Here each "@" becomes the postcode, not just the first, so this must run before the comm lines
  // bring in e-mail addresses.
  for (size_t at; (at = t.find('@')) != std::string::npos;) t.replace(at, 1, pcode);
  for (const std::string& c : r.comm)
    if (!trim(c).empty()) t += rtrim(c) + ",";
  if (!trim(r.field("cen")).empty()) t += rtrim(r.field("cen")) + ",";
  if (o.flags) {
    const std::string ft = flags_text(r.field("flags"), o.expand);
    if (!ft.empty()) t += ft + ",";
  }
  // The one/line report prints nothing for "N", but the comma below still follows, which is why
  // its texts can show ",," before the statuses.
  if (kind == OneLine::faxable || r.field("notes") != "N") t += r.field("notes");
  t += ",";
  if (o.stats)
    for (const char* c : {"a", "b", "f", "l", "m", "n", "p", "r", "s"}) {
      const std::string st = r.field(std::string("stat_") + c);
      if (!trim(st).empty()) t += ascii_upper(std::string(c)) + st + ",";
    }
  // A notes "N" with no statuses leaves two commas at the end of a one/line text, so all of them
  // are taken off; the faxable text loses at most one.
  if (kind == OneLine::oneline) {
    while (!t.empty() && t.back() == ',') t.pop_back();
  } else if (!t.empty() && t.back() == ',') {
    t.pop_back();
  }
  return t;
}

size_t oneline_width(OneLine kind, bool expand) {
  // Expanding gives up 28 columns, the width of the grid, which then starts at the column returned
  // here.
  if (kind == OneLine::oneline) return expand ? 102 : 130;
  return expand ? 47 : 74;
}

std::vector<std::pair<int, std::string>> oneline_lines(OneLine kind, const std::string& text, bool expand) {
  const size_t pl = oneline_width(kind, expand);
  if (kind == OneLine::oneline) return cut_at_commas(text, pl, 30, pl - 29);
  std::vector<std::pair<int, std::string>> out;
  if (text.size() <= pl) {
    out.emplace_back(0, text);
    return out;
  }
  // The separator stays at the end of the first line. Without one in the first pl characters the
  // text is cut at the full width.
  size_t cut = text.find_last_of(", -", pl - 1);
  cut = cut == std::string::npos ? pl : cut + 1;
  out.emplace_back(0, text.substr(0, cut));
  std::string rest = text.substr(cut);
  const size_t w = pl - 9;
  while (rest.size() > w) {
    size_t at = rest.find_last_of(".,- ", w - 1);
    // A separator before index 5, or none, gives a piece of five characters, so each pass takes
    // something off the rest and the loop ends.
    size_t n = at == std::string::npos || at < 5 ? 5 : at + 1;
    out.emplace_back(7, rest.substr(0, n));
    rest = rest.substr(n);
  }
  if (!rest.empty()) out.emplace_back(7, rest);
  return out;
}

namespace {

// The options screen; false after Esc (m_homes put back).
bool options_screen(ui::App& app, OneLine kind, OneLineOptions& o) {
  const std::string before = app.vars.get("m_homes").is_text() ? app.vars.text("m_homes") : std::string();
  // The field is 8 wide, or as wide as a longer stored list, so that such a list is shown whole
  // and can be refused by the check instead of being cut unseen.
  std::string homes = pad_right(before, std::max<size_t>(8, before.size())).substr(0, std::max<size_t>(8, before.size()));
  const bool fax = kind == OneLine::faxable;
  ui::kr_clear(app);
  ui::kr_stit(app, 0, fax ? "N&A faxable/emailable report" : "N&A one/line report");
  const screen::Attr hdg = ui::colours::hdg(app);
  app.scr.say(10, 5, std::string("Country names NOT to show ..................           ") + (fax ? "NZ,US,IN" : "AU,US,UK"), hdg);
  app.scr.say(13, 5, "Listing to show STATs ? ....................    Yes/No", hdg);
  app.scr.say(15, 5, "Listing to show FLAGS ? ....................    Yes/No", hdg);
  app.scr.say(17, 5, std::string("Listing to expand ") + (fax ? "FLAGs" : "FLAGS") + " \"*\" entries ? ......    Yes/No", hdg);
  // The form fills these strings and homes, and they are read after kr_read; they are declared
  // before the form so that they outlive it.
  std::string stats = "Y", flags = "Y", expand = "N";
  ui::Form form(app);
  form.text(10, 50, homes, static_cast<int>(homes.size())).name("m_homes").capitals().check([&] {
    return kr_vet(app, "CCs", homes);
  });
  auto yn = [&](std::string& v) { return ui::kr_valid(app, v == "Y" || v == "N"); };
  form.text(13, 50, stats, 1).name("m_stats").capitals().check([&] { return yn(stats); });
  form.text(15, 50, flags, 1).name("m_flags").capitals().check([&] { return yn(flags); });
  form.text(17, 50, expand, 1).name("m_expand").capitals().check([&] { return yn(expand); });
  if (ui::kr_read(app, form) == ui::ReadEnd::escape) {
    app.vars.set("m_homes", before);
    return false;
  }
  // m_homes is stored padded to 8 characters, or as 8 blanks when empty, while the options keep
  // the trimmed list for matching and for the trailer.
  app.vars.set("m_homes", rtrim(homes).empty() ? std::string(8, ' ') : pad_right(rtrim(homes), 8));
  o.homes = rtrim(homes);
  o.stats = stats == "Y";
  o.flags = flags == "Y";
  o.expand = expand == "Y";
  return true;
}

std::string column_heading(OneLine kind, const OneLineOptions& o) {
  std::string h = kind == OneLine::oneline ? "mcode aok    name,addr1-4,(country,+idd) comm1-7,cen"
                                           : "mcode aok name,addr1-4,ctry,+,comm1-7";
  // The heading names flags and statuses just when the entries print them; notes are there in both
  // cases.
  if (o.flags) h += ",flags";
  h += ",notes";
  if (o.stats) h += ",stat_A,B,F,etc";
  return h;
}

void run_report(ui::App& app, OneLine kind) {
  OneLineOptions o;
  // Esc leaves before kr_pr1, so no print job has been started.
  if (!options_screen(app, kind, o)) return;
  const bool fax = kind == OneLine::faxable;
  const std::string name = fax ? "N&A faxable/emailable report" : "N&A one/line report";
  output::kr_pr1(app, fax ? "N" : "C", name);
  const ReportDefinition def = krevrp99(app);
  open_countries(app);
  app.tables.select(1);
  table::Table* t = app.tables.current();
  ReportRun run(app);
  const std::string d75 = run.dashes.substr(0, std::min<size_t>(75, run.dashes.size()));
  const size_t pl = oneline_width(kind, o.expand);
  Groups groups(def.msub);
  auto head = [&]() {
    ++run.page;
    if (fax) {
      run.say(run.tmr, 0, d75);
      run.say(run.tmr + 1, 0, def.mtit);
      run.say(run.tmr + 1, 60, app.vars.text("m_dmmy") + " Page " + std::to_string(run.page));
      run.say(run.tmr + 2, 0, d75);
      run.say(run.tmr + 3, 0, column_heading(kind, o));
      if (o.expand) run.say(run.tmr + 3, 48, kGridHead);
      run.say(run.tmr + 4, 0, d75);
    } else {
      page_head_first_row(app, run.tmr, def.mtit, run.page);
      run.say(run.tmr + 1, 0, run.dashes);
      run.say(run.tmr + 2, 0, column_heading(kind, o));
      if (o.expand) run.say(run.tmr + 2, 103, kGridHead);
      run.say(run.tmr + 3, 0, run.dashes);
    }
    // The faxable head fills rows tmr to tmr + 4 and its first entry follows directly; the other
    // head ends one row higher, so a blank row separates them.
    run.row = run.tmr + 4;
  };
  auto group_line = [&]() {
    // Prints below the current row without moving it; the callers move run.row. Both forms end at
    // the right edge: 18 + 57 = 75 and 7 + 123 = 130.
    run.say(run.row + 1, fax ? 18 : 7, count_line(groups.count(), run.dots, fax ? 57 : 123));
  };
  long progress = 0;
  if (t) {
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      if (groups.active() && groups.ends_group(*t)) {
        group_line();
        if (run.row < run.lns - 10) run.row += fax ? 3 : 2;
        groups.restart();
      }
      // Tested after the count line, so a group's count stays on the page of its last entry even
      // when the next entry opens a new one.
      if (run.row >= run.lns - 10) head();
      const names::NaRecord r = names::read_na(*t);
      std::optional<Country> c;
      if (const auto found = names::find_country(app, r.field("ccode"))) c = Country{found->first, found->second};
      const auto lines = oneline_lines(kind, oneline_entry_text(kind, r, c, o), o.expand);
      run.row += 1;
      for (size_t i = 0; i < lines.size(); ++i) run.say(run.row + static_cast<int>(i), lines[i].first, lines[i].second);
      // Must come before run.row moves past the wrapped lines, because the grid belongs beside the
      // first one.
      if (o.expand) {
        const std::string grid = flags_grid(r.field("flags"));
        if (!grid.empty()) run.say(run.row, static_cast<int>(pl), grid);
      }
      run.row += static_cast<int>(lines.size()) - 1;
      // Gives a one-line entry a blank row below it, so entries of one and of two lines both take
      // two rows.
      if (lines.size() == 1) run.row += 1;
      groups.add();
    }
  }
  if (groups.active()) {
    group_line();
    run.row += 1;
  }
  if (run.row >= run.lns - 9) {
    ++run.page;
    if (fax) {
      run.say(run.tmr, 0, d75);
      run.say(run.tmr + 1, 0, def.mtit);
      run.say(run.tmr + 1, 60, app.vars.text("m_dmmy") + " Page" + pad_left(std::to_string(run.page), 3));
      // The trailer starts at row + 1 here and at row + 2 in the other report, so it follows the
      // faxable title directly but leaves a blank row under the other.
      run.row = run.tmr + 1;
    } else {
      page_head_first_row(app, run.tmr, def.mtit, run.page);
      run.row = run.tmr;
    }
  }
  if (fax) {
    int r = run.row + 1;
    run.say(r++, 0, d75);
    auto lines = trailer_middle(def, "NA", "REP3", name);
    lines.pop_back();  // the count goes on the answers' line
    for (const std::string& l : lines) run.say(r++, 0, l);
    run.say(r++, 0, kCommLegend);
    run.say(r++, 0, "ccodes hidden ... " + o.homes);
    run.say(r++, 0, "count " + thousands(def.mcnt) + ", stats=" + (o.stats ? "Y" : "N") + ", flags=" +
                        (o.flags ? "Y" : "N") + ", expand=" + (o.expand ? "Y" : "N") + ", stat-date=" +
                        app.vars.text("m_sta_dmmy"));
    run.say(r, 0, d75);
  } else {
    int r = run.row + 2;
    run.say(r++, 0, run.dashes);
    for (const std::string& l : trailer_middle(def, "NA", "REP2", name)) run.say(r++, 0, l);
    run.say(r++, 0, kCommLegend);
    run.say(r++, 0, "stat-date ....... " + app.vars.text("m_sta_dmmy"));
    run.say(r, 0, run.dashes);
  }
  ui::kr_close(app, "Ctry");
  app.tables.select(1);
  output::kr_pr2(app);
}

}  // namespace

void krevrp22(ui::App& app) { run_report(app, OneLine::oneline); }
void krevrp35(ui::App& app) { run_report(app, OneLine::faxable); }

}  // namespace krev::reports
