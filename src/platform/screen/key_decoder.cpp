#include "platform/screen/key_decoder.h"

#include <vector>

#include "platform/keycodes/key_codes.h"

namespace krev::screen {

namespace {

constexpr char32_t kEscChar = 27;
// A sequence that runs on this long without its final character is no sequence.
constexpr size_t kLongestSequence = 32;

DecodedKey key(int code, size_t used) { return {DecodedKey::Kind::key, code, 0, used}; }
DecodedKey character(char32_t ch, size_t used) { return {DecodedKey::Kind::character, 0, ch, used}; }
DecodedKey dropped(size_t used) { return {DecodedKey::Kind::dropped, 0, 0, used}; }
DecodedKey need_more() { return {}; }
DecodedKey lone_esc() { return key(keys::kEsc, 1); }

// The key with Ctrl held, where the system has a code for it; the key itself otherwise.
int with_ctrl(int code) {
  switch (code) {
    case keys::kLeft: return keys::kCtrlLeft;
    case keys::kRight: return keys::kCtrlRight;
    case keys::kHome: return keys::kCtrlHome;
    case keys::kEnd: return keys::kCtrlEnd;
    case keys::kPgUp: return keys::kCtrlPgUp;
    case keys::kPgDn: return keys::kCtrlPgDn;
    default: return code;
  }
}

// Whether a modifier parameter (xterm's 1 + Shift 1 + Alt 2 + Ctrl 4 + Meta 8) holds Ctrl.
bool ctrl_held(int modifier) { return modifier > 1 && ((modifier - 1) & 4) != 0; }

// F1 to F10 as the system's codes (F1 is a code of its own, F2 to F10 are -1 to -9).
int function_key(int n) { return n == 1 ? keys::kF1 : -(n - 1); }

// The key of a letter that ends a cursor sequence (CSI or SS3), or 0 for none.
int cursor_letter(char32_t c) {
  switch (c) {
    case U'A': return keys::kUp;
    case U'B': return keys::kDown;
    case U'C': return keys::kRight;
    case U'D': return keys::kLeft;
    case U'H': return keys::kHome;
    case U'F': return keys::kEnd;
    case U'P': return function_key(1);
    case U'Q': return function_key(2);
    case U'R': return function_key(3);
    case U'S': return function_key(4);
    default: return 0;
  }
}

// The key of ESC [ N ~, or 0 for none (F11, F12 and the rest).
int tilde_number(int n) {
  switch (n) {
    case 1: case 7: return keys::kHome;
    case 2: return keys::kIns;
    case 3: return keys::kDel;
    case 4: case 8: return keys::kEnd;
    case 5: return keys::kPgUp;
    case 6: return keys::kPgDn;
    case 11: case 12: case 13: case 14: case 15: return function_key(n - 10);
    case 17: case 18: case 19: case 20: case 21: return function_key(n - 11);
    default: return 0;
  }
}

// The numbers of a parameter text "1;5" (an empty one counts as missing: -1).
std::vector<int> parameters(std::u32string_view text) {
  std::vector<int> out;
  int n = -1;
  for (char32_t c : text) {
    if (c >= U'0' && c <= U'9') {
      n = (n < 0 ? 0 : n) * 10 + static_cast<int>(c - U'0');
      if (n > 100000) n = 100000;
    } else if (c == U';') {
      out.push_back(n);
      n = -1;
    }
  }
  out.push_back(n);
  return out;
}

int param(const std::vector<int>& p, size_t i, int fallback) {
  return i < p.size() && p[i] >= 0 ? p[i] : fallback;
}

// A mouse report: a press of the first button is a click, anything else is dropped.
DecodedKey mouse(int button, bool press, size_t used) {
  const bool first_button = (button & 3) == 0 && (button & (32 | 64)) == 0;
  return first_button && press ? key(keys::kClick, used) : dropped(used);
}

// After ESC [ (INPUT starts with the ESC).
DecodedKey decode_csi(std::u32string_view in, bool no_more) {
  const size_t start = 2;
  auto unfinished = [&] { return no_more ? lone_esc() : need_more(); };
  if (in.size() <= start) return unfinished();
  const char32_t first = in[start];
  // The Linux console's F1 to F5: ESC [ [ A .. E.
  if (first == U'[') {
    if (in.size() <= start + 1) return unfinished();
    const char32_t c = in[start + 1];
    if (c >= U'A' && c <= U'E') return key(function_key(static_cast<int>(c - U'A') + 1), start + 2);
    return dropped(start + 2);
  }
  // A mouse report in the first form: ESC [ M, then the button, column and row, each + 32.
  if (first == U'M') {
    if (in.size() < start + 4) return unfinished();
    const int b = static_cast<int>(in[start + 1]) - 32;
    return mouse(b, (b & 3) != 3, start + 4);
  }
  // Parameters, intermediates, then the final character.
  size_t i = start;
  while (i < in.size() && in[i] >= 0x30 && in[i] <= 0x3F) ++i;
  const size_t params_end = i;
  // rxvt ends some sequences with "$" (Shift), which stands where an intermediate would.
  if (i < in.size() && in[i] == U'$') {
    const int k = tilde_number(param(parameters(in.substr(start, params_end - start)), 0, 0));
    return k ? key(k, i + 1) : dropped(i + 1);
  }
  while (i < in.size() && in[i] >= 0x20 && in[i] <= 0x2F) ++i;
  if (i >= in.size()) return i - start >= kLongestSequence ? dropped(i) : unfinished();
  const char32_t fin = in[i];
  const size_t used = i + 1;
  if (fin < 0x40 || fin > 0x7E) return lone_esc();  // broken off: the Esc alone
  const std::u32string_view ptext = in.substr(start, params_end - start);
  // SGR mouse reports: ESC [ < button ; column ; row, M for a press, m for a release.
  if (!ptext.empty() && ptext[0] == U'<' && (fin == U'M' || fin == U'm'))
    return mouse(param(parameters(ptext.substr(1)), 0, 0), fin == U'M', used);
  if (!ptext.empty() && (ptext[0] < U'0' || ptext[0] > U';')) return dropped(used);  // private
  const std::vector<int> p = parameters(ptext);
  switch (fin) {
    case U'~':
    case U'^':  // rxvt: with Ctrl
    case U'@': {  // rxvt: with Ctrl and Shift
      const int k = tilde_number(param(p, 0, 0));
      if (!k) return dropped(used);
      const bool ctrl = fin != U'~' || ctrl_held(param(p, 1, 1));
      return key(ctrl ? with_ctrl(k) : k, used);
    }
    case U'Z': return key(keys::kShiftTab, used);
    // rxvt's Shift-arrows.
    case U'a': return key(keys::kUp, used);
    case U'b': return key(keys::kDown, used);
    case U'c': return key(keys::kRight, used);
    case U'd': return key(keys::kLeft, used);
    default: break;
  }
  if (const int k = cursor_letter(fin)) {
    const bool ctrl = ctrl_held(param(p, 1, 1));
    return key(ctrl ? with_ctrl(k) : k, used);
  }
  return dropped(used);  // focus reports, the keypad's 5 and whatever else
}

// After ESC O (INPUT starts with the ESC).
DecodedKey decode_ss3(std::u32string_view in, bool no_more) {
  const size_t start = 2;
  size_t i = start;
  // Some terminals put a modifier here (ESC O 5 C, ESC O 1;5P).
  while (i < in.size() && ((in[i] >= U'0' && in[i] <= U'9') || in[i] == U';')) ++i;
  if (i >= in.size()) {
    if (i - start >= kLongestSequence) return dropped(i);
    return no_more ? lone_esc() : need_more();
  }
  const char32_t fin = in[i];
  const size_t used = i + 1;
  if (fin < 0x20 || fin > 0x7E) return lone_esc();
  const std::vector<int> p = parameters(in.substr(start, i - start));
  const int modifier = p.size() > 1 ? param(p, 1, 1) : param(p, 0, 1);
  if (const int k = cursor_letter(fin)) return key(ctrl_held(modifier) ? with_ctrl(k) : k, used);
  switch (fin) {
    // rxvt's Ctrl-arrows.
    case U'a': return key(keys::kUp, used);
    case U'b': return key(keys::kDown, used);
    case U'c': return key(keys::kCtrlRight, used);
    case U'd': return key(keys::kCtrlLeft, used);
    // The keypad in application mode.
    case U'M': return key(keys::kEnter, used);
    case U'j': return character(U'*', used);
    case U'k': return character(U'+', used);
    case U'l': return character(U',', used);
    case U'm': return character(U'-', used);
    case U'n': return character(U'.', used);
    case U'o': return character(U'/', used);
    case U'X': return character(U'=', used);
    default: break;
  }
  if (fin >= U'p' && fin <= U'y') return character(U'0' + (fin - U'p'), used);
  return dropped(used);
}

}  // namespace

DecodedKey decode_key(std::u32string_view in, bool no_more) {
  if (in.empty()) return need_more();
  const char32_t c = in[0];
  if (c != kEscChar) {
    if (c == 10 || c == 13) return key(keys::kEnter, 1);
    if (c == 8 || c == 127) return key(keys::kBackspace, 1);
    // Ctrl+A, Ctrl+D and Ctrl+X share their codes with Home, the right arrow and the down
    // arrow, which come as sequences of their own: these three are told apart so that the
    // browse window can give them their meaning.
    if (c == 1 || c == 4 || c == 24) return key(keys::ctrl_letter(static_cast<char>('a' + c - 1)), 1);
    if (c < 32) return key(static_cast<int>(c), 1);  // Tab and the other Ctrl keys
    return character(c, 1);
  }
  if (in.size() == 1) return no_more ? lone_esc() : need_more();
  switch (in[1]) {
    case U'[': return decode_csi(in, no_more);
    case U'O': return decode_ss3(in, no_more);
    case kEscChar: {
      // Alt with a key: ESC before the key's own sequence (rxvt); the Alt is dropped.
      if (in.size() == 2) return no_more ? lone_esc() : need_more();
      if (in[2] != U'[' && in[2] != U'O') return lone_esc();
      DecodedKey inner = decode_key(in.substr(1), no_more);
      if (inner.kind == DecodedKey::Kind::need_more) return inner;
      if (inner.kind == DecodedKey::Kind::key && inner.code == keys::kEsc && inner.used == 1)
        return lone_esc();
      inner.used += 1;
      return inner;
    }
    default: return lone_esc();  // Esc, then a typed character
  }
}

}  // namespace krev::screen
