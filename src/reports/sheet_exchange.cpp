/*
 * Takes a table out to a spreadsheet and brings the edited rows back, from one screen with
 * numbered steps. Step 1 writes NAME.xls through write_exchange_sheet; the user changes it
 * elsewhere and saves it as NAME.csv; step 3 reads that text through parse_comma_separated and
 * read_sheet_text and hands the rows to the exchange object's apply. The two files in the current
 * folder are the state between the steps: the .csv makes step 3 available, and both are removed
 * once its changes are applied. The other functions open or walk tables and read amounts and file
 * dates.
 */
#include "reports/sheet_exchange.h"

#include <chrono>
#include <ctime>
#include <system_error>

#include "names/na_table.h"
#include "platform/keycodes/key_codes.h"
#include "platform/os/files.h"
#include "platform/sheet/biff2.h"
#include "platform/table/errors.h"
#include "platform/value/date_forms.h"
#include "platform/value/error.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/viewer.h"

namespace krev::reports {

namespace {

std::optional<fs::path> file_of(const ui::App& app, const std::string& name) {
  return os::find_nocase(app.cwd, name);
}

bool exists(const ui::App& app, const std::string& name) {
  const auto p = file_of(app, name);
  std::error_code ec;
  return p && fs::is_regular_file(*p, ec);
}

// The file's time of last change, or 0 when it cannot be read (a text that comes or goes, or is
// saved again, changes it).
long long stamp(const ui::App& app, const std::string& name) {
  const auto p = file_of(app, name);
  if (!p) return 0;
  std::error_code ec;
  const auto t = fs::last_write_time(*p, ec);
  if (ec) return 0;
  return static_cast<long long>(t.time_since_epoch().count());
}

void remove_file(const ui::App& app, const std::string& name) {
  if (const auto p = file_of(app, name)) {
    std::error_code ec;
    fs::remove(*p, ec);
  }
}

void working_box(ui::App& app) {
  ui::kr_box(app, 9, 28, 13, 52);
  ui::kr_clrto(app, 10, 29, 12, 51);
  app.scr.say(10, 31, "Working.   ", ui::colours::hdg(app));
  app.scr.say(11, 31, "Please wait.", ui::colours::hdg(app));
}

// The folder as the user finds it in the spreadsheet program's file dialog.
std::string folder_text(const ui::App& app, size_t room) {
  std::string f = app.cwd.string();
  if (f.empty() || f.back() != '/') f += '/';
  if (f.size() > room) f = "..." + f.substr(f.size() - (room - 3));
  return f;
}

}  // namespace

// The time is that of the file's last change. The word today stands for the program's own date in
// m_dmmy, which need not be the computer's date. A file that is missing or cannot be read gives an
// empty text.
std::string kr_fdate(const ui::App& app, const std::string& name) {
  const auto p = file_of(app, name);
  std::error_code ec;
  if (!p || !fs::exists(*p, ec)) return "";
  const auto ft = fs::last_write_time(*p, ec);
  if (ec) return "";
  const std::time_t t = std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(ft)));
  std::tm tm{};
  localtime_r(&t, &tm);
  char hhmm[8];
  std::snprintf(hhmm, sizeof hhmm, "%02d:%02d", tm.tm_hour % 100, tm.tm_min % 100);
  std::string date = kr_dmmmy(app.vars, Value(Date::from_ymd(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday)));
  if (!date.empty() && date == trim(app.vars.text("m_dmmy"))) date = "today";
  return std::string("created ") + hhmm + " " + date;
}

// Splits the text in one pass, with QUOTED telling whether a comma or line end is data: a,"b,c"
// gives the two values a and b,c, and a doubled quote inside quotes gives one quote. ANY records
// that the line held something, so blank lines are dropped, while a line with only a comma is kept
// as two empty values.
std::vector<std::vector<std::string>> parse_comma_separated(const std::string& input) {
  std::string_view text(input);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::vector<std::string>> lines;
  std::vector<std::string> line;
  std::string value;
  bool quoted = false, any = false;
  auto end_value = [&] {
    line.push_back(std::move(value));
    value.clear();
  };
  auto end_line = [&] {
    end_value();
    if (any) lines.push_back(std::move(line));
    line.clear();
    any = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          value += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        value += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = true;
      any = true;
    } else if (c == ',') {
      end_value();
      any = true;
    } else if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      end_line();
    } else {
      value += c;
      any = true;
    }
  }
  // The last line needs no line end, and a quote left open takes in the rest of the text.
  if (any || !value.empty()) end_line();
  return lines;
}

std::vector<SheetRow> read_sheet_text(const std::string& text, const std::vector<SheetColumn>& columns) {
  std::vector<SheetRow> rows;
  long line = 0;
  for (const std::vector<std::string>& values : parse_comma_separated(text)) {
    ++line;
    // The heading is recognised by its first cell and only on the first line, so a text saved
    // without headings loses no row.
    if (line == 1 && !columns.empty() && !values.empty() &&
        equals_ascii_nocase(trim(values[0]), columns[0].name))
      continue;
    SheetRow r;
    r.line = line;
    for (size_t c = 0; c < columns.size(); ++c) {
      std::string v = c < values.size() ? values[c] : std::string();
      // TYPED keeps the whole cell and VALUES the part that fits: with a width of 3, ABCDE stays
      // ABCDE in the one and becomes ABC in the other. A short line gives empty cells for the
      // missing columns, and cells past the last column are ignored.
      r.typed.push_back(v);
      if (v.size() > static_cast<size_t>(columns[c].width)) v.resize(static_cast<size_t>(columns[c].width));
      r.values.push_back(rtrim(v));
    }
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<std::string> outcome_lines(const ExchangeOutcome& o) {
  std::vector<std::string> lines;
  auto rows = [](long n) { return std::to_string(n) + (n == 1 ? " row" : " rows"); };
  lines.push_back(rows(o.applied) + " applied, " + rows(static_cast<long>(o.passed_over.size())) +
                  " passed over, " + rows(o.unchanged) + " without a change.");
  if (!o.passed_over.empty()) {
    lines.push_back("");
    lines.push_back("Rows passed over: the line of the text, the row and why");
    for (const PassedOver& p : o.passed_over) {
      lines.push_back(pad_left(std::to_string(p.line), 6) + "  " + p.row);
      for (const std::string& l : ui::wrap_text(p.reason, 68)) lines.push_back(std::string(10, ' ') + l);
    }
  }
  return lines;
}

void for_each_record(ui::App& app, const std::string& name, const std::string& alias,
                     const std::function<void(const table::Table&)>& visit) {
  table::Table* open = app.tables.find(alias);
  // The alias may be open on another table, so the file name is compared too. When it matches, the
  // open table itself is walked, in record order with deleted rows hidden, and its settings are
  // put back before its row.
  if (open && equals_ascii_nocase(open->path().stem().string(), name)) {
    const int order = open->order();
    const long recno = open->recno();
    const bool hid = open->hide_deleted();
    open->set_order(0);
    open->set_hide_deleted(true);
    for (open->go_top(); !open->eof(); open->skip()) visit(*open);
    open->set_hide_deleted(hid);
    open->set_order(order);
    open->go_to(static_cast<uint32_t>(recno));
    return;
  }
  const auto path = os::find_nocase(app.cwd, name + ".dbf");
  if (!path) throw table::TableMissing("The table " + name + ".dbf is not in this folder.");
  table::Table t(*path, false, alias + "_");
  t.set_hide_deleted(true);
  for (t.go_top(); !t.eof(); t.skip()) visit(t);
  t.close();
}

// The caller owns the table. The indexes are opened in the order given and the first becomes the
// active order, so the list must begin with the index the caller wants to seek by.
std::unique_ptr<table::Table> open_folder_table(ui::App& app, const std::string& name,
                                                const std::vector<std::string>& indexes, bool exclusive) {
  const fs::path dbf = os::find_nocase(app.cwd, name + ".dbf").value_or(app.cwd / (name + ".dbf"));
  auto t = std::make_unique<table::Table>(dbf, exclusive, name + "_x");
  for (const std::string& i : indexes)
    t->open_index({os::find_nocase(app.cwd, i + ".idx").value_or(app.cwd / (i + ".idx"))});
  if (!indexes.empty()) t->set_order(1);
  t->set_hide_deleted(true);
  return t;
}

std::unique_ptr<table::Table> open_na_for_exchange(ui::App& app, bool exclusive) {
  const std::string n = names::kNaTableName;
  return open_folder_table(app, n, {n + "1", n + "2", n + "3"}, exclusive);
}

// Reads an amount into whole cents without floating point: 1,234.5 gives WHOLE 1234 and one
// decimal 5, which becomes 50, so 123450 cents. A minus or an opening bracket makes it negative,
// and a dollar sign may follow that. CENTS is left as it was when the answer is false, as for an
// empty text or a lone point.
bool parse_amount_cents(const std::string& typed, long long& cents) {
  std::string t = trim(typed);
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '(')) {
    negative = true;
    t.erase(0, 1);
    if (!t.empty() && t.back() == ')') t.pop_back();
  }
  if (!t.empty() && t[0] == '$') t.erase(0, 1);
  long long whole = 0;
  int digits = 0, decimals = -1;
  long long frac = 0;
  for (char c : t) {
    if (c == ',' && decimals < 0) continue;
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (decimals >= 0) {
      // DECIMALS is held at 2 while further zeros are passed over: 1.500 is 150 cents, but 1.505
      // is refused rather than rounded.
      if (++decimals > 2) {
        if (c != '0') return false;  // more than two decimals that are not zeros
        --decimals;
        continue;
      }
      frac = frac * 10 + (c - '0');
    } else {
      // Twelve digits keep WHOLE below 10 to the 12th, so that the multiplication by 100 stays far
      // within a long long.
      if (++digits > 12) return false;
      whole = whole * 10 + (c - '0');
    }
  }
  if (digits == 0 && decimals <= 0) return false;
  if (decimals == 1) frac *= 10;
  cents = whole * 100 + frac;
  if (negative) cents = -cents;
  return true;
}

void write_exchange_sheet(ui::App& app, SheetExchange& x) {
  const SheetExchange::Texts t = x.texts();
  const std::vector<SheetColumn> columns = x.columns();
  sheet::Sheet s;
  for (const SheetColumn& c : columns) {
    s.header.push_back(ascii_upper(c.name));
    s.widths.push_back(std::max<int>(c.width, static_cast<int>(c.name.size())));
  }
  s.rows = x.sheet_rows(app);
  remove_file(app, t.name + ".xls");
  sheet::write_biff2(app.cwd / (t.name + ".xls"), s);
  // Removed last: an older text does not belong to the new sheet, but if gathering the rows or
  // writing the sheet throws, it is still there.
  remove_file(app, t.name + ".csv");
}

bool apply_exchange_text(ui::App& app, SheetExchange& x, ExchangeOutcome& outcome) {
  const SheetExchange::Texts t = x.texts();
  const auto csv = file_of(app, t.name + ".csv");
  if (!csv) return false;
  const std::vector<SheetRow> rows = read_sheet_text(os::read_file(*csv), x.columns());
  long changed = 0;
  // The count only decides whether there is anything to apply; apply() then gets all rows, the
  // unchanged ones too. With no change the text goes but the .xls stays for further editing.
  for (const SheetRow& r : rows) changed += x.changed(r) ? 1 : 0;
  if (changed == 0) {
    remove_file(app, t.name + ".csv");
    return false;
  }
  outcome = x.apply(app, rows);
  // Reached only when apply() did not throw, so after a failure both files are still there and
  // step 3 can be run again.
  remove_file(app, t.name + ".xls");
  remove_file(app, t.name + ".csv");
  return true;
}

namespace {

class ExchangeScreen {
 public:
  ExchangeScreen(ui::App& app, SheetExchange& x) : app_(app), x_(x), t_(x.texts()) {}

  void run() {
    draw();
    for (;;) {
      // Looked up anew on each pass, because the text comes and goes while the screen waits; 3 is
      // a valid key only while the text exists.
      const bool csv = exists(app_, t_.name + ".csv");
      std::string keys = "1X ";
      if (csv) keys += "3";
      if (!t_.step4.empty()) keys += "4";
      const std::string k = ui::kr_ink(app_, keys, "1");
      // An empty answer means that no key came: the waiting hook gets its turn, and the screen is
      // drawn again only if the files differ from what draw() last recorded.
      if (k.empty()) {
        if (auto wait = app_.slots.get<ExchangeWait>(); wait && wait->tick) wait->tick(app_);
        if (stamp(app_, t_.name + ".csv") != csv_stamp_ || exists(app_, t_.name + ".xls") != xls_) draw();
        continue;
      }
      const char c = k[0];
      if (c == 'X' || c == ' ' || c == keys::kEsc || c == keys::kEnter) return;
      if (c == '1') step1();
      else if (c == '3' && csv) step3();
      else if (c == '4' && !t_.step4.empty() && x_.step4(app_)) return;
      draw();
    }
  }

 private:
  void draw() {
    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, t_.title);
    const screen::Attr nor = ui::colours::nor(app_), hdg = ui::colours::hdg(app_);
    const std::string xls = t_.name + ".xls", csv = t_.name + ".csv";
    xls_ = exists(app_, xls);
    csv_stamp_ = stamp(app_, csv);
    const bool have_csv = exists(app_, csv);
    const std::string lead(18, ' '), cont(21, ' ');
    app_.scr.say(5, 1, lead + "1  From    " + t_.source, nor);
    app_.scr.say(6, 1, cont + "create  " + xls, nor);
    app_.scr.say(5, 55, kr_fdate(app_, t_.source), hdg);
    app_.scr.say(6, 55, kr_fdate(app_, xls), hdg);
    app_.scr.say(9, 1, lead, nor);
    app_.scr.say(9, 19, "2", xls_ ? nor : hdg);
    app_.scr.say(9, 20, "  Open    " + xls + " with Excel", nor);
    app_.scr.say(9, 55, "in " + folder_text(app_, 22), hdg);
    if (folder_text(app_, 1000).size() > 22) app_.scr.say(13, 1, cont + "folder  " + folder_text(app_, 50), hdg);
    app_.scr.say(10, 1, cont + "change  " + t_.change, nor);
    app_.scr.say(11, 1, cont + "save-as " + csv, nor);
    app_.scr.say(11, 55, "comma-delimited ", hdg);
    app_.scr.say(12, 1, cont + "exit    Excel without saving", nor);
    app_.scr.say(15, 19, "3", have_csv ? nor : hdg);
    app_.scr.say(15, 20, "  From    " + csv, nor);
    app_.scr.say(15, 55, kr_fdate(app_, csv), hdg);
    app_.scr.say(16, 1, cont + "update  " + t_.update, nor);
    if (!t_.step4.empty()) app_.scr.say(19, 19, "4  " + t_.step4, nor);
    // The 3 gets its braces only when the text exists, in step with the keys that run() accepts.
    std::string menu = "{1}  " + std::string(have_csv ? "{3}" : "3") + "  ";
    if (!t_.step4.empty()) menu += "{4}  ";
    menu += std::string("{") + ui::glyph::kEnter + "} e{X}it";
    ui::kr_mnu(app_, 24, 5, "", "", menu, 0);
  }

  void step1() {
    working_box(app_);
    app_.scr.refresh();
    try {
      write_exchange_sheet(app_, x_);
    } catch (const sheet::SheetError& e) {
      ui::kr_pop_e(app_, t_.name + ".xls not written: " + e.what());
    } catch (const Error& e) {
      ui::kr_pop_e(app_, t_.name + ".xls not written: " + e.what());
    }
  }

  void step3() {
    working_box(app_);
    app_.scr.refresh();
    ExchangeOutcome outcome;
    bool any = false;
    try {
      any = apply_exchange_text(app_, x_, outcome);
    } catch (const table::TableBusy& e) {
      // The message promises that nothing was changed, so an exchange's apply() must raise
      // TableBusy before it changes a row.
      ui::kr_pop_e(app_, std::string(e.what()) + "  Nothing was changed; try step 3 again later.");
      return;
    } catch (const Error& e) {
      ui::kr_pop_e(app_, std::string("The changes could not be applied: ") + e.what());
      return;
    }
    if (!any) {
      ui::ring_bell(app_);
      ui::kr_clrto(app_, 9, 0, 13, 79);
      app_.scr.say(11, 25, "There were no changes to apply.", ui::colours::fls(app_));
      ui::kr_mnu(app_, 24, 0, "", "0", " Any key", 0);
      return;
    }
    ui::ViewerOptions opt;
    // The search from the end gives 0 only when the title's one star is its first character; that
    // star is left out of the viewer's title.
    opt.title = rtrim(t_.title.substr(t_.title.rfind('*') == 0 ? 1 : 0)) + ": what was applied   (Esc or X)";
    opt.close_letters = "X";
    ui::view_text(app_, outcome_lines(outcome), opt);
  }

  ui::App& app_;
  SheetExchange& x_;
  SheetExchange::Texts t_;
  long long csv_stamp_ = 0;
  bool xls_ = false;
};

}  // namespace

void run_sheet_exchange(ui::App& app, SheetExchange& x) {
  // Held in a variable so that it lasts until the screen has closed.
  ui::ModuleScope scope(app, x.texts().module);
  ExchangeScreen(app, x).run();
}

}  // namespace krev::reports
