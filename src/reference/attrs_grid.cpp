/*
 * Edits a table in place through a one-cell buffer. Typing changes only buf_, pos_ and changed_;
 * write_cell moves the buffer into the table when a cell is left and start_cell then loads the
 * next one, an order that must hold or typing is lost. rows_ maps grid lines to record numbers and
 * is rebuilt after a write or an append, because the index order may have changed. After the key
 * loop, kr_grt9 marks rows with an empty attr and only then packs the table.
 */
#include "reference/attrs_grid.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "names/name_tables.h"
#include "names/text.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/tables.h"

namespace krev::reference {

using names::fit;
using names::trim;
using table::Table;

namespace {

struct Column {
  const char* field;
  int col;
  int width;
};
constexpr Column kColumns[] = {{"attr", kGridAttrCol, 40}, {"patt", kGridPattCol, 20}, {"count", kGridCountCol, 8}};

// A control letter can arrive as either of two codes; both are accepted.
bool is(int code, char letter) { return code == keys::ctrl(letter) || code == keys::ctrl_letter(letter); }

class Grid {
 public:
  Grid(ui::App& app, Table& t) : app_(app), t_(t) {}

  void run() {
    screen::WindowSpec desc;
    desc.top = 1;
    desc.bottom = 23;
    desc.left = 0;
    desc.right = 79;
    desc.title = "^Y newline   ^T delete   ^W save   Esc";
    desc.border = screen::Border::single;
    desc.attr = ui::colours::hdg(app_);
    int w = app_.scr.open_window(desc);
    // Marked rows stay in the walk, so they can be shown with their "*" and unmarked by a second
    // Ctrl+T.
    t_.set_hide_deleted(false);
    t_.set_order(1);
    load_rows();
    start_cell();
    for (;;) {
      draw();
      std::optional<keys::Key> key = app_.kb.read(0, true);
      if (!key) continue;
      int code = key->code;
      if (code == keys::kEsc) break;
      if (is(code, 'w') || code == keys::kCtrlEnd) {
        write_cell();
        break;
      }
      if (is(code, 'y')) {
        // start_cell below replaces buf_, so pending typing has to reach the table first.
        write_cell();
        t_.append_blank();
        load_rows();
        go_to_record(static_cast<uint32_t>(t_.recno()));
        col_ = 0;
        start_cell();
        continue;
      }
      if (is(code, 't')) {
        if (row_ < n()) {
          // Writing attr can move the row in the index order; write_cell sets row_ to its new
          // place, so rows_[row_] is read only afterwards.
          write_cell();
          t_.go_to(rows_[static_cast<size_t>(row_)]);
          if (t_.deleted()) t_.recall();
          else t_.delete_record();
        }
        continue;
      }
      switch (code) {
        case keys::kUp: move_row(-1); break;
        case keys::kDown: move_row(1); break;
        case keys::kPgUp: move_row(-page()); break;
        case keys::kPgDn: move_row(page()); break;
        case keys::kTab:
        case keys::kEnter: move_col(1); break;
        case keys::kShiftTab: move_col(-1); break;
        case keys::kLeft:
          if (pos_ > 0) --pos_;
          else move_col(-1);
          break;
        case keys::kRight:
          if (pos_ + 1 < width()) ++pos_;
          else move_col(1);
          break;
        case keys::kHome: pos_ = 0; break;
        // Goes to the first blank after the text, or to the last character when the text fills the
        // cell: "P/IK" in 40 columns gives 4, a full patt of 20 gives 19.
        case keys::kEnd: pos_ = std::max(0, static_cast<int>(names::rtrim(buf_).size()) - (names::rtrim(buf_).size() == buf_.size() ? 1 : 0)); break;
        case keys::kBackspace:
          if (pos_ > 0 && row_ < n()) {
            --pos_;
            buf_.erase(static_cast<size_t>(pos_), 1);
            // The blank added at the end keeps buf_ at its length, which typing by index relies
            // on.
            buf_ += ' ';
            changed_ = true;
          }
          break;
        default:
          if (code >= 32 && code <= 255 && row_ < n()) {
            // At the last column pos_ stays put, so further typing replaces that same character.
            buf_[static_cast<size_t>(pos_)] = static_cast<char>(code);
            changed_ = true;
            if (pos_ + 1 < width()) ++pos_;
          } else {
            ui::ring_bell(app_);
          }
      }
    }
    app_.scr.close_window(w);
  }

 private:
  int n() const { return static_cast<int>(rows_.size()); }
  int page() const { return app_.scr.main_rows() - 5; }
  int width() const { return kColumns[col_].width; }

  // Walks the table in its current order and leaves it past the last row, so a record must be gone
  // to before a field is read.
  void load_rows() {
    rows_.clear();
    for (t_.go_top(); !t_.eof(); t_.skip()) rows_.push_back(static_cast<uint32_t>(t_.recno()));
  }
  // Falls back to the first row when the record is not in rows_.
  void go_to_record(uint32_t rec) {
    auto it = std::find(rows_.begin(), rows_.end(), rec);
    row_ = it == rows_.end() ? 0 : static_cast<int>(it - rows_.begin());
  }

  // Leaves the table on REC. Numbers are right-aligned without decimals, so a count of 3 becomes
  // seven blanks and "3"; a value that is neither number nor text is treated as empty text.
  std::string cell_text(uint32_t rec, int c) {
    t_.go_to(rec);
    Value v = t_.get(kColumns[c].field);
    if (v.is_number()) {
      char b[32];
      std::snprintf(b, sizeof b, "%*.0f", kColumns[c].width, v.number());
      return b;
    }
    return fit(v.is_text() ? v.text() : std::string(), static_cast<size_t>(kColumns[c].width));
  }

  // Drops typing not yet written; with no rows the buffer is blanks of the cell's width.
  void start_cell() {
    pos_ = 0;
    changed_ = false;
    buf_ = row_ < n() ? cell_text(rows_[static_cast<size_t>(row_)], col_) : std::string(static_cast<size_t>(width()), ' ');
  }

  // Writes the cell's typing into the row; the row keeps its place in the grid.
  void write_cell() {
    if (!changed_ || row_ >= n()) return;
    uint32_t rec = rows_[static_cast<size_t>(row_)];
    t_.go_to(rec);
    const Column& c = kColumns[col_];
    if (std::string(c.field) == "count") {
      // Typing overwrites from the left, so 5 typed over "       3" gives "5      3"; stod stops
      // at the blank and returns 5. Empty text, or text that does not start with a number, becomes
      // 0.
      std::string s = trim(buf_);
      double v = 0;
      try {
        v = s.empty() ? 0 : std::stod(s);
      } catch (...) {
        v = 0;
      }
      t_.replace(c.field, Value(v));
    } else {
      t_.replace(c.field, Value(buf_));
    }
    changed_ = false;
    // A changed attr can shift the row among the others; finding it again by record number keeps
    // the cursor on it.
    load_rows();
    go_to_record(rec);
  }

  void move_row(int by) {
    write_cell();
    // The inner max keeps the upper bound at 0 for an empty table, since clamp needs a low bound
    // not above the high one.
    row_ = std::clamp(row_ + by, 0, std::max(0, n() - 1));
    start_cell();
  }
  // Past count it goes on at attr of the next row, and back from attr at count of the row above;
  // on the last or first row only the column wraps.
  void move_col(int by) {
    write_cell();
    col_ += by;
    if (col_ > 2) {
      col_ = 0;
      if (row_ + 1 < n()) ++row_;
    } else if (col_ < 0) {
      col_ = 2;
      if (row_ > 0) --row_;
    }
    start_cell();
  }

  void draw() {
    screen::Attr nor = ui::colours::nor(app_), h = ui::colours::hdg(app_), fld = ui::colours::fld(app_);
    app_.scr.clear(nor);
    app_.scr.say(0, kGridAttrCol, "attr", h);
    app_.scr.say(0, kGridPattCol, "patt", h);
    app_.scr.say(0, kGridCountCol, "   count", h);
    const int lines = app_.scr.rows() - 1;
    // Scrolls just far enough to keep row_ visible: with 20 lines and row_ 25, top_ becomes 6 and
    // row 25 is the last line.
    if (row_ < top_) top_ = row_;
    if (row_ >= top_ + lines) top_ = row_ - lines + 1;
    for (int i = 0; i < lines && top_ + i < n(); ++i) {
      uint32_t rec = rows_[static_cast<size_t>(top_ + i)];
      t_.go_to(rec);
      if (t_.deleted()) app_.scr.say(1 + i, 0, "*", ui::colours::fls(app_));
      for (int c = 0; c < 3; ++c) {
        bool here = top_ + i == row_ && c == col_;
        // The cell being edited comes from buf_, as its typing is not in the table yet.
        std::string s = here ? buf_ : cell_text(rec, c);
        app_.scr.say(1 + i, kColumns[c].col, s, here ? fld : nor);
      }
    }
    if (row_ < n()) app_.scr.move_cursor(1 + row_ - top_, kColumns[col_].col + pos_);
  }

  ui::App& app_;
  Table& t_;
  std::vector<uint32_t> rows_;  // record numbers in attr order
  int row_ = 0, col_ = 0, top_ = 0, pos_ = 0;
  std::string buf_;
  bool changed_ = false;
};

}  // namespace

void kr_grt9(ui::App& app) {
  ui::ModuleScope scope(app, "kr_grt9");
  const int caller = app.tables.selected();
  Table* t = app.tables.find("at");
  if (t) {
    app.tables.select(std::string("at"));
  } else {
    app.tables.select(0);
    t = &app.tables.open(app.home / "kr_attrs.dbf",
                         {*table::standard_index_key((app.home / "kr_attrs.idx").string())}, "at", true);
  }
  Grid(app, *t).run();
  // Goes by record number, so the index order does not matter. This runs after Esc too, which gets
  // rid of a row that was appended and left blank.
  for (uint32_t r = 1; r <= t->reccount(); ++r) {
    t->go_to(r);
    Value a = t->get("attr");
    if (trim(a.is_text() ? a.text() : std::string()).empty() && !t->deleted()) t->delete_record();
  }
  ui::kr_pack(app);
  app.vars.set("m_prv_msg", std::string());
  names::forget_name_tables(app);
  app.tables.select(caller);
}

}  // namespace krev::reference
