/*
 * Runs a browse and edit loop over the selected table: record numbers are listed in index order, a
 * window slides over that list, and each pass redraws, waits for a choice and acts on it. A saved
 * edit rebuilds the index and reloads the list, so both agree before the next draw; setting or
 * lifting a removal mark leaves the list alone, since marked rows stay in view. Leaving the loop
 * leads to the pack and then to the listing, in that order, so that the listing is made from the
 * packed table.
 */
#include "names/krev35d_cf_screen.h"

#include <algorithm>
#include <vector>

#include "names/cf_table.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::names {

using table::Table;

namespace {

std::string text_of(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// N in the form 99,999, blank when 0.
std::string count_text(long n) {
  if (n == 0) return std::string(6, ' ');
  std::string d = std::to_string(n), out;
  for (size_t i = 0; i < d.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: for 12345 that is at
    // i = 2, with 3 left, giving "12,345".
    if (i > 0 && (d.size() - i) % 3 == 0) out += ',';
    out += d[i];
  }
  return pad_left(out, 6);
}

// The highlighted row is top_ + line_, an index into rows_. Drawing and the duplicate search move
// the table's own record pointer, so the handlers go to the highlighted record before they read or
// change it.
class CfScreen {
 public:
  CfScreen(ui::App& app, Table& t) : app_(app), t_(&t) {}

  void run() {
    // Rows marked for removal must stay in the list, or the mark could not be lifted again with D.
    t_->set_hide_deleted(false);
    t_->set_order(1);
    load_rows();
    for (;;) {
      draw();
      ui::krevmsg(app_, hot_keys());
      const std::string opt = app_.vars.text("m_opt");
      const char k = opt.empty() ? 'X' : opt[0];
      if (k == 'X') break;
      act(k);
    }
  }

 private:
  int n() const { return static_cast<int>(rows_.size()); }
  int current() const { return top_ + line_; }
  bool on_row() const { return current() < n(); }
  // With no rows, n() - 1 is -1 and both this and first_row() hold, so the moves that test them do
  // nothing.
  bool last_row() const { return current() >= n() - 1; }
  bool first_row() const { return current() <= 0; }
  // Record numbers start at 1, so 0 can stand for "no row here".
  uint32_t highlighted() const { return on_row() ? rows_[static_cast<size_t>(current())] : 0; }

  void load_rows() {
    rows_.clear();
    for (t_->go_top(); !t_->eof(); t_->skip()) rows_.push_back(static_cast<uint32_t>(t_->recno()));
  }

  // Makes RECNO current on the same window line as now, where the table allows.
  void place(uint32_t recno) {
    auto it = std::find(rows_.begin(), rows_.end(), recno);
    const int idx = it == rows_.end() ? 0 : static_cast<int>(it - rows_.begin());
    top_ = std::max(0, idx - line_);
    line_ = idx - top_;
  }

  std::string hot_keys() const {
    // "^" goes before a choice that can move the highlight or window, "|" before one that has
    // nowhere to go.
    const char* down = last_row() ? "|" : "^";
    const char* up = first_row() ? "|" : "^";
    return std::string(down) + "U" + up + ui::glyph::kUp + "  " + down + "Upg" + up + ui::glyph::kUp + "  " +
           (line_ == 0 ? "|" : "^") + "Bar-to-top  ^Add^Mod^Del^New  e~Xit";
  }

  void draw_line(int i) {
    const int row = kCfFirstLine + i;
    const screen::Attr nor = ui::colours::nor(app_);
    app_.scr.clear_rect(row, 0, row, 79, nor);
    const int idx = top_ + i;
    if (idx >= n()) return;
    t_->go_to(rows_[static_cast<size_t>(idx)]);
    Value cnt = t_->get("cf_cnt");
    const std::string line = std::string(6, ' ') + fit(text_of(*t_, "cen_flg"), 3) + (t_->deleted() ? " Del " : "     ") +
                             fit(text_of(*t_, "cf_ln1"), 30) + "  " + fit(text_of(*t_, "cf_ln2"), 20) + " " +
                             count_text(cnt.is_number() ? static_cast<long>(cnt.number()) : 0);
    app_.scr.say(row, 0, line, i == line_ ? ui::colours::inv(app_) : nor);
  }

  void draw() {
    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, "Cen-&-Flags - browse/maintain LookUp file");
    const screen::Attr hdg = ui::colours::hdg(app_);
    app_.scr.say(2, 0, "Cen-&-Flags   Description line 1              Description line 2    Count", hdg);
    app_.scr.say(3, 0,
                 std::string(11, '\xC4') + "   " + std::string(30, '\xC4') + "  " + std::string(20, '\xC4') + "  " +
                     std::string(5, '\xC4'),
                 hdg);
    for (int i = 0; i < kCfLines; ++i) draw_line(i);
    app_.scr.say(21, 0, std::string(79, '\xC4'), hdg);
    // Drawing the lines has left the table on the last row drawn; this brings it back to the
    // highlighted one.
    if (on_row()) t_->go_to(highlighted());
    app_.vars.set("m_prv_msg", std::string());
  }

  void act(char k) {
    const int page = kCfLines - 1;
    switch (k) {
      case ui::glyph::kDown:
        if (last_row()) break;
        if (line_ < page) ++line_;
        else ++top_;
        break;
      case ui::glyph::kUp:
        if (first_row()) break;
        if (line_ > 0) --line_;
        else --top_;
        break;
      case ui::glyph::kPgDn:
        if (last_row()) break;
        if (line_ == page) top_ = current();
        line_ = std::min(page, n() - 1 - top_);
        break;
      case ui::glyph::kPgUp:
        if (first_row()) break;
        // From the top line the window goes back 15 rows, stopping at row 0; from a lower line
        // only the highlight moves up.
        if (line_ == 0) top_ = std::max(0, top_ - page);
        line_ = 0;
        break;
      case 'B':
        top_ = current();
        line_ = 0;
        break;
      case 'N':
      case 'A':
        edit(k);
        break;
      case 'M':
        if (!on_row()) break;
        t_->go_to(highlighted());
        if (t_->deleted() || is_blank(text_of(*t_, "cen_flg"))) break;
        edit('M');
        break;
      case 'D': toggle_mark(); break;
      default: break;
    }
  }

  void toggle_mark() {
    if (!on_row()) return;
    t_->go_to(highlighted());
    if (is_blank(text_of(*t_, "cen_flg"))) return;
    if (t_->deleted()) t_->recall();
    else if (t_->reccount() > 1) t_->delete_record();
  }

  // Whether a row other than EXCEPT holds CODE (rows marked for removal count).
  bool code_taken(const std::string& code, uint32_t except) {
    // Goes by record number instead of the index, and leaves the table on another record, so the
    // caller must return to its own before writing.
    for (uint32_t r = 1; r <= t_->reccount(); ++r) {
      if (r == except) continue;
      t_->go_to(r);
      if (text_of(*t_, "cen_flg") == code) return true;
    }
    return false;
  }

  void edit(char how) {
    // A starts from a copy of the highlighted row and M from the row itself; N starts blank, as
    // does A when the table has no row.
    const uint32_t rec = highlighted();
    std::string code(3, ' '), line1(30, ' '), line2(20, ' ');
    if (how != 'N' && rec) {
      t_->go_to(rec);
      code = fit(text_of(*t_, "cen_flg"), 3);
      line1 = fit(text_of(*t_, "cf_ln1"), 30);
      line2 = fit(text_of(*t_, "cf_ln2"), 20);
    }
    const int row = kCfFirstLine + std::min(line_, kCfLines - 1);
    app_.scr.clear_rect(row, 0, row, 79, ui::colours::nor(app_));
    ui::Form f(app_);
    f.text(row, kCfCodeCol, code, 3).capitals();
    f.text(row, kCfLine1Col, line1, 30);
    f.text(row, kCfLine2Col, line2, 20);
    if (ui::kr_read(app_, f) == ui::ReadEnd::escape) return;
    // Alignment comes before the duplicate search, so "AB " and " AB" count as the same code.
    code = cf_typed_code(upper(code));
    // Only M leaves its own row out of the search. A does not, so a copy saved with its code
    // unchanged is refused as taken.
    const uint32_t except = how == 'M' ? rec : 0;
    const bool ok = !is_blank(code) && !code_taken(code, except) && !line1.empty() && line1[0] != ' ' &&
                    (is_blank(line2) || line2[0] != ' ');
    if (!ok) {
      ui::ring_bell(app_);
      return;
    }
    std::vector<std::pair<std::string, Value>> values = {
        {"cen_flg", Value(code)}, {"cf_ln1", Value(line1)}, {"cf_ln2", Value(rtrim(line2))}};
    uint32_t written = rec;
    if (how == 'M') {
      t_->go_to(rec);
      t_->replace(values);
    } else {
      values.push_back({"cf_cnt", Value(0)});
      t_->append(values);
      // Taken straight after the append, because load_rows() moves the record pointer.
      written = static_cast<uint32_t>(t_->recno());
    }
    t_->reindex();
    load_rows();
    place(written);
  }

  ui::App& app_;
  Table* t_;
  std::vector<uint32_t> rows_;  // record numbers in code order
  int top_ = 0;                 // the row on the window's top line
  int line_ = 0;                // the highlighted window line
};

}  // namespace

std::string cf_typed_code(const std::string& typed) {
  std::string c = fit(typed, 3);
  // A blank in the middle is closed up by moving the first character right; the loop then shifts
  // out trailing blanks, so "AB " becomes " AB". The is_blank test ends the loop for an empty
  // code, which would otherwise shift for ever.
  if (c[1] == ' ') c = std::string(" ") + c[0] + c[2];
  while (c[2] == ' ' && !is_blank(c)) c = " " + c.substr(0, 2);
  return c;
}

void krev35d(ui::App& app, const CfTally* tally) {
  ui::ModuleScope scope(app, "krev35d");
  Table* t = app.tables.current();
  if (!t || t->index_count() == 0) throw table::TableError("The centre-and-flag screen needs krevcf with its index selected.");
  CfScreen(app, *t).run();
  ui::kr_pack(app);
  // The current table is asked for again after the pack, instead of relying on the pointer taken
  // before it.
  if (Table* cf = app.tables.current()) cf->set_hide_deleted(false);
  write_cf_listing(app, tally);
}

}  // namespace krev::names
