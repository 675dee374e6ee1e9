// Edit fields: a Form holds the fields of a screen and reads them (the keyboard edit that every
// screen uses), and kr_read / kr_pg / kr_valid make PgUp and PgDn leave an edit only after the
// field being edited has passed its check.
//
// A field shows its value at (row, col) in the field colour (the second pair of m_clr_nor) and
// is edited as text:
//   typing     overwrites, or inserts in insert mode (Ins toggles it); a typed character that
//              the picture refuses is ignored; filling the last position leaves the field as
//              Enter does
//   Left/Right, Home/End   move in the field; Backspace and Del delete; Ctrl-Y clears to the end
//   Enter, Down, Tab       leave the field to the next one (past the last: the read ends)
//   Up, Shift-Tab          leave the field to the previous one
//   Esc                    ends the read; the field being edited keeps its old value
//   PgDn, PgUp, Ctrl-End   end the read, keeping the field's entry, without its check
// Keys are read with the key bindings in force (so F1, F2 and bound keys run their routines).
// A bound routine that changes the value of the field being edited (a look-up writing it) replaces
// what was typed into it with the new value, the cursor at the field's start.
// A field is left by Enter, Down, Up, the arrow keys' Tab forms and a full field: the entry is
// stored into the bound value, then the field's check runs; its verdict accepts (the cursor
// moves on), refuses (the cursor stays; the field's error text, when not empty, shows on row
// 24) or moves the cursor by n fields. A field whose pre-condition (when) is false is skipped.
// While a field is edited app.field_name holds its name.
//
// Pictures: "@" functions, a blank, then a template (either may be absent):
//   @!  all letters capitals       @K  the first typed character clears the field
//   @R  template literals are shown but not stored   @S<n>  a window of n columns scrolls
// Template positions: the picture letters of ui/picture.h (9 digit, # digit, blank, sign or
// point, A letter, N letter or digit, X anything, ! anything as a capital, L T/F/Y/N, Y Y/N;
// letters as code page 437 has them, accented ones included); numbers take sign and point at
// any position; any other character is a literal the cursor steps over.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/value/value.h"
#include "ui/app.h"

namespace krev::ui {

// A field check's verdict: accept, refuse, or move the cursor by n fields.
class Verdict {
 public:
  Verdict(bool ok) : kind_(ok ? kAccept : kRefuse) {}  // NOLINT: checks return true/false
  static Verdict move(int n) { return Verdict(kMove, n); }
  bool accepted() const { return kind_ == kAccept; }
  bool refused() const { return kind_ == kRefuse; }
  bool is_move() const { return kind_ == kMove; }
  int fields() const { return n_; }  // the move, for is_move()
  bool operator==(const Verdict& o) const { return kind_ == o.kind_ && n_ == o.n_; }

 private:
  enum Kind { kAccept, kRefuse, kMove };
  Verdict(Kind k, int n) : kind_(k), n_(n) {}
  Kind kind_;
  int n_ = 0;
};

class Form;

// One edit field; set up through Form and configured by chaining.
class Field {
 public:
  Field& name(std::string n);           // for app.field_name (default: the variable's name)
  Field& picture(std::string p);        // "@!", "!!9999", "@S20", "@K 99" ...
  Field& capitals();                    // the same as "@!"
  Field& first_capital();               // the character typed in the first position as a capital
  Field& stays_when_full();              // filling the last position does not leave the field: a
                                         // character typed past the end rings the bell and is
                                         // not written; Enter leaves
  Field& check(std::function<Verdict()> c);
  Field& error(const std::string& text);  // shown on row 24 when the check refuses; read then
  Field& when(std::function<bool()> w);   // the field is skipped while this is false
  Field& colour(screen::Attr a);          // instead of the field colour

  struct Impl;
  explicit Field(std::unique_ptr<Impl> impl);
  ~Field();
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// How a read ended.
enum class ReadEnd { past_last, escape, page_down, page_up, ctrl_end };

class Form {
 public:
  explicit Form(App& app);
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // A text field of WIDTH characters (0: the value's length, or the template's). The value
  // comes back padded with blanks to the field's length.
  Field& text(double row, double col, std::string& value, int width = 0);
  // A number field; the template (e.g. "9999999.99", "99") gives width and decimals; without
  // one, WIDTH digits and no decimals.
  Field& number(double row, double col, double& value, const std::string& picture = "",
                int width = 10);
  // A date field, typed as dd/mm/yyyy; an entry that is not a date is refused.
  Field& date(double row, double col, Date& value);
  // A logical field of one character: T/F, or Y/N with the picture "Y".
  Field& logical(double row, double col, bool& value, const std::string& picture = "L");
  // A field for the variable NAME of app.vars, of the type of its current value (text when it
  // has none); named after it.
  Field& var(double row, double col, const std::string& name, const std::string& picture = "",
             int width = 0);

  size_t size() const { return fields_.size(); }
  void clear();  // removes the fields

  // Shows every field, then edits them from the first until the read ends.
  ReadEnd read();
  // Shows the fields without editing them.
  void show();

 private:
  App& app_;
  std::vector<std::unique_ptr<Field>> fields_;
  Field& add(std::unique_ptr<Field::Impl> impl);
};

// Reads FORM with PgDn and PgUp bound to type Enter followed by the page key (as raw keys), so
// that the field being edited is left, and checked, first; the cursor is shown meanwhile. The
// previous key bindings and cursor are put back afterwards.
ReadEnd kr_read(App& app, Form& form);

// The common return of field checks: a true verdict binds PgDn and PgUp to Enter followed by the
// page key; any other rings the bell, clears the type-ahead and binds them to Enter alone.
Verdict kr_pg(App& app, Verdict lok);

// A check given as a condition (evaluated by the caller): accepted when it holds or when the
// last key was Esc, F1 or F2; the verdict goes through kr_pg.
Verdict kr_valid(App& app, bool condition);

// The exemption of every field check: the last key was Esc, F1 or F2.
bool check_exempt(const App& app);

}  // namespace krev::ui
