// The look-up list: the circular list of table records in a box on which every F2 look-up
// window is built (countries, postcodes, the N&A directory, centre codes and flags, condition
// snippets, member codes). The list shows the selected records of one table in its current
// order and filter; the look-up that owns it draws each item, builds its menu and answers its
// own keys, while the list does the moving:
//
//   - items are drawn from the first inner row down, one record after another; after the
//     table's last record the list goes on with its first, so a table with fewer records than
//     items repeats; the item of the table's last record is drawn with `last` set (the look-up
//     fills its empty columns with underscores there, to show where the list wraps);
//   - on opening (and after redraw(), which a change of order or a find calls) the current
//     record stands on the middle item, INT((n - 1) / 2) + 1 counted from 1, or on the first
//     item when the list says so;
//   - Down with the highlight above the last item redraws only the two items concerned; on the
//     last item the whole list is drawn one record further on, the highlight staying there; Up
//     is the mirror image. PgDn moves the highlight to the last item, and from the last item
//     pages on by n - 1 records (the highlighted record becomes the first item); PgUp is the
//     mirror image. Every full redraw, and every scroll at the first or last item, discards the
//     keys typed ahead, so a held-down key stops at each page;
//   - between keys the table stands on the highlighted record.
//
// A table with no record passing its filter shows the list empty ("nothing to list" on the
// middle row); the moving keys then do nothing and the look-up is left with Esc, Enter or X as
// usual (see empty()).
//
// The box (draw_lookup_box) has lower half blocks along its top and bottom edges and full
// blocks down its sides and in its bottom corners, in the heading colour, with the column
// headings in its top edge; the key menu stands in its bottom edge (draw_lookup_menu).
//
// Contract: the table must stay open for the list's life; the owner may move the record pointer
// between keys only through the list (current(), go_current(), refill()).
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/screen/screen.h"
#include "platform/table/table.h"
#include "ui/app.h"

namespace krev::ui {

// Where a look-up's box stands and how its items are laid out.
struct LookupShape {
  int top = 0, left = 0, bottom = 6, right = 63;  // the outer frame (edges included)
  int items = 5;                                   // items on a page
  int rows_per_item = 1;
  bool start_middle = true;  // false: the current record opens on the first item
};

class LookupList {
 public:
  // Draws the current record of the table as the item whose first row is ROW; HIGHLIGHTED for
  // the highlighted item, LAST when the record is the table's last in the current order.
  using DrawItem = std::function<void(int row, bool highlighted, bool last)>;

  LookupList(App& app, table::Table& t, LookupShape shape, DrawItem draw);

  // Draws the whole list with the table's current record (the first record when the table
  // stands past its end) on the first position: the middle item, or the first one.
  void redraw();
  // Draws the highlighted item again (after a change to its record).
  void redraw_current();
  // Handles the arrow and page keys of the list (key codes of platform/keys: kUp, kDown, kPgUp,
  // kPgDn); answers false for any other key. The table is left on the highlighted record.
  bool move(int key);

  bool empty() const { return page_.empty(); }
  long current() const;  // the highlighted record's number (0 when empty)
  void go_current();     // the table to the highlighted record
  int highlight_row() const;  // the screen row of the highlighted item (its first row)
  int highlight() const { return h_; }  // the highlighted item, from 0

 private:
  struct Item {
    long recno = 0;
    bool last = false;
  };
  long next_of(long recno, bool* wrapped);
  long prev_of(long recno);
  void fill_from(long first);  // the page beginning with FIRST
  void draw_item(int i, bool highlighted);
  void draw_all();

  App& app_;
  table::Table& t_;
  LookupShape shape_;
  DrawItem draw_;
  std::vector<Item> page_;
  int h_ = 0;
};

// Draws a look-up box with HEADINGS (column, text) in its top edge and clears its inside.
void draw_lookup_box(App& app, const LookupShape& shape,
                     const std::vector<std::pair<int, std::string>>& headings);

// Draws the menu-line text MENU (hot keys between "<" and ">") in the bottom edge of SHAPE, from
// column shape.left + INDENT, its blanks and the rest of the edge up to the right corner shown
// as the half block.
void draw_lookup_menu(App& app, const LookupShape& shape, const std::string& menu, int indent = 2);

// The menu glyphs: the four arrows as one hot-key group, and "pg" between a down and an up
// arrow for PgDn and PgUp.
std::string lookup_arrows_menu();     // "<" + left, down, up, right glyphs + ">"
std::string lookup_updown_menu();     // "<" + down, up glyphs + ">"
std::string lookup_page_menu();       // "<" + down glyph + "pg" + up glyph + ">"

// The key-set characters of kr_ink for the list's keys.
std::string lookup_move_keys();       // Up, Down, PgUp, PgDn
std::string lookup_side_keys();       // Left, Right

// Screen places of the caller's fields, so that a look-up can show what it wrote into the
// caller's variables (the N&A editor sets them for its record buffer: "mccode", "mcname",
// "maddr4" ...). A name without a place is written but not shown.
struct FieldPlace {
  int row = 0, col = 0, width = 0;
};
struct FieldPlaces {
  std::map<std::string, FieldPlace> places;  // by lower-case variable name
};

// Shows the variable NAME of app.vars at its place (cut or padded to the place's width), in
// ATTR; nothing when the caller gave no place for it.
void show_field(App& app, const std::string& name, screen::Attr attr);
// Shows TEXT at the place of the variable NAME (what the variable will hold), the same way.
void show_field_text(App& app, const std::string& name, const std::string& text, screen::Attr attr);

// The context word of the F2 dispatcher ("N&A", "TR", "PA", "NT", "COMMS" or ""), which a
// screen that takes a condition gives when it binds F2 (bind_f2_with_context).
struct F2Context {
  std::string word;
};
// Binds F2 to the F2 dispatcher (app.f2_dispatcher) with the context word WORD in force while it
// runs.
void bind_f2_with_context(App& app, const std::string& word);
// Runs the F2 dispatcher with WORD as its context word (the COMMS menu choices call it).
void run_f2_with_context(App& app, const std::string& word);
// The context word in force ("" when none).
std::string f2_context(const App& app);

}  // namespace krev::ui
