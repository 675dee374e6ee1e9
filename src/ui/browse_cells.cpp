/*
 * Converts cell values between table form and text for the browse. show_value makes the text, and
 * fit cuts or aligns it for the grid; in the other direction accepts filters each key and
 * parse_edit turns the finished text into a value or refuses it. The functions keep no state.
 */
#include "ui/browse_cells.h"

#include <cstdio>
#include <cstdlib>

#include "platform/value/text.h"
#include "ui/picture.h"

namespace krev::ui::browsing {

namespace {

std::string date_text(const Date& d) {
  if (d.blank()) return std::string(10, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", d.month(), d.day(), d.year());
  return buf;
}

std::string number_text(double n, int len, int dec) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%*.*f", len, dec, n);
  return buf;
}

}  // namespace

// Without a field, as for computed columns, whole numbers show no decimals and others show two: 3
// gives "3", 2.5 gives "2.50".
std::string show_value(const Value& v, const table::Field* f) {
  switch (v.type()) {
    case 'C': return v.text();
    case 'N': {
      if (f) return number_text(v.number(), f->len, f->dec);
      double n = v.number();
      return n == static_cast<double>(static_cast<long long>(n)) ? number_text(n, 1, 0) : number_text(n, 1, 2);
    }
    case 'D': return date_text(v.date());
    case 'L': return v.logical() ? "T" : "F";
    default: return "";
  }
}

std::string fit(const std::string& s, char type, int width) {
  if (type != 'N') return krev::fit(s, static_cast<size_t>(width));
  std::string t = trim(s, " \t");
  // A number that does not fit becomes asterisks, because cut digits would read as another number.
  if (static_cast<int>(t.size()) > width) return std::string(static_cast<size_t>(width), '*');
  return std::string(static_cast<size_t>(width) - t.size(), ' ') + t;
}

int edit_width(const table::Field& f) {
  switch (f.type) {
    case 'D': return 10;
    case 'L': return 1;
    default: return f.len;
  }
}

std::optional<Value> parse_edit(const std::string& text, const table::Field& f) {
  std::string t = trim(text, " \t");
  switch (f.type) {
    case 'C': return Value(text);
    case 'N': {
      if (t.empty()) return Value(0.0);
      char* end = nullptr;
      double n = std::strtod(t.c_str(), &end);
      if (!end || *end != '\0') return std::nullopt;
      // Measured after rounding: with length 5 and two decimals, 99.999 becomes "100.00" and is
      // refused.
      if (static_cast<int>(trim(number_text(n, 1, f.dec), " \t").size()) > f.len) return std::nullopt;
      return Value(n);
    }
    case 'D': {
      if (t.empty()) return Value(Date());
      int m = 0, d = 0, y = 0;
      char extra = 0;
      // The extra %c catches anything after the year, which makes the count 4.
      if (std::sscanf(t.c_str(), "%d/%d/%d%c", &m, &d, &y, &extra) != 3) return std::nullopt;
      // Two-digit years belong to the 1900s: 3/7/98 is 1998, 3/7/05 is 1905.
      if (y < 100) y += 1900;
      if (!Date::valid_ymd(y, m, d)) return std::nullopt;
      return Value(Date::from_ymd(y, m, d));
    }
    case 'L': {
      char c = t.empty() ? 'F' : ascii_upper(t[0]);
      if (c == 'T' || c == 'Y') return Value(true);
      if (c == 'F' || c == 'N') return Value(false);
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

// Returns the character to store, or 0 to refuse; where the picture has no template letter, the
// field type decides.
char accepts(char p, char type, char ch) {
  const bool digit = ch >= '0' && ch <= '9';
  if (p == '9') return digit || (type == 'N' && (ch == '-' || ch == '.' || ch == ' ')) ? ch : 0;
  if (picture::is_template(p)) return picture::accept(p, ch);
  switch (type) {
    case 'N': return digit || ch == '-' || ch == '.' || ch == ' ' ? ch : 0;
    case 'D': return digit || ch == '/' || ch == ' ' ? ch : 0;
    case 'L': return picture::accept('L', ch);
    default: return ch;
  }
}

}  // namespace krev::ui::browsing
