#include "platform/screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keycodes/key_codes.h"

namespace krev::screen {
namespace {

using Kind = DecodedKey::Kind;
using namespace keys;

// What a whole input decodes to, key by key, the way the back end feeds it: "E" for a lone Esc
// is only taken after the wait (NO_MORE), everything else as it comes. Keys as their codes,
// characters as 'c' + the character, dropped sequences as "-".
std::vector<std::string> decode_all(std::u32string in) {
  std::vector<std::string> out;
  while (!in.empty()) {
    DecodedKey d = decode_key(in, false);
    if (d.kind == Kind::need_more) d = decode_key(in, true);  // the wait passed: nothing more
    if (d.kind == Kind::need_more || d.used == 0 || d.used > in.size()) {
      out.push_back("stuck");
      break;
    }
    if (d.kind == Kind::key) out.push_back(std::to_string(d.code));
    else if (d.kind == Kind::character) out.push_back(std::string("c") + static_cast<char>(d.ch));
    else out.push_back("-");
    in.erase(0, d.used);
  }
  return out;
}

std::u32string u32(const std::string& s) {
  std::u32string r;
  for (unsigned char c : s) r.push_back(c);
  return r;
}

std::string k(int code) { return std::to_string(code); }

TEST(KeyDecoder, EveryTerminalsFormOfTheKeys) {
  struct Case {
    const char* bytes;
    std::vector<std::string> want;
  } cases[] = {
      // Cursor keys: CSI (normal mode) and SS3 (application mode).
      {"\x1b[A\x1b[B\x1b[C\x1b[D", {k(kUp), k(kDown), k(kRight), k(kLeft)}},
      {"\x1bOA\x1bOB\x1bOC\x1bOD", {k(kUp), k(kDown), k(kRight), k(kLeft)}},
      // Home and End in each form: xterm CSI and SS3, tmux/screen/PuTTY/Linux 1~ 4~, rxvt 7~ 8~.
      {"\x1b[H\x1b[F\x1bOH\x1bOF", {k(kHome), k(kEnd), k(kHome), k(kEnd)}},
      {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {k(kHome), k(kEnd), k(kHome), k(kEnd)}},
      {"\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {k(kIns), k(kDel), k(kPgUp), k(kPgDn)}},
      // Function keys: SS3 P..S, the VT forms 11~..21~, the Linux console's [[A..[[E.
      {"\x1bOP\x1bOQ\x1bOR\x1bOS", {k(kF1), k(kF2), k(kF3), k(kF4)}},
      {"\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~", {k(kF1), k(kF2), k(kF3), k(kF4), k(kF5)}},
      {"\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {k(kF6), k(kF7), k(kF8), k(kF9), k(kF10)}},
      {"\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {k(kF1), k(kF2), k(kF3), k(kF4), k(kF5)}},
      // F11 and F12 are no keys of the system: dropped whole, nothing typed.
      {"\x1b[23~\x1b[24~x", {"-", "-", "cx"}},
      // Modifiers: Ctrl where the system has the Ctrl key, the plain key otherwise.
      {"\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F", {k(kCtrlLeft), k(kCtrlRight), k(kCtrlHome), k(kCtrlEnd)}},
      {"\x1b[5;5~\x1b[6;5~\x1b[1;5A\x1b[3;5~", {k(kCtrlPgUp), k(kCtrlPgDn), k(kUp), k(kDel)}},
      {"\x1b[1;2C\x1b[1;3D\x1b[1;2P\x1b[15;2~", {k(kRight), k(kLeft), k(kF1), k(kF5)}},
      {"\x1bO5C\x1bO5D\x1bO1;5P", {k(kCtrlRight), k(kCtrlLeft), k(kF1)}},
      // rxvt: Ctrl with ^, Shift with $, Shift-arrows a..d, Ctrl-arrows as SS3 a..d.
      {"\x1b[5^\x1b[7^\x1b[8^\x1b[2$", {k(kCtrlPgUp), k(kCtrlHome), k(kCtrlEnd), k(kIns)}},
      {"\x1b[a\x1b[d\x1bOc\x1bOd", {k(kUp), k(kLeft), k(kCtrlRight), k(kCtrlLeft)}},
      // Alt before a key's sequence is dropped with it.
      {"\x1b\x1b[D\x1b\x1bOA", {k(kLeft), k(kUp)}},
      // Shift-Tab, the keypad in application mode.
      {"\x1b[Z\x1bOM\x1bOp\x1bOy\x1bOk\x1bOn", {k(kShiftTab), k(kEnter), "c0", "c9", "c+", "c."}},
      // Mouse: a press of the first button is a click; releases, other buttons, the wheel drop.
      {"\x1b[M !!\x1b[M#!!\x1b[M\"!!\x1b[M`!!", {k(kClick), "-", "-", "-"}},
      {"\x1b[<0;10;5M\x1b[<0;10;5m\x1b[<64;1;1M", {k(kClick), "-", "-"}},
      // Other complete sequences drop whole: focus, the keypad's 5, a private report.
      {"\x1b[I\x1b[O\x1b[E\x1b[?1;2cz", {"-", "-", "-", "-", "cz"}},
      // Plain keys.
      {"a\r\n\t\x7f\x08", {"ca", k(kEnter), k(kEnter), k(kTab), k(kBackspace), k(kBackspace)}},
      {"\x01\x04\x18\x05", {k(ctrl_letter('a')), k(ctrl_letter('d')), k(ctrl_letter('x')), k(kUp)}},
      // A lone Esc, after the wait; Esc then typed letters (not a sequence) are Esc and letters.
      {"\x1b", {k(kEsc)}},
      {"\x1bx", {k(kEsc), "cx"}},
      {"\x1b\x1b", {k(kEsc), k(kEsc)}},
      // Esc with "[" or "O" typed behind it and nothing more after the wait.
      {"\x1b[", {k(kEsc), "c["}},
      {"\x1bO", {k(kEsc), "cO"}},
      {"\x1b[1;", {k(kEsc), "c[", "c1", "c;"}},
      // A sequence broken off by another key: the Esc alone, then the rest as typed.
      {"\x1b[1\r", {k(kEsc), "c[", "c1", k(kEnter)}},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (unsigned char b : std::string(c.bytes)) shown += b == 27 ? std::string("ESC") : std::string(1, static_cast<char>(b));
    EXPECT_EQ(decode_all(u32(c.bytes)), c.want) << shown;
  }
}

TEST(KeyDecoder, UnfinishedSequencesWaitForTheRest) {
  // Each prefix of a sequence asks for more until it is whole, so a key that arrives split up
  // is never read as Esc and typing.
  for (const std::string whole : {"\x1b[1~", "\x1b[15;5~", "\x1bOP", "\x1b[[A", "\x1b[M !!",
                                  "\x1b[<0;10;5M", "\x1b\x1b[D", "\x1bO5C"}) {
    for (size_t n = 1; n < whole.size(); ++n) {
      const DecodedKey d = decode_key(u32(whole.substr(0, n)), false);
      EXPECT_EQ(d.kind, Kind::need_more) << whole.substr(1) << " cut at " << n;
    }
    const DecodedKey d = decode_key(u32(whole), false);
    EXPECT_NE(d.kind, Kind::need_more) << whole.substr(1);
    EXPECT_EQ(d.used, whole.size()) << whole.substr(1);
  }
  // A sequence that never ends is dropped, not waited on for ever.
  const std::u32string endless = u32("\x1b[" + std::string(40, '1'));
  EXPECT_EQ(decode_key(endless, false).kind, Kind::dropped);
  // Characters beyond ASCII come through for the caller to map.
  const DecodedKey e = decode_key(U"\u00e9x", false);
  EXPECT_EQ(e.kind, Kind::character);
  EXPECT_EQ(e.ch, U'\u00e9');
  EXPECT_EQ(e.used, 1u);
}

}  // namespace
}  // namespace krev::screen
