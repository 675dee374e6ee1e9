/*
 * Counts TRANs by country, state and payment status and gives the result as a printed report and
 * as data files. member_stat_inputs reduces each TRAN with a rate above 0 to a StatInput,
 * member_stat_rows sorts and groups these into state lines, country totals and a grand total, and
 * krevsts1 prints every row but stores just the state lines in temp1.dbf for write_files. A member
 * is new when its rate was still 0 on the comparison date, one month before STAT-date. The
 * calculations take plain values or open tables, while the screens, printing and files are handled
 * in krevsts1 and its helpers.
 */
#include "reports/member_stats.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "names/na_table.h"
#include "output/print_files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reports/extract_defs.h"
#include "reports/report_frame.h"
#include "reports/write_files.h"
#include "transactions/records.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::reports {

// Looks at the first two characters only: "+" with a digit is current, "-1" is one month overdue,
// "-3" falls in 2 to 4 months and "-7" in 5 to 9. Text that is blank, too short or without a digit
// in second place gives none.
Bucket status_bucket(std::string_view stat) {
  if (stat.size() < 2) return Bucket::none;
  const char sign = stat[0], digit = stat[1];
  if (digit < '0' || digit > '9') return Bucket::none;
  if (sign == '+') return Bucket::current;
  if (sign != '-') return Bucket::none;
  if (digit == '1') return Bucket::od_1m;
  if (digit >= '2' && digit <= '4') return Bucket::od_2_4m;
  // The digits 1 to 4 are dealt with above, so what falls through to the last return is "-0".
  if (digit >= '5') return Bucket::od_5_9m;
  return Bucket::none;
}

namespace {

// The month must be 1 to 12, since it indexes the table directly. February has 29 days in 2000 and
// 2024 but 28 in 1900.
int last_day(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return days[m - 1];
}

}  // namespace

// Goes back one month and keeps a month end a month end: 20140228 gives 20140131 and 20140331
// gives 20140228. Other days stay the same unless the earlier month is too short, so 20140330 also
// gives 20140228, and 20140115 gives 20131215. Anything but eight digits forming a real date gives
// an empty string.
std::string comparison_date(std::string_view s) {
  if (s.size() != 8 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) return "";
  int y = std::stoi(std::string(s.substr(0, 4))), m = std::stoi(std::string(s.substr(4, 2))),
      d = std::stoi(std::string(s.substr(6, 2)));
  if (m < 1 || m > 12 || d < 1 || d > last_day(y, m)) return "";
  // Must be worked out before the month is changed below.
  const bool month_end = d == last_day(y, m);
  if (--m == 0) {
    m = 12;
    --y;
  }
  d = month_end ? last_day(y, m) : std::min(d, last_day(y, m));
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

long StatCounts::percent() const {
  const long t = total();
  if (t == 0) return 0;
  // Rounds to the nearest whole number in integer arithmetic, halves upwards: 1 overdue of 8 is
  // (200 + 8) / 16 = 13, and 1 of 3 is (200 + 3) / 6 = 33. The return above keeps a zero total out
  // of the division.
  return (overdue() * 200 + t) / (2 * t);
}

void StatCounts::add(Bucket b, bool is_new) {
  switch (b) {
    case Bucket::current: ++current; break;
    case Bucket::od_1m: ++od_1m; break;
    case Bucket::od_2_4m: ++od_2_4m; break;
    case Bucket::od_5_9m: ++od_5_9m; break;
    case Bucket::none: break;
  }
  // Counted apart from the bucket, so a new TRAN whose status fits no bucket still shows up here.
  if (is_new) ++fresh;
}

// Adds the counts alone. The percentage of a total is then worked out from the sums, not from the
// percentages of its parts.
void StatCounts::add(const StatCounts& o) {
  current += o.current;
  od_1m += o.od_1m;
  od_2_4m += o.od_2_4m;
  od_5_9m += o.od_5_9m;
  fresh += o.fresh;
}

// For AU/NSW, AU/VIC and NZ the result is two AU lines, the AU total, the NZ line, the NZ total
// and the grand total. With no input it is the grand total alone, with zero counts.
std::vector<StatRow> member_stat_rows(std::vector<StatInput> trans) {
  // The grouping below compares each TRAN with the last row only, so equal countries and states
  // must stand together.
  std::stable_sort(trans.begin(), trans.end(), [](const StatInput& a, const StatInput& b) {
    return a.ccode != b.ccode ? a.ccode < b.ccode : a.state < b.state;
  });
  std::vector<StatRow> rows;
  StatRow country{StatRow::country, "", "***", {}}, grand{StatRow::grand, "", "***", {}};
  for (size_t i = 0; i < trans.size(); ++i) {
    const StatInput& t = trans[i];
    if (rows.empty() || rows.back().kind != StatRow::line || rows.back().ccode != t.ccode ||
        rows.back().state != t.state) {
      // A change of country closes the running total before the new line is added. A change of
      // state within a country adds just a line.
      if (!rows.empty() && rows.back().ccode != t.ccode) {
        rows.push_back(country);
        grand.counts.add(country.counts);
        country.counts = {};
      }
      rows.push_back({StatRow::line, t.ccode, t.state, {}});
      country.ccode = t.ccode;
    }
    rows.back().counts.add(status_bucket(t.stat), t.is_new);
    // Each TRAN is counted in its line and in its country; the grand total takes in whole
    // countries as they are closed, so it must not be counted here as well.
    country.counts.add(status_bucket(t.stat), t.is_new);
  }
  // No later TRAN follows to close the last country, so it is closed here.
  if (!trans.empty()) {
    rows.push_back(country);
    grand.counts.add(country.counts);
  }
  rows.push_back(grand);
  return rows;
}

// Later matching lines replace earlier ones, so the lines must come in date order for the result
// to be the latest rate. With '/' lines of 10 from 20130101 and 12 from 20140301, the rate as at
// 20140228 is 10. It is 0 when no '/' line is that old. The dates are yyyymmdd text, which sorts
// as dates do.
transactions::Cents rate_as_at(const std::vector<transactions::LiveLine>& lines, const std::string& yymd) {
  transactions::Cents rate = 0;
  for (const transactions::LiveLine& l : lines)
    if (l.line.eff == '/' && l.line.yymd <= yymd) rate = l.line.amt;
  return rate;
}

std::vector<StatInput> member_stat_inputs(table::Table& trx, table::Table& pa, const std::string& comparison_yymd,
                                          const std::function<void()>& each_row) {
  std::vector<StatInput> out;
  for (trx.go_top(); !trx.eof(); trx.skip()) {
    // Called before the rate is tested, so the progress count includes the rows that are skipped.
    // An empty function is allowed.
    if (each_row) each_row();
    if (transactions::field_cents(trx, "rate") <= 0) continue;
    const std::string mcode = trx.get("mcode").text(), cat = trx.get("cat").text();
    // The present rate is above 0 at this point, so a rate of 0 on the comparison date means that
    // it began afterwards.
    const bool is_new = rate_as_at(transactions::live_lines(pa, mcode, cat), comparison_yymd) == 0;
    out.push_back({trx.get("ccode").text(), trx.get("state").text(), trx.get("stat").text(), is_new});
  }
  return out;
}

namespace {

std::string count_cell(long n) { return pad_left(thousands(n), 7); }

// Places TEXT at column COL of LINE, widening it with blanks as needed.
void put(std::string& line, size_t col, const std::string& text) {
  // After the widening COL is at most the line's length, as replace() requires. Text reaching past
  // the end makes the line longer.
  if (line.size() < col) line.resize(col, ' ');
  line.replace(col, std::min(text.size(), line.size() - col), text);
}

}  // namespace

// The columns here must agree with the two heading lines that krevsts1 prints. The count cells are
// seven wide, so those at 21 to 49 adjoin, while the total at 57 leaves one blank before it. A
// total row shows "***" for the state, and the grand total has stars for the country too.
std::string stat_row_text(const StatRow& row, const std::string& country) {
  std::string l;
  put(l, 0, fit(row.kind == StatRow::grand ? std::string(16, '*') : country, 16));
  put(l, 17, row.kind == StatRow::line ? fit(row.state, 3) : "***");
  const StatCounts& c = row.counts;
  put(l, 21, count_cell(c.current));
  put(l, 28, count_cell(c.od_1m));
  put(l, 35, count_cell(c.od_2_4m));
  put(l, 42, count_cell(c.od_5_9m));
  put(l, 49, count_cell(c.overdue()));
  put(l, 57, count_cell(c.total()));
  char pct[32];
  std::snprintf(pct, sizeof pct, "%3ld", c.percent());
  put(l, 66, pct);
  put(l, 69, "%");
  put(l, 72, count_cell(c.fresh));
  return l;
}

// krevsts1 fills these fields by their lower-case names and lists them again for write_files, so
// the three places have to change together.
table::Structure member_stats_layout() {
  table::Structure s{{"CTRY", 'C', 16, 0}, {"STATE", 'C', 3, 0}};
  for (const char* f : {"MEMS_CURR", "OD_1M", "OD_2_4M", "OD_5_9M", "OD_TOT", "MEMS_TOT", "OD_PCENT", "MEMS_NEW"})
    s.push_back({f, 'N', 7, 0});
  return s;
}

namespace {

constexpr const char* kStatsName = "TRANs member statistics";

// Whether YYMD (yyyymmdd) is the last day of its month; false for a date that is not one.
bool last_day_of_month(const std::string& yymd) {
  // comparison_date serves as the validity check here; the conversions below need eight digits and
  // a month from 1 to 12.
  if (comparison_date(yymd).empty()) return false;
  const int y = std::stoi(yymd.substr(0, 4)), m = std::stoi(yymd.substr(4, 2)), d = std::stoi(yymd.substr(6, 2));
  return d == last_day(y, m);
}

// The advice screen; false when the user leaves with X.
bool advise(ui::App& app) {
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Print/Write member statistics");
  const screen::Attr nor = ui::colours::nor(app);
  const char* lines[] = {"Over time you should add the relevant data from several",
                         "\"member statistics\" reports into a SpreadSheet.  Please",
                         "run each report with the same STAT day of the month.",
                         "Unless you have a very good reason for doing otherwise,",
                         "I recommend that you have STAT-date set to the last day",
                         "of the month whenever you run this report."};
  const int rows[] = {8, 9, 10, 12, 13, 14};
  for (int i = 0; i < 6; ++i) app.scr.say(rows[i], 10, lines[i], nor);
  const std::string lead = "Note that STAT-date is currently set to ";
  const std::string sta = app.vars.text("m_sta_dmmy");
  app.scr.say(16, 10, lead + sta + ".", nor);
  const std::string yymd = app.vars.text("m_sta_yymd");
  // Writes the date again over the same spot in another colour when it is not a month end. The
  // column is the start of the sentence plus the length of its lead.
  if (!last_day_of_month(yymd)) app.scr.say(16, 10 + static_cast<int>(lead.size()), sta, ui::colours::fls(app));
  ui::krevmsg(app, "\x11\xD9 ~Continue   e^Xit");
  // The answer to the message is read from m_opt; anything but X goes on.
  return app.vars.text("m_opt") != "X";
}

// The box over the advice, which stays around it; the advice's choices leave the bottom line.
void working_box(ui::App& app) {
  const screen::Attr hdg = ui::colours::hdg(app);
  ui::kr_clrto(app, 7, 17, 14, 66);
  ui::kr_clrto(app, 24, 0, 24, 79);
  ui::kr_box(app, 7, 17, 14, 66, "", hdg);
  app.scr.say(10, 30, "Working.   ", hdg);
  app.scr.say(11, 30, "Please wait.", hdg);
}

}  // namespace

void krevsts1(ui::App& app) {
  ui::ModuleScope scope(app, "krevsts1");
  if (!advise(app)) return;
  namespace fs = std::filesystem;
  ui::kr_close(app);
  ui::kr_fdel(app, "temp1,temp2");
  // The definition of the current TRAN extract, under the alias krevrp99 reads first.
  app.tables.select(2);
  table::Table& rp = open_definitions(app);
  // Lets the seek reach a definition that is marked deleted.
  rp.set_hide_deleted(false);
  rp.seek(Value(definition_key(Kind::tran, current_id(app.vars, Kind::tran))));
  const ReportDefinition def = krevrp99(app, "NOR");
  const std::string comparison = comparison_date(app.vars.text("m_sta_yymd"));
  working_box(app);
  std::vector<StatInput> inputs;
  // Without the extract the inputs stay empty, and the report consists of the grand total with
  // zero counts.
  if (fs::exists(app.cwd / "krevtrx.dbf")) {  // a missing P&R table is waited for by kr_use
    app.tables.select(1);
    table::Table& trx = ui::open_direct(app, "krevtrx alias TRX", false);
    // The rows are read without an index order, because member_stat_rows does its own sorting.
    trx.set_order(0);
    app.tables.select(0);
    ui::kr_use(app, transactions::kPaOpenText, "");
    table::Table* pa = app.tables.current();
    long progress = 0;
    const long count = static_cast<long>(trx.reccount());
    inputs = member_stat_inputs(trx, *pa, comparison, [&] { ui::kr_pcnt1(app, progress, count, 14, 28); });
  }
  const std::vector<StatRow> rows = member_stat_rows(std::move(inputs));

  output::kr_pr1(app, "N", kStatsName);
  ReportRun run(app);
  const std::string dashes = run.dashes.substr(0, std::min<size_t>(80, run.dashes.size()));
  // The headings fill seven rows from the top margin. run.row is left one row below them and is
  // raised before each print, so a blank row separates the headings from the first line.
  auto new_page = [&]() {
    run.say(run.tmr, 0, app.vars.text("m_coy"));
    run.say(run.tmr, 25, def.mtit.substr(0, std::min<size_t>(55, def.mtit.size())));
    run.say(run.tmr + 1, 0, dashes);
    run.say(run.tmr + 2, 0, "member statistics        STAT-date = " + app.vars.text("m_sta_dmmy"));
    run.say(run.tmr + 2, 55, pad_left(rtrim(app.vars.text("m_dow")) + " " + app.vars.text("m_dmmy"), 17));
    run.say(run.tmr + 2, 74, "Page" + pad_left(std::to_string(++run.page), 2));
    run.say(run.tmr + 3, 0, dashes);
    run.say(run.tmr + 4, 0, "                       current   --------overdue--------   total  odue NEW-since");
    run.say(run.tmr + 5, 0,
            "country         state  members   1m   2-4m   5-9m  total members  %age  " +
                kr_dmmmy(app.vars, Value(comparison)));
    run.say(run.tmr + 6, 0, dashes);
    run.row = run.tmr + 7;
  };
  new_page();
  const fs::path work = app.cwd / "temp1.dbf";
  table::DbfFile::create(work, member_stats_layout());
  {
    table::Table out(work, true, "T1~");
    long progress = 0;
    for (const StatRow& r : rows) {
      ui::kr_pcnt1(app, progress, static_cast<long>(rows.size()), 14, 28);
      std::string country;
      if (r.kind != StatRow::grand) {
        // A code that find_country does not know is shown as the code itself. The grand total has
        // no country to look up.
        const auto c = names::find_country(app, r.ccode);
        country = c ? fit(c->first, 16) : fit(r.ccode, 16);
      }
      // Totals go on paper but not into the table, where they would be counted twice by anyone
      // adding up the file.
      if (r.kind == StatRow::line) {
        // Tested for state lines alone, so a country total stays on the page of its last line,
        // using the rows kept free at the foot.
        if (run.row >= run.lns - 10) new_page();
        const StatCounts& k = r.counts;
        out.append({{"ctry", Value(country)}, {"state", Value(r.state)}, {"mems_curr", Value(k.current)},
                    {"od_1m", Value(k.od_1m)}, {"od_2_4m", Value(k.od_2_4m)}, {"od_5_9m", Value(k.od_5_9m)},
                    {"od_tot", Value(k.overdue())}, {"mems_tot", Value(k.total())},
                    {"od_pcent", Value(k.percent())}, {"mems_new", Value(k.fresh)}});
      }
      run.say(++run.row, 0, stat_row_text(r, country));
      if (r.kind == StatRow::country) ++run.row;  // a blank row after a country's total
    }
  }
  // The trailer follows two rows below the last line and needs several rows, so it gets a new page
  // when too few are left.
  if (run.row >= run.lns - 9) new_page();
  int r = run.row + 2;
  run.say(r++, 0, dashes);
  for (const std::string& l : trailer_id_and_content(def, "TR", "REP4", kStatsName)) run.say(r++, 0, l);
  run.say(r, 0, dashes);
  ui::kr_close(app);
  output::kr_pr2(app);

  write_files(app, work,
              {"krevtmm", "Three files written suitable for MailMerge or SpreadSheet ...",
               {"ctry, state, mems_curr, od_1m, od_2_4m,", "od_5_9m, od_tot, mems_tot, od_pcent, mems_new"},
               "ctry :H=[CTRY] :16, state :H=[STATE] :5, mems_curr :H=[MEMS_CURR] :9, od_1m :H=[OD_1M] :7, "
               "od_2_4m :H=[OD_2_4M] :7, od_5_9m :H=[OD_5_9M] :7, od_tot :H=[OD_TOT] :7, "
               "mems_tot :H=[MEMS_TOT] :8, od_pcent :H=[OD_PCENT] :8, mems_new :H=[MEMS_NEW] :8",
               kStatsName});
  // The tables are closed first so that temp1 is not in use when it is deleted.
  ui::kr_close(app);
  ui::kr_fdel(app, "temp1,temp2");
}

}  // namespace krev::reports
