// How texts compare under the environment defaults: a text equals any text it begins with (so
// an empty right side matches anything), and orders by its first len(right) characters; the
// exact comparison takes whole texts. Bytes compare as unsigned code page 437 values.
#pragma once
#include <cstring>
#include <string_view>

namespace krev::expr {

// -1, 0 or 1 for LEFT against RIGHT: with EXACT false only LEFT's first RIGHT.size()
// characters take part (so "abc" against "ab" gives 0, "ab" against "abc" gives -1).
// Inline, as a filter compares a few short texts per record.
inline int compare_text(std::string_view left, std::string_view right, bool exact) {
  if (!exact && left.size() > right.size()) left = left.substr(0, right.size());
  const size_t n = left.size() < right.size() ? left.size() : right.size();
  if (n > 16) {
    const int c = std::memcmp(left.data(), right.data(), n);  // memcmp compares unsigned bytes
    if (c != 0) return c < 0 ? -1 : 1;
  } else {
    for (size_t i = 0; i < n; ++i) {
      const unsigned char a = static_cast<unsigned char>(left[i]), b = static_cast<unsigned char>(right[i]);
      if (a != b) return a < b ? -1 : 1;
    }
  }
  if (left.size() == right.size()) return 0;
  return left.size() < right.size() ? -1 : 1;
}

// True when NEEDLE occurs in HAY; the empty needle occurs nowhere (as "$" treats it).
bool contains_text(std::string_view needle, std::string_view hay);

}  // namespace krev::expr
