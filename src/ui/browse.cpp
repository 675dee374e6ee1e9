/*
 * Runs a grid editor over the current table: kr_brow1 makes a Browser, setup builds its columns,
 * run reads keys until the user leaves, and finish settles the deletion marks. A typed value
 * passes through three stages: ebuf_ holds the text of the open cell, commit_cell parses and
 * checks it into buf, and write_row sends buf to the table. Drawing, checks and hooks move the
 * same table cursor that editing uses, so the current row is known by its record number cur_, not
 * by where the table stands. Since buf belongs to that one row, leave_row must succeed before cur_
 * changes.
 */
#include "ui/browse.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/expr/expr.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/browse_cells.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/picture.h"
#include "ui/tables.h"
#include "ui/scopes.h"

namespace krev::ui {

namespace {

using table::Table;

// Blanks, tabs and case do not matter but length does: " y " matches Y, while "YES" and an empty
// flag do not.
bool flag_is(const std::string& s, char c) {
  std::string t = trim(s, " \t");
  return t.size() == 1 && ascii_upper(t[0]) == c;
}

}  // namespace

// Only an explicit N takes a key out of the title, so a blank flag still names it. The fixed tail
// must stay the last thing added, because kr_brow1 cuts it off by its length when title_end is
// set.
std::string browse_title(const std::string& lltitle, const std::string& lladd, const std::string& lldel) {
  std::string t = lltitle + "      F1";
  if (!flag_is(lladd, 'N')) t += "  ^A";
  if (!flag_is(lldel, 'N')) t += "  ^D";
  return t + "  ^X  Esc";
}

namespace {

using browsing::Call;
using browsing::Col;
using browsing::RowEnv;
using browsing::accepts;
using browsing::edit_width;
using browsing::fit;
using browsing::parse_edit;
using browsing::show_value;

enum class Leave { save, escape };

class Browser;

// The row as a hook sees it: reads and writes go through the pending cells, so a hook sees unsaved
// changes and its own wait in buf for write_row. run_call makes one for a single call; it refers
// back to the Browser and must not be kept longer.
class Row : public BrowseRow {
 public:
  Row(Browser& b, std::string column) : b_(b), column_(std::move(column)) {}
  table::Table& table() override;
  Value get(const std::string& field) const override;
  void set(const std::string& field, const Value& v) override;
  const std::string& column() const override { return column_; }

 private:
  Browser& b_;
  std::string column_;
};

class Browser {
 public:
  Browser(App& app, Table& t, const BrowseOptions& opt, bool add, bool del, bool mod)
      : app_(app), t_(&t), opt_(opt), add_(add), del_(del), mod_(mod) {}

  // Builds the columns; false after a message for a list the table cannot show.
  bool setup(const std::string& llbrowse);
  Leave run(const std::string& title);
  void finish(Leave how);

  Table& table() { return *t_; }
  // Changed cells of row cur_ not yet written, keyed by the field's index in the table, not by the
  // column's place in the grid.
  std::map<int, Value> buf;
  // Says that buf has something to write; set by an accepted edit or by Row::set, and cleared
  // together with buf in write_row.
  bool dirty = false;

 private:
  friend class Row;
  App& app_;
  // A pointer rather than a reference, because finish looks up the current table again after
  // packing.
  Table* t_;
  // Held by reference, so the caller's options must outlive the Browser.
  const BrowseOptions& opt_;
  bool add_, del_, mod_;
  std::vector<Col> cols_;
  Call row_check_, when_;
  bool row_forced_ = false;

  long cur_ = 0;   // record number of the current row; 0 when the table shows none
  long top_ = 0;   // record number of the first row shown
  int ccol_ = 0;   // current column
  int left_ = 0;   // first column shown
  std::map<long, bool> marks_;  // rows whose mark this browse changed: their mark before it

  // The cell being edited.
  bool editing_ = false;
  // Text of the open cell, padded to edit_width. It can be longer than the column is wide, so
  // epos_ is the cursor's place in the text and eoff_ the first character shown.
  std::string ebuf_;
  int epos_ = 0;
  int eoff_ = 0;
  // Set by typing since the cell was entered; without it commit_cell stores nothing and runs only
  // a forced check.
  bool echanged_ = false;
  bool row_open_ = true;  // the row's "when" condition
  int move_ = 0;          // columns to move by, from the last check's verdict
  bool take_move();

  // The heading and the rule under it take two lines; at least one row is counted however low the
  // window is.
  int data_rows() const { return std::max(1, app_.scr.rows() - 2); }
  Value run_call(const Call& c, const std::string& column);
  std::optional<Value> safe_call(const Call& c, const std::string& column, bool report);
  Value cell_value(const Col& c);
  void enter_row();
  void enter_cell();
  bool commit_cell();
  bool leave_row();
  bool write_row();
  void keep_visible();
  std::vector<long> page();
  void draw();
  void place_cursor();
  bool move_rows(long n);
  void next_cell();
  void prev_cell();
  void type_char(char ch);
  void toggle_mark();
  void append_row();
  void refuse() { ring_bell(app_); }
};

Table& Row::table() { return b_.table(); }

// A pending value wins over the one in the table. An unknown field throws TableError, which
// safe_call catches.
Value Row::get(const std::string& field) const {
  int i = b_.table().field_index(field);
  if (i < 0) throw table::TableError("No field " + field + " in table " + b_.table().alias() + ".");
  auto it = b_.buf.find(i);
  return it != b_.buf.end() ? it->second : b_.table().get(i);
}

// Marking the row dirty here makes leave_row write a hook's change even when the user typed
// nothing.
void Row::set(const std::string& field, const Value& v) {
  int i = b_.table().field_index(field);
  if (i < 0) throw table::TableError("No field " + field + " in table " + b_.table().alias() + ".");
  b_.buf[i] = v;
  b_.dirty = true;
}

// The columns are built into a local and moved over only on success, so a bad list leaves the
// members untouched.
bool Browser::setup(const std::string& llbrowse) {
  std::string problem;
  try {
    browsing::Columns made = browsing::make_columns(app_, *t_, llbrowse, opt_.functions, mod_);
    cols_ = std::move(made.cols);
    row_check_ = std::move(made.row_check);
    row_forced_ = made.row_forced;
    when_ = std::move(made.when);
  } catch (const std::invalid_argument& e) {
    problem = e.what();
  } catch (const expr::ExprError& e) {
    problem = std::string("The browse cannot show its columns: ") + e.what();
  } catch (const table::TableError& e) {
    problem = e.what();
  }
  if (!problem.empty()) {
    kr_pop_e(app_, problem);
    return false;
  }
  return true;
}

// Evaluates over the current record with buf laid over it. With a hook, the arguments are
// evaluated first and handed over by value list; otherwise the whole expression is the answer. The
// table must already stand on the row meant.
Value Browser::run_call(const Call& c, const std::string& column) {
  RowEnv env(app_, *t_, &buf);
  if (!c.hook) return c.whole.eval(env);
  std::vector<Value> args;
  for (const expr::Expr& a : c.args) args.push_back(a.eval(env));
  Row row(*this, column);
  return (*c.hook)(app_, row, args);
}

// Gives no value when evaluation fails, and each caller reads that in its own way: commit_cell and
// leave_row let the user go on, enter_row closes the row to changes, cell_value shows "?".
// Exceptions of other types pass through.
std::optional<Value> Browser::safe_call(const Call& c, const std::string& column, bool report) {
  try {
    return run_call(c, column);
  } catch (const expr::ExprError& e) {
    if (report) kr_pop_e(app_, "The check " + c.text + " failed: " + e.what());
  } catch (const table::TableError& e) {
    if (report) kr_pop_e(app_, e.what());
  }
  return std::nullopt;
}

// Failures of a computed column stay silent because draw evaluates it for the rows on show at each
// redraw, and a pop-up would come back every time.
Value Browser::cell_value(const Col& c) {
  if (c.field < 0) {
    auto v = safe_call(c.computed, "", false);
    return v ? *v : Value("?");
  }
  auto it = buf.find(c.field);
  return it != buf.end() ? it->second : t_->get(c.field);
}

// Decides once, on arrival, whether the row may be changed; later edits do not reopen or close it.
// The table must stand on cur_, as the callers see to. A condition that fails or does not answer a
// logical closes the row.
void Browser::enter_row() {
  row_open_ = true;
  if (!when_.empty() && cur_ > 0) {
    auto v = safe_call(when_, "", false);
    row_open_ = v && v->is_logical() && v->logical();
  }
}

// Opens the cell at ccol_ with a fresh copy of its value. It is also the way to reopen a cell
// after a refusal further on, since commit_cell has closed it by then. On a read-only column
// editing_ stays false and the cursor merely rests there.
void Browser::enter_cell() {
  editing_ = false;
  echanged_ = false;
  epos_ = eoff_ = 0;
  if (cur_ == 0 || cols_.empty()) return;
  const Col& c = cols_[static_cast<size_t>(ccol_)];
  if (!c.editable) return;
  t_->go_to(static_cast<uint32_t>(cur_));
  ebuf_ = krev::fit(show_value(cell_value(c), &c.info), static_cast<size_t>(edit_width(c.info)));
  editing_ = true;
  // Starts on the first place that takes input: with the picture "(999" the cursor begins at 1,
  // past the bracket. The last character is never passed, so a picture of literals alone still
  // leaves a valid position.
  if (!c.desc.picture.empty())
    while (epos_ < static_cast<int>(c.desc.picture.size()) && epos_ + 1 < static_cast<int>(ebuf_.size()) &&
           !picture::is_template(c.desc.picture[static_cast<size_t>(epos_)]))
      ++epos_;
}

// Leaves the cell: stores what was typed and runs the column's check. False keeps the cursor in
// the cell. A check that answers a number moves the cursor by that many columns.
bool Browser::commit_cell() {
  if (cur_ == 0 || cols_.empty()) return true;
  const Col& c = cols_[static_cast<size_t>(ccol_)];
  if (!editing_) return true;
  // The pending value from an earlier edit of this cell, to go back to if the check refuses the
  // new one.
  std::optional<Value> before;
  if (auto it = buf.find(c.field); it != buf.end()) before = it->second;
  if (echanged_) {
    std::optional<Value> v = parse_edit(ebuf_, c.info);
    if (!v) {
      refuse();
      return false;
    }
    // Stored before the check runs, so that the check's expression or hook sees the new value.
    buf[c.field] = *v;
  }
  int move = 0;
  // The check may rely on the current record, and drawing may have left the table elsewhere.
  if (!c.check.empty() && (echanged_ || c.desc.forced)) {
    t_->go_to(static_cast<uint32_t>(cur_));
    std::optional<Value> verdict = safe_call(c.check, c.desc.name, true);
    bool ok = true;
    if (verdict && verdict->is_logical()) ok = verdict->logical();
    // The number is cut to a whole one: 2.7 moves two columns, while 0 or 0.5 refuses the cell as
    // a false verdict does.
    if (verdict && verdict->is_number()) {
      move = static_cast<int>(verdict->number());
      ok = move != 0;
    }
    // Refusal takes the new value back out of buf, but ebuf_ and echanged_ stay, so the user can
    // correct the typed text and it is checked again.
    if (!ok) {
      if (before) buf[c.field] = *before;
      else if (echanged_) buf.erase(c.field);
      refuse();
      return false;
    }
  }
  if (echanged_) dirty = true;
  echanged_ = false;
  editing_ = false;
  move_ = move;
  return true;
}

// Writes the pending cells in one replace. On failure buf and dirty are kept, so nothing typed is
// lost and the caller can hold the user on the row.
bool Browser::write_row() {
  if (!dirty || cur_ == 0) return true;
  std::vector<std::pair<std::string, Value>> values;
  for (const auto& [i, v] : buf) values.emplace_back(t_->fields()[static_cast<size_t>(i)].name, v);
  try {
    t_->go_to(static_cast<uint32_t>(cur_));
    t_->replace(values);
  } catch (const table::TableError& e) {
    kr_pop_e(app_, e.what());
    return false;
  }
  buf.clear();
  dirty = false;
  return true;
}

// Leaves the row: the cell first, then the row check, then the row's changes are written.
bool Browser::leave_row() {
  if (!commit_cell()) return false;
  // A column move asked for by the check only counts when going from cell to cell; leaving the row
  // drops it.
  move_ = 0;
  if (cur_ == 0) return true;
  if (!row_check_.empty() && (row_forced_ || dirty)) {
    t_->go_to(static_cast<uint32_t>(cur_));
    std::optional<Value> v = safe_call(row_check_, "", true);
    // Only a plain false holds the user here. The cell was already closed by commit_cell, so it is
    // reopened, and buf keeps the row's changes for the next try.
    if (v && v->is_logical() && !v->logical()) {
      refuse();
      enter_cell();
      return false;
    }
  }
  if (!write_row()) {
    enter_cell();
    return false;
  }
  return true;
}

std::vector<long> Browser::page() { return browsing::page_rows(*t_, top_, cur_, data_rows()); }

// Scrolls sideways by whole columns until the current one fits, or stands first if it is too wide.
// With three columns of 30 in a window of 78, the third would start at 64 and end at 94, so left_
// becomes 1 and it ends at 63. The 2 is the mark cell and the first separator.
void Browser::keep_visible() {
  const int width = app_.scr.cols();
  if (ccol_ < left_) left_ = ccol_;
  for (;;) {
    int x = 2;
    for (int i = left_; i < ccol_; ++i) x += cols_[static_cast<size_t>(i)].width + 1;
    if (left_ >= ccol_ || x + cols_[static_cast<size_t>(ccol_)].width <= width) break;
    ++left_;
  }
}

void Browser::draw() {
  const screen::Attr nor = colours::nor(app_), hdg = colours::hdg(app_), fld = colours::fld(app_),
                     fls = colours::fls(app_);
  app_.scr.clear(nor);
  const int width = app_.scr.cols();
  keep_visible();
  std::string line(static_cast<size_t>(width), '\xC4');
  int x = 1;
  for (int i = left_; i < static_cast<int>(cols_.size()) && x < width; ++i) {
    const Col& c = cols_[static_cast<size_t>(i)];
    app_.scr.say(0, x, "\xB3", hdg);
    line[static_cast<size_t>(x)] = '\xC5';
    app_.scr.say(0, x + 1, krev::fit(c.desc.heading, static_cast<size_t>(c.width)), hdg);
    x += c.width + 1;
  }
  app_.scr.say(1, 0, line, hdg);
  std::vector<long> rows = page();
  for (size_t r = 0; r < rows.size(); ++r) {
    const bool current = rows[r] == cur_;
    t_->go_to(static_cast<uint32_t>(rows[r]));
    const int y = static_cast<int>(r) + 2;
    app_.scr.say(y, 0, t_->deleted() ? "\xFE" : " ", fls);
    // Emptying buf for the other rows matters for computed columns too, which read through it; the
    // swap after the row puts the pending cells back.
    std::map<int, Value> saved;
    if (!current) saved.swap(buf);  // other rows show what the table holds
    x = 1;
    for (int i = left_; i < static_cast<int>(cols_.size()) && x < width; ++i) {
      const Col& c = cols_[static_cast<size_t>(i)];
      app_.scr.say(y, x, "\xB3", hdg);
      std::string text;
      char type = c.field >= 0 ? c.info.type : 'C';
      // The open cell shows the raw typed text from eoff_ on, not the stored value, which is still
      // the old one.
      if (current && i == ccol_ && editing_) {
        text = krev::fit(ebuf_.substr(static_cast<size_t>(eoff_)), static_cast<size_t>(c.width));
      } else if (c.field >= 0 && c.info.type == 'M') {
        // The capital tells a memo with text from an empty one, as the text itself is not shown in
        // the grid.
        text = krev::fit(t_->get(c.field).is_text() && !t_->get(c.field).text().empty() ? "Memo" : "memo",
                   static_cast<size_t>(c.width));
      } else {
        Value v = cell_value(c);
        if (c.field < 0) type = v.type();
        text = fit(show_value(v, c.field >= 0 ? &c.info : nullptr), type, c.width);
      }
      app_.scr.say(y, x + 1, text, current && i == ccol_ ? fld : nor);
      x += c.width + 1;
    }
    if (!current) saved.swap(buf);
  }
  // Painting went through the other rows, so the table is put back on the current one.
  if (cur_ > 0) t_->go_to(static_cast<uint32_t>(cur_));
}

void Browser::place_cursor() {
  if (cur_ == 0 || cols_.empty()) {
    app_.scr.move_cursor(2, 1);
    return;
  }
  std::vector<long> rows = page();
  int y = 2;
  for (size_t r = 0; r < rows.size(); ++r)
    if (rows[r] == cur_) y = static_cast<int>(r) + 2;
  int x = 2;
  for (int i = left_; i < ccol_; ++i) x += cols_[static_cast<size_t>(i)].width + 1;
  app_.scr.move_cursor(y, x + (editing_ ? epos_ - eoff_ : 0));
}

// Moves N rows (negative: up; past either end: to the first or last row); false when the row
// cannot be left or there is no row that way (the bell rings).
bool Browser::move_rows(long n) {
  if (cur_ == 0) {
    refuse();
    return false;
  }
  // The row is written before the table moves, while buf still matches cur_.
  if (!leave_row()) return false;
  t_->go_to(static_cast<uint32_t>(cur_));
  t_->skip(n);
  // Running off the end falls back to the last row; if there is still no record to stand on, the
  // move counts as no move.
  if (t_->eof()) t_->go_bottom();
  const long dest = t_->eof() ? cur_ : t_->recno();
  if (dest == cur_) {
    t_->go_to(static_cast<uint32_t>(cur_));
    refuse();
    enter_cell();
    return false;
  }
  cur_ = dest;
  enter_row();
  enter_cell();
  return true;
}

// Applies a move that the last check asked for; true when there was one.
bool Browser::take_move() {
  // Cleared before use so that a verdict works once. The target is held inside the grid: from
  // column 2 of five, counted from 0, a verdict of 10 leads to 4 and one of -5 to 0.
  const int m = move_;
  move_ = 0;
  if (m == 0) return false;
  ccol_ = std::clamp(ccol_ + m, 0, static_cast<int>(cols_.size()) - 1);
  enter_cell();
  return true;
}

// A move asked for by the check replaces the normal step instead of adding to it. Otherwise the
// cursor goes one column right, or from the last column to the first one of the next row.
void Browser::next_cell() {
  if (cols_.empty() || !commit_cell() || take_move()) return;
  if (ccol_ + 1 < static_cast<int>(cols_.size())) {
    ++ccol_;
    enter_cell();
    return;
  }
  // ccol_ is set before move_rows, which opens the new row's cell by it; if the row cannot be
  // left, the old column is restored and opened again.
  int keep = ccol_;
  ccol_ = 0;
  if (!move_rows(1)) {
    ccol_ = keep;
    enter_cell();
  }
}

void Browser::prev_cell() {
  if (cols_.empty() || !commit_cell() || take_move()) return;
  if (ccol_ > 0) {
    --ccol_;
    enter_cell();
    return;
  }
  int keep = ccol_;
  ccol_ = static_cast<int>(cols_.size()) - 1;
  if (!move_rows(-1)) {
    ccol_ = keep;
    enter_cell();
  }
}

// Takes one character into the open cell. What is stored is what accepts returns, which may differ
// from the key typed, and the length of ebuf_ does not change.
void Browser::type_char(char ch) {
  if (!editing_ || !row_open_) {
    refuse();
    return;
  }
  const Col& c = cols_[static_cast<size_t>(ccol_)];
  const std::string& pic = c.desc.picture;
  const int len = static_cast<int>(ebuf_.size());
  char p = epos_ < static_cast<int>(pic.size()) ? pic[static_cast<size_t>(epos_)] : 0;
  if (p && !picture::is_template(p)) p = 'X';  // a literal the cursor could not step over
  ch = accepts(p, c.info.type, ch);
  if (!ch) return;  // refused characters are ignored
  // Inserting pushes the last character out: X typed at 1 in "ABC " gives "AXBC".
  if (app_.kb.insert_mode()) {
    ebuf_.insert(static_cast<size_t>(epos_), 1, ch);
    ebuf_.resize(static_cast<size_t>(len));
  } else {
    ebuf_[static_cast<size_t>(epos_)] = ch;
  }
  echanged_ = true;
  ++epos_;
  while (epos_ < len && epos_ < static_cast<int>(pic.size()) && !picture::is_template(pic[static_cast<size_t>(epos_)]))
    ++epos_;
  if (epos_ >= len) {  // a full cell is left as with Enter
    // Stepping back first keeps the cursor on a real character if next_cell is refused and the
    // cell stays open.
    epos_ = len - 1;
    next_cell();
  }
}

void Browser::toggle_mark() {
  if (opt_.mark_row && cur_ > 0) {
    t_->go_to(static_cast<uint32_t>(cur_));
    // try_emplace keeps the first mark noted, so toggling a row twice still remembers how the
    // browse found it.
    marks_.try_emplace(cur_, t_->deleted());
    opt_.mark_row(app_, *t_);
    // The callback has the table in hand and may move it, so the current row is sought again.
    t_->go_to(static_cast<uint32_t>(cur_));
    return;
  }
  if (!del_ || cur_ == 0) {
    refuse();
    return;
  }
  t_->go_to(static_cast<uint32_t>(cur_));
  bool was = t_->deleted();
  marks_.try_emplace(cur_, was);
  if (was) t_->recall();
  else t_->delete_record();
}

void Browser::append_row() {
  if (!add_) {
    refuse();
    return;
  }
  // The current row must be written first, because buf would otherwise be applied to the new
  // record.
  if (!leave_row()) return;
  try {
    t_->append_blank();
  } catch (const table::TableError& e) {
    kr_pop_e(app_, e.what());
    return;
  }
  cur_ = t_->recno();
  marks_.try_emplace(cur_, false);
  ccol_ = 0;
  // The cursor starts on the first column that can be edited, or on column 0 when there is none.
  for (size_t i = 0; i < cols_.size(); ++i)
    if (cols_[i].editable) {
      ccol_ = static_cast<int>(i);
      break;
    }
  enter_row();
  enter_cell();
}

Leave Browser::run(const std::string& title) {
  // The bindings, the cursor and the window are put back however the browse ends.
  BindingsScope bindings(app_, BindingsScope::clear);
  app_.kb.bind(keys::kF1, [this] {
    if (app_.show_help) app_.show_help(app_);
  });
  CursorScope cursor(app_, true);

  const int mr = app_.scr.main_rows(), mc = app_.scr.main_cols();
  // A window narrower than its columns is widened, as far as the screen allows, so that every
  // column shows from the start (read-only ones included, which the cursor need never visit).
  int need = 3;  // the frame and the deletion mark
  // Each column takes its width and a separator: columns of 10 and 20 need 3 + 11 + 21 = 35 cells,
  // so a requested width of 30 grows to 35 where the screen allows.
  for (const Col& c : cols_) need += c.width + 1;
  int w = std::clamp(std::max(opt_.width, need), 6, mc), d = std::clamp(opt_.depth, 5, mr);
  int left = std::clamp(opt_.from_col, 0, mc - w), top = std::clamp(opt_.from_row, 0, mr - d);
  const screen::WindowSpec desc = screen::WindowSpec::at(top, left, top + d - 1, left + w - 1)
                                     .with_title(title)
                                     .with_border(screen::Border::single)
                                     .with_attr(colours::hdg(app_));
  WindowScope window(app_, desc, WindowScope::leave_main);

  t_->go_top();
  cur_ = t_->eof() ? 0 : t_->recno();
  top_ = cur_;
  enter_row();
  enter_cell();
  Leave how = Leave::escape;
  for (;;) {
    if (!cols_.empty() && cur_ > 0) app_.field_name = cols_[static_cast<size_t>(ccol_)].desc.name;
    draw();
    place_cursor();
    std::optional<keys::Key> key = app_.kb.read(0, true);
    if (!key) continue;
    const int code = key->code;
    const int len = static_cast<int>(ebuf_.size());
    if (code == keys::kEsc) {
      editing_ = false;  // the typing of this cell is dropped
      // Cells accepted earlier in this row are still written, without running the row check.
      write_row();
      how = Leave::escape;
      break;
    }
    const bool also_saves = std::find(opt_.save_keys.begin(), opt_.save_keys.end(), code) != opt_.save_keys.end();
    if (code == keys::ctrl_letter('x') || code == keys::ctrl_letter('w') || code == keys::kCtrlEnd || also_saves) {
      if (leave_row()) {
        how = Leave::save;
        break;
      }
      continue;
    }
    if (code == keys::ctrl_letter('d') || (opt_.mark_row && code == keys::ctrl_letter('t'))) { toggle_mark(); continue; }
    if (code == keys::ctrl_letter('a')) { append_row(); continue; }
    switch (code) {
      case keys::kUp: move_rows(-1); break;
      case keys::kDown: move_rows(1); break;
      case keys::kPgUp: move_rows(-data_rows()); break;
      case keys::kPgDn: move_rows(data_rows()); break;
      // One more than the record count reaches past the end from wherever the cursor is, and
      // move_rows then settles on the end row.
      case keys::kCtrlPgUp: move_rows(-static_cast<long>(t_->reccount()) - 1); break;
      case keys::kCtrlPgDn: move_rows(static_cast<long>(t_->reccount()) + 1); break;
      case keys::kTab:
      case keys::kEnter: next_cell(); break;
      case keys::kShiftTab: prev_cell(); break;
      case keys::kLeft:
        if (editing_ && epos_ > 0) --epos_;
        else prev_cell();
        break;
      case keys::kRight:
        if (editing_ && epos_ + 1 < len) ++epos_;
        else next_cell();
        break;
      case keys::kHome: if (editing_) epos_ = 0; break;
      case keys::kEnd:
        if (editing_) {
          // Goes just behind the last non-blank: 5 for "SMITH" in a cell of ten, but at most the
          // last position when the cell is full.
          size_t e = ebuf_.find_last_not_of(' ');
          epos_ = e == std::string::npos ? 0 : std::min(static_cast<int>(e) + 1, len - 1);
        }
        break;
      case keys::kIns: app_.kb.toggle_insert(); break;
      case keys::kBackspace:
      case keys::kDel:
        if (!editing_ || !row_open_) { refuse(); break; }
        // Backspace steps left and then shares the deletion with Del; a blank added at the end
        // keeps the length.
        if (code == keys::kBackspace) {
          if (epos_ == 0) break;
          --epos_;
        }
        ebuf_.erase(static_cast<size_t>(epos_), 1);
        ebuf_.resize(static_cast<size_t>(len), ' ');
        echanged_ = true;
        break;
      case keys::kF2: break;  // no function inside the browse
      default:
        if (code == keys::ctrl('y')) {
          if (!editing_ || !row_open_) { refuse(); break; }
          // Blanks from the cursor to the end, so the whole cell is cleared only from its first
          // position.
          ebuf_.replace(static_cast<size_t>(epos_), std::string::npos, static_cast<size_t>(len - epos_), ' ');
          echanged_ = true;
        } else if (code >= 32 && code <= 255) {
          if (cur_ == 0 || cols_.empty()) refuse();
          else type_char(static_cast<char>(code));
        } else {
          refuse();
        }
    }
    if (editing_) {
      const int cw = cols_[static_cast<size_t>(ccol_)].width;
      // Keeps the cursor inside the visible part of a long text: in a column of 10, position 12
      // sets eoff_ to 3 and shows characters 3 to 12.
      if (epos_ < eoff_) eoff_ = epos_;
      if (epos_ >= eoff_ + cw) eoff_ = epos_ - cw + 1;
    }
  }
  app_.field_name.clear();
  return how;
}

// Must follow run, since it relies on the last cur_ and the marks noted there.
void Browser::finish(Leave how) {
  const long last = cur_;
  if (how == Leave::escape && !opt_.keep_deletions) {
    for (const auto& [recno, was] : marks_) {
      // The table may hold fewer records than when the mark was noted.
      if (recno > static_cast<long>(t_->reccount())) continue;
      t_->go_to(static_cast<uint32_t>(recno));
      if (t_->deleted() == was) continue;
      if (was) t_->delete_record();
      else t_->recall();
    }
  } else {
    bool any = false;
    // Looks for one marked record, so that a table without any is not packed.
    for (uint32_t r = 1; r <= t_->reccount() && !any; ++r) {
      t_->go_to(r);
      any = t_->deleted();
    }
    if (any) {
      const int order = t_->order();
      kr_pack(app_);
      // The pack may leave another table object current, or none, so the old pointer is not used
      // again; the index order is set anew if that index still exists.
      t_ = app_.tables.current();
      if (t_ && order <= t_->index_count()) t_->set_order(order);
    }
  }
  if (!t_) return;
  // With 10 records left after packing, a browse that ended on 12 leaves the table on 10, and an
  // empty table is left past its end.
  const long n = static_cast<long>(t_->reccount());
  if (n == 0) t_->go_past_end();
  else t_->go_to(static_cast<uint32_t>(last > 0 && last <= n ? last : n));
}

}  // namespace

void kr_brow1(App& app, const std::string& lltitle, const std::string& llbrowse, const std::string& lladd,
              const std::string& lldel, const std::string& llmod, const BrowseOptions& options) {
  ModuleScope scope(app, "kr_brow1");
  Table* t = app.tables.current();
  if (!t) {
    kr_pop_e(app, "There is no table to browse.");
    return;
  }
  // Marked rows must stay in view so that they can be unmarked; the setting is put back on the
  // table afterwards.
  const bool hide = t->hide_deleted();
  t->set_hide_deleted(false);
  Browser b(app, *t, options, flag_is(lladd, 'Y'), flag_is(lldel, 'Y'), flag_is(llmod, 'Y'));
  if (!b.setup(llbrowse)) {
    t->set_hide_deleted(hide);
    return;
  }
  std::string title = browse_title(lltitle, lladd, lldel);
  if (!options.title_end.empty()) title = title.substr(0, title.size() - std::string("  ^X  Esc").size()) + options.title_end;
  Leave how = b.run(title);
  b.finish(how);
  // Asked for again rather than using t, since packing may have changed the current table.
  if (Table* now = app.tables.current()) now->set_hide_deleted(hide);
}

}  // namespace krev::ui
