/*
 * Trims, pads and changes the case of texts byte by byte, without a locale. One table of letter
 * pairs drives the code page 437 case tests and conversions in both directions, so a new pair
 * needs adding there alone. Letters without a capital are kept apart in small_only, which makes
 * them count as small while conversion leaves them as they are. The functions hold no state and
 * return new strings, so the caller's text is not changed.
 */
#include "platform/value/text.h"

#include <algorithm>

namespace krev {

namespace {

// Code page 437 letters that come in both cases: small, capital.
constexpr unsigned char kPairs[][2] = {
    {0x87, 0x80},  // ç Ç
    {0x81, 0x9A},  // ü Ü
    {0x82, 0x90},  // é É
    {0x84, 0x8E},  // ä Ä
    {0x86, 0x8F},  // å Å
    {0x91, 0x92},  // æ Æ
    {0x94, 0x99},  // ö Ö
    {0xA4, 0xA5},  // ñ Ñ
};

// Small letters of code page 437 without a capital in it: â à ê ë è ï î ì ô ò û ù ÿ á í ó ú ß.
bool small_only(unsigned char c) {
  // Consulted by is_lower alone: the conversions must not find these letters, since there is
  // nothing to turn them into.
  return c == 0x83 || c == 0x85 || (c >= 0x88 && c <= 0x8D) || c == 0x93 || (c >= 0x95 && c <= 0x98) ||
         (c >= 0xA0 && c <= 0xA3) || c == 0xE1;
}

}  // namespace

std::string ltrim(std::string_view text, std::string_view blanks) {
  size_t b = text.find_first_not_of(blanks);
  return b == std::string_view::npos ? std::string() : std::string(text.substr(b));
}

std::string rtrim(std::string_view text, std::string_view blanks) {
  // E is the place of the last character kept, hence the length e + 1: "line" followed by a blank
  // gives e = 3 and four characters.
  size_t e = text.find_last_not_of(blanks);
  return e == std::string_view::npos ? std::string() : std::string(text.substr(0, e + 1));
}

std::string trim(std::string_view text, std::string_view blanks) {
  size_t b = text.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  // A character to keep is known to exist here, so the search from the end finds one at b or
  // later. For "  a b  " b is 2 and the last is 4, which gives three characters.
  return std::string(text.substr(b, text.find_last_not_of(blanks) - b + 1));
}

bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

std::string pad_right(std::string_view text, size_t width) {
  std::string out(text);
  // The sizes are unsigned, so without this test a longer text would make the difference wrap to a
  // huge count.
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

std::string pad_left(std::string_view text, size_t width) {
  std::string out;
  if (text.size() < width) out.assign(width - text.size(), ' ');
  out += text;
  return out;
}

std::string fit(std::string_view text, size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

bool is_lower(unsigned char c) {
  if (c >= 'a' && c <= 'z') return true;
  for (auto& p : kPairs)
    if (p[0] == c) return true;
  return small_only(c);
}

bool is_upper(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return true;
  for (auto& p : kPairs)
    if (p[1] == c) return true;
  return false;
}

bool is_letter(unsigned char c) { return is_lower(c) || is_upper(c); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

unsigned char to_upper(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 'a' + 'A');
  for (auto& p : kPairs)
    if (p[0] == c) return p[1];
  return c;
}

unsigned char to_lower(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c - 'A' + 'a');
  for (auto& p : kPairs)
    if (p[1] == c) return p[0];
  return c;
}

std::string upper(std::string_view text) {
  std::string out(text);
  // Plain char may be signed; the cast gives accented letters the values 0x80 to 0xFF that the
  // pair table holds.
  for (auto& c : out) c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(to_lower(static_cast<unsigned char>(c)));
  return out;
}

// A text that went through upper can still answer true, because letters such as ß stay small
// there.
bool has_lower(std::string_view text) {
  for (char c : text)
    if (is_lower(static_cast<unsigned char>(c))) return true;
  return false;
}

std::string ascii_upper(std::string_view text) {
  std::string out(text);
  // With a char argument this picks the one-character overload from the header, not this function
  // again.
  for (auto& c : out) c = ascii_upper(c);
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = ascii_lower(c);
  return out;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  return true;
}

}  // namespace krev
