#include "platform/expr/compare.h"

#include <cstring>

namespace krev::expr {

int compare_text(std::string_view left, std::string_view right, bool exact) {
  if (!exact && left.size() > right.size()) left = left.substr(0, right.size());
  const size_t n = left.size() < right.size() ? left.size() : right.size();
  if (n > 0) {
    const int c = std::memcmp(left.data(), right.data(), n);  // memcmp compares unsigned bytes
    if (c != 0) return c < 0 ? -1 : 1;
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}

bool contains_text(std::string_view needle, std::string_view hay) {
  if (needle.empty() || needle.size() > hay.size()) return false;
  if (needle.size() == 1) return std::memchr(hay.data(), needle[0], hay.size()) != nullptr;
  return hay.find(needle) != std::string_view::npos;
}

}  // namespace krev::expr
