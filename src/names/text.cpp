#include "names/text.h"

namespace krev::names {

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
  return (c >= 0x83 && c <= 0x8D && c != 0x84 && c != 0x87 && c != 0x86 && c != 0x87) ||
         c == 0x93 || (c >= 0x95 && c <= 0x98) || (c >= 0xA0 && c <= 0xA3) || c == 0xE1;
}

}  // namespace

std::string ltrim(std::string_view s) {
  size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}

std::string rtrim(std::string_view s) {
  size_t e = s.find_last_not_of(' ');
  return e == std::string_view::npos ? std::string() : std::string(s.substr(0, e + 1));
}

std::string trim(std::string_view s) { return ltrim(rtrim(s)); }

std::string fit(std::string_view s, size_t width) {
  std::string out(s.substr(0, std::min(s.size(), width)));
  out.resize(width, ' ');
  return out;
}

std::string close_blanks(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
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

std::string upper(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(to_upper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(to_lower(static_cast<unsigned char>(c)));
  return out;
}

bool has_lower(std::string_view s) {
  for (char c : s)
    if (is_lower(static_cast<unsigned char>(c))) return true;
  return false;
}

std::string proper(std::string_view s) {
  std::string out(s);
  bool start = true;
  for (auto& ch : out) {
    auto c = static_cast<unsigned char>(ch);
    if (is_letter(c)) ch = static_cast<char>(start ? to_upper(c) : to_lower(c));
    start = (c == ' ' || c == '-' || c == '\'');
  }
  return out;
}

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }
bool ends_with(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace krev::names
