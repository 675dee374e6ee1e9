/*
 * Draws the bottom-line menus and messages and reads the single keys that answer them. kr_mnu and
 * krevmsg share the screen line through app.vars: each records what it drew and blanks the other's
 * record, so that neither skips a drawing the other may have overwritten. kr_mnu hands its wait to
 * kr_ink, which answers in gink, while krevmsg runs its own key loop and answers in m_opt and dot.
 * An F2 that is not in kr_ink's key set leads to f2::popup, where popup_choose picks an entry and
 * popup_result runs it.
 */
#include "ui/menu.h"

#include <cstdio>
#include <cstdlib>

#include "platform/keys/keys.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/scopes.h"

namespace krev::ui {

namespace {

using keys::Code;

std::string two_digits(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

bool has(const std::string& set, char c) { return set.find(c) != std::string::npos; }

// A menu-line text split into what is shown and which of its characters are hot keys.
struct MenuLine {
  std::string shown;
  std::vector<bool> hot;
};

// Keeps one flag in `hot` for each byte of `shown`, so the two must grow together. "<F>ind e<X>it"
// becomes "Find eXit" with bytes 0 and 6 hot. Text longer than the padded width is not cut.
MenuLine split_menu_line(std::string text, int lcol, int lfill, const std::string& lchar) {
  bool pad = true;
  if (!text.empty() && text.back() == '^') {
    text.pop_back();
    pad = false;
  }
  size_t lt = text.find('<'), gt = text.find('>');
  bool angles = lt != std::string::npos && gt != std::string::npos && lt < gt;
  char open = angles ? '<' : '{', close = angles ? '>' : '}';
  MenuLine line;
  bool in_segment = false;
  for (char ch : text) {
    // A mark counts only where it is expected: a second opening mark inside a segment, or a
    // closing one outside, is shown as text. A segment left open stays hot to the end of the text,
    // but not into the padding.
    if (!in_segment && ch == open) {
      in_segment = true;
    } else if (in_segment && ch == close) {
      in_segment = false;
    } else {
      line.shown += ch;
      line.hot.push_back(in_segment);
    }
  }
  if (pad) {
    // With lcol 2 and lfill 78 the width is 80 - 2 = 78, which fills columns 2 to 79.
    int width = std::max(lfill, 80) - lcol;
    while (static_cast<int>(line.shown.size()) < width) {
      line.shown += ' ';
      line.hot.push_back(false);
    }
  }
  // Runs after the padding so that the added blanks change too.
  if (!lchar.empty())
    for (size_t i = 0; i < line.shown.size(); ++i)
      if (line.shown[i] == ' ' && !line.hot[i]) line.shown[i] = lchar[0];
  return line;
}

// The pairs of a message that offer the page keys.
bool holds_pgup_pair(const std::string& msg) {
  return msg.find(std::string("pg^") + glyph::kUp) != std::string::npos ||
         msg.find(std::string("pg|") + glyph::kUp) != std::string::npos;
}
bool holds_pgdn_pair(const std::string& msg) {
  return msg.find("^Upg") != std::string::npos || msg.find("|Upg") != std::string::npos;
}

}  // namespace

// A count of zero or less rings nothing but still discards the typed-ahead keys.
void kr_beep(App& app, int ltimes) {
  app.kb.push_bindings();
  app.kb.clear_bindings();
  for (int i = 0; i < ltimes; ++i) ring_bell(app);
  app.kb.pop_bindings();
  app.kb.clear();
}

void kr_flush(App& app) {
  keys::EscapeOff escape_off(app.kb);
  app.kb.clear();
  if (app.flush_tables) app.flush_tables(app);
}

void kr_mnu(App& app, int lrow, int lcol, const std::string& lbeep, const std::string& lwait,
            const std::string& llot, int lfill, const std::string& lchar) {
  keys::EscapeOff escape_off(app.kb);
  // Cleared before the early return below, so the next krevmsg draws in full even when this menu
  // line is skipped. The bell likewise rings for a skipped line.
  app.vars.set("m_prv_msg", std::string());
  if (!lbeep.empty()) ring_bell(app);

  // Row 24, column 2, "e<X>it" and lfill 78 give "2402e<X>it78". lchar is not part of it, so a
  // call differing only in lchar counts as the same line.
  std::string identity = two_digits(lrow) + two_digits(lcol) + llot + two_digits(lfill);
  if (identity == app.vars.text("m_cmenu") && lwait.empty() && app.scr.active_window() == 0) {
    return;
  }
  app.vars.set("m_cmenu", identity);

  MenuLine line = split_menu_line(llot, lcol, lfill, lchar);
  screen::Attr hdg = colours::hdg(app), inv = colours::inv(app);
  app.scr.say(lrow, lcol, line.shown, hdg);
  int end = lcol + static_cast<int>(line.shown.size());
  // Reached only by text ending in "^", since padded text already extends to lfill or beyond. With
  // end 50 and lfill 78 it writes 29 characters, columns 50 to 78.
  if (end < lfill) {
    std::string more(static_cast<size_t>(lfill - end + 1), lchar.empty() ? ' ' : lchar[0]);
    app.scr.say(lrow, end, more, hdg);
  }
  // Taken before the hot keys are drawn over the line, so the cursor ends where the plain text
  // left it and not at the last hot key.
  int cur_r = app.scr.cursor_row(), cur_c = app.scr.cursor_col();
  for (size_t i = 0; i < line.shown.size(); ++i)
    if (line.hot[i]) app.scr.say(lrow, lcol + static_cast<int>(i), line.shown.substr(i, 1), inv);
  app.scr.move_cursor(cur_r, cur_c);

  if (!lwait.empty()) kr_ink(app, "", lwait);
}

void krevmsg(App& app, const std::string& lmsg, int lrow, int lcol, int lfin) {
  app.vars.set("m_cmenu", std::string());
  // Must be compared before m_prv_msg is overwritten on the next line.
  bool repeat = lmsg == app.vars.text("m_prv_msg");
  app.vars.set("m_prv_msg", lmsg);
  app.vars.set("m_opt", std::string(" "));
  std::string options;
  char deflt = ' ';

  screen::Attr hdg = colours::hdg(app), inv = colours::inv(app);
  int col = lcol;
  // Column 1 is a special value: columns 0 to 4 are blanked and the text starts in column 5.
  if (lcol == 1) {
    if (!repeat) app.scr.say(lrow, 0, "     ", hdg);
    col = 5;
  }
  size_t i = 0;
  if (!lmsg.empty() && lmsg[0] == '*') {
    ring_bell(app);
    i = 1;
  }
  char mark = 0;
  // A mark applies to the next character only, and of several in a row the last counts. "~Yes ^No"
  // shows "Yes No", with options "YN" and default Y. The loop also runs for a repeated message,
  // because the options, the default and the end column have to be worked out again.
  for (; i < lmsg.size(); ++i) {
    char ch = lmsg[i];
    if (ch == '^' || ch == '~' || ch == '`' || ch == '|') {
      mark = ch;
      continue;
    }
    if (!repeat) app.scr.say(lrow, col, std::string(1, ch), mark && mark != '|' ? inv : hdg);
    ++col;
    if (mark == '^' || mark == '~' || mark == '|') options += ascii_upper(ch);
    if (mark == '~') deflt = ascii_upper(ch);
    mark = 0;
  }
  if (col <= lfin)
    app.scr.say(lrow, col, std::string(static_cast<size_t>(lfin - col + 1), lcol <= 1 ? ' ' : glyph::kFill),
                hdg);
  app.scr.move_cursor(lrow, col);

  bool pgup = holds_pgup_pair(lmsg), pgdn = holds_pgdn_pair(lmsg);
  // Neither character can clash with a marked letter: "^" in the text is taken as a mark, and
  // letters are stored in upper case while PgDn is a lower-case "v".
  if (pgup) options += glyph::kPgUp;
  if (pgdn) options += glyph::kPgDn;
  if (options.empty()) {
    app.vars.set("dot", app.vars.text("m_opt"));
    return;
  }

  // A key that is itself an option, such as E, still answers with its own character; the others
  // answer "K".
  bool any_key = options.find("KEY") != std::string::npos;
  std::string chosen;
  {
    CursorScope cursor_off(app, false);
    for (;;) {
      std::optional<keys::Key> k = app.kb.read(0, false);
      if (!k) continue;
      int code = k->code;
      std::optional<char> opt;
      switch (code) {
        case keys::kF1:
          if (app.show_help) app.show_help(app);
          continue;
        case keys::kF2:
          if (app.f2_dispatcher) app.f2_dispatcher(app);
          continue;
        case keys::kIns:
          app.kb.toggle_insert();
          continue;
        case keys::kF4: case keys::kF5: case keys::kF6: case keys::kF7: case keys::kF8:
        case keys::kF9: case keys::kF10:
          // A screen's own function keys (the maintainer's F5 of the extract managers) run
          // while its message waits.
          if (app.kb.run_binding(code)) continue;
          break;
        // Without a "~" mark the default is a blank, which is normally not among the options, so
        // these keys are then refused like any other.
        case ' ': case keys::kEnter: case keys::kClick: case keys::kEsc: opt = deflt; break;
        case keys::kLeft: opt = glyph::kLeft; break;
        case keys::kRight: opt = glyph::kRight; break;
        case keys::kUp: opt = glyph::kUp; break;
        // Down and the letter U give the same option character, so a message cannot tell them
        // apart.
        case keys::kDown: opt = glyph::kDown; break;
        case keys::kPgUp: if (pgup) opt = glyph::kPgUp; break;
        case keys::kPgDn: if (pgdn) opt = glyph::kPgDn; break;
        default:
          if (code >= 1 && code <= 255) opt = ascii_upper(static_cast<char>(code));
      }
      if (opt && has(options, *opt)) {
        chosen = std::string(1, *opt);
        break;
      }
      if (any_key) {
        chosen = "K";
        break;
      }
      ring_bell(app);
    }
  }
  app.vars.set("m_opt", chosen);
  app.vars.set("dot", chosen);
}

std::string kr_ink(App& app, const std::string& lstr, const std::string& lwait) {
  const std::string esc(1, static_cast<char>(keys::kEsc));
  if (lwait.empty()) {
    kr_pop_e(app, "Kr_ink was passed a bad parameter.  Please contact Ulvan.");
    return esc;
  }
  // Text that does not start with a number counts as 0. The limit applies to each read, so a
  // refused key starts it afresh.
  int seconds = std::atoi(lwait.c_str());
  std::string key;
  {
    CursorScope cursor_off(app, false);
    // F2 is unbound on the pushed set so that this loop decides what it does; the pop after the
    // loop brings the caller's bindings back.
    app.kb.push_bindings();
    app.kb.unbind(keys::kF2);
    for (;;) {
      std::optional<keys::Key> k = app.kb.read(seconds, false);
      if (!k) {
        key.clear();
        break;
      }
      int code = k->code;
      if (code == keys::kClick) continue;
      if (code == keys::kF2)
        key = std::string(1, glyph::kF2);
      else if (code < 1 || code > 254)
        key = esc;
      else
        key = std::string(1, ascii_upper(static_cast<char>(code)));
      char c = key[0];
      // True for a key that does not simply end the wait. F1, Ins and F2 are tested by code,
      // because the conversion above may have turned them into Esc. With the set "YN", y returns
      // "Y" and q is refused; an empty set refuses no ordinary key.
      bool handled_here = code == keys::kF1 || code == keys::kIns ||
                          (code == keys::kF2 && !has(lstr, glyph::kF2)) ||
                          (!lstr.empty() && !has(lstr, c) && c != keys::kEsc && c != keys::kEnter);
      if (!handled_here) break;
      // Only reached when the set does not accept PgUp itself, as such a key has already left the
      // loop.
      if (code == keys::kPgUp && has(lstr, static_cast<char>(keys::kUp))) {
        key = std::string(1, static_cast<char>(keys::kUp));
        break;
      }
      if (code == keys::kPgDn && has(lstr, static_cast<char>(keys::kDown))) {
        key = std::string(1, static_cast<char>(keys::kDown));
        break;
      }
      if (code == keys::kF1) {
        if (app.show_help) app.show_help(app);
      } else if (code == keys::kIns) {
        app.kb.toggle_insert();
      } else if (code == keys::kF2 && f2::popup_allowed(app)) {
        f2::popup(app);
      } else {
        // Also takes F2 when the pop-up is not allowed.
        kr_beep(app);
      }
    }
    app.kb.pop_bindings();
  }
  app.vars.set("gink", key);
  return key;
}

namespace f2 {

bool popup_allowed(App& app) {
  return app.scr.cols() >= 77 && app.scr.rows() >= 24 && app.vars.number("m_sctr", 0) <= 3 &&
         !app.in_home_folder();
}

int popup_choose(App& app, const std::vector<std::string>& entries) {
  const int n = static_cast<int>(entries.size());
  // Returning here also keeps the modulo by n below from dividing by zero.
  if (n == 0) return 0;
  screen::Attr hdg = colours::hdg(app), inv = colours::inv(app);
  const screen::WindowSpec desc = screen::WindowSpec::at(5, 20, 13.5 + n, 59)
      .with_title("F2 LookUp/Calculate")
      .with_border(screen::Border::single)
      .with_attr(hdg);
  int previous = app.scr.active_window();
  int win = app.scr.open_window(desc);

  // Rows of the entries: one after another from row 2, an empty row before a Calendar that is
  // not the first entry.
  std::vector<int> rows;
  int row = 2;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && entries[i].rfind("Calendar", 0) == 0) ++row;
    rows.push_back(row++);
  }
  auto draw = [&](int current) {
    for (int i = 0; i < n; ++i) {
      screen::Attr a = i == current ? inv : hdg;
      app.scr.say(rows[i], 12, " " + std::to_string(i + 1) + " ", a);
      app.scr.say(rows[i], 15, entries[i], a);
    }
  };
  std::string hint = std::string("\x19\x18  1-") + std::to_string(n) + "  " + glyph::kEnter +
                     "  eXit";
  app.scr.say(5.5 + n, 12, hint, hdg);

  app.kb.clear();
  // -1 means undecided, because 0 is already the answer for Esc.
  int current = 0, chosen = -1;
  {
    CursorScope cursor_off(app, false);
    while (chosen < 0) {
      draw(current);
      std::optional<keys::Key> k = app.kb.read(0, false);
      if (!k) continue;
      int code = k->code;
      if (code == keys::kUp || code == keys::kLeft) {
        // Adding n - 1 steps back without going negative: with two entries, 0 becomes (0 + 1) % 2
        // = 1, the last one.
        current = (current + n - 1) % n;
      } else if (code == keys::kDown || code == keys::kRight) {
        current = (current + 1) % n;
      } else if (code == keys::kEnter || code == 'x' || code == 'X') {
        chosen = current + 1;
      } else if (code == keys::kEsc) {
        chosen = 0;
      } else if (code >= '1' && code <= '9' && code - '0' <= n) {
        chosen = code - '0';
      } else {
        ring_bell(app);
      }
    }
  }
  app.scr.close_window(win);
  // The earlier window is activated again only if it still exists.
  if (previous != 0 && app.scr.window(previous)) app.scr.activate(previous);
  return chosen;
}

void popup_result(App& app, const std::string& entry) {
  std::string text;
  double amount = 0;
  // Entries are matched by their beginning, so the trailing blanks of the names do not matter.
  if (entry.rfind("Calendar", 0) == 0) {
    if (app.calendar) text = app.calendar(app, app.vars.text("m_dmmy"));
  } else if (entry.rfind("Calculator", 0) == 0) {
    if (app.calculator) amount = app.calculator(app);
  }
  app.kb.clear();
  // An amount of 12.5 becomes "12.50"; zero leaves the text as it was.
  if (amount != 0) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", amount);
    text = buf;
  }
  app.kb.program_function_key(3, text);
}

void popup(App& app) {
  static const std::vector<std::string> kEntries = {"Calendar     ", "Calculator   "};
  int chosen = popup_choose(app, kEntries);
  // popup_choose counts from 1, hence the subtraction.
  popup_result(app, chosen > 0 ? kEntries[chosen - 1] : std::string());
}

}  // namespace f2

}  // namespace krev::ui
