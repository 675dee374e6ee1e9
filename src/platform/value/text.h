// Blanks at the ends of texts, as the system's fields and settings are padded with them.
#pragma once
#include <string>

namespace krev {

// TEXT without its leading and trailing blanks (only the blank character counts).
inline std::string trim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// TEXT without its trailing blanks.
inline std::string rtrim(std::string s) {
  size_t last = s.find_last_not_of(' ');
  s.erase(last == std::string::npos ? 0 : last + 1);
  return s;
}

// TEXT without its leading blanks.
inline std::string ltrim(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a);
}

}  // namespace krev
