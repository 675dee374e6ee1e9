/*
 * Builds and addresses arrays numbered from 1, and gives values their type letter, comparison and
 * copy-on-write. Copies of an array value share one Array until the non-const array() is called on
 * one of them.
 */
#include "platform/value/value.h"

#include <stdexcept>

namespace krev {

Array Array::one(int n) {
  Array a;
  a.rows = n;
  a.items.resize(n > 0 ? n : 0, Value(false));
  return a;
}

Array Array::two(int rows, int cols) {
  Array a;
  a.rows = rows;
  a.cols = cols;
  // Widening before the multiplication keeps a large product from overflowing int.
  a.items.resize(rows > 0 && cols > 0 ? static_cast<size_t>(rows) * cols : 0, Value(false));
  return a;
}

Value& Array::at(int i) {
  if (i < 1 || static_cast<size_t>(i) > items.size()) throw std::out_of_range("array subscript");
  return items[i - 1];
}
const Value& Array::at(int i) const { return const_cast<Array*>(this)->at(i); }

Value& Array::at(int r, int c) {
  if (cols == 0 || r < 1 || r > rows || c < 1 || c > cols) throw std::out_of_range("array subscript");
  // In a 2 by 3 array, row 2 column 3 is 1 * 3 + 2 = 5, the last item.
  return items[static_cast<size_t>(r - 1) * cols + (c - 1)];
}
const Value& Array::at(int r, int c) const { return const_cast<Array*>(this)->at(r, c); }

bool Array::operator==(const Array& o) const {
  return rows == o.rows && cols == o.cols && items == o.items;
}

char Value::type() const {
  // The case numbers follow the order of the variant's alternatives in the header and must change
  // with it.
  switch (v_.index()) {
    case 1: return 'C';
    case 2: return 'N';
    case 3: return 'D';
    case 4: return 'L';
    case 5: return 'A';
    default: return 'U';
  }
}

Array& Value::array() {
  auto& p = std::get<std::shared_ptr<Array>>(v_);
  if (p.use_count() > 1) p = std::make_shared<Array>(*p);
  return *p;
}

bool Value::operator==(const Value& o) const {
  if (v_.index() != o.v_.index()) return false;
  // The variant would compare the pointers, so arrays are compared by content.
  if (is_array()) return array() == o.array();
  return v_ == o.v_;
}

}  // namespace krev
