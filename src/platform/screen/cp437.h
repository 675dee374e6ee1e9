// Code page 437, the character set of the screen grids, and its translation to and from Unicode.
// Every one of the 256 bytes has a glyph: bytes 1-31 and 127 are the symbols the screen font
// shows for them (smileys, arrows, the house), byte 0 is shown as a blank.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace krev::cp437 {

// The Unicode character shown for byte B.
char32_t to_unicode(uint8_t b);

// The byte that shows Unicode character U, if code page 437 has it. Characters below 128 map to
// themselves (so plain ASCII text passes unchanged, controls included).
std::optional<uint8_t> from_unicode(char32_t u);

// A code page 437 text as UTF-8, byte by byte through to_unicode.
std::string to_utf8(std::string_view cp437);

// A UTF-8 text as code page 437; characters it lacks and malformed sequences become "?".
std::string from_utf8(std::string_view utf8);

// Appends the UTF-8 form of U to OUT.
void append_utf8(std::string& out, char32_t u);

}  // namespace krev::cp437
