#include "platform/screen/terminal_backend.h"

#ifndef _XOPEN_SOURCE_EXTENDED
#define _XOPEN_SOURCE_EXTENDED 1
#endif
#include <curses.h>
#include <langinfo.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/keycodes/key_codes.h"
#include "platform/screen/cp437.h"

namespace krev::screen {

namespace {

// The screen font draws the menus' arrow option characters as arrows: left 0xAE, right 0xAF
// and up 0xEF; every other byte is its code page 437 glyph.
char32_t screen_glyph(uint8_t b) {
  switch (b) {
    case 0xAE: return U'\u2190';
    case 0xAF: return U'\u2192';
    case 0xEF: return U'\u2191';
    default: return cp437::to_unicode(b);
  }
}

// Screen colour numbers (black, blue, green, cyan, red, magenta, brown, white) to curses'.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// A stand-in from ASCII for a glyph a terminal without UTF-8 cannot show.
wchar_t ascii_stand_in(char32_t u) {
  if (u < 0x80) return static_cast<wchar_t>(u);
  if (u >= 0x2500 && u <= 0x257F) {
    if (u == 0x2500 || u == 0x2550) return L'-';
    if (u == 0x2502 || u == 0x2551) return L'|';
    return L'+';
  }
  if (u >= 0x2580 && u <= 0x259F) return L'#';
  return L'?';
}

}  // namespace

struct TerminalBackend::Impl {
  SCREEN* term = nullptr;
  Grid picture;
  int cur_r = -1, cur_c = -1;
  bool have_picture = false;
  bool colour = false;
  bool sixteen = false;   // 16 colours: bright colours as colours 8-15
  std::vector<bool> pair_made;
  short pair_for(Attr a) {
    if (!colour) return 0;
    int fg = a.fg & 15, bg = a.bg & 15;
    if (!sixteen) {
      fg &= 7;
      bg &= 7;
    }
    int n = sixteen ? 1 + fg * 16 + bg : 1 + fg * 8 + bg;
    if (n >= COLOR_PAIRS) return 0;
    if (!pair_made[n]) {
      short cf = kCursesColour[fg & 7] + ((fg & 8) ? 8 : 0);
      short cb = kCursesColour[bg & 7] + ((bg & 8) ? 8 : 0);
      init_pair(static_cast<short>(n), cf, cb);
      pair_made[n] = true;
    }
    return static_cast<short>(n);
  }
  attr_t attrs_for(Attr a) const {
    if (!colour) return (a.bg & 7) == 7 ? A_REVERSE : A_NORMAL;
    if (!sixteen && (a.fg & 8)) return A_BOLD;
    return A_NORMAL;
  }
};

TerminalBackend::TerminalBackend() : impl_(new Impl) {
  std::setlocale(LC_ALL, "");
  const char* cs = nl_langinfo(CODESET);
  utf8_ = cs && (std::strcmp(cs, "UTF-8") == 0 || std::strcmp(cs, "utf8") == 0);
  impl_->term = newterm(nullptr, stdout, stdin);
  if (!impl_->term) {
    delete impl_;
    impl_ = nullptr;
    throw TerminalError("This terminal cannot be used for the screen (is TERM set?).");
  }
  set_term(impl_->term);
  set_escdelay(25);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  mousemask(BUTTON1_CLICKED | BUTTON1_PRESSED, nullptr);
  mouseinterval(0);
  if (has_colors()) {
    start_color();
    impl_->colour = true;
    impl_->sixteen = COLORS >= 16 && COLOR_PAIRS >= 257;
    impl_->pair_made.assign(static_cast<size_t>(std::max(COLOR_PAIRS, 1)), false);
  }
  curs_set(0);
}

TerminalBackend::~TerminalBackend() {
  if (!impl_) return;
  curs_set(1);
  endwin();
  delscreen(impl_->term);
  delete impl_;
}

int TerminalBackend::max_rows() const { return LINES; }
int TerminalBackend::max_cols() const { return COLS; }

bool TerminalBackend::fits() const {
  return impl_->picture.rows() <= LINES && impl_->picture.cols() <= COLS;
}

void TerminalBackend::draw() {
  erase();
  const Grid& g = impl_->picture;
  if (!fits()) {
    std::string msg = "Krev needs a window of at least " + std::to_string(g.cols()) +
                      " columns by " + std::to_string(g.rows()) +
                      " rows.  Please make this window larger.";
    // Wrapped at blanks to the terminal's width.
    size_t width = static_cast<size_t>(std::max(COLS, 1));
    int r = 0;
    while (!msg.empty() && r < LINES) {
      size_t n = msg.size() <= width ? msg.size() : msg.rfind(' ', width);
      if (n == std::string::npos || n == 0) n = std::min(width, msg.size());
      mvaddnstr(r++, 0, msg.c_str(), static_cast<int>(n));
      msg.erase(0, n);
      msg.erase(0, msg.find_first_not_of(' ') == std::string::npos ? msg.size() : msg.find_first_not_of(' '));
    }
    curs_set(0);
    refresh();
    return;
  }
  for (int r = 0; r < g.rows(); ++r) {
    for (int c = 0; c < g.cols(); ++c) {
      const Cell& cell = g.at(r, c);
      char32_t u = cell.ch == 0 ? U' ' : screen_glyph(cell.ch);
      wchar_t w[2] = {utf8_ ? static_cast<wchar_t>(u) : ascii_stand_in(u), L'\0'};
      cchar_t cc;
      setcchar(&cc, w, impl_->attrs_for(cell.attr), impl_->pair_for(cell.attr), nullptr);
      mvadd_wch(r, c, &cc);  // the bottom-right cell may report an error; it is drawn
    }
  }
  if (impl_->cur_r >= 0 && impl_->cur_c >= 0) {
    move(impl_->cur_r, impl_->cur_c);
    curs_set(1);
  } else {
    curs_set(0);
  }
  refresh();
}

void TerminalBackend::present(const Grid& picture, int cursor_row, int cursor_col) {
  impl_->picture = picture;
  impl_->cur_r = cursor_row;
  impl_->cur_c = cursor_col;
  impl_->have_picture = true;
  draw();
}

void TerminalBackend::bell() { beep(); }

void TerminalBackend::set_title(const std::string& title) {
  const char* term = std::getenv("TERM");
  const std::string t = term ? term : "";
  if (t.rfind("xterm", 0) != 0 && t.rfind("screen", 0) != 0 && t.rfind("tmux", 0) != 0) return;
  std::string clean;
  for (unsigned char c : title) clean += (c >= 32 && c < 127) ? static_cast<char>(c) : ' ';
  std::fputs(("\033]0;" + clean + "\007").c_str(), stdout);
  std::fflush(stdout);
}

std::optional<int> TerminalBackend::read_key(int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  // Too small a window: keys are ignored until it has been made large enough.
  while (impl_->have_picture && !fits()) {
    timeout(-1);
    wint_t ch;
    if (get_wch(&ch) == KEY_CODE_YES && ch == KEY_RESIZE) draw();
  }
  auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    int wait = -1;
    if (timeout_ms >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      wait = static_cast<int>(std::max<long long>(left.count(), 0));
    }
    timeout(wait);
    wint_t ch;
    int kind = get_wch(&ch);
    if (kind == ERR) return std::nullopt;
    if (kind == KEY_CODE_YES) {
      switch (ch) {
        case KEY_UP: return keys::kUp;
        case KEY_DOWN: return keys::kDown;
        case KEY_LEFT: return keys::kLeft;
        case KEY_RIGHT: return keys::kRight;
        case KEY_PPAGE: return keys::kPgUp;
        case KEY_NPAGE: return keys::kPgDn;
        case KEY_HOME: return keys::kHome;
        case KEY_END: return keys::kEnd;
        case KEY_IC: return keys::kIns;
        case KEY_DC: return keys::kDel;
        case KEY_BACKSPACE: return keys::kBackspace;
        case KEY_ENTER: return keys::kEnter;
        case KEY_BTAB: return keys::kShiftTab;
        case KEY_RESIZE:
          if (impl_->have_picture) {
            draw();
            while (!fits()) {  // shrunk below the picture: wait as above
              timeout(-1);
              wint_t c2;
              if (get_wch(&c2) == KEY_CODE_YES && c2 == KEY_RESIZE) draw();
            }
          }
          continue;
        case KEY_MOUSE: {
          MEVENT ev;
          if (getmouse(&ev) == OK && (ev.bstate & (BUTTON1_CLICKED | BUTTON1_PRESSED)))
            return keys::kClick;
          continue;
        }
        default:
          break;
      }
      if (ch >= static_cast<wint_t>(KEY_F(1)) && ch <= static_cast<wint_t>(KEY_F(10))) {
        int n = static_cast<int>(ch) - KEY_F(0);
        if (n == 1) return keys::kF1;
        return -(n - 1);  // F2 = -1 ... F10 = -9
      }
      const char* name = keyname(static_cast<int>(ch));
      if (name) {
        std::string s = name;
        if (s == "kLFT5") return keys::kCtrlLeft;
        if (s == "kRIT5") return keys::kCtrlRight;
        if (s == "kHOM5") return keys::kCtrlHome;
        if (s == "kEND5") return keys::kCtrlEnd;
        if (s == "kNXT5") return keys::kCtrlPgDn;
        if (s == "kPRV5") return keys::kCtrlPgUp;
      }
      continue;  // a key the system has no code for
    }
    // A character.
    if (ch == 10 || ch == 13) return keys::kEnter;
    if (ch == 8 || ch == 127) return keys::kBackspace;
    // Ctrl+A, Ctrl+D and Ctrl+X share their codes with Home, the right arrow and the down
    // arrow, which the terminal sends as keys of their own: these three are told apart so that
    // the browse window can give them their meaning.
    if (ch == 1 || ch == 4 || ch == 24) return keys::ctrl_letter(static_cast<char>('a' + ch - 1));
    if (ch < 32) return static_cast<int>(ch);  // Esc, Tab and the other Ctrl keys
    if (auto b = cp437::from_unicode(static_cast<char32_t>(ch))) return *b;
    // Without UTF-8 a byte arrives as it is: take it as code page 437.
    if (!utf8_ && ch < 256) return static_cast<int>(ch);
  }
}

}  // namespace krev::screen
