/*
 * Counts the TRAN extract by country, state and paid-to month and writes the result as a worksheet
 * and a delimited text. Months are single numbers, so slots come from plain subtraction, across
 * year ends too. paid_to_date_rows does the counting and labelling without touching files;
 * krevsts2 feeds it from read_extract and writes its rows twice, straight into the worksheet and
 * through the work table temp2 into the text.
 */
#include "reports/paid_to_date_stats.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#include "output/catalogue.h"
#include "platform/sheet/sheet.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/table/transfer.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::reports {

namespace fs = std::filesystem;

MonthNumber paid_to_month(const std::string& yymd) {
  // Only year and month are read: "20131231" gives 2013 * 12 + 12 = 24168. The digits are checked
  // first because stol throws on blanks.
  if (yymd.size() < 6 || !std::all_of(yymd.begin(), yymd.begin() + 6, [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  return std::stol(yymd.substr(0, 4)) * 12 + std::stol(yymd.substr(4, 2));
}

int paid_to_slot(MonthNumber paid_to, MonthNumber stat_month) {
  // November 2013 against December 2013 is -1, so slot 7. A missing date, month 0, falls far below
  // -6 for a real stat month and so lands in slot 1.
  const MonthNumber d = paid_to - stat_month;
  if (d > 2) return 11;
  if (d < -6) return 1;
  return static_cast<int>(d + 8);
}

std::string paid_to_key(const std::string& ccode, const std::string& state) {
  // Both parts get a fixed length, so the key fills the 6 places of KEY and sorts by country, then
  // state.
  const std::string c = trim(ccode).empty() ? "??" : fit(ccode, 2);
  return c + "/" + fit(state, 3);
}

std::string month_label(const Vars& vars, MonthNumber month) {
  if (month <= 0) return "";
  char yymd[48];
  // Turns the month number back into a date. The 1 comes off first because December is month 12:
  // 24167 / 12 is 2013, remainder 11, plus 1 is 12. Without it December would become month 0 of
  // the next year. The day only completes the date and is cut off again below.
  std::snprintf(yymd, sizeof yymd, "%04ld%02ld01", (month - 1) / 12, (month - 1) % 12 + 1);
  const std::string d = kr_dmmmy(vars, Value(std::string(yymd)));
  return d.size() == 7 ? d.substr(2) : "";
}

std::vector<PaidToRow> paid_to_date_rows(const std::vector<PaidToInput>& trans, MonthNumber stat_month,
                                         const Vars& vars) {
  std::map<std::string, std::array<long, 11>> counts;
  for (const PaidToInput& t : trans) {
    auto [at, fresh] = counts.try_emplace(paid_to_key(t.ccode, t.state));
    if (fresh) at->second.fill(0);
    ++at->second[static_cast<size_t>(paid_to_slot(paid_to_month(t.pd_to_yymd), stat_month) - 1)];
  }
  std::vector<PaidToRow> rows(3);
  rows[0][0] = "  /1";
  rows[1][0] = "  /2";
  rows[2][0] = "  /3";
  // Read down a column, rows /1 and /2 give the first and last month of the two open slots. For
  // December 2013, slot 1 shows jan00 over may13 and slot 11 mar14 over dec99.
  rows[0][1] = month_label(vars, 2000 * 12 + 1);
  rows[0][11] = month_label(vars, stat_month + 3);
  // The reverse of the d + 8 in paid_to_slot. Slot 1 gets the month 7 before, the last one it
  // covers.
  for (int slot = 1; slot <= 10; ++slot) rows[1][static_cast<size_t>(slot)] = month_label(vars, stat_month + slot - 8);
  rows[1][11] = month_label(vars, 1999 * 12 + 12);
  for (const auto& [key, n] : counts) {
    PaidToRow r;
    r[0] = key;
    for (size_t i = 0; i < 11; ++i) r[i + 1] = n[i] == 0 ? "" : std::to_string(n[i]);
    rows.push_back(r);
  }
  return rows;
}

namespace {

// Index i names cell i of a PaidToRow, in the work table and in the worksheet's first row, so
// names and cells must stay in step.
constexpr const char* kFieldNames[] = {"KEY",    "FLD_01", "FLD_02", "FLD_03", "FLD_04", "FLD_05",
                                       "FLD_06", "FLD_07", "FLD_08", "FLD_09", "FLD_10", "FLD_11"};

// The extract in stored order: the table of work area 1 when it is the TRAN extract (its order
// put back afterwards), else krevtrx opened for the run.
std::vector<PaidToInput> read_extract(ui::App& app) {
  std::vector<PaidToInput> out;
  table::Table* x = app.tables.area(1);
  // Keeps a table opened here alive until the function returns, as x then points into it.
  std::optional<table::Table> own;
  if (!x || ascii_lower(x->path().filename().string()) != "krevtrx.dbf") {
    // Without an extract the result is empty and only the three heading rows are written.
    if (!fs::exists(app.cwd / "krevtrx.dbf")) return out;
    own.emplace(app.cwd / "krevtrx.dbf", false, "Tx~");
    x = &*own;
  }
  const int order = x->order();
  x->set_order(0);
  long progress = 0;
  const long count = static_cast<long>(x->reccount());
  for (x->go_top(); !x->eof(); x->skip()) {
    ui::kr_pcnt1(app, progress, count, 14, 28);
    out.push_back({x->get("ccode").text(), x->get("state").text(), x->get("pd_to_yymd").text()});
  }
  x->set_order(order);
  x->go_top();
  return out;
}

}  // namespace

void krevsts2(ui::App& app) {
  ui::ModuleScope scope(app, "krevsts2");
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Write paid-to-date statistics");
  const screen::Attr hdg = ui::colours::hdg(app);
  ui::kr_box(app, 7, 17, 14, 66, "", hdg);
  app.scr.say(10, 30, "Working.   ", hdg);
  app.scr.say(11, 30, "Please wait", hdg);
  MonthNumber stat_month = static_cast<MonthNumber>(app.vars.number("m_sta_mth", 0));
  // m_sta_mth wins when it is set; otherwise the month comes from the date in m_sta_yymd.
  if (stat_month <= 0) stat_month = paid_to_month(app.vars.text("m_sta_yymd"));
  const std::vector<PaidToRow> rows = paid_to_date_rows(read_extract(app), stat_month, app.vars);

  // The rows as a table of texts, from which the comma-delimited text is written; every cell
  // wide enough for its longest value, so that no count is cut.
  size_t width = 7;
  for (const PaidToRow& r : rows)
    for (size_t i = 1; i < r.size(); ++i) width = std::max(width, r[i].size());
  table::Structure layout{{"KEY", 'C', 6, 0}};
  for (size_t i = 1; i < 12; ++i) layout.push_back({kFieldNames[i], 'C', static_cast<int>(width), 0});
  ui::kr_fdel(app, "temp1,temp2,krevtmm.xls,krevtmm.txt");
  const fs::path work = app.cwd / "temp2.dbf";
  table::DbfFile::create(work, layout);
  // The worksheet gets the field names as an extra first row, which the text file does not have.
  std::vector<sheet::Row> book{sheet::Row(std::begin(kFieldNames), std::end(kFieldNames))};
  {
    // The block ends the table's life before kr_fdel deletes temp2 at the end.
    table::Table t(work, true, "T2~");
    for (const PaidToRow& r : rows) {
      std::vector<std::pair<std::string, Value>> values;
      for (size_t i = 0; i < r.size(); ++i) values.emplace_back(kFieldNames[i], Value(r[i]));
      t.append(values);
      book.emplace_back(r.begin(), r.end());
    }
    t.go_top();
    table::copy_to_text(t, app.cwd / "krevtmm.txt", table::TextFormat::Delimited);
  }
  sheet::write_workbook(app.cwd / "krevtmm.xls", "krevtmm", book);
  output::kr_fb2(app, "krevtmm.txt", "TRANs paid-to-date statistics");

  ui::kr_clrto(app, 1, 0, 24, 79);
  app.scr.say(7, 7, "Two files written suitable for SpreadSheet ...", hdg);
  app.scr.say(9, 7, "     krevtmm.xls, MS Excel file", hdg);
  app.scr.say(10, 7, "     krevtmm.txt, comma-delimited text file", hdg);
  app.scr.say(13, 7, "Each file contains the following...", hdg);
  app.scr.say(15, 7, "     3 heading lines of mmmYY dates, plus  ", hdg);
  app.scr.say(16, 7, "     1 line per ccode/state of Transaction counts x paid-to-months", hdg);
  ui::krevmsg(app, "Any ^k^e^y");
  ui::kr_fdel(app, "temp1,temp2");
}

}  // namespace krev::reports
