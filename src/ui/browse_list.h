// The model of the browse: its column list taken apart, the columns it makes over a table (each
// with its expressions ready to run), and which rows make up the page on show.
//
// Contract: no screen and no keys. parse_browse_list reads the list's text alone; make_columns
// looks at the table's fields and compiles the expressions (evaluating computed columns once
// on the current record, so that names they cannot find show at once); page_rows moves the
// table's record pointer and leaves it on the current row. The column list itself is described
// in browse.h.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/expr/expr.h"
#include "platform/table/table.h"
#include "platform/value/value.h"
#include "ui/app.h"

namespace krev::ui {

// The row being edited, as a routine of BrowseOptions::functions sees it.
class BrowseRow {
 public:
  virtual ~BrowseRow() = default;
  virtual table::Table& table() = 0;
  // A field of the row: the value being edited when the cell was changed, else the table's.
  virtual Value get(const std::string& field) const = 0;
  // Changes a field of the row (written with the row); throws TableError for an unknown field.
  virtual void set(const std::string& field, const Value& v) = 0;
  // The name of the column whose check runs ("" for the row check or a computed column).
  virtual const std::string& column() const = 0;
};

using BrowseFunction = std::function<Value(App& app, BrowseRow& row, const std::vector<Value>& args)>;

using BrowseFunction = std::function<Value(App& app, BrowseRow& row, const std::vector<Value>& args)>;

// One column of a browse column list taken apart.
struct BrowseColumn {
  std::string name;        // the field (upper case as in the table) or the computed column's name
  std::string expression;  // of a computed column; empty for a field
  std::string heading;
  std::string check;       // V=
  bool forced = false;     // F
  bool read_only = false;  // R
  std::string picture;     // P=
  int width = 0;           // 0: from the field or the heading
};

struct BrowseList {
  std::vector<BrowseColumn> columns;
  std::string row_check;   // Valid
  bool row_forced = false;
  std::string when;
};

// Takes a browse column list apart without looking at any table. Throws std::invalid_argument
// with a message fit for the user for a list it cannot read.
BrowseList parse_browse_list(const std::string& llbrowse);

namespace browsing {

// An expression of the list, ready to run: a call of one of the caller's routines, or an
// expression of the evaluator.
struct Call {
  std::string text;
  const BrowseFunction* hook = nullptr;
  std::vector<expr::Expr> args;
  expr::Expr whole;
  bool empty() const { return text.empty(); }
};

// TEXT ready to run: "name(arg, ...)" with a name of FUNCTIONS (by lower-case name) calls that
// routine with the arguments evaluated; anything else is compiled. Throws expr::ExprError.
Call prepare(const std::string& text, const std::map<std::string, BrowseFunction>& functions);

// The row being edited over the table's current record: the fields of BUF (by field index)
// stand in for the table's, when BUF is given; variables are the program's.
class RowEnv : public expr::Env {
 public:
  RowEnv(const App& app, const table::Table& t, const std::map<int, Value>* buf) : app_(app), t_(t), buf_(buf) {}
  std::optional<Value> field(const std::string& alias, const std::string& name) const override;
  std::optional<Value> variable(const std::string& name) const override;
  long recno() const override { return t_.recno(); }
  bool deleted() const override { return t_.deleted(); }

 private:
  const App& app_;
  const table::Table& t_;
  const std::map<int, Value>* buf_;
};

// One column of the browse over its table.
struct Col {
  BrowseColumn desc;
  int field = -1;       // index in the table; -1 for a computed column
  table::Field info;
  int width = 0;
  bool editable = false;
  Call computed;
  Call check;
};

struct Columns {
  std::vector<Col> cols;
  Call row_check, when;
  bool row_forced = false;
};

// The columns of LLBROWSE over T (every field when the list names none); EDITABLE allows
// changing the field columns that are not read-only. Throws std::invalid_argument with a
// message fit for the user for a list it cannot read or a field the table lacks, and
// expr::ExprError or table::TableError from the expressions.
Columns make_columns(const App& app, const table::Table& t, const std::string& llbrowse,
                     const std::map<std::string, BrowseFunction>& functions, bool editable);

// The record numbers of the page of N rows on show, the current row CUR among them: the page
// starts at TOP when it holds CUR, else it is moved so that it begins or ends with CUR (TOP is
// updated). Empty when CUR is 0. The table is left on CUR.
std::vector<long> page_rows(table::Table& t, long& top, long cur, int n);

}  // namespace browsing
}  // namespace krev::ui
