// The typed values that variables, settings, table fields and expressions hold: text (code page
// 437 bytes), number, date, logical, and arrays of them with one or two dimensions.
#pragma once
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/value/date.h"

namespace krev {

class Value;

// A one- or two-dimensional array. Elements are numbered from 1, as the screens number them;
// a two-dimensional array is stored row by row.
struct Array {
  int rows = 0;
  int cols = 0;  // 0 for a one-dimensional array
  std::vector<Value> items;

  static Array one(int n);
  static Array two(int rows, int cols);
  size_t size() const { return items.size(); }
  Value& at(int i);              // 1-based; throws std::out_of_range
  const Value& at(int i) const;
  Value& at(int r, int c);       // 1-based row and column of a two-dimensional array
  const Value& at(int r, int c) const;
  bool operator==(const Array& o) const;
};

// Type letters as the expression language reports them: C text, N number, D date, L logical,
// A array, U undefined.
class Value {
 public:
  Value() = default;  // undefined
  Value(std::string s) : v_(std::move(s)) {}
  Value(const char* s) : v_(std::string(s)) {}
  Value(double n) : v_(n) {}
  Value(int n) : v_(static_cast<double>(n)) {}
  Value(long n) : v_(static_cast<double>(n)) {}
  Value(long long n) : v_(static_cast<double>(n)) {}
  Value(Date d) : v_(d) {}
  Value(bool b) : v_(b) {}
  Value(Array a) : v_(std::make_shared<Array>(std::move(a))) {}

  char type() const;  // 'C', 'N', 'D', 'L', 'A' or 'U'
  bool defined() const { return !std::holds_alternative<std::monostate>(v_); }
  bool is_text() const { return type() == 'C'; }
  bool is_number() const { return type() == 'N'; }
  bool is_date() const { return type() == 'D'; }
  bool is_logical() const { return type() == 'L'; }
  bool is_array() const { return type() == 'A'; }

  // Typed reads; each throws std::bad_variant_access when the value is of another type.
  const std::string& text() const { return std::get<std::string>(v_); }
  double number() const { return std::get<double>(v_); }
  Date date() const { return std::get<Date>(v_); }
  bool logical() const { return std::get<bool>(v_); }
  const Array& array() const { return *std::get<std::shared_ptr<Array>>(v_); }
  Array& array();  // copy-on-write: the array is unshared before it is changed

  bool operator==(const Value& o) const;

 private:
  std::variant<std::monostate, std::string, double, Date, bool, std::shared_ptr<Array>> v_;
};

}  // namespace krev
