/*
 * Runs a one-key command loop over the noise-word table. The list is held as record numbers in the
 * current index order, and the highlighted row is the sum of the window's first row and the bar's
 * line. Each pass draws the window, waits for a key and acts on it; work that changes rows or
 * their order rebuilds the list and then places the bar again. The table has one record position,
 * which drawing, checking and searching all move, so code that needs a given record goes to it
 * first. The entry function opens or reuses the table and restores the shared state on the way
 * out.
 */
#include "reference/noise_screen.h"

#include <algorithm>
#include <vector>

#include "names/name_tables.h"
#include "names/text.h"
#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::reference {

using table::Table;

namespace {

// The list lines clear only up to the column before this one, so redrawing a line leaves the box
// alone.
constexpr int kBoxLeft = 44;

// A value that is not text reads as an empty string, so callers can compare and pad without
// checking its type.
std::string text(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// An unexpected code gives six blanks, the same width as the two names.
const char* per_ent_name(const std::string& pe) {
  return pe == "P" ? "Person" : pe == "E" ? "Entity" : "      ";
}
const char* attr_name(const std::string& a) {
  return a == "J" ? "Joiner" : a == "P" ? "Prefix" : a == "S" ? "Suffix" : a == "W" ? "Word  " : "      ";
}

// These four are the only one-character words that word_ok lets through.
bool joiner_char(const std::string& w) { return w == "+" || w == "-" || w == "_" || w == "&"; }

// Opens kr_nse exclusively in the selected work area with its four index files, in order 1.
Table& open_nse(ui::App& app) {
  // The position in this list is the order number used everywhere else: kr_nse_w is 1, kr_nse_p 2,
  // kr_nse_a 3 and kr_nse_u 4. Moving a stem would change what set_order selects.
  std::vector<table::IndexSpec> indexes;
  for (const char* stem : {"kr_nse_w", "kr_nse_p", "kr_nse_a", "kr_nse_u"})
    indexes.push_back(*table::standard_index_key((app.home / (std::string(stem) + ".idx")).string()));
  return app.tables.open(app.home / "kr_nse.dbf", indexes, "nse", true);
}

class NoiseScreen {
 public:
  NoiseScreen(ui::App& app, Table& t) : app_(app), t_(&t) {}

  void run() {
    // Rows marked for deletion must stay in the list, or their "*" could not be shown nor the mark
    // taken off again.
    t_->set_hide_deleted(false);
    set_order(4);
    for (;;) {
      draw();
      ui::krevmsg(app_, hot_keys());
      std::string opt = app_.vars.text("m_opt");
      // An empty answer counts as X, so the loop ends instead of reading a character that is not
      // there.
      char k = opt.empty() ? 'X' : opt[0];
      if (k == 'X') break;
      act(k);
    }
    t_->set_order(1);
  }

 private:
  int n() const { return static_cast<int>(rows_.size()); }
  // With an empty list this is 0 while n() is 0: on_row is false and both last_row and first_row
  // are true, so the arrow and page keys do nothing.
  int current() const { return top_ + line_; }
  bool on_row() const { return current() < n(); }
  bool last_row() const { return current() >= n() - 1; }
  bool first_row() const { return current() <= 0; }

  // Walks the whole table in the selected order and leaves it at the end, so a caller that needs a
  // record must go to it afterwards.
  void load_rows() {
    rows_.clear();
    for (t_->go_top(); !t_->eof(); t_->skip()) rows_.push_back(static_cast<uint32_t>(t_->recno()));
  }

  // Shows record RECNO on the same window line as now (or as near as the list allows).
  void place(uint32_t recno) {
    auto it = std::find(rows_.begin(), rows_.end(), recno);
    int idx = it == rows_.end() ? 0 : static_cast<int>(it - rows_.begin());
    top_ = std::max(0, idx - line_);
    line_ = idx - top_;
  }
  // Record numbers start at 1, so 0 can stand for "no row".
  uint32_t highlighted() const { return on_row() ? rows_[static_cast<size_t>(current())] : 0; }

  // The highlighted record is noted before the list is rebuilt, because the same index means
  // another row in the new order. On the first call the list is still empty, so nothing is placed
  // and the bar starts on the first row.
  void set_order(int order) {
    uint32_t rec = highlighted();
    order_ = order;
    t_->set_order(order);
    load_rows();
    if (rec) place(rec);
  }

  // The key of the current order for the current record: what Find and Trim seek.
  std::string key_of_current() const {
    // Reads the record the table stands on, so the caller goes there first. For Mrs with P and P,
    // order 2 gives "PP" and then the word as stored, while order 4 gives the word in capitals.
    std::string w = text(*t_, "word"), pe = text(*t_, "per_ent"), a = text(*t_, "attr");
    if (order_ == 2) return pe + a + w;
    if (order_ == 3) return a + pe + w;
    return upper(w);
  }

  std::string hot_keys() const {
    // At an end of the list "|" replaces "^", so the key is shown plain; act makes the same tests
    // and ignores it there. Bar-to-top depends on the window line instead, as it has work to do
    // whenever the bar is below the first line.
    const char* down = last_row() ? "|" : "^";
    const char* up = first_row() ? "|" : "^";
    return std::string(down) + "Upg" + up + ui::glyph::kUp + " ^" + ui::glyph::kLeft + "^" + ui::glyph::kRight +
           "   ^Add^Mod^Del^New  " + (line_ == 0 ? "|" : "^") + "Bar-to-top  ^Find  ^Trim  e~Xit";
  }

  void draw_box() {
    screen::Attr h = ui::colours::hdg(app_), nor = ui::colours::nor(app_);
    ui::kr_box(app_, kNoiseHeadRow, kBoxLeft, kNoiseHeadRow + 13, kBoxLeft + 33);
    struct Line {
      const char* text;
      std::vector<const char*> plain;  // the parts in the normal colour
    } lines[] = {
        {" word        Krev words start & ", {"start &"}},
        {"             end with a space,  ", {"end"}},
        {"             comma or fullstop. ", {}},
        {"             Case sensitive!!!  ", {"Case sensitive!!!"}},
        {"", {}},
        {" Per/Ent     word is more often ", {}},
        {"             found in a Person  ", {"Person"}},
        {"             or Entity N&A.     ", {"Entity"}},
        {"", {}},
        {" Attribute   Joiner, Prefix and ", {"Joiner", "Prefix"}},
        {"             Suffix words can't ", {"Suffix"}},
        {"             be used in mcodes. ", {}},
    };
    int row = kNoiseHeadRow + 1;
    // Each line is written whole in the heading colour, then its plain parts are written over it.
    // A part must occur word for word in its line, since its column comes from the search: "end"
    // is at offset 13, so it goes to column 44 + 1 + 13 = 58.
    for (const auto& l : lines) {
      std::string s = l.text;
      if (!s.empty()) app_.scr.say(row, kBoxLeft + 1, s, h);
      for (const char* p : l.plain) app_.scr.say(row, kBoxLeft + 1 + static_cast<int>(s.find(p)), p, nor);
      ++row;
    }
  }

  void draw_line(int i) {
    int row = kNoiseHeadRow + 1 + i;
    // Clearing comes before the test for the end of the list, so lines below the last row come out
    // blank.
    app_.scr.clear_rect(row, 0, row, kBoxLeft - 1, ui::colours::nor(app_));
    int idx = top_ + i;
    if (idx >= n()) return;
    t_->go_to(rows_[static_cast<size_t>(idx)]);
    bool hl = i == line_;
    screen::Attr base = hl ? ui::colours::hdg(app_) : ui::colours::nor(app_), inv = ui::colours::inv(app_);
    if (t_->deleted()) app_.scr.say(row, 0, "*", ui::colours::fls(app_));
    // On the highlighted line only the column that the current order sorts by is inverse; this
    // tells the user which order is on.
    app_.scr.say(row, kNoiseWordCol, fit(text(*t_, "word"), 16), hl && order_ == 4 ? inv : base);
    app_.scr.say(row, kNoisePerEntCol, per_ent_name(text(*t_, "per_ent")), hl && order_ == 2 ? inv : base);
    app_.scr.say(row, kNoiseAttrCol, attr_name(text(*t_, "attr")), hl && order_ == 3 ? inv : base);
  }

  void draw() {
    ui::kr_clear(app_);
    ui::kr_stit(app_, 0, "Maintain \"noise\" words");
    app_.scr.say(kNoiseHeadRow, kNoiseWordCol, "word             Per/Ent  Attribute", ui::colours::hdg(app_));
    for (int i = 0; i < kNoiseLines; ++i) draw_line(i);
    draw_box();
    // Drawing the lines left the table on the last one drawn.
    if (on_row()) t_->go_to(highlighted());
    app_.vars.set("m_prv_msg", std::string());
  }

  void act(char k) {
    // The index of the last window line, and also the paging step, which is one less than the
    // window height so that one row stays in view.
    const int page = kNoiseLines - 1;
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
        // The first PgDn only takes the bar to the bottom of the window; the next makes that row
        // the top one. With 20 rows the first press gives top_ 0 and line_ 15, the second top_ 15
        // and line_ min(15, 4) = 4.
        if (line_ == page) top_ = current();
        line_ = std::min(page, n() - 1 - top_);
        break;
      case ui::glyph::kPgUp:
        if (first_row()) break;
        if (line_ == 0) top_ = std::max(0, top_ - page);
        line_ = 0;
        break;
      case 'B':
        if (line_ > 0) {
          top_ = current();
          line_ = 0;
        }
        break;
      // Right goes round the orders 4, 2, 3 and back to 4, and Left goes the other way. Order 1 is
      // not among them.
      case ui::glyph::kRight: set_order(order_ == 4 ? 2 : order_ == 2 ? 3 : 4); break;
      case ui::glyph::kLeft: set_order(order_ == 4 ? 3 : order_ == 3 ? 2 : 4); break;
      case 'A': edit('A'); break;
      case 'N': edit('N'); break;
      case 'M':
        if (on_row()) edit('M');
        else ui::ring_bell(app_);
        break;
      case 'D': toggle_mark(); break;
      case 'F': find(); break;
      case 'T': trim_table(); break;
      default: break;
    }
  }

  // D only sets or clears the mark; the record stays until Trim packs the table. A table holding a
  // single record refuses the mark.
  void toggle_mark() {
    if (!on_row()) {
      ui::ring_bell(app_);
      return;
    }
    t_->go_to(highlighted());
    if (t_->deleted()) {
      t_->recall();
    } else if (t_->reccount() <= 1) {
      ui::ring_bell(app_);
    } else {
      t_->delete_record();
    }
  }

  // Whether a row other than EXCEPT holds WORD in the same case (rows marked for deletion count).
  bool word_taken(const std::string& word, uint32_t except) {
    // Both sides are compared as 16 padded characters with case kept, so MR may stand beside Mr.
    // An EXCEPT of 0 leaves out no record. The walk moves the table's position.
    std::string w = fit(ltrim(word), 16);
    for (uint32_t r = 1; r <= t_->reccount(); ++r) {
      if (r == except) continue;
      t_->go_to(r);
      if (text(*t_, "word") == w) return true;
    }
    return false;
  }

  bool word_ok(const std::string& word, uint32_t except) {
    std::string w = rtrim(ltrim(word));
    if (w.empty() || w.find('"') != std::string::npos) return false;
    if (w.size() < 2 && !joiner_char(w)) return false;
    return !word_taken(w, except);
  }
  static bool per_ent_ok(const std::string& pe) { return pe == "P" || pe == "E"; }
  // Takes the word as well, because a one-character word must be a joiner: "-" with W is refused.
  static bool attr_ok(const std::string& a, const std::string& word) {
    if (a != "J" && a != "P" && a != "S" && a != "W") return false;
    return rtrim(ltrim(word)).size() != 1 || a == "J";
  }

  // A starts from a copy of the highlighted row, N from the same row with the word blanked, and M
  // from the row itself, whose own word is then left out of the uniqueness check. With no row the
  // fields start as blank, P and W. Esc stores nothing.
  void edit(char how) {
    uint32_t rec = highlighted();
    std::string word(16, ' '), pe(1, 'P'), attr(1, 'W');
    if (rec) {
      t_->go_to(rec);
      word = fit(text(*t_, "word"), 16);
      pe = fit(text(*t_, "per_ent"), 1);
      attr = fit(text(*t_, "attr"), 1);
    }
    if (how == 'N') word = std::string(16, ' ');
    uint32_t except = how == 'M' ? rec : 0;
    const int row = kNoiseHeadRow + 1 + line_;
    for (;;) {
      app_.scr.clear_rect(row, 0, row, kBoxLeft - 1, ui::colours::nor(app_));
      ui::Form f(app_);
      f.text(row, kNoiseWordCol, word, 16).check([&] { return ui::kr_valid(app_, word_ok(word, except)); });
      f.text(row, kNoisePerEntCol, pe, 1).capitals().check([&] { return ui::kr_valid(app_, per_ent_ok(pe)); });
      f.text(row, kNoiseAttrCol, attr, 1).capitals().check([&] { return ui::kr_valid(app_, attr_ok(attr, word)); });
      if (ui::kr_read(app_, f) == ui::ReadEnd::escape) return;
      // A read ended by a page key leaves the later fields unchecked: all three must pass.
      if (word_ok(word, except) && per_ent_ok(pe) && attr_ok(attr, word)) break;
      ui::kr_beep(app_);
    }
    std::vector<std::pair<std::string, Value>> values = {
        {"word", Value(fit(ltrim(word), 16))}, {"per_ent", Value(pe)}, {"attr", Value(attr)}};
    if (how == 'M') {
      // The uniqueness check has moved the table away from this record.
      t_->go_to(rec);
      t_->replace(values);
    } else {
      t_->append(values);
      rec = static_cast<uint32_t>(t_->recno());
    }
    changed_ = true;
    // The new values can change the row's place in the order, so the list is read again before the
    // bar is put on it.
    load_rows();
    place(rec);
  }

  bool prompt(const std::string& text, std::string& value, int width) {
    app_.scr.clear_rect(24, 0, 24, 79, ui::colours::nor(app_));
    app_.scr.say(24, 1, text, ui::colours::hdg(app_));
    app_.vars.set("m_cmenu", std::string());
    value = std::string(static_cast<size_t>(width), ' ');
    ui::Form f(app_);
    // The text starts in column 1, so this leaves one blank before the field: 24 characters fill
    // columns 1 to 24 and the field starts at 26.
    ui::Field& fld = f.text(24, 2 + static_cast<int>(text.size()), value, width);
    if (width == 1) fld.capitals();
    return ui::kr_read(app_, f) != ui::ReadEnd::escape;
  }

  void find() {
    std::string key;
    bool ok = order_ == 4   ? prompt("             Please enter word to find", key, 16)
              : order_ == 2 ? prompt("Please enter P/E to find", key, 1)
                            : prompt("Please enter J/P/S to find", key, 1);
    if (!ok) return;
    key = upper(key);
    ui::kr_fnd(app_, "*", key);
    if (t_->eof()) return;
    uint32_t rec = static_cast<uint32_t>(t_->recno());
    auto it = std::find(rows_.begin(), rows_.end(), rec);
    // The found row goes to the top of the window, unlike place, which keeps the bar's line. At
    // the end of the table the bar has already been left where it was.
    top_ = it == rows_.end() ? 0 : static_cast<int>(it - rows_.begin());
    line_ = 0;
  }

  // The key is noted before the pack, because removing records renumbers those that remain.
  // Afterwards the exact key is sought first and then the nearest one, so the bar lands close by
  // even when its own row was removed.
  void trim_table() {
    std::string key;
    if (on_row()) {
      t_->go_to(highlighted());
      key = key_of_current();
    }
    ui::krevmsg(app_, "Please wait");
    ui::kr_pack(app_);
    // The pack reopens three index files; the word index in capitals is the fourth.
    t_ = app_.tables.current();
    if (t_->index_count() < 4) t_ = &open_nse(app_);
    // The table may have been opened again, so its settings are made anew.
    t_->set_hide_deleted(false);
    t_->set_order(order_);
    changed_ = true;
    load_rows();
    if (rows_.empty()) {
      top_ = line_ = 0;
      return;
    }
    if (key.empty() || !t_->seek(Value(key))) ui::kr_fnd(app_, "*", key);
    place(t_->eof() ? rows_.front() : static_cast<uint32_t>(t_->recno()));
  }

  ui::App& app_;
  // A pointer, because Trim can replace the table object.
  Table* t_;
  int order_ = 4;
  std::vector<uint32_t> rows_;  // record numbers in the current order
  int top_ = 0;                 // the row on the window's first line
  int line_ = 0;                // the highlighted window line
  bool changed_ = false;
};

}  // namespace

void kr_nse1(ui::App& app) {
  ui::ModuleScope scope(app, "kr_nse1");
  Table* t = app.tables.find("nse");
  if (t) {
    app.tables.select(std::string("nse"));
  } else {
    app.tables.select(0);
    t = &open_nse(app);
  }
  struct Leave {
    ui::App& app;
    ~Leave() {
      // The table is looked up again by alias, since Trim may have replaced the one found on
      // entry. Being a destructor, this also runs when the screen ends by an exception.
      if (Table* n = app.tables.find("nse")) n->set_order(1);
      names::forget_name_tables(app);
    }
  } leave{app};
  NoiseScreen(app, *t).run();
}

}  // namespace krev::reference
