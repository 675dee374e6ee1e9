/*
 * Shows the extract on screen as comma-separated text, in two views. For each record a text is
 * built that ends in one comma, view_lines folds it at commas into screen lines, and all the lines
 * are gathered before page_view lets the user move through them. krevrp24 shows the whole record;
 * krevrp27 shows the full name and puts the record's notes below it. The report title comes from
 * work area 2 and must be read first, because krevrp27 then uses that area for the notes.
 */
#include "reports/na_views.h"

#include <algorithm>
#include <filesystem>

#include "names/full_name.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::reports {

namespace {

// Lines occupy rows 4 to 22, below the title, the legend and their two rules.
constexpr int kFirstRow = 4, kRows = 19;

// The "*" marks a record whose aok is anything but "Y"; the blank in its place keeps the codes in
// line.
std::string mark_and_code(const names::NaRecord& r) {
  return std::string(r.field("aok") == "Y" ? " " : "*") + r.field("mcode") + ",";
}

// Pads on the left only. An odd blank falls to the right, and a text that is too wide is returned
// whole.
std::string centred(const std::string& text, size_t width) {
  if (text.size() >= width) return text;
  return std::string((width - text.size()) / 2, ' ') + text;
}

}  // namespace

std::string na_view_text(const Vars& vars, const names::NaRecord& r) {
  std::string t = mark_and_code(r) + rtrim(r.field("name"));
  for (const char* f : {"addr1", "addr2", "addr3", "addr4"}) {
    if (trim(r.field(f)).empty()) continue;
    std::string line;
    for (char c : r.field(f))
      if (c != '^') line += c;
    t += "," + trim(line);
  }
  t += "," + rtrim(r.field("ccode"));
  const std::string pcode = rtrim(r.field("pcode"));
  // Each "@" stands for the postcode. This is done before the comms and notes are added, so an "@"
  // in those, as in an e-mail address, is left alone.
  for (size_t at; (at = t.find('@')) != std::string::npos;) t.replace(at, 1, pcode);
  for (const std::string& c : r.comm)
    if (!trim(c).empty()) t += "," + rtrim(c);
  t += "," + kr_dmmmy(vars, Value(r.field("hit_yymd"))) + "," + rtrim(r.field("flags")) + "," + r.field("notes") + ",";
  for (const char* c : {"a", "b", "f", "l", "m", "n", "p", "r", "s"}) {
    const std::string st = r.field(std::string("stat_") + c);
    if (!trim(st).empty()) t += ascii_upper(std::string(c)) + st + ",";
  }
  // Empty fields at the end leave several commas in a row. One more is added and the run is then
  // cut back to a single comma, the ending view_lines looks for.
  t += ",";
  while (t.size() >= 2 && t.compare(t.size() - 2, 2, ",,") == 0) t.pop_back();
  return t;
}

std::string notes_view_text(const names::NaRecord& r, const std::string& full_name) {
  std::string t = mark_and_code(r) + rtrim(full_name);
  for (const std::string& c : r.comm)
    if (!trim(c).empty()) t += "," + rtrim(c);
  return t + ",";
}

// Folds a text into lines of at most 80 characters: the first takes 80, later ones 72 after an
// indent of 8. With commas at positions 60 and 99 of a text of 100, the first line takes 61
// characters and the second the other 39. An empty text still gives one empty line.
std::vector<std::string> view_lines(const std::string& text) {
  std::vector<std::string> out;
  // Returns how many characters the next line takes, counting the comma it ends on. The search
  // starts at width - 1 so that the comma itself still fits. A stretch without a comma is cut at
  // the full width.
  auto take = [&](const std::string& s, size_t width) -> size_t {
    const size_t comma = s.rfind(',', width - 1);
    if (s.size() <= width && comma == s.size() - 1) return s.size();  // the rest fits
    return comma == std::string::npos ? std::min(width, s.size()) : comma + 1;
  };
  size_t n = take(text, 80);
  std::string line = text.substr(0, n);
  if (n == text.size() && !line.empty() && line.back() == ',') line.pop_back();
  out.push_back(line);
  std::string rest = text.substr(n);
  // A single character left over is just the closing comma, which would make an empty line, so it
  // is dropped.
  while (rest.size() > 1) {
    n = take(rest, 72);
    line = rest.substr(0, n);
    if (n == rest.size() && line.back() == ',') line.pop_back();
    out.push_back(std::string(8, ' ') + line);
    rest = rest.substr(n);
  }
  return out;
}

// A note is cut at 80, not folded. After the indent, a date of 7 characters and a blank, 64
// characters of the note remain.
std::string note_line(const std::string& dmy, const std::string& note) {
  std::string s = std::string(8, ' ') + (trim(dmy).empty() ? std::string() : dmy + " ") + note;
  return s.substr(0, std::min<size_t>(80, s.size()));
}

void page_view(ui::App& app, const std::string& title, const std::string& legend, const std::vector<std::string>& lines) {
  const screen::Attr hdg = ui::colours::hdg(app), nor = ui::colours::nor(app);
  ui::kr_clear(app);
  app.scr.say(0, 0, centred(title, 80), hdg);
  app.scr.say(1, 0, std::string(80, '\xC4'), hdg);
  app.scr.say(2, 0, legend, hdg);
  app.scr.say(3, 0, std::string(80, '\xC4'), hdg);
  // With no lines last is still 0, so top stays valid; the second test in the drawing loop then
  // keeps lines[0] from being read.
  const int last = std::max(0, static_cast<int>(lines.size()) - 1);
  int top = 0;
  for (;;) {
    ui::kr_clrto(app, kFirstRow, 0, 23, 79);
    int shown = 0;
    for (int i = 0; i < kRows && top + i <= last && top + i < static_cast<int>(lines.size()); ++i, ++shown)
      app.scr.say(kFirstRow + i, 0, lines[static_cast<size_t>(top + i)], nor);
    // The end rule is drawn only if a row is free. When exactly 19 lines are showing it appears
    // after moving down one.
    if (shown < kRows) {
      std::string rule(80, '\xC4');
      const std::string end = " end-of-report ";
      rule.replace((80 - end.size()) / 2, end.size(), end);
      app.scr.say(kFirstRow + shown, 0, rule, hdg);
    }
    const bool first = top == 0;
    const bool one = !first && shown == 1;
    const std::string down = one ? "|" : "^", up = first ? "|" : "^";
    ui::krevmsg(app, down + ui::glyph::kDown + " " + up + ui::glyph::kUp + "  " + down + "Upg" + up + ui::glyph::kUp +
                         "  e~Xit");
    const std::string opt = app.vars.text("m_opt");
    const char k = opt.empty() ? 'X' : opt[0];
    if (k == ui::glyph::kDown) top = std::min(top + 1, last);
    else if (k == ui::glyph::kUp) top = std::max(top - 1, 0);
    else if (k == ui::glyph::kPgUp) top = std::max(top - 18, 0);
    else if (k == ui::glyph::kPgDn) top = top + 18 >= last - 1 ? last : top + 18;
    else return;
  }
}

namespace {

// Gives an empty title when work area 2 has no table or no current record.
std::string definition_title(ui::App& app) {
  table::Table* rp = app.tables.area(2);
  if (!rp || rp->eof()) return "";
  const Value v = rp->get("reptit");
  return v.is_text() ? rtrim(v.text()) : std::string();
}

void building_screen(ui::App& app, const std::string& title) {
  ui::kr_clear(app);
  ui::kr_stit(app, 0, title);
  ui::kr_box(app, 7, 17, 14, 66, "", ui::colours::hdg(app));
  app.scr.say(10, 30, "Working.   ", ui::colours::hdg(app));
  app.scr.say(11, 30, "Please wait", ui::colours::hdg(app));
}

}  // namespace

void krevrp24(ui::App& app) {
  const std::string title = definition_title(app);
  building_screen(app, "View current N&As on screen");
  std::vector<std::string> lines;
  app.tables.select(1);
  long progress = 0;
  if (table::Table* t = app.tables.current()) {
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      for (std::string& l : view_lines(na_view_text(app.vars, names::read_na(*t)))) lines.push_back(std::move(l));
    }
  }
  page_view(app, title, "*mcode, name,addr1-4,ccode,comm1-7,hit_dmy,flags,notes,stat_A,B,etc", lines);
}

void krevrp27(ui::App& app) {
  // The title was copied above, before the table it comes from is closed.
  const std::string title = definition_title(app);
  building_screen(app, "View current Notes on screen");
  // The notes take the work area of the definitions, which the view no longer needs.
  app.tables.select(2);
  ui::kr_close(app, "Rp");
  app.tables.select(2);
  table::Table* notes = nullptr;
  if (std::filesystem::exists(app.cwd / "krevnt.dbf")) {
    ui::kr_use(app, "krevnt index krevnt alias Nt", "");
    notes = app.tables.current();
  }
  std::vector<std::string> lines;
  app.tables.select(1);
  long progress = 0;
  const names::NoiseWords& noise = names::name_tables(app).noise;
  if (table::Table* t = app.tables.current()) {
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      const names::NaRecord r = names::read_na(*t);
      const std::string full = names::kr_grt2(noise, r.field("mcode"), r.field("name"), r.field("addr1"));
      for (std::string& l : view_lines(notes_view_text(r, full))) lines.push_back(std::move(l));
      // Without a notes table the view still lists the names.
      if (!notes) continue;
      const std::string code = r.field("mcode");
      // The seek only finds the starting place. The loop tests each record's own code, so a code
      // without notes adds nothing, and the walk stops at the first note of another code. It
      // relies on the index keeping the notes of one code together.
      for (bool found = notes->seek(Value(code), true); !notes->eof() && notes->get("mcode").text() == code;
           notes->skip()) {
        (void)found;
        lines.push_back(note_line(notes->get("dmy").text(), rtrim(notes->get("note").text())));
      }
    }
  }
  page_view(app, title, "*mcode, name,comm1-7,dmy,notes", lines);
}

}  // namespace krev::reports
