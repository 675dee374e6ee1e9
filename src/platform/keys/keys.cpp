#include "platform/keys/keys.h"

#include "platform/screen/screen.h"

namespace krev::keys {

Keyboard::Keyboard(screen::Screen& screen) : screen_(screen) {}

void Keyboard::type(int code, bool raw) { buffer_.push_back(Key{code, raw}); }

void Keyboard::type(const std::string& text, bool raw) {
  for (unsigned char ch : text) buffer_.push_back(Key{ch, raw});
}

void Keyboard::type_front(const std::string& text, bool raw) {
  for (auto it = text.rbegin(); it != text.rend(); ++it)
    buffer_.push_front(Key{static_cast<unsigned char>(*it), raw});
}

void Keyboard::clear() { buffer_.clear(); }

std::optional<Key> Keyboard::next_key(int timeout_seconds) {
  if (!buffer_.empty()) {
    Key k = buffer_.front();
    buffer_.pop_front();
    return k;
  }
  screen_.refresh();
  std::optional<int> code =
      screen_.backend().read_key(timeout_seconds > 0 ? timeout_seconds * 1000 : -1);
  if (!code) return std::nullopt;
  return Key{*code, false};
}

std::optional<Key> Keyboard::read(int timeout_seconds, bool bindings) {
  for (;;) {
    std::optional<Key> k = next_key(timeout_seconds);
    if (!k) return std::nullopt;
    if (!k->raw && k->code <= kF3 && k->code >= kF10) {
      auto text = fkeys_.find(kF3 - k->code + 3);
      if (text != fkeys_.end() && !text->second.empty()) {
        // The key's text takes its place, ahead of anything typed after it.
        type_front(text->second, true);
        continue;
      }
    }
    if (bindings && !k->raw) {
      auto b = bindings_.find(k->code);
      if (b != bindings_.end()) {
        // The routine sees the key that started it as the last key. A copy of the action runs,
        // so the routine may change the bindings.
        last_key_ = k->code;
        Action action = b->second;
        action();
        continue;
      }
    }
    last_key_ = k->code;
    return k;
  }
}

void Keyboard::bind(int code, Action action) { bindings_[code] = std::move(action); }

void Keyboard::unbind(int code) { bindings_.erase(code); }

bool Keyboard::bound(int code) const { return bindings_.count(code) != 0; }

bool Keyboard::run_binding(int code) {
  auto b = bindings_.find(code);
  if (b == bindings_.end()) return false;
  Action action = b->second;
  action();
  return true;
}

void Keyboard::push_bindings() { stack_.push_back(bindings_); }

void Keyboard::pop_bindings() {
  if (stack_.empty()) return;
  bindings_ = std::move(stack_.back());
  stack_.pop_back();
}

void Keyboard::program_function_key(int n, const std::string& text) {
  if (n < 3 || n > 10) return;
  if (text.empty())
    fkeys_.erase(n);
  else
    fkeys_[n] = text;
}

std::string Keyboard::function_key_text(int n) const {
  auto it = fkeys_.find(n);
  return it == fkeys_.end() ? std::string() : it->second;
}

bool Keyboard::escape_requested() {
  if (!escape_armed_) return false;
  for (auto it = buffer_.begin(); it != buffer_.end(); ++it) {
    if (it->code == kEsc) {
      buffer_.erase(it);
      return true;
    }
  }
  // Keys waiting at the back end are looked at one by one without waiting; those before an Esc
  // join the buffer in their order, those after it stay where they are.
  while (std::optional<int> code = screen_.backend().read_key(0)) {
    if (*code == kEsc) return true;
    buffer_.push_back(Key{*code, false});
  }
  return false;
}

}  // namespace krev::keys
