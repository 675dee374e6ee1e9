/*
 * Builds a work table with one row per row of the extract in work area 1 and hands it to the
 * shared write-file step, which turns it into the krevtmm files. For each row the member code
 * leads to the name in the N&A table and, together with the category, to the last payment in the
 * payments table. Either table may be absent; the row is then written without what it would have
 * supplied. The work table has to be closed before it is handed over.
 */
#include "reports/rates_paid.h"

#include <filesystem>
#include <optional>

#include "names/full_name.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/tran_reports.h"
#include "reports/write_files.h"
#include "transactions/records.h"
#include "transactions/tran_table.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/tables.h"

namespace krev::reports {

namespace fs = std::filesystem;
using transactions::Cents;

table::Structure rates_paid_layout() {
  return {{"MCODE", 'C', 6, 0},     {"NAME_A", 'C', 60, 0},  {"CATNAME", 'C', 13, 0}, {"RATE_PA", 'N', 10, 2},
          {"TOT_PAID", 'N', 10, 2}, {"PMNT_DMY", 'C', 9, 0}, {"PMNT_YMD", 'C', 8, 0}};
}

// Whole-number arithmetic in cents, with half the divisor added before dividing so that the result
// rounds to the nearest cent. 20.00 for 7 months gives (24000 + 3) / 7 = 3429, or 34.29. A
// negative rate is rounded on its positive value and negated afterwards, because integer division
// cuts towards zero.
Cents rate_per_year(Cents rate, int per) {
  if (per == 0) return 0;
  const Cents year = rate * 12, half = per / 2;
  return year >= 0 ? (year + half) / per : -((-year + half) / per);
}

std::string rates_paid_name(const std::string& aok, const std::string& full_name) {
  // The comparison is case-sensitive: an alias record carries "y" and is refused here, as is the
  // empty status passed when no record was found.
  if (aok != "Y" && aok != "N" && aok != "D") return "No N&A record";
  return (aok == "Y" ? "" : "*") + trim(full_name);
}

namespace {

// A field that raises a table error counts as 0.00, so one bad amount does not stop the whole
// file.
Cents cents_or_zero(const table::Table& t, const std::string& field) {
  try {
    return transactions::field_cents(t, field);
  } catch (const table::TableError&) {
    return 0;
  }
}

// The table of ALIAS, opened (shared, by TEXT) when it is not open and its file exists; the
// selected work area is kept.
table::Table* open_if_missing(ui::App& app, const std::string& alias, const std::string& file, const std::string& text) {
  table::Table* t = app.tables.find(alias);
  if (!t && fs::exists(app.cwd / file)) {
    // Opening a table changes the selected work area, so the caller's area is noted first and
    // selected again afterwards. The result stays null when the table is not open and its file
    // does not exist, and callers must test for that.
    const int area = app.tables.selected();
    app.tables.select(0);
    ui::kr_use(app, text, "");
    t = app.tables.current();
    app.tables.select(area);
  }
  return t;
}

Value money(Cents c) { return Value(static_cast<double>(c) / 100.0); }

}  // namespace

void krevrp50(ui::App& app) {
  ui::ModuleScope scope(app, "krevrp50");
  Vars& v = app.vars;
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Write TRANs rate_pa, tot_paid, etc");
  const screen::Attr hdg = ui::colours::hdg(app);
  ui::kr_box(app, 7, 17, 14, 66, "", hdg);
  app.scr.say(10, 30, "Working.   ", hdg);
  app.scr.say(11, 30, "Please wait", hdg);
  app.tables.select(1);
  table::Table* pa = open_if_missing(app, "Pa", "krevpa.dbf", transactions::kPaOpenText);
  table::Table* na = open_if_missing(app, "Na", "krevN&A.dbf", names::kNaOpenText);
  // The seek by member code below relies on this order.
  if (na) na->set_order(1);
  const names::NameTables& names_ = names::name_tables(app);
  const std::string stat = v.text("m_sta_yymd"), cats = v.text("m_cats");
  const fs::path work = app.cwd / "temp.dbf";
  ui::kr_fdel(app, "temp");
  // The table is created empty and then opened in an inner block; leaving that block closes it, so
  // write_files finds the finished rows.
  table::DbfFile::create(work, rates_paid_layout());
  {
    table::Table out(work, true, "Tp~");
    app.tables.select(1);
    table::Table* ex = app.tables.current();
    long progress = 0;
    if (ex) {
      for (ex->go_top(); !ex->eof(); ex->skip()) {
        ui::kr_pcnt1(app, progress, 14, 28);
        const std::string mcode = ex->get("mcode").text(), cat = ex->get("cat").text();
        std::optional<LastPayment> last;
        if (pa) last = last_payment(*pa, mcode, cat, stat);
        std::string aok, full;
        // A blank code is not looked up, and the code found is compared again, so a record of
        // another member is not taken. If the check fails, aok stays empty and the name becomes
        // "No N&A record".
        if (na && !trim(mcode).empty() && na->seek(Value(mcode), true) && !na->eof() && na->get("mcode").text() == mcode) {
          aok = na->get("aok").text();
          full = names::kr_grt2(names_.noise, mcode, na->get("name").text(), na->get("addr1").text());
        }
        const Value per = ex->get("per");
        // A period that is not a number becomes 0, which rate_per_year answers with 0 instead of
        // dividing by it.
        const int months = per.is_number() ? static_cast<int>(per.number()) : 0;
        // Without a last payment the date is empty and both date fields come out blank.
        const std::string ymd = last ? last->yymd : std::string();
        out.append({{"mcode", Value(mcode)},
                    {"name_a", Value(windows_letters(v, rates_paid_name(aok, full)))},
                    {"catname", Value(windows_letters(v, transactions::category_name(cats, cat.empty() ? ' ' : cat[0])))},
                    {"rate_pa", money(rate_per_year(cents_or_zero(*ex, "rate"), months))},
                    {"tot_paid", money(cents_or_zero(*ex, "tot_amt"))},
                    {"pmnt_dmy", Value(dash_dmy(v, ymd))},
                    {"pmnt_ymd", Value(ymd)}});
      }
      // Puts the extract back on its first row after the pass.
      ex->go_top();
    }
  }
  write_files(app, work,
              {"krevtmm", "Three files written suitable for MailMerge or SpreadSheet...",
               {"mcode, name_a, catname, rate_pa,", "tot_paid, pmnt_dmy, pmnt_ymd"},
               "name_a :H=[NAME_A] :60, mcode :H=[mcode] :R :6",
               "TRANs text file"});
}

}  // namespace krev::reports
