// The terminal back end: shows the screen in a text terminal through ncursesw, code page 437
// glyphs as their Unicode characters, the 16 colours, the cursor and the bell, and reads the
// keyboard (and mouse clicks) as the system's key codes. One at a time per process; the
// destructor gives the terminal back as it was.
#pragma once
#include <string>

#include "platform/screen/screen.h"
#include "platform/value/error.h"

namespace krev::screen {

// The terminal could not be taken over (no terminal, unknown terminal type).
struct TerminalError : Error {
  explicit TerminalError(const std::string& what) : Error(ErrorKind::other, what) {}
};

class TerminalBackend : public Backend {
 public:
  // Takes over the terminal on standard input and output. Throws TerminalError.
  TerminalBackend();
  ~TerminalBackend() override;
  TerminalBackend(const TerminalBackend&) = delete;
  TerminalBackend& operator=(const TerminalBackend&) = delete;

  // Shows the picture. While the terminal is smaller than the picture, a message asking for a
  // larger window shows instead, and read_key waits (ignoring keys) until the window fits.
  void present(const Grid& picture, int cursor_row, int cursor_col) override;
  // Arrows, PgUp/PgDn, Home/End, Ins, Del, Backspace, Enter, Esc, Tab, Shift-Tab, F1-F10,
  // Ctrl keys and Ctrl-arrows come as their key codes, in whichever form the terminal sends
  // them (key_decoder.h); Esc alone only after kEscapeWaitMs with nothing behind it; typed
  // characters as code page 437 bytes (characters it lacks are ignored); a left click as
  // kClick.
  std::optional<int> read_key(int timeout_ms) override;
  void bell() override;
  // True when the terminal's character set is UTF-8; otherwise frames show as + - | and
  // other glyphs outside ASCII as "?".
  bool can_show_cp437() const override { return utf8_; }
  int max_rows() const override;
  int max_cols() const override;
  // Sets the terminal window's title where the terminal takes one (xterm-like terminals, tmux).
  void set_title(const std::string& title) override;

 private:
  struct Impl;
  Impl* impl_;
  bool utf8_ = false;
  void draw();
  bool fits() const;
};

}  // namespace krev::screen
