/*
 * Shows the output menu of an extract and runs the output chosen from it. The entries are data,
 * one table per kind; run_output_menu draws them at one common width, gathers their keys for the
 * message line and looks the answer up in the same table. It reads the current definition from
 * work area 2 and puts the extract in area 1 at its top before an output starts. One call runs at
 * most one output and then returns.
 */
#include "reports/output_menus.h"

#include <algorithm>

#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/bulk_delete.h"
#include "reports/changes_directory.h"
#include "reports/member_stats.h"
#include "reports/labels.h"
#include "reports/mailing_house.h"
#include "reports/members_cards.h"
#include "reports/na_detail_report.h"
#include "reports/report_frame.h"
#include "reports/write_files.h"
#include "reports/na_oneline_reports.h"
#include "reports/na_subtotal_reports.h"
#include "reports/na_views.h"
#include "reports/notes_exchange.h"
#include "reports/notes_report.h"
#include "reports/paid_to_date_stats.h"
#include "reports/phone_exchange.h"
#include "reports/phone_list.h"
#include "reports/pr_reports.h"
#include "reports/pr_write_files.h"
#include "reports/rates_paid.h"
#include "reports/sub_exchange.h"
#include "reports/tran_reports.h"
#include "reports/website_files.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/app.h"

namespace krev::reports {

namespace {

// What sets a menu apart besides its entries. letters begins its output codes, and definition_row
// is 1 for the N&As because their list already starts on row 3.
struct MenuInfo {
  std::string module, title, letters;
  int definition_row;
};

const MenuInfo& menu_info(Kind kind) {
  static const MenuInfo na{"krevrp07", "Print/write/view/change the N&A extract", "NA", 1};
  static const MenuInfo tr{"krevrp47", "Print/write the TRANs extract", "TR", 2};
  static const MenuInfo pr{"krevrp87", "Print/write/change P&R extract", "PA", 2};
  static const MenuInfo nt{"krevnt07", "Print/write/change NOTEs extract", "NT", 2};
  // The switch has no default, so a compiler can warn about a new Kind without a case. notes
  // leaves by break, which gives the function a return on every path.
  switch (kind) {
    case Kind::na: return na;
    case Kind::tran: return tr;
    case Kind::pr: return pr;
    case Kind::notes: break;
  }
  return nt;
}

using Run = std::function<void(ui::App&)>;

// Keys must differ within a menu, since the first match runs, and X must not be used, since it
// leaves the menu before the entries are searched. Keys need not follow the rows: J stands between
// 4 and 5. Rows 17 and 20 stay empty and set off the bulk changes and the views.
std::vector<OutputEntry> na_entries() {
  return {
      {'0', 3, "Print N&A detail report", "REP1", Run(krevrp20)},
      {'1', 4, "Print N&A one/line report", "REP2", Run(krevrp22)},
      {'2', 5, "Print N&A faxable/emailable report", "REP3", Run(krevrp35)},
      {'3', 6, "Print N&A sub-total report", "REP4", Run(krevrp25)},
      {'4', 7, "Print N&A phone list", "REP5", Run(krevrp23)},
      {'J', 8, "Print N&A \"changes from\" report", "REP7", Run(krevrp36)},
      {'5', 9, "Print Labels/COPIES/N&A PDIV report", "REP6", Run(krevrp21)},
      {'6', 10, "Print Labels", "LAB1", Run(krevrp10)},
      {'K', 11, "Print N&A members' cards", "REP8", Run(krevrp26)},
      {'A', 12, "Write N&A+TRANs for MailMerge - krevnmm", "TXT1", Run(krevrp30)},
      {'B', 13, "Write N&A+COMMs for MailMerge - krevnmm", "TXT2", Run(krevrp37)},
      {'C', 14, "Write N&A+CITY  for MailShops - krevnmm", "TXT3", Run(krevrp38)},
      {'D', 15, "Write Krev2Web \"subscribers\"  - krevK2W1", "TXT4", Run(kr_k2w1)},
      {'E', 16, "Write Krev2Web \"email 123\"    - krevK2W2", "TXT5", Run(kr_k2w2)},
      {'F', 18, "Bulk delete N&As (set AOK to D)", "BLK1", Run(krevdel1)},
      {'G', 19, "Bulk change N&As Phone/Fax/Email info", "BLK2", Run(krevtel1)},
      {'H', 21, "View current Notes on screen", "VEW1", Run(krevrp27)},
      {'I', 22, "View current N&As  on screen", "VEW2", Run(krevrp24)},
  };
}

// Entries 4, 5 and 6 all name krevtmm, so one output can replace files of another: krevsts2
// deletes krevtmm.xls and krevtmm.txt before it writes its own.
std::vector<OutputEntry> tran_entries() {
  return {
      {'1', 5, "Print TRANs one-line  report", "REP1", Run(krevrp61)},
      {'2', 7, "Print TRANs five-line report", "REP2", Run(krevrp60)},
      {'3', 9, "Print TRANs sub-total report", "REP3", Run(krevrp62)},
      {'4', 12, "Print/Write member statistics    - krevtmm", "REP4", Run(krevsts1)},
      {'5', 14, "Write paid-to-date statistics    - krevtmm", "TXT1", Run(krevsts2)},
      {'6', 16, "Write rate_pa, tot_paid, etc     - krevtmm", "TXT2", Run(krevrp50)},
  };
}

std::vector<OutputEntry> pr_entries() {
  return {
      {'1', 5, "Print P&R detail   report", "REP1", Run(krevrp90)},
      {'2', 7, "Print P&R sub-tots report", "REP2", Run(krevrp92)},
      {'3', 10, "Write P&R details           - krevpmm", "TXT1", Run(krevrp95)},
      {'4', 12, "Write P&R receipts/sub-tots - krevpmm", "TXT2", Run(krevrp96)},
      {'5', 14, "Write P&Rs over 52 weeks    - krevpmm", "TXT3", Run(krevrp97)},
      {'6', 17, "Bulk changes to P&Rs SUB info", "BLK1", Run(krevrp98)},
  };
}

std::vector<OutputEntry> notes_entries() {
  return {
      {'1', 6, "Print NOTEs report", "REP1", Run(krevnt10)},
      {'2', 9, "Write NOTEs details - krevntmm", "TXT1", Run(krevnt15)},
      {'3', 12, "Bulk changes to NOTEs", "BLK1", Run(krevnt18)},
  };
}

}  // namespace

const std::vector<OutputEntry>& output_entries(Kind kind) {
  // Built once, on the first call, and kept for the whole run, so the returned references stay
  // valid.
  static const std::vector<OutputEntry> na = na_entries(), tr = tran_entries(), pr = pr_entries(),
                                        nt = notes_entries();
  switch (kind) {
    case Kind::na: return na;
    case Kind::tran: return tr;
    case Kind::pr: return pr;
    case Kind::notes: break;
  }
  return nt;
}

std::string output_line(const OutputEntry& e, const std::string& kind_letters, const std::string& id,
                        size_t width) {
  const std::string code = kind_letters + "/" + rtrim(id) + "/" + e.code;
  std::string line = std::string(1, e.key) + "  " + e.text;
  // For "Print NOTEs report" and NT/TST/REP1 the line has 21 characters and the code 11, so 24
  // blanks bring it to 56. The condition also keeps the unsigned subtraction from going below
  // zero. When exactly one blank fits, the other branch gives the same result.
  if (line.size() + 1 + code.size() < width) line += std::string(width - line.size() - code.size(), ' ');
  else line += " ";
  return line + code;
}

size_t output_width(Kind kind, const std::string& kind_letters, const std::string& id) {
  size_t width = 56;  // columns 12 to 67
  // The 3 is the key with its two blanks, the 1 the blank before the code, the 2 its slashes. A
  // TRAN text of 42 characters with a three-letter id needs 3 + 42 + 1 + 2 + 3 + 2 + 4 = 57, which
  // moves the codes of the whole menu one column right.
  for (const OutputEntry& e : output_entries(kind))
    width = std::max(width, 3 + e.text.size() + 1 + kind_letters.size() + rtrim(id).size() + 2 + e.code.size());
  return width;
}

std::string definition_line(const std::string& title, long count, const std::string& dmmy) {
  const std::string text = rtrim(title) + " - " + thousands(count) + " on " + trim(dmmy);
  // Also guards the unsigned subtraction below. A text of 30 characters gets (79 - 30) / 2 = 24
  // blanks in front and none behind.
  if (text.size() >= 79) return text;
  return std::string((79 - text.size()) / 2, ' ') + text;
}

void run_output_menu(ui::App& app, Kind kind) {
  const MenuInfo& m = menu_info(kind);
  ui::ModuleScope scope(app, m.module);
  table::Table* rp = app.tables.area(2);
  Definition d;
  // Without a table in area 2, or with it past its end, d keeps its default values.
  if (rp && !rp->eof()) d = read_definition(*rp);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, m.title);
  app.scr.say(m.definition_row, 0, definition_line(d.title, d.count, d.dmmy), ui::colours::hdg(app));
  if (d.count == 0) {
    app.scr.say(10, 30, "NO RECORDS EXTRACTED", ui::colours::hdg(app));
    ui::krevmsg(app, "Any ^k^e^y");
    return;
  }
  std::string order, keys;
  const size_t width = output_width(kind, m.letters, d.id);
  for (const OutputEntry& e : output_entries(kind)) {
    // An entry without a routine is still listed, but in the heading colour.
    app.scr.say(e.row, 12, output_line(e, m.letters, d.id, width), e.run ? ui::colours::nor(app) : ui::colours::hdg(app));
    order += e.key;
  }
  std::sort(order.begin(), order.end());  // digits, then letters
  for (char k : order) keys += std::string("^") + k + " ";
  ui::krevmsg(app, keys + (kind == Kind::na ? "  e~Xit" : " e~Xit"));
  // The answer to the message is read from the variable m_opt.
  const std::string opt = app.vars.text("m_opt");
  if (opt.empty() || opt == "X" || opt == " ") return;
  for (const OutputEntry& e : output_entries(kind)) {
    // Compared as it stands, with no change of case. A key that no entry has ends the menu without
    // running anything.
    if (opt[0] != e.key) continue;
    if (e.run) {
      // Area 1 becomes current and its table goes to its first row, so that no routine starts from
      // wherever an earlier step left it.
      app.tables.select(1);
      table::Table* x = app.tables.current();
      if (x) x->go_top();
      e.run(app);
    } else {
      ui::kr_mnu(app, 24, 0, "", "0", " " + e.text + ": not available in this version.  <Any key>", 0);
    }
    return;
  }
}

void krevrp07(ui::App& app) { run_output_menu(app, Kind::na); }
void krevrp47(ui::App& app) { run_output_menu(app, Kind::tran); }
void krevrp87(ui::App& app) { run_output_menu(app, Kind::pr); }
void krevnt07(ui::App& app) { run_output_menu(app, Kind::notes); }

}  // namespace krev::reports
