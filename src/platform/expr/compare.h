// How texts compare under the environment defaults: a text equals any text it begins with (so
// an empty right side matches anything), and orders by its first len(right) characters; the
// exact comparison takes whole texts. Bytes compare as unsigned code page 437 values.
#pragma once
#include <string_view>

namespace krev::expr {

// -1, 0 or 1 for LEFT against RIGHT: with EXACT false only LEFT's first RIGHT.size()
// characters take part (so "abc" against "ab" gives 0, "ab" against "abc" gives -1).
int compare_text(std::string_view left, std::string_view right, bool exact);

// True when NEEDLE occurs in HAY; the empty needle occurs nowhere (as "$" treats it).
bool contains_text(std::string_view needle, std::string_view hay);

}  // namespace krev::expr
