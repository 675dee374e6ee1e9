// The condition-snippet look-up lu_ext1 (see krevlu.h and snippets.h).
#include <algorithm>
#include <memory>

#include "platform/keycodes/key_codes.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/krevlu.h"
#include "reference/snippets.h"
#include "ui/calendar.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/lookup_list.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::reference {

using table::Table;

namespace snippets {

// A sample reading A = B __ like this gives A = B; one without the marker comes back whole.
std::string snippet_of(std::string_view sample) {
  std::string s(sample);
  size_t at = s.find(" __");
  if (at != std::string::npos) s.resize(at);
  return rtrim(s);
}

// Padding is dropped so that it neither counts against the field's size nor separates the next
// snippet by more than one blank. The typed text gets no entry in picked_, which is how find tells
// it from selected snippets.
Selection::Selection(std::string_view typed) : text_(rtrim(std::string(typed))) {}

// For a field of 60, a text of 49 and a snippet of 10 fit exactly (49 + 1 + 10); a text of 50 does
// not. With an empty text the longest snippet is 59, while the exit path of lu_ext1 has its own
// check and takes 60.
bool Selection::can_select(const std::string& snippet, int size) const {
  return static_cast<int>(text_.size() + 1 + snippet.size()) <= size;
}

// Does not check the length: the caller asks can_select first. The span is recorded after the
// blank is added, so it points at the snippet itself: selecting + B after A gives A + B with a
// span at 2 of length 3.
void Selection::select(const std::string& snippet) {
  if (!text_.empty()) text_ += ' ';
  picked_.push_back(Span{text_.size(), snippet.size()});
  text_ += snippet;
}

// Returns an index into text_. SPAN receives the index in picked_ for a selected snippet and stays
// -1 for a match in the typed text, so unselect knows whether there is an entry to drop.
size_t Selection::find(const std::string& snippet, int* span) const {
  *span = -1;
  if (snippet.empty()) return std::string::npos;
  const std::string s = ascii_upper(text_), p = ascii_upper(snippet);
  // Goes backwards so that of several equal selections the latest is found.
  for (int i = static_cast<int>(picked_.size()) - 1; i >= 0; --i) {
    const Span& sp = picked_[static_cast<size_t>(i)];
    if (sp.len == p.size() && s.compare(sp.at, sp.len, p) == 0) {
      *span = i;
      return sp.at;
    }
  }
  // Without this the unsigned subtraction in the loop below would wrap round to a huge start
  // index.
  if (p.size() > s.size()) return std::string::npos;
  // Two stretches overlap when each begins before the other ends; stretches that merely touch do
  // not.
  auto inside_picked = [&](size_t at) {
    for (const Span& sp : picked_)
      if (at < sp.at + sp.len && sp.at < at + p.size()) return true;
    return false;
  };
  // Tests from the right end down to index 0: with 10 characters and a snippet of 3 the first
  // index tried is 7. Decrementing inside the condition lets the unsigned index stop after 0.
  for (size_t at = s.size() - p.size() + 1; at-- > 0;) {
    if (s.compare(at, p.size(), p) != 0) continue;
    const bool whole = (at == 0 || s[at - 1] == ' ') && (at + p.size() == s.size() || s[at + p.size()] == ' ');
    if (whole && !inside_picked(at)) return at;
  }
  return std::string::npos;
}

// Uses the same search as unselect, so the menu offers Unselect just when it would take something
// out.
bool Selection::can_unselect(const std::string& snippet) const {
  int span = -1;
  return find(snippet, &span) != std::string::npos;
}

// Taking + B out of A + B finds it at 2 and erases 4 characters from 1, leaving A. Taking A out
// finds it at 0 and erases 1 character, leaving the blank in front of + B.
void Selection::unselect(const std::string& snippet) {
  int span = -1;
  const size_t at = find(snippet, &span);
  if (at == std::string::npos) return;
  const size_t from = at > 0 ? at - 1 : at;
  const size_t gone = snippet.size() + (at > 0 ? 1 : 0);
  text_.erase(from, gone);
  if (span >= 0) picked_.erase(picked_.begin() + span);
  // Snippets behind the gap move left by the number of characters erased, blank included;
  // otherwise later searches would compare the wrong places.
  for (Span& sp : picked_)
    if (sp.at > at) sp.at -= gone;
}

// In DATE > [01JAN24] position 9 becomes index 8, the bracket closes at 15, and the 7 characters
// 01JAN24 come back with START at 8.
std::string date_literal(std::string_view sample, int position, int* start) {
  const std::string s(sample);
  int from = std::max(1, position) - 1;
  // A position past the end falls back to the last character. For an empty sample the index is 0,
  // where substr is still valid and gives an empty text.
  if (from >= static_cast<int>(s.size())) from = std::max(0, static_cast<int>(s.size()) - 1);
  size_t close = s.find(']', static_cast<size_t>(from));
  size_t len = close == std::string::npos || close == static_cast<size_t>(from) ? 1 : close - from;
  if (start) *start = from;
  return s.substr(static_cast<size_t>(from), len);
}

}  // namespace snippets

namespace {

// The variable the look-up fills and the place of its field on the screen. The size is 60 times
// the number of rows, because show_selection cuts the text into lines of 60.
struct Target {
  std::string var;  // lpar, minc, mseq
  int size = 60;
  int row = 0, col = 0;  // where the field shows
  int rows = 1;
};

// Any field other than MINC and MSEQ is treated as lpar, one line at the cursor's row. A place
// recorded in FieldPlaces under the variable's name replaces the default row and column, but not
// the size.
Target target_of(ui::App& app, const std::string& f) {
  Target t;
  t.var = ascii_lower(f);
  if (f == "MINC") t = {"minc", 180, 6, 15, 3};
  else if (f == "MSEQ") t = {"mseq", 120, 10, 15, 2};
  else t = {"lpar", 60, app.scr.cursor_row(), 1, 1};
  if (auto places = app.slots.get<ui::FieldPlaces>()) {
    auto it = places->places.find(t.var);
    if (it != places->places.end()) {
      t.row = it->second.row;
      t.col = it->second.col;
    }
  }
  return t;
}

// The text is filled to the field's size first: substr would throw for a later row that starts
// past the end, and the padding wipes what a longer selection left on the screen.
void show_selection(ui::App& app, const Target& t, const std::string& selection, screen::Attr a) {
  std::string s = lookup::fill(selection, t.size);
  for (int r = 0; r < t.rows; ++r) app.scr.say(t.row + r, t.col, s.substr(static_cast<size_t>(r) * 60, 60), a);
}

}  // namespace

// Opens or borrows krevext, narrows it to the kind and field, lays out the boxes round the field
// and then handles keys until the user leaves. The selection is built apart from the variable,
// which is set only at the end, so Esc discards it. Changes to the snippets themselves, dates
// included, go to the table at once and survive Esc.
void lu_ext1(ui::App& app, const std::string& kind_given) {
  const std::string f = lookup::field(app);
  const Target target = target_of(app, f);
  const std::string kind = ascii_upper(trim(kind_given));
  const bool sequence = f == "MSEQ";
  const bool maintainer = app.vars.logical("m_test");
  const screen::Attr nor = ui::colours::nor(app), inv = ui::colours::inv(app), hdg = ui::colours::hdg(app),
                     fls = ui::colours::fls(app);
  const std::string esc(1, static_cast<char>(keys::kEsc));

  ui::BindingsScope bindings(app, ui::BindingsScope::clear);
  app.kb.bind(keys::kF1, [&app] {
    if (app.show_help) app.show_help(app);
  });
  auto image = app.scr.save_image();
  // Covers the early return and exceptions. The normal way out restores the image itself and
  // resets it, after which this does nothing.
  ui::OnExit put_back([&] {
    if (image) app.scr.restore_image(image);
  });

  const int area = app.tables.selected();
  // Tells a table opened here, to be closed at the end, from one the caller already had open,
  // which stays open and gets its filter back.
  bool opened = false;
  Table* ext = app.tables.find("ext");
  if (!ext) {
    try {
      app.tables.select(0);
      ext = &app.tables.open(app.home / "krevext.dbf", {table::IndexSpec{app.home / "krevext.idx", kKrevextKey}},
                             "ext", false);
      opened = true;
    } catch (const std::exception&) {
      // The guard that puts the work area back does not exist yet at this point, so it is done by
      // hand.
      app.tables.select(area);
      ui::kr_pop_m(app, "The condition snippets (krevext) are missing from the home folder.");
      return;
    }
  }
  app.tables.select(std::string("ext"));
  const std::string old_filter = ext->filter();
  // Looks ext up by name instead of using the pointer, since trimming may have replaced the table
  // object in the meantime.
  ui::OnExit close([&] {
    if (opened) app.tables.close("ext");
    else if (Table* e = app.tables.find("ext")) e->set_filter(old_filter);
    app.tables.select(area);
  });
  ext->set_order(1);
  // Rows marked deleted stay in the list, where draw flags them with an asterisk and a maintainer
  // can recall them.
  ext->set_hide_deleted(false);
  // Everything but MSEQ, lpar included, is offered the MINC snippets.
  ext->set_filter("UPPER(TRIM(file)) == \"" + kind + "\" .and. UPPER(TRIM(field)) == \"" +
                  (sequence ? "MSEQ" : "MINC") + "\"");
  ext->go_top();

  snippets::Selection selection(app.vars.text(target.var));

  // The layout: the explanation and the list above the field when it stands low on the screen,
  // otherwise the explanation above it and the list below it.
  int items = sequence ? 5 : 6;
  // Two lines for each snippet and two for the border: 14 rows for 6 snippets, 12 for 5.
  int list_rows = items * 2 + 2;
  const std::vector<std::string> explanation =
      sequence ? std::vector<std::string>{"Select \"snippets\" to define \"sub-tot & seq\" for your extract/report.  If",
                                          "you want to sequence your extract/report on field A, then B, then C, and",
                                          "sub-total on fields A and B, your \"sub-tot & seq\" looks like \"A + B & C\"."}
               : std::vector<std::string>{
                     "Select \"snippets\" to define content - " +
                         std::string(kind == "NT" ? "the NOTEs" : kind == "TR" ? "the TRANs" : kind == "PA" ? "the P&Rs" : "the N&As") +
                         " you are interested in.",
                     "On exit, perhaps edit content and add ( )s, to get the content right."};
  const int expl_rows = static_cast<int>(explanation.size()) + 2;
  const int screen_rows = app.scr.rows();
  // Below the field when there is room for both boxes; else the explanation above the field
  // and the list below it; else both above the field.
  int list_top, expl_top;
  // Example for MSEQ at row 10 on 25 rows: below is 12, and 12 + 5 + 12 is more than 24, so both
  // boxes do not fit underneath. The list alone does (12 + 12 = 24), so it takes rows 12 to 23 and
  // the explanation rows 5 to 9.
  const int below = target.row + target.rows;
  if (below + expl_rows + list_rows <= screen_rows - 1) {
    expl_top = below;
    list_top = below + expl_rows;
  } else if (below + list_rows <= screen_rows - 1 && target.row >= expl_rows) {
    list_top = below;
    expl_top = target.row - expl_rows;
  } else if (target.row >= expl_rows + list_rows) {
    list_top = target.row - list_rows;
    expl_top = list_top - expl_rows;
  } else {
    // A field in the middle of a small screen: both boxes on its larger side, with as many
    // snippets to a page as fit there.
    const int above = target.row, under = screen_rows - below;
    const int room = std::max(above, under);
    // With a one-line field at row 12 of 25 there are 12 rows on either side; less 4 for the
    // explanation and 2 for the border, that leaves 3 snippets. The explanation then starts at row
    // 0 and the list at row 4.
    items = std::max(1, (room - expl_rows - 2) / 2);
    list_rows = items * 2 + 2;
    expl_top = above >= under ? std::max(0, target.row - expl_rows - list_rows) : below;
    list_top = expl_top + expl_rows;
  }
  for (int r = 0; r < screen_rows; ++r)
    if (r < target.row || r >= target.row + target.rows) app.scr.clear_rect(r, 0, r, app.scr.cols() - 1, nor);
  ui::kr_box(app, expl_top, 1, expl_top + expl_rows - 1, 78, "", hdg);
  for (size_t i = 0; i < explanation.size(); ++i)
    app.scr.say(expl_top + 1 + static_cast<int>(i), 3, explanation[i], hdg);
  show_selection(app, target, selection.text(), inv);

  const ui::LookupShape shape{list_top, 1, list_top + list_rows - 1, 78, items, 2, false};
  // Draws one snippet over two lines: the sample as two halves of 40 from column 3, the
  // explanation as two of 34 from column 44, which ends at 77 inside the border. It captures ext
  // by reference, so it follows the pointer when trimming renews it.
  auto draw = [&](int row, bool hl, bool) {
    const std::string sample = lookup::fill(ext->get("sample").text(), 80);
    const std::string explan = lookup::fill(ext->get("explan").text(), 68);
    app.scr.say(row, 2, ext->deleted() ? "*" : " ", ext->deleted() ? fls : nor);
    app.scr.say(row + 1, 2, " ", nor);
    const screen::Attr a = hl ? inv : nor;
    app.scr.say(row, 3, sample.substr(0, 40), a);
    app.scr.say(row + 1, 3, sample.substr(40, 40), a);
    app.scr.say(row, 44, explan.substr(0, 34), a);
    app.scr.say(row + 1, 44, explan.substr(34, 34), a);
    if (hl) app.vars.set("ghll", static_cast<double>(row));
  };
  auto list = std::make_unique<ui::LookupList>(app, *ext, shape, draw);
  auto frame = [&] {
    ui::draw_lookup_box(app, shape, {{3, "snippets"}, {44, "explanation"}});
    list->redraw();
  };
  frame();

  std::string k;
  const int message_row = shape.bottom + 1 < screen_rows ? shape.bottom + 1 : expl_top;
  for (;;) {
    // The fields below are read from the table's current record, so the highlighted row has to be
    // made current first.
    list->go_current();
    const bool any = !list->empty();
    const std::string snippet = any ? snippets::snippet_of(ext->get("sample").text()) : std::string();
    const int d1 = any ? static_cast<int>(ext->get("date1").number()) : 0;
    const int d2 = any ? static_cast<int>(ext->get("date2").number()) : 0;
    const int d3 = any ? static_cast<int>(ext->get("date3").number()) : 0;
    // Menu text and accepted keys are extended together, so that each key is accepted just when
    // its command is shown.
    std::string menu = ui::lookup_updown_menu() + " " + ui::lookup_page_menu();
    std::string keyset = ui::lookup_move_keys() + "X" + ui::glyph::kF2;
    // A lone date is offered as D, the first of several as 1: positions 9, 0, 0 give D, while 9,
    // 25, 0 give 1 and 2.
    if (d1 > 0 && d2 + d3 != 0) menu += " <1>st-date", keyset += "1";
    if (d1 > 0 && d2 + d3 == 0) menu += " <D>ate", keyset += "D";
    if (d2 > 0) menu += " <2>nd-date", keyset += "2";
    if (d3 > 0) menu += " <3>rd-date", keyset += "3";
    // This is the only length check before the select under S below.
    if (any && selection.can_select(snippet, target.size)) menu += " <S>elect", keyset += "S";
    if (any && selection.can_unselect(snippet)) menu += " <U>nselect", keyset += "U";
    menu += " e<X>it";
    if (maintainer) {
      menu += " <A>dd<M>od<*>Del <T>rim";
      keyset += "AM*T";
      keyset += static_cast<char>(keys::kDel);
    }
    ui::draw_lookup_menu(app, shape, menu, 1);
    k = ui::kr_ink(app, keyset, "0");
    app.scr.clear_rect(message_row, 2, message_row, 77, nor);
    // Goes through unsigned char so that codes above 127 compare as positive numbers with the key
    // constants.
    const int c = static_cast<unsigned char>(k[0]);
    if (k[0] == ui::glyph::kF2) {
      ui::kr_beep(app);
      continue;
    }
    if (c == keys::kEnter || c == keys::kEsc || k == "X") {
      // Leaving by Enter or X with an empty selection takes the highlighted snippet. A field that
      // already held text counts as not empty and is left as it stands.
      if (c != keys::kEsc && selection.empty() && any) {
        if (static_cast<int>(snippet.size()) > target.size) {
          // Taking it would cut it: say why and stay.
          ui::ring_bell(app);
          app.scr.say(message_row, 2,
                      "This snippet is longer than the field (" + std::to_string(target.size) + " characters).", fls);
          continue;
        }
        selection.select(snippet);
      }
      break;
    }
    // A key that moved the highlight is done with; the loop starts again to rebuild the menu for
    // the new row.
    if (list->move(c)) continue;
    if (k == "S") {
      selection.select(snippet);
      show_selection(app, target, selection.text(), inv);
    } else if (k == "U") {
      selection.unselect(snippet);
      show_selection(app, target, selection.text(), inv);
    } else if (k == "D" || k == "1" || k == "2" || k == "3") {
      const int pos = k == "2" ? d2 : k == "3" ? d3 : d1;
      std::string sample = ext->get("sample").text();
      int start = 0;
      const std::string literal = snippets::date_literal(sample, pos, &start);
      const std::string chosen = ui::kr_caldr(app, literal);
      // Only a text of the same length is taken over, because date1 to date3 are fixed positions
      // and a longer or shorter date would shift the ones behind it.
      if (chosen != literal && chosen.size() == literal.size()) {
        sample.replace(static_cast<size_t>(start), literal.size(), chosen);
        ext->replace("sample", Value(sample));
      }
      list->redraw_current();
    } else if (maintainer && k == "A") {
      // The values are collected before the append, which brings in the new record. The copy keeps
      // file and field, so it passes the filter and appears in the list.
      std::vector<std::pair<std::string, Value>> copy;
      for (const auto& fld : ext->fields()) copy.emplace_back(fld.name, ext->get(fld.name));
      ext->append(copy);
      list->redraw();
    } else if (maintainer && k == "M") {
      std::string sample = lookup::fill(ext->get("sample").text(), 80);
      std::string explan = lookup::fill(ext->get("explan").text(), 68);
      // Both texts are edited in the halves that draw shows, at the same places, and joined again
      // on any exit but Esc.
      std::string s1 = sample.substr(0, 40), s2 = sample.substr(40), e1 = explan.substr(0, 34), e2 = explan.substr(34);
      const int row = list->highlight_row();
      ui::Form form(app);
      form.text(row, 3, s1, 40);
      form.text(row + 1, 3, s2, 40);
      form.text(row, 44, e1, 34);
      form.text(row + 1, 44, e2, 34);
      if (ui::kr_read(app, form) != ui::ReadEnd::escape)
        ext->replace({{"sample", Value(s1 + s2)}, {"explan", Value(e1 + e2)}});
      list->redraw_current();
    } else if (maintainer && (k == "*" || c == keys::kDel)) {
      // Toggles the mark, then steps down so that several rows can be marked one after another.
      if (ext->deleted()) ext->recall();
      else ext->delete_record();
      list->redraw_current();
      list->move(keys::kDown);
    } else if (maintainer && k == "T") {
      try {
        ui::kr_pack(app);
      } catch (const table::TableBusy&) {
        app.scr.say(message_row, 2, "Another user has the snippets open: they cannot be trimmed now.", fls);
      }
      // The list holds a reference to the table object it was made with, so after a trim the table
      // is looked up again and the list rebuilt on it.
      ext = app.tables.find("ext");
      ext->go_top();
      list = std::make_unique<ui::LookupList>(app, *ext, shape, draw);
      list->redraw();
    }
  }

  // The order matters: the old screen comes back first, and releasing the image keeps put_back
  // from painting over the field shown by the last line.
  app.scr.restore_image(image);
  image.reset();
  if (k == esc) return;
  app.vars.set(target.var, lookup::fill(selection.text(), target.size));
  show_selection(app, target, selection.text(), inv);
}

}  // namespace krev::reference
