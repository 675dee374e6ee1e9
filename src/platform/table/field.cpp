/*
 * Checks and lays out a table's field list, and converts single values between their bytes in a
 * record and Value objects. checked_structure settles each field's name, type, width and offset;
 * decode and encode then handle one field at a time and rely on what it settled. No state is
 * shared between calls. Numbers take a quick path through fixed_point and fall back to snprintf
 * when that declines.
 */
#include "platform/table/field.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "platform/table/errors.h"
#include "platform/value/text.h"

namespace krev::table {

namespace {

// The casts to unsigned char matter because the character tests are undefined for negative values,
// which bytes above 127 can be.
bool valid_name(const std::string& n) {
  if (n.empty() || n.size() > 10 || !std::isalpha(static_cast<unsigned char>(n[0]))) return false;
  for (char c : n)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

}  // namespace

int record_size(const Structure& fields) {
  int n = 1;
  for (const auto& f : fields) n += f.len;
  return n;
}

Structure checked_structure(Structure fields, const std::string& what) {
  if (fields.empty()) throw TableError("Table " + what + " needs at least one field.");
  if (fields.size() > 254) throw TableError("Table " + what + " has too many fields.");
  std::set<std::string> seen;
  // Byte 0 is the deletion mark, so widths 6 and 8 get offsets 1 and 7, and the record ends at 15.
  int offset = 1;
  for (auto& f : fields) {
    // Upper-casing comes before the duplicate check, so "amt" and "AMT" count as one name.
    f.name = ascii_upper(f.name);
    f.type = ascii_upper(f.type);
    if (!valid_name(f.name))
      throw TableError("Table " + what + ": field name \"" + f.name + "\" is not allowed.");
    if (!seen.insert(f.name).second)
      throw TableError("Table " + what + ": field " + f.name + " is named twice.");
    bool ok = true;
    switch (f.type) {
      case 'C': ok = f.len >= 1 && f.len <= 254; f.dec = 0; break;
      case 'N':
      case 'F':
        // F becomes N here because decode, encode and blank_value have no case for F and would
        // treat it as text.
        f.type = 'N';
        // Decimals need room for the point and one digit before it: width 4 allows at most 2, as
        // in 9.99.
        ok = f.len >= 1 && f.len <= 20 && f.dec >= 0 && (f.dec == 0 || f.dec <= f.len - 2);
        break;
      case 'D': f.len = 8; f.dec = 0; break;
      case 'L': f.len = 1; f.dec = 0; break;
      case 'M': f.len = 10; f.dec = 0; break;
      default: ok = false;
    }
    if (!ok)
      throw TableError("Table " + what + ": field " + f.name + " has a wrong type or width.");
    // The offset moves on only after the switch, since D, L and M replace the width the caller
    // gave.
    f.offset = offset;
    offset += f.len;
  }
  if (offset > 65535) throw TableError("Table " + what + ": the record is too long.");
  return fields;
}

Value blank_value(const Field& f) {
  switch (f.type) {
    case 'N': return Value(0.0);
    case 'D': return Value(Date());
    case 'L': return Value(false);
    case 'M': return Value(std::string());
    default: return Value(std::string(static_cast<size_t>(f.len), ' '));
  }
}

Value decode(const Field& f, std::string_view b) {
  switch (f.type) {
    case 'N': {
      // strtod needs a terminated string, which a view does not promise, hence the copy.
      std::string s(b);
      size_t i = s.find_first_not_of(' ');
      if (i == std::string::npos) return Value(0.0);
      char* end = nullptr;
      double d = std::strtod(s.c_str() + i, &end);
      // Text such as "inf", or a number too large for a double, also reads as 0.
      if (!std::isfinite(d)) return Value(0.0);
      return Value(d);
    }
    case 'D': {
      if (b.size() < 8) return Value(Date());
      int y = 0, m = 0, d = 0;
      for (int i = 0; i < 8; ++i)
        if (!std::isdigit(static_cast<unsigned char>(b[i]))) return Value(Date());
      auto num = [&](int from, int n) {
        int v = 0;
        for (int i = from; i < from + n; ++i) v = v * 10 + (b[i] - '0');
        return v;
      };
      // "20240315" splits into 2024, 3 and 15; the loop above has made sure that only digits get
      // here.
      y = num(0, 4);
      m = num(4, 2);
      d = num(6, 2);
      return Value(Date::from_ymd(y, m, d));
    }
    case 'L': {
      char c = b.empty() ? ' ' : b[0];
      return Value(c == 'T' || c == 't' || c == 'Y' || c == 'y');
    }
    default:
      return Value(std::string(b));
  }
}

namespace {

// D with DEC decimals written directly, when D is within a thousandth of a unit of its last
// decimal of a whole number of them (amounts, counts), which is every number the screens and
// the engine write: the text is then the one printf's "%.*f" gives. False otherwise.
bool fixed_point(double d, int dec, std::string& out) {
  static constexpr double kScale[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  if (dec < 0 || dec > 9) return false;
  const double scaled = d * kScale[dec];
  // Written as a negation so that NaN is refused too; the bound also keeps the cast to long long
  // in range.
  if (!(std::fabs(scaled) < 1e12)) return false;
  const double whole = std::nearbyint(scaled);
  // 0.125 with 2 decimals scales to 12.5, half a unit from a whole number, so it is left to
  // snprintf.
  if (std::fabs(scaled - whole) >= 1e-3) return false;
  long long n = static_cast<long long>(whole);
  const bool negative = n < 0;
  if (negative) n = -n;
  char buf[32];
  int at = static_cast<int>(sizeof buf);
  int digits = 0;
  // Digits are written from the last to the first, until at least one stands before the point: n =
  // 5 with 2 decimals gives "0.05".
  do {
    if (dec > 0 && digits == dec) buf[--at] = '.';
    buf[--at] = static_cast<char>('0' + n % 10);
    n /= 10;
    ++digits;
  } while (n > 0 || digits <= dec);
  if (negative) buf[--at] = '-';
  out.assign(buf + at, sizeof buf - static_cast<size_t>(at));
  return true;
}

}  // namespace

std::string encode(const Field& f, const Value& v) {
  const size_t w = static_cast<size_t>(f.len);
  if (!v.defined()) return std::string(w, ' ');
  auto wrong = [&]() -> std::string {
    throw TableError("Field " + f.name + " cannot hold a value of type " +
                     std::string(1, v.type()) + ".");
  };
  switch (f.type) {
    case 'N': {
      if (!v.is_number()) return wrong();
      double d = v.number();
      if (!std::isfinite(d)) throw TableError("Field " + f.name + " cannot hold that number.");
      std::string s;
      // A very long snprintf result is cut to 63 characters, still wider than the 20 a checked N
      // field may have, so the width test below refuses it.
      if (!fixed_point(d, f.dec, s)) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*f", f.dec, d);
        s = buf;
      }
      // -0.001 with 2 decimals prints as "-0.00" and becomes "0.00". This precedes the width test
      // because the sign takes up a column.
      if (s == "-0" || (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos))
        s = s.substr(1);  // no negative zero
      if (s.size() > w)
        throw TableError("The number " + s + " is too wide for field " + f.name + ".");
      return std::string(w - s.size(), ' ') + s;
    }
    case 'D': {
      if (!v.is_date()) return wrong();
      return v.date().blank() ? std::string(8, ' ') : v.date().yyyymmdd();
    }
    case 'L':
      if (!v.is_logical()) return wrong();
      return v.logical() ? "T" : "F";
    default: {
      if (!v.is_text()) return wrong();
      std::string s = v.text();
      s.resize(w, ' ');
      return s;
    }
  }
}

}  // namespace krev::table
