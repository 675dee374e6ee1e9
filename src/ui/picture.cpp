#include "ui/picture.h"

#include <string_view>

namespace krev::ui::picture {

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
  return (c >= 0x83 && c <= 0x8D && c != 0x84 && c != 0x86 && c != 0x87) || c == 0x93 ||
         (c >= 0x95 && c <= 0x98) || (c >= 0xA0 && c <= 0xA3) || c == 0xE1;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_template(char p) { return p != 0 && std::string_view("9#ANX!LY").find(p) != std::string_view::npos; }

bool is_letter(char ch) {
  auto c = static_cast<unsigned char>(ch);
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  for (const auto& p : kPairs)
    if (p[0] == c || p[1] == c) return true;
  return small_only(c);
}

char upper(char ch) {
  auto c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  for (const auto& p : kPairs)
    if (p[0] == c) return static_cast<char>(p[1]);
  return ch;
}

char accept(char p, char ch) {
  switch (p) {
    case '9': return is_digit(ch) ? ch : 0;
    case '#': return is_digit(ch) || ch == ' ' || ch == '+' || ch == '-' || ch == '.' ? ch : 0;
    case 'A': return is_letter(ch) ? ch : 0;
    case 'N': return is_letter(ch) || is_digit(ch) ? ch : 0;
    case '!': return upper(ch);
    case 'L': return std::string_view("TFYNtfyn").find(ch) != std::string_view::npos ? upper(ch) : 0;
    case 'Y': return std::string_view("YNyn").find(ch) != std::string_view::npos ? upper(ch) : 0;
    default: return ch;
  }
}

}  // namespace krev::ui::picture
