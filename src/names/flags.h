// The flags string of an N&A: codes of A-Z, 0-9 and "?" between colons, each once, shorter
// codes first and in character-code order within a length (digits, "?", letters), the starred
// one-letter codes gathered at the end into one "*" group, never the member's centre code, at
// most 30 characters. ":?:" marks a doubtful N&A.
#pragma once
#include <string>
#include <string_view>

namespace krev::names {

constexpr int kFlagsWidth = 30;

// The normal form of TEXT (flags as typed or stored, any length: characters other than letters,
// digits, "?", "*" and blank separate codes; a blank is skipped, so "A B" is the code AB),
// without CENTRE (the centre code, compared trimmed; blank for none). Always 30 characters,
// blank when no code remains. Codes that do not fit are dropped longest first; the star group
// is dropped when it would start at position 28 or later and cut when it does not fit whole.
std::string krevfl05(std::string_view text, std::string_view centre = "");

}  // namespace krev::names
