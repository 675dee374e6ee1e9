/*
 * Byte-wise substring search with a memchr shortcut for one-byte needles; an empty needle is never
 * found.
 */
#include "platform/expr/compare.h"

#include <cstring>

namespace krev::expr {

bool contains_text(std::string_view needle, std::string_view hay) {
  if (needle.empty() || needle.size() > hay.size()) return false;
  if (needle.size() == 1) return std::memchr(hay.data(), needle[0], hay.size()) != nullptr;
  return hay.find(needle) != std::string_view::npos;
}

}  // namespace krev::expr
