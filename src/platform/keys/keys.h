// Keys as the system's key codes, the type-ahead buffer, key bindings with a stack, the
// programmable F3 to F10 keys and the Escape interrupt.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/keycodes/key_codes.h"

namespace krev::screen {
class Screen;
}

namespace krev::keys {

// A key taken from the buffer. A key typed by a binding is "raw": it does not start a binding
// again when it is read.
struct Key {
  int code = 0;
  bool raw = false;
};

class Keyboard {
 public:
  using Action = std::function<void()>;

  explicit Keyboard(screen::Screen& screen);

  // Type-ahead buffer. type() appends; a text is typed as its bytes (code page 437).
  void type(int code, bool raw = false);
  void type(const std::string& text, bool raw = false);
  // Puts TEXT ahead of the keys already waiting, so it is read next.
  void type_front(const std::string& text, bool raw = false);
  void clear();
  bool pending() const { return !buffer_.empty(); }

  // The next key: first from the buffer, else from the back end within TIMEOUT_SECONDS (0: no
  // limit). The screen is refreshed before waiting. A programmed function key (F3 to F10 with a
  // text) types its text and reading goes on. With BINDINGS, a bound key that is not raw runs
  // its action and reading goes on (the action sees the bound key as last_key()). A programmed
  // key or a binding typed as a raw key is delivered as it is. nullopt means the time ran out.
  std::optional<Key> read(int timeout_seconds, bool bindings);

  // The code of the key that the last read() returned (0 before any; unchanged by a time-out).
  int last_key() const { return last_key_; }
  void set_last_key(int code) { last_key_ = code; }

  // Key bindings (the keys that start a routine wherever the program waits for input).
  void bind(int code, Action action);
  void unbind(int code);
  bool bound(int code) const;
  // Runs the action bound to CODE, if any, and answers whether there was one.
  bool run_binding(int code);
  // Sets the current bindings aside on the stack; they stay in force until changed.
  void push_bindings();
  // Brings back the bindings set aside last (nothing when none are set aside).
  void pop_bindings();
  size_t binding_depth() const { return stack_.size(); }
  void clear_bindings() { bindings_.clear(); }

  // F3 (n = 3) to F10 (n = 10): a text that the key types; the empty text unprograms it.
  void program_function_key(int n, const std::string& text);
  std::string function_key_text(int n) const;

  // Insert mode of edit fields, toggled by Ins.
  bool insert_mode() const { return insert_; }
  void toggle_insert() { insert_ = !insert_; }

  // The Escape interrupt: while armed, long work calls escape_requested() at its check points;
  // it looks at the keys waiting (without blocking) and answers true when Esc is among them,
  // taking that Esc out. Other keys stay in the buffer in their order. Unarmed, it answers false
  // and takes no key.
  void arm_escape(bool on) { escape_armed_ = on; }
  bool escape_armed() const { return escape_armed_; }
  bool escape_requested();

 private:
  std::optional<Key> next_key(int timeout_seconds);

  screen::Screen& screen_;
  std::deque<Key> buffer_;
  std::map<int, Action> bindings_;
  std::vector<std::map<int, Action>> stack_;
  std::map<int, std::string> fkeys_;
  int last_key_ = 0;
  bool insert_ = false;
  bool escape_armed_ = false;
};

// Keeps the Escape interrupt off for a scope (work that must not be broken into) and puts the
// previous setting back.
class EscapeOff {
 public:
  explicit EscapeOff(Keyboard& kb) : kb_(kb), was_(kb.escape_armed()) { kb_.arm_escape(false); }
  ~EscapeOff() { kb_.arm_escape(was_); }
  EscapeOff(const EscapeOff&) = delete;
  EscapeOff& operator=(const EscapeOff&) = delete;

 private:
  Keyboard& kb_;
  bool was_;
};

}  // namespace krev::keys
