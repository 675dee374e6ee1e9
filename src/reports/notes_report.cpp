/*
 * Prints the notes as a paged report (krevnt10) and writes them to files for other programs
 * (krevnt15). Both read the table in work area 1, which has to be open beforehand; with none there
 * the loop over the notes is skipped. open_members supplies the N&A table and member_of finds a
 * note's member in it. Both show records with the deletion mark while they read and put the
 * table's setting back afterwards, and they close the N&A table if they opened it themselves.
 */
#include "reports/notes_report.h"

#include "names/full_name.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "output/print_files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reports/report_frame.h"
#include "reports/write_files.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::reports {

// Code and name fill columns 0 to 39, the deletion mark stands in 40, the date in 41 to 47 and the
// note from 49, under the captions that krevnt10 prints. After the code and two characters, 32 are
// left for the name, and a longer one is cut.
std::string note_line(const std::string& mcode, const std::optional<names::NaRecord>& na, bool marked,
                      const std::string& dmy, const std::string& note) {
  std::string line = fit(mcode, 6);
  if (!na) line += " *No N&A record";
  else if (na->aok == "D") line += " *Deleted N&A record";
  else if (na->aok == "N") line += " *" + rtrim(na->name);
  else line += "  " + rtrim(na->name);
  line = fit(line, 40) + (marked ? "*" : " ") + fit(trim(dmy), 7) + " " + rtrim(note);
  return rtrim(line);
}

// Right-aligns the count in five characters, so 7 gets four blanks in front. A longer number is
// left whole and runs further right.
std::string count_9999(long n) {
  const std::string t = thousands(n);
  return t.size() >= 5 ? t : std::string(5 - t.size(), ' ') + t;
}

table::Structure notes_write_layout() {
  return {{"MCODE", 'C', 6, 0}, {"NAME_A", 'C', 60, 0}, {"DMY", 'C', 9, 0}, {"YYMD", 'C', 8, 0}, {"NOTE", 'C', 80, 0}};
}

namespace {

// The member's own N&A record (status Y, N or D) in NA (order 1 on mcode + aok), or nullopt when
// the code has none: missing, or only alias records. Records with the deletion mark do not count.
std::optional<names::NaRecord> member_of(table::Table* na, const std::string& mcode) {
  // Without an N&A table each code counts as having no record, so the report and the files can
  // still be made.
  if (!na) return std::nullopt;
  const std::string key = fit(mcode, 6);
  if (!na->seek(Value(key))) return std::nullopt;
  // Records with the same code follow one another in this order. The first one without the
  // deletion mark decides: a status other than Y, N or D ends the search with no member.
  for (; !na->eof() && na->get("mcode").text().substr(0, 6) == key; na->skip()) {
    if (na->deleted()) continue;
    names::NaRecord r = names::read_na(*na);
    if (r.aok == "Y" || r.aok == "N" || r.aok == "D") return r;
    return std::nullopt;
  }
  return std::nullopt;
}

// Opens the folder's N&A table shared under alias Na in a free work area unless it is open;
// the selected work area stays. Nullptr when the folder has no N&A table.
table::Table* open_members(ui::App& app, bool& opened_here) {
  opened_here = false;
  if (table::Table* na = app.tables.find("Na")) {
    // member_of needs order 1 for its seek, so it is set even when the table was open already.
    na->set_order(1);
    return na;
  }
  if (!fs::exists(app.cwd / (std::string(names::kNaTableName) + ".dbf"))) return nullptr;
  const int area = app.tables.selected();
  app.tables.select(0);
  ui::kr_use(app, names::kNaOpenText, "");
  opened_here = true;
  table::Table* na = app.tables.find("Na");
  if (na) {
    na->set_order(1);
    // Marked records stay visible here because member_of passes over them itself.
    na->set_hide_deleted(false);
  }
  app.tables.select(area);
  return na;
}

std::string text_of(const table::Table& t, const char* field) {
  const Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

}  // namespace

void krevnt10(ui::App& app) {
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "*NOTEs report");
  output::kr_pr1(app, "C", "NOTEs report");
  const ReportDefinition def = krevrp99(app);
  bool na_opened = false;
  table::Table* na = open_members(app, na_opened);
  app.tables.select(1);
  table::Table* t = app.tables.current();
  ReportRun run(app);
  Groups groups(def.msub);
  long total = 0, progress = 0;
  const std::string dots24 = run.dots.substr(0, 24);
  // Starts a page and leaves the row on the blank line under the captions. Lines are written after
  // moving down one, so with a top row of 2 the first note stands on row 7.
  auto head = [&]() {
    ++run.page;
    run.row = run.tmr;
    run.say(run.row, 0, app.vars.text("m_coy"));
    run.say(run.row, 30, def.mtit);
    run.say(run.row, 93, rtrim(app.vars.text("m_dow")) + " " + app.vars.text("m_dmmy"));
    run.say(run.row, 122, "Page " + std::to_string(run.page));
    run.say(++run.row, 0, run.dashes);
    run.say(++run.row, 0, "mcode aok name                 count");
    run.say(run.row, 43, "dmy   note");
    run.say(++run.row, 0, run.dashes);
    ++run.row;  // a blank line
  };
  // Must run before groups.restart(), which begins the count of the next group.
  auto subtotal = [&]() {
    run.say(++run.row, 8, "sub-total ............");
    run.say(run.row, 30, count_9999(groups.count()));
    run.say(run.row, 36, dots24);
    ++run.row;
  };
  if (t) {
    const bool hid = t->hide_deleted();
    t->set_hide_deleted(false);
    for (t->go_top(); !t->eof(); t->skip()) {
      ui::kr_pcnt1(app, progress, 14, 28);
      ++total;
      // The group is tested against the new record before that record is counted, so the sub-total
      // covers the notes up to the one before.
      if (groups.active() && groups.ends_group(*t)) {
        subtotal();
        groups.restart();
      }
      groups.add();
      // Tested after the sub-total, which therefore stays on the page of the group it closes.
      if (run.row >= run.lns - 10) head();
      const std::string mcode = text_of(*t, "mcode");
      // The printed date is made from the date key, not from the date text stored with the note.
      const std::string dmy = kr_dmmmy(app.vars, Value(text_of(*t, "yymd")));
      run.say(++run.row, 0, note_line(mcode, member_of(na, mcode), t->deleted(), dmy, text_of(*t, "note")));
    }
    t->set_hide_deleted(hid);
    t->go_top();
  }
  // No later record ends the last group, so its sub-total is written here.
  if (groups.active()) subtotal();
  run.row += 2;
  run.say(run.row, 8, "TOTALS ...............");
  run.say(run.row, 30, count_9999(total));
  run.say(run.row, 36, dots24);
  // The closing block is kept together: if too few rows are left it moves to a new page, which
  // gets the top line but no column captions.
  if (run.row >= run.lns - 7) {
    ++run.page;
    run.row = run.tmr;
    run.say(run.row, 0, app.vars.text("m_coy"));
    run.say(run.row, 30, def.mtit);
    run.say(run.row, 93, rtrim(app.vars.text("m_dow")) + " " + app.vars.text("m_dmmy"));
    run.say(run.row, 122, "Page " + std::to_string(run.page));
  }
  int r = run.row + 2;
  run.say(r++, 0, run.dashes);
  for (const std::string& line : trailer_middle(def, "NT", "REP1", "NOTEs report")) run.say(r++, 0, line);
  run.say(r, 0, run.dashes);
  // Closed just when opened here, so a table the caller had open stays open. Work area 1 is
  // selected again afterwards.
  if (na_opened) ui::kr_close(app, "Na");
  app.tables.select(1);
  output::kr_pr2(app);
}

void krevnt15(ui::App& app) {
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Write NOTEs");
  ui::kr_box(app, 7, 17, 14, 66, "", ui::colours::hdg(app));
  app.scr.say(10, 30, "Working.   ", ui::colours::hdg(app));
  app.scr.say(11, 30, "Please wait", ui::colours::hdg(app));
  names::NameTables names_ = names::load_name_tables(app.home);
  bool na_opened = false;
  table::Table* na = open_members(app, na_opened);
  const fs::path work = app.cwd / "temp1.dbf";
  // A work file left from an earlier run is removed first, so the new one starts empty.
  ui::kr_fdel(app, "temp1");
  table::DbfFile::create(work, notes_write_layout());
  {
    // The table lives just inside this block, so it is closed before write_files is given the same
    // file.
    table::Table out(work, true, "Wk~");
    app.tables.select(1);
    table::Table* t = app.tables.current();
    long progress = 0;
    if (t) {
      const bool hid = t->hide_deleted();
      t->set_hide_deleted(false);
      for (t->go_top(); !t->eof(); t->skip()) {
        ui::kr_pcnt1(app, progress, 14, 28);
        const std::string mcode = text_of(*t, "mcode");
        const std::optional<names::NaRecord> m = member_of(na, mcode);
        // Members with status N or D get their full name too; a code without a member gets an
        // empty one.
        const std::string name = m ? rtrim(names::kr_grt2(names_.noise, m->mcode, m->name, m->addr1)) : "";
        const std::string yymd = text_of(*t, "yymd");
        out.append({{"mcode", Value(mcode)},
                    {"name_a", Value(name)},
                    {"dmy", Value(dash_dmy(app.vars, yymd))},
                    {"yymd", Value(yymd)},
                    {"note", Value(text_of(*t, "note"))}});
      }
      t->set_hide_deleted(hid);
      t->go_top();
    }
  }
  if (na_opened) ui::kr_close(app, "Na");
  write_files(app, work,
              {"krevntmm", "Three files written suitable for MailMerge or SpreadSheet...",
               {"mcode, name_a, dmy, yymd, note"},
               "name_a :H=[NAME_A] :60, mcode :H=[mcode] :R :6",
               "NOTEs text file"});
}

}  // namespace krev::reports
