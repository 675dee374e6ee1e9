/*
 * Shows a table's records as a scrolling list that runs round from the last record to the first,
 * and draws the box, menu line and field texts that go with such a list. The page is a list of
 * record numbers with one highlighted item; redraw() builds it around the table's current record,
 * and move() then shifts the highlight or refills the page. Reading and drawing move the table's
 * record pointer, so the drawing paths end by putting it back on the highlighted record, which
 * callers can then read directly. The free functions at the end also let F2 run with a context
 * word.
 */
#include "ui/lookup_list.h"

#include <algorithm>

#include "platform/keycodes/key_codes.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"

namespace krev::ui {

namespace {

// Single bytes of the screen's character set, so each takes one column and one char in a string.
constexpr char kHalf = '\xDC';
constexpr char kFull = '\xDB';
constexpr char kDownGlyph = '\x19';
constexpr char kUpGlyph = '\x18';

}  // namespace

LookupList::LookupList(App& app, table::Table& t, LookupShape shape, DrawItem draw)
    : app_(app), t_(t), shape_(shape), draw_(std::move(draw)) {}

// Leaves the table on the record it returns. With records 1 to 3, the next of 3 is 1 and WRAPPED
// is set; 0 means that not even the top holds a record.
long LookupList::next_of(long recno, bool* wrapped) {
  t_.go_to(static_cast<uint32_t>(recno));
  t_.skip(1);
  bool wrap = t_.eof();
  if (wrap) t_.go_top();
  if (wrapped) *wrapped = wrap;
  return t_.eof() ? 0 : t_.recno();
}

// The mirror of next_of(): going back from the first record gives the last.
long LookupList::prev_of(long recno) {
  t_.go_to(static_cast<uint32_t>(recno));
  t_.skip(-1);
  if (t_.bof() || t_.eof()) t_.go_bottom();
  return t_.eof() ? 0 : t_.recno();
}

// An item is marked last when stepping on from it wraps. With five items, three records and FIRST
// 2 the page is 2, 3 (last), 1, 2, 3 (last). The table is left beyond the page, so callers must
// reposition it.
void LookupList::fill_from(long first) {
  page_.clear();
  if (first == 0) return;
  long r = first;
  for (int i = 0; i < shape_.items; ++i) {
    bool wrapped = false;
    long next = next_of(r, &wrapped);
    page_.push_back(Item{r, wrapped});
    r = next;
    if (r == 0) break;
  }
}

// The 1 steps over the top edge: with top 4, two rows per item and the fourth item highlighted,
// the row is 4 + 1 + 3 * 2 = 11.
int LookupList::highlight_row() const { return shape_.top + 1 + h_ * shape_.rows_per_item; }

long LookupList::current() const {
  return page_.empty() ? 0 : page_[static_cast<size_t>(h_)].recno;
}

void LookupList::go_current() {
  if (!page_.empty()) t_.go_to(static_cast<uint32_t>(current()));
}

// Moves the table to the item's record so that the callback can read its fields. Callers finish
// with go_current().
void LookupList::draw_item(int i, bool highlighted) {
  const Item& it = page_[static_cast<size_t>(i)];
  t_.go_to(static_cast<uint32_t>(it.recno));
  draw_(shape_.top + 1 + i * shape_.rows_per_item, highlighted, it.last);
}

void LookupList::draw_all() {
  const int inner_cols = shape_.right - shape_.left - 1;
  screen::Attr nor = colours::nor(app_);
  app_.scr.clear_rect(shape_.top + 1, shape_.left + 1, shape_.bottom - 1, shape_.right - 1, nor);
  if (page_.empty()) {
    int mid = shape_.top + 1 + ((shape_.items - 1) / 2) * shape_.rows_per_item;
    std::string text = " nothing to list";
    app_.scr.say(mid, shape_.left + 1, text.substr(0, static_cast<size_t>(std::max(0, inner_cols))), nor);
    return;
  }
  for (int i = 0; i < static_cast<int>(page_.size()); ++i) draw_item(i, i == h_);
  go_current();
  // Reached only after a full page is drawn; moves within the page and the empty list leave the
  // keyboard alone.
  app_.kb.clear();
}

// The caller chooses the record by positioning the table first. With seven items, start_middle and
// record 10 current, three steps back give a page of 7 to 13 with the fourth item highlighted.
void LookupList::redraw() {
  t_.skip(0);
  if (t_.eof()) t_.go_top();
  if (t_.eof()) {
    page_.clear();
    h_ = 0;
    draw_all();
    return;
  }
  long cur = t_.recno();
  int at = shape_.start_middle ? (shape_.items - 1) / 2 : 0;
  long first = cur;
  for (int i = 0; i < at; ++i) first = prev_of(first);
  fill_from(first);
  // With fewer records than items the page repeats; the current record stands at AT all the
  // same, since the page was counted back from it.
  h_ = std::min(at, static_cast<int>(page_.size()) - 1);
  draw_all();
}

void LookupList::redraw_current() {
  if (page_.empty()) return;
  // The same record may stand on other items of a short table; they are drawn again too.
  for (int i = 0; i < static_cast<int>(page_.size()); ++i)
    if (page_[static_cast<size_t>(i)].recno == current()) draw_item(i, i == h_);
  go_current();
}

// False means the key is not one of the list's and the caller may use it; an empty list still
// takes its four keys. Within the page only two items are redrawn; at its edge the page is
// refilled.
bool LookupList::move(int key) {
  if (key != keys::kUp && key != keys::kDown && key != keys::kPgUp && key != keys::kPgDn) return false;
  if (page_.empty()) return true;
  const int n = static_cast<int>(page_.size());
  const int last = n - 1;
  switch (key) {
    case keys::kDown:
      if (h_ < last) {
        draw_item(h_, false);
        ++h_;
        draw_item(h_, true);
        go_current();
      } else {
        // Scrolls by one record: a page of 11 to 15 becomes 12 to 16 with 16 highlighted.
        fill_from(next_of(page_[0].recno, nullptr));
        h_ = static_cast<int>(page_.size()) - 1;
        draw_all();
      }
      break;
    case keys::kUp:
      if (h_ > 0) {
        draw_item(h_, false);
        --h_;
        draw_item(h_, true);
        go_current();
      } else {
        fill_from(prev_of(page_[0].recno));
        h_ = 0;
        draw_all();
      }
      break;
    case keys::kPgDn:
      if (h_ < last) {
        draw_item(h_, false);
        h_ = last;
        draw_item(h_, true);
        go_current();
      } else {
        // The old last record becomes the first, so one record stays in view: 11 to 15 becomes 15
        // to 19.
        fill_from(page_[static_cast<size_t>(last)].recno);
        h_ = static_cast<int>(page_.size()) - 1;
        draw_all();
      }
      break;
    case keys::kPgUp:
      if (h_ > 0) {
        draw_item(h_, false);
        h_ = 0;
        draw_item(h_, true);
        go_current();
      } else {
        // Counts back one less than a page, so the old first record ends up at the bottom: 11 to
        // 15 becomes 7 to 11.
        long first = page_[0].recno;
        for (int i = 0; i < shape_.items - 1; ++i) first = prev_of(first);
        fill_from(first);
        h_ = 0;
        draw_all();
      }
      break;
  }
  return true;
}

void draw_lookup_box(App& app, const LookupShape& shape,
                     const std::vector<std::pair<int, std::string>>& headings) {
  screen::Attr hdg = colours::hdg(app);
  app.scr.clear_rect(shape.top + 1, shape.left + 1, shape.bottom - 1, shape.right - 1, colours::nor(app));
  std::string chrs = {kHalf, kHalf, kHalf, kFull, kFull, kHalf, kFull, kFull};
  kr_box(app, shape.top, shape.left, shape.bottom, shape.right, chrs, hdg);
  // The headings stand on the top edge itself, so they have to be written after the box.
  for (const auto& [col, text] : headings) app.scr.say(shape.top, col, text, hdg);
  // The bottom edge was drawn again: the menu line on it must be drawn again too.
  app.vars.set("m_cmenu", std::string());
}

// Writes on the box's bottom edge, so it must follow draw_lookup_box(), which would cover it.
void draw_lookup_menu(App& app, const LookupShape& shape, const std::string& menu, int indent) {
  kr_mnu(app, shape.bottom, shape.left + indent, "", "", menu + "^", shape.right - 1, std::string(1, kHalf));
}

std::string lookup_arrows_menu() {
  return std::string("<") + glyph::kLeft + glyph::kDown + glyph::kUp + glyph::kRight + ">";
}
std::string lookup_updown_menu() { return std::string("<") + kDownGlyph + kUpGlyph + ">"; }
// Starting from a std::string matters: a char constant added straight to "pg" would be pointer
// arithmetic.
std::string lookup_page_menu() { return std::string("<") + kDownGlyph + "pg" + kUpGlyph + ">"; }

// These are the four keys move() accepts; the two must be kept in step.
std::string lookup_move_keys() {
  return {static_cast<char>(keys::kUp), static_cast<char>(keys::kDown), static_cast<char>(keys::kPgUp),
          static_cast<char>(keys::kPgDn)};
}
std::string lookup_side_keys() { return {static_cast<char>(keys::kLeft), static_cast<char>(keys::kRight)}; }

void show_field(App& app, const std::string& name, screen::Attr attr) {
  show_field_text(app, name, app.vars.text(name), attr);
}

// Does nothing for a field without a recorded place. The text is cut or padded to the field's
// width, so a shorter value wipes out the rest of a longer one: at width 5, "AB" is written with
// three blanks.
void show_field_text(App& app, const std::string& name, const std::string& text, screen::Attr attr) {
  auto places = app.slots.get<FieldPlaces>();
  if (!places) return;
  auto it = places->places.find(name);
  if (it == places->places.end()) return;
  std::string v = text;
  v.resize(static_cast<size_t>(std::max(0, it->second.width)), ' ');
  app.scr.say(it->second.row, it->second.col, v, attr);
}

// The destructor puts the earlier context back even if the dispatcher throws, so nested calls
// unwind correctly. That context may be null, which f2_context() reads as no word.
void run_f2_with_context(App& app, const std::string& word) {
  auto before = app.slots.get<F2Context>();
  app.slots.set(std::make_shared<F2Context>(F2Context{word}));
  struct Back {
    App& app;
    std::shared_ptr<F2Context> before;
    ~Back() { app.slots.set(before); }
  } back{app, before};
  if (app.f2_dispatcher) app.f2_dispatcher(app);
}

// The binding keeps its own copy of WORD but only a reference to the app, so it must not outlive
// it.
void bind_f2_with_context(App& app, const std::string& word) {
  app.kb.bind(keys::kF2, [&app, word] { run_f2_with_context(app, word); });
}

std::string f2_context(const App& app) {
  auto c = app.slots.get<F2Context>();
  return c ? c->word : std::string();
}

}  // namespace krev::ui
