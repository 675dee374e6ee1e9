#include "reports/write_files.h"

#include "output/catalogue.h"
#include "platform/sheet/biff2.h"
#include "platform/table/transfer.h"
#include "platform/value/text.h"
#include "ui/browse.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::reports {

void write_sheet_and_text(table::Table& t, const fs::path& dir, const std::string& name) {
  const bool hid = t.hide_deleted();
  t.set_hide_deleted(true);
  table::Rows rows = table::collect(t);
  sheet::Sheet s;
  for (const table::Field& f : rows.fields) {
    s.header.push_back(f.name);
    s.widths.push_back(std::max<int>(f.len, static_cast<int>(f.name.size())));
  }
  s.rows = std::move(rows.rows);
  sheet::write_biff2(dir / (name + ".xls"), s);
  table::copy_to_text(t, dir / (name + ".txt"), table::TextFormat::Delimited);
  t.set_hide_deleted(hid);
  t.go_top();
}

std::string windows_letters(const Vars& vars, const std::string& text) {
  const std::string dos = vars.text("m_sc_dos"), win = vars.text("m_sc_win");
  std::string out = text;
  for (char& c : out) {
    const size_t at = dos.find(c);
    if (at != std::string::npos && at < win.size()) c = win[at];
  }
  return out;
}

namespace {

void show_screen(ui::App& app, const WriteFile& wf) {
  ui::kr_clear(app);
  const screen::Attr hdg = ui::colours::hdg(app);
  app.scr.say(7, 7, wf.first_line, hdg);
  app.scr.say(9, 7, "     " + wf.name + ".xls, MS Excel file", hdg);
  app.scr.say(10, 7, "     " + wf.name + ".dbf, database file (DBF)", hdg);
  app.scr.say(11, 7, "     " + wf.name + ".txt, comma-delimited text file", hdg);
  app.scr.say(13, 7, "Each file contains the following fields ...", hdg);
  for (size_t i = 0; i < wf.field_lines.size() && 15 + i < 23; ++i)
    app.scr.say(15 + static_cast<int>(i), 7, "     " + wf.field_lines[i], hdg);
}

}  // namespace

void write_files(ui::App& app, const fs::path& result, const WriteFile& wf) {
  const fs::path dir = app.cwd;
  ui::kr_close(app, "Mm");
  ui::kr_fdel(app, wf.name + ".dbf," + wf.name + ".xls," + wf.name + ".txt");
  {
    table::Table from(result, false, "Wf~");
    from.set_hide_deleted(true);
    table::copy_to(from, dir / (wf.name + ".dbf"));
  }
  app.tables.select(0);
  ui::open_direct(app, wf.name + " alias Mm", true);
  for (;;) {
    show_screen(app, wf);
    if (wf.browse.empty()) {
      ui::krevmsg(app, " <Any key> to continue.  ^K^E^Y");
      break;
    }
    ui::krevmsg(app, "<^E>dit-MailMerge-file   e~Xit");
    if (app.vars.text("m_opt") != "E") break;
    app.tables.select("Mm");
    ui::kr_brow1(app, wf.name, wf.browse, "N", "Y", "Y");
  }
  app.tables.select("Mm");
  table::Table* t = app.tables.current();
  write_sheet_and_text(*t, dir, wf.name);
  output::kr_fb2(app, wf.name + ".txt", wf.description);
  ui::kr_close(app, "Mm");
  if (result.parent_path() == dir)
    ui::kr_fdel(app, result.stem().string());
  else
    fs::remove(result);
}

}  // namespace krev::reports
