// Field descriptors of a table and the conversion of field bytes to values and back.
// Types: C text (bytes as stored, code page 437, blank-padded), N number with decimals (F is
// read as N), D date (yyyymmdd, blanks for the blank date), L logical, M memo (the record holds
// the memo's block number; the text lives in the memo file).
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/value/value.h"

namespace krev::table {

struct Field {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';   // C, N, D, L or M
  int len = 0;       // width in the record
  int dec = 0;       // decimals of an N field
  int offset = 0;    // position in the record (the deletion mark is byte 0)

  bool operator==(const Field& o) const {
    return name == o.name && type == o.type && len == o.len && dec == o.dec;
  }
};
using Structure = std::vector<Field>;

// Checks a field list for creating a table: names of letters, digits and "_" beginning with a
// letter, at most 10 long, unique without regard to case; widths and decimals within the type's
// limits (C 1-254, N 1-20 with dec <= len-2 when dec > 0, D 8, L 1, M 10). Fills in upper-case
// names, the fixed widths of D, L and M, and the offsets. Throws TableError naming WHAT.
Structure checked_structure(Structure fields, const std::string& what);

// The record size of a structure: the deletion mark plus the field widths.
int record_size(const Structure& fields);

// The value of a C, N, D or L field from its bytes (M fields are read through the memo file).
// Text keeps its trailing blanks; a blank or unreadable number is 0; a blank or impossible date
// is the blank date; a logical is true for T, t, Y, y.
Value decode(const Field& f, std::string_view bytes);

// The bytes of a C, N, D or L field for V. Text is cut or blank-padded to the width; a number
// is rounded to the decimals and right-aligned; a number that does not fit throws TableError.
// A value of the wrong type throws TableError. An undefined value writes blanks.
std::string encode(const Field& f, const Value& v);

// The blank value of a field's type: blanks, 0, the blank date, false, the empty memo.
Value blank_value(const Field& f);

}  // namespace krev::table
