// The spreadsheet exchange: bulk changes made by the user in a spreadsheet program. Three steps on
// one screen:
//   1  the system writes NAME.xls (an Excel 2 worksheet, first row the column names) from an
//      extract: the first column(s) hold the value as the user wants it, the others identify
//      the record and hold the value as it was;
//   2  the user opens it, changes the first column(s) only and saves it as comma-delimited text
//      NAME.csv in the same data folder; the screen looks for that file once a second and offers
//      step 3 as soon as it is there;
//   3  the system reads NAME.csv back and applies the rows whose first column(s) changed, then
//      shows how many rows it applied, how many it passed over and, for each row passed over, its
//      line in the text and why, so that no edit is dropped unseen.
//
// An exchange (the communication lines of N&As, the notes, the P&R sub-totals) supplies its
// screen texts, its columns, the rows of step 1 and the rules of step 3 by implementing
// SheetExchange; run_sheet_exchange does the rest. Both files live in the current (data) folder
// and are replaced by every run of step 1 (which also deletes a NAME.csv saved from an older
// sheet, so it is never applied to the new one). A text with no changed row is deleted and the
// sheet kept for another edit; a text that changed something is deleted with its sheet.
//
// The text is read as comma-separated values the way spreadsheet programs save them: values in
// double quotes when they hold a comma, a quote or a line end (a quote inside doubled), lines
// ended by CR LF or LF, a UTF-8 byte-order mark at the start ignored. Bytes pass unchanged, so a
// text saved in the code page the sheet was written in comes back as it was.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/table/table.h"
#include "platform/value/value.h"
#include "ui/app.h"

namespace krev::reports {

namespace fs = std::filesystem;

// kr_fdate: "created ", the file's time of last change as HH:MM, a blank and its date as ddmmmyy,
// or "today" instead of the date when that is the working date m_dmmy; "" when there is no such
// file. NAME is a plain name in the current folder, found in any letter case.
std::string kr_fdate(const ui::App& app, const std::string& name);

// A column of the sheet: its name as the header row shows it and the width that a value read
// back is cut to. NUMERIC columns are written as numbers.
struct SheetColumn {
  std::string name;
  int width = 0;
  bool numeric = false;
};

// A row of the text read back: its line number in the file (from 1) and one value per column,
// each cut to its column's width with trailing blanks removed (missing values empty).
struct SheetRow {
  long line = 0;
  std::vector<std::string> values;
  std::vector<std::string> typed;  // the same as the text holds them, uncut (for messages)
  const std::string& at(size_t column) const { return values.at(column); }
};

// The values of the comma-separated TEXT, line by line (a quoted value may span lines); empty
// lines are left out.
std::vector<std::vector<std::string>> parse_comma_separated(const std::string& text);

// The rows of TEXT in the layout COLUMNS. The first line is the header row and is left out when
// its first value is the first column's name in any letter case (a sheet saved without its
// header loses nothing).
std::vector<SheetRow> read_sheet_text(const std::string& text, const std::vector<SheetColumn>& columns);

// What step 3 came to.
struct PassedOver {
  long line = 0;           // the row's line in the text
  std::string row;         // what identifies the row to the user ("SMITJ1 comm 3")
  std::string reason;      // why it was not applied
};
struct ExchangeOutcome {
  long applied = 0;        // changed rows written
  long unchanged = 0;      // rows that asked for no change
  std::vector<PassedOver> passed_over;
};

// The lines that close step 3: the counts, then one line per row passed over.
std::vector<std::string> outcome_lines(const ExchangeOutcome& outcome);

class SheetExchange {
 public:
  // The screen's texts.
  struct Texts {
    std::string module;       // the module's name: "krevnt18"
    std::string title;        // "*Bulk changes to NOTEs" (main style)
    std::string source;       // the extract it is written from: "krevntx.dbf"
    std::string name;         // the files' name: "krevntx" (NAME.xls, NAME.csv)
    std::string change;       // "columns 1 & 2 only"
    std::string update;       // "NOTEs "
    std::string step4;        // the text of a fourth option; "" for none
  };

  virtual ~SheetExchange() = default;
  virtual Texts texts() const = 0;
  virtual std::vector<SheetColumn> columns() const = 0;
  // Step 1: the rows of the sheet in their order, one value per column (texts and numbers).
  virtual std::vector<std::vector<Value>> sheet_rows(ui::App& app) = 0;
  // Step 3: whether ROW asks for a change.
  virtual bool changed(const SheetRow& row) const = 0;
  // Step 3: applies ROWS (every row read back, in file order; at least one of them changed) and
  // tells what came of each. Throws what a failed table write throws.
  virtual ExchangeOutcome apply(ui::App& app, const std::vector<SheetRow>& rows) = 0;
  // The fourth option: runs it and answers true when the exchange screen is to be left.
  virtual bool step4(ui::App& app) { return false; }
};

// Called each time the exchange screen has waited a second without a key, before it looks for
// the text again. A test puts one into app.slots to play the user saving the text while the
// screen waits.
struct ExchangeWait {
  std::function<void(ui::App&)> tick;
};

// The exchange screen of X until the user leaves it (X, Enter, Esc or the space bar).
void run_sheet_exchange(ui::App& app, SheetExchange& x);

// The steps on their own (the screen runs them): step 1 writes NAME.xls and deletes NAME.csv;
// step 3 reads NAME.csv and applies it. Step 3 answers false when no row was changed (the text
// is then deleted and the sheet kept).
void write_exchange_sheet(ui::App& app, SheetExchange& x);
bool apply_exchange_text(ui::App& app, SheetExchange& x, ExchangeOutcome& outcome);

// Calls VISIT for every record of the table NAME (".dbf" of the current folder) in record order,
// records marked for deletion left out: on the table open in a work area under ALIAS when that is
// the file (its order and record pointer put back afterwards), else on the file opened shared
// for the walk. Throws the table store's errors.
void for_each_record(ui::App& app, const std::string& name, const std::string& alias,
                     const std::function<void(const table::Table&)>& visit);

// The table NAME.dbf of the current folder opened outside the work areas with the index files
// INDEXES (names without ".idx"; the first gives the order), records marked for deletion hidden.
// Throws TableBusy when another user has it, or the table store's other errors.
std::unique_ptr<table::Table> open_folder_table(ui::App& app, const std::string& name,
                                                const std::vector<std::string>& indexes, bool exclusive);
// The N&A table that way, with its three index files (order 1: mcode + aok).
std::unique_ptr<table::Table> open_na_for_exchange(ui::App& app, bool exclusive);

// An amount as a spreadsheet saves it ("45", "-3.5", "1,234.50", "$12.00") in cents; false when
// it is no amount of at most two decimals.
bool parse_amount_cents(const std::string& text, long long& cents);

}  // namespace krev::reports
