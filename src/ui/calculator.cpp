/*
 * Runs the on-screen adding machine: keys change a Calculation, and the window is redrawn from it
 * after each calculating key. kr_calcr loads the saved tape, loops over keys from kr_ink, passes
 * them to Calculation::press and rings the bell when the outcome is not taken, then saves the tape
 * again. Calculation does the arithmetic without touching the screen, while CalculatorWindow only
 * draws what it is given. Scoped objects hide the cursor and own the window, so both are put back
 * when the inner blocks end.
 */
#include "ui/calculator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/keys/keys.h"
#include "platform/value/mem_file.h"
#include "ui/calendar.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"

namespace krev::ui {

namespace {

constexpr const char* kTapeFile = "Kr_calc.mem";
constexpr const char* kOperators = "+-*/^=";

// Halves round away from zero, judged on the binary value: 1.005 * 100 falls just under 100.5, so
// it gives 1.00. Adding 0.0 would not be needed for -0.004, which rounds to -0.0 and is replaced
// by the test below.
double round2(double x) {
  double r = std::round(x * 100.0) / 100.0;
  return r == 0 ? 0.0 : r;  // never a negative zero
}

// Both limits are allowed themselves; infinity and NaN fail through isfinite.
bool in_bounds(double x) { return std::isfinite(x) && x <= kLargestResult && x >= -kLargestResult; }

bool is_operator(char c) { return c != '\0' && std::string(kOperators).find(c) != std::string::npos; }

// WIDTH is a minimum, padded on the left. The lowest allowed number, -999999999.99, is exactly 13
// characters, so the tape column of 13 always lines up.
std::string two_decimals(double x, int width) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.2f", width, x);
  return buf;
}

int digits_of(const std::string& entry) {
  return static_cast<int>(std::count_if(entry.begin(), entry.end(),
                                        [](char c) { return c >= '0' && c <= '9'; }));
}

// The calculator window and its drawing; the window is the active target while it is open.
class CalculatorWindow {
 public:
  explicit CalculatorWindow(App& app) : app_(app) {
    screen::WindowSpec desc;
    desc.top = 2;
    desc.left = 39;
    // The bottom edge is fractional (22.2), which is why move() compares it with a limit that is
    // fractional too.
    desc.bottom = 2 + 19.2 + 1;
    desc.right = 39 + 23 + 1;
    desc.border = screen::Border::single;
    desc.attr = colours::hdg(app);
    id_ = app.scr.open_window(desc);
    app.scr.clear(desc.attr);
  }
  ~CalculatorWindow() { app_.scr.close_window(id_); }
  CalculatorWindow(const CalculatorWindow&) = delete;
  CalculatorWindow& operator=(const CalculatorWindow&) = delete;

  void draw_frame() {
    const int right = app_.scr.cols() - 1;
    for (double r : {7.0, 9.0, 17.0}) kr_box(app_, r, 0, r, right);
    for (double c : {5.0, 8.0, 11.0, 14.0}) kr_box(app_, 9, c, 17, c);
    screen::Attr nor = colours::nor(app_);
    const char* legend[] = {"7  8  9  +  -", "4  5  6  *  /", "1  2  3  ^  =", "0  .  C  !  Bsp"};
    for (int i = 0; i < 4; ++i) {
      const std::string text = legend[i];
      for (size_t k = 0; k < text.size(); ++k)
        if (text[k] != ' ') app_.scr.say(10 + 2 * i, 4 + static_cast<double>(k), text.substr(k, 1), nor);
    }
    app_.scr.say(14, 17, glyph::kEnter, nor);
    kr_mnu(app_, 18, 6, "", "", "<\x1B\x1A\x18\x19>  e<X>it^", 0);
  }

  void draw_tape(const Calculation& calc) {
    const int right = app_.scr.cols() - 1;
    screen::Attr hdg = colours::hdg(app_), nor = colours::nor(app_), fls = colours::fls(app_);
    for (int slot = 1; slot <= 7; ++slot) {
      // Slot 1, the newest, lands on row 6 just above the rule and slot 7 on row 0, so the tape
      // reads downwards in time.
      const int row = 7 - slot;
      // Cleared before the empty test, so that C also wipes lines drawn earlier.
      app_.scr.clear_rect(row, 0, row, right, hdg);
      const TapeSlot& s = calc.tape[slot - 1];
      if (s.empty()) continue;
      app_.scr.say(row, 4, two_decimals(s.number, 13), s.number < 0 ? fls : nor);
      app_.scr.say(row, 19, std::string(1, s.sign), nor);
    }
  }

  void draw_entry(const Calculation& calc) {
    std::string shown = calc.entry;
    // Padding to the entry's full 12 characters right-aligns it and overwrites what a longer entry
    // left behind.
    if (shown.size() < 12) shown.insert(0, 12 - shown.size(), ' ');
    app_.scr.say(8, 4, shown, colours::nor(app_));
  }

  // Moves the window one row or column, keeping it whole on the screen.
  void move(int drow, int dcol) {
    const screen::WindowSpec* w = app_.scr.window(id_);
    if (!w) return;
    double top = w->top + drow, left = w->left + dcol, bottom = w->bottom + drow,
           right = w->right + dcol;
    // The 0.99 makes room for the fractional bottom edge: on a 25-row screen the limit is 24.99,
    // so the window may go from 22.2 down to 24.2 but not to 25.2. A move that would cross an edge
    // is dropped whole.
    if (top < 0 || left < 0 || bottom > app_.scr.main_rows() - 1 + 0.99 ||
        right > app_.scr.main_cols() - 1)
      return;
    app_.scr.move_window(id_, top, left, bottom, right);
  }

 private:
  App& app_;
  int id_ = 0;
};

// Hides the cursor for the calculator's time.
class CursorHidden {
 public:
  // The old cursor state is read in the initialiser list, before the body hides the cursor; the
  // destructor depends on that order.
  explicit CursorHidden(App& app) : app_(app), was_(app.scr.cursor_shown()) { app.scr.show_cursor(false); }
  ~CursorHidden() { app_.scr.show_cursor(was_); }
  CursorHidden(const CursorHidden&) = delete;
  CursorHidden& operator=(const CursorHidden&) = delete;

 private:
  App& app_;
  bool was_;
};

}  // namespace

void Calculation::clear() {
  tape.fill(TapeSlot{});
  result = 0;
  // With result 0 and a pending +, the first number typed simply becomes the result.
  pending = '+';
  entry.clear();
}

Calculation::Outcome Calculation::press(char key) {
  auto scroll_in = [this](double number, char sign) {
    // Copies from the oldest slot backwards, so no line is overwritten before it has moved; the
    // line in the last slot drops off.
    for (size_t i = tape.size() - 1; i > 0; --i) tape[i] = tape[i - 1];
    tape[0] = TapeSlot{number, sign};
  };
  if (key == 'C' || key == 'c') {
    clear();
    return Outcome::taken;
  }
  if ((key >= '0' && key <= '9') || key == '.') {
    const bool point = entry_has_point();
    if (key == '.' && point) return Outcome::refused;
    // Without a point only digits are limited, to nine, and a point still fits after them. With a
    // point the whole entry is limited to 12 characters, so 123456789. has room for two decimals.
    const bool room = point ? entry.size() < 12 : (key == '.' || digits_of(entry) < 9);
    if (!room) return Outcome::refused;
    entry += key;
    return Outcome::taken;
  }
  if (key == static_cast<char>(keys::kBackspace)) {
    if (!entry.empty()) entry.pop_back();
    return Outcome::taken;
  }
  if (key == '!') {
    // Works on the result, not on the entry: a number being typed stays there and joins the
    // negated result at the next operator. round2 keeps the negation of 0 from becoming -0.
    result = round2(-result);
    scroll_in(result, '=');
    pending = '=';
    return Outcome::taken;
  }
  if (key == static_cast<char>(keys::kEnter)) key = '=';
  if (!is_operator(key)) return Outcome::refused;
  // Nothing is calculated or put on the tape here; only the operator waiting for the next number
  // changes.
  if (entry.empty()) {
    pending = key;
    return Outcome::taken;
  }

  // The entry holds only digits and at most one point, so strtod reads all of it; a lone "." gives
  // 0.
  const double value = std::strtod(entry.c_str(), nullptr);
  // After "!" (pending "="), the number joins the kept result as after a result line.
  const char op = pending == '=' ? '+' : pending;
  double next = result;
  switch (op) {
    case '+': next = result + value; break;
    case '-': next = result - value; break;
    case '*': next = result * value; break;
    case '/':
      // The refusals in this switch return before the tape, result or entry is changed, so the
      // user can correct the entry and go on: 10/0=b4= ends at 2.50.
      if (value == 0) return Outcome::refused;
      next = result / value;
      break;
    case '^':
      // Zero to a negative power would be infinite, and is refused here rather than counted as out
      // of range.
      if (result == 0 && value < 0) return Outcome::refused;
      next = std::pow(result, value);
      // NaN comes from a negative result raised to a fraction, such as -8^.5. An overflow like
      // 9^999 is infinite instead and goes on to the bounds test.
      if (std::isnan(next)) return Outcome::refused;
      break;
  }
  Outcome outcome = Outcome::taken;
  // Only the tape line is rounded; the calculation above used the entry as typed. 2*1.005=
  // therefore shows 1.00 on the tape and gives 2.01.
  scroll_in(round2(value), op);
  next = std::isfinite(next) ? round2(next) : next;
  // Tested after rounding, so 999999999.994 still passes as 999999999.99. Beyond the bounds the
  // result becomes 0, but the entry is already on the tape and the key still takes effect.
  if (!in_bounds(next)) {
    next = 0;
    outcome = Outcome::out_of_range;
  }
  result = next;
  // The key pressed now waits for the next number; the operator applied above was the one from
  // before. In 12+3= the + is applied only when = arrives.
  pending = key;
  entry.clear();
  if (key == '=') {
    scroll_in(result, '=');
    pending = '+';
  }
  return outcome;
}

Calculation read_tape(const std::filesystem::path& file) {
  Vars v;
  mem_restore_adding(file, v);
  Calculation calc;
  for (int i = 1; i <= 7; ++i) {
    const Value& n = v.elem("xnums", i);
    const Value& s = v.elem("xsigns", i);
    // Missing or short arrays end the loop, and the slots read so far are kept.
    if (!v.get("xnums").is_array() || !v.get("xsigns").is_array()) break;
    if (static_cast<int>(v.get("xnums").array().size()) < i ||
        static_cast<int>(v.get("xsigns").array().size()) < i)
      break;
    // A skipped slot stays empty in its own place; later lines do not move up.
    if (!n.is_number() || !s.is_text() || s.text().size() != 1) continue;
    const char sign = s.text()[0];
    // A saved empty slot is recognised by its blank sign, since kEmptyTapeSlot itself lies within
    // the bounds.
    if (!is_operator(sign) || !in_bounds(n.number())) continue;
    calc.tape[i - 1] = TapeSlot{round2(n.number()), sign};
  }
  const Value& r = v.get("xcalc_resu");
  if (r.is_number() && in_bounds(r.number())) calc.result = round2(r.number());
  return calc;
}

void write_tape(const std::filesystem::path& file, const Calculation& calc) {
  Vars v;
  Array nums = Array::one(7), signs = Array::one(7);
  for (int i = 1; i <= 7; ++i) {
    const TapeSlot& s = calc.tape[i - 1];
    nums.at(i) = Value(s.empty() ? kEmptyTapeSlot : s.number);
    signs.at(i) = Value(std::string(1, s.empty() ? ' ' : s.sign));
  }
  v.set("xnums", Value(std::move(nums)));
  v.set("xsigns", Value(std::move(signs)));
  v.set("xcalc_resu", Value(calc.result));
  mem_save(file, v);
}

bool kr_calcr(App& app, double& lfinal_result) {
  // Checked before anything is opened or read, so a refusal leaves the tape file and LFINAL_RESULT
  // alone.
  if (app.scr.cols() < 77 || app.scr.rows() < 24) {
    ring_bell(app);
    app.vars.set("gink", std::string(1, static_cast<char>(keys::kEsc)));
    return false;
  }
  ModuleScope module(app, "kr_calcr");
  const std::filesystem::path file = app.path(kTapeFile);
  Calculation calc;
  std::string trouble;
  std::error_code ec;
  // With an error code, exists() answers false instead of throwing, so a path that cannot be
  // examined starts an empty tape without a message.
  if (std::filesystem::exists(file, ec)) {
    try {
      calc = read_tape(file);
    } catch (const std::runtime_error&) {
      trouble = "The calculator tape " + std::string(kTapeFile) +
                " could not be read, so the calculator starts a new tape.";
    }
  }

  bool handed_back = false;
  {
    CursorHidden cursor(app);
    // Noted before the calculator window opens and takes over as the active one.
    const int previous = app.scr.active_window();
    app.vars.set("m_cmenu", "");
    {
      CalculatorWindow win(app);
      win.draw_frame();
      win.draw_tape(calc);
      win.draw_entry(calc);
      if (!trouble.empty()) kr_pop_m(app, trouble);
      calc.pending = '+';
      calc.entry.clear();

      const std::string base = std::string("0123456789C+-*/=^X!") +
                               static_cast<char>(keys::kBackspace) +
                               static_cast<char>(keys::kUp) + static_cast<char>(keys::kDown) +
                               static_cast<char>(keys::kLeft) + static_cast<char>(keys::kRight);
      for (;;) {
        // The point is offered only while the entry has none, so the set is worked out again for
        // each key: Backspace or an operator can bring the point back.
        std::string k = kr_ink(app, calc.entry_has_point() ? base : base + ".", "0");
        if (k.empty()) continue;
        const char key = k[0];
        if (key == static_cast<char>(keys::kEsc)) break;
        if (key == 'X') {
          handed_back = true;
          break;
        }
        if (key == static_cast<char>(keys::kUp) || key == static_cast<char>(keys::kDown) ||
            key == static_cast<char>(keys::kLeft) || key == static_cast<char>(keys::kRight)) {
          win.move(key == keys::kUp ? -1 : key == keys::kDown ? 1 : 0,
                   key == keys::kLeft ? -1 : key == keys::kRight ? 1 : 0);
          continue;
        }
        if (calc.press(key) != Calculation::Outcome::taken) ring_bell(app);
        win.draw_tape(calc);
        win.draw_entry(calc);
      }
    }
    // By now the calculator window has closed; the earlier window is activated only if it still
    // exists.
    if (previous != 0 && app.scr.window(previous)) app.scr.activate(previous);
    app.vars.set("m_cmenu", "");
  }
  // Saved after the window has closed and the cursor is back, so a failure message appears over
  // the caller's screen. The result is still handed back.
  try {
    write_tape(file, calc);
  } catch (const std::runtime_error&) {
    kr_pop_e(app, "The calculator tape " + std::string(kTapeFile) + " could not be saved.");
  }
  if (handed_back) lfinal_result = calc.result;
  return handed_back;
}

void install_calendar_and_calculator(App& app) {
  app.calendar = [](App& a, const std::string& dmmy) { return kr_caldr(a, dmmy); };
  // The bool from kr_calcr is dropped, so Esc and a handed-back 0 look the same to the caller.
  app.calculator = [](App& a) {
    double result = 0;
    kr_calcr(a, result);
    return result;
  };
}

}  // namespace krev::ui
