// The keyboard decoder of the terminal back end: characters as the terminal sends them in, the
// system's key codes out. It knows the forms that xterm, tmux, screen, the Linux console, PuTTY
// and rxvt send for the cursor, Home, End, Insert, Delete, page and function keys, whatever the
// terminal type claims, so that no sequence is ever read as Esc followed by typed characters:
//   CSI forms   ESC [ A..D, H, F, Z; ESC [ 1~ .. 8~ (Home Ins Del End PgUp PgDn Home End);
//               ESC [ 11~ .. 24~ (F1 .. F12); ESC [ [A .. [E (F1 .. F5 of the Linux console);
//               modifiers as ESC [ 1;5C or ESC [ 5;5~ (Ctrl: the Ctrl key where the system has
//               one, else the plain key; Shift and Alt are dropped); rxvt's ESC [ 2^, ESC [ 5$
//               and ESC [ a..d; mouse reports ESC [ M b x y and ESC [ < b;x;y M
//   SS3 forms   ESC O A..D, H, F, P..S (F1 .. F4), rxvt's ESC O a..d (Ctrl-arrows), the keypad
//               in application mode (ESC O M Enter, ESC O p..y the digits and so on)
// Other complete escape sequences are dropped whole. A lone Esc is a key only once the caller
// has waited kEscapeWaitMs with nothing behind it (the decode with NO_MORE set).
#pragma once
#include <cstddef>
#include <string_view>

namespace krev::screen {

// How long the back end waits after an Esc (or an unfinished sequence) for the rest.
inline constexpr int kEscapeWaitMs = 100;

struct DecodedKey {
  enum class Kind {
    key,        // a key: CODE, the system's key code
    character,  // a typed character: CH (Unicode), left for the caller to map
    dropped,    // a sequence that is no key of the system (F11, a mouse release...)
    need_more,  // the start of a sequence: wait for more, or decode again with NO_MORE
  };
  Kind kind = Kind::need_more;
  int code = 0;
  char32_t ch = 0;
  size_t used = 0;  // characters of the input taken (0 for need_more)
};

// Decodes the first key of INPUT (not empty). NO_MORE: nothing more is coming soon (the wait
// after an Esc has passed), so an unfinished sequence is its Esc alone and the rest is decoded
// on its own afterwards.
DecodedKey decode_key(std::u32string_view input, bool no_more);

}  // namespace krev::screen
