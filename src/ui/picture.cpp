/*
 * Checks one character at a time and keeps no state between calls: a typed character comes back
 * unchanged, as its capital, or as 0, with letter and case rules left to the text core.
 */
#include "ui/picture.h"

#include <string_view>

#include "platform/value/text.h"

namespace krev::ui::picture {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool is_template(char p) { return p != 0 && std::string_view("9#ANX!LY").find(p) != std::string_view::npos; }

// Without the cast, codes from 0x80 up would be negative where char is signed; 0x81 must arrive as
// 129.
bool is_letter(char c) { return krev::is_letter(static_cast<unsigned char>(c)); }

char upper(char c) { return static_cast<char>(krev::to_upper(static_cast<unsigned char>(c))); }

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
