/*
 * Prepares texts for worksheet cells: trimmed, converted from code page 437 to 1252 where needed,
 * then cut to length. The conversion goes through Unicode and gives one byte for each byte, so it
 * never changes a text's length.
 */
#include "platform/sheet/code_page.h"

#include "platform/screen/cp437.h"
#include "platform/value/text.h"

namespace krev::sheet {

std::string to_cp1252(const std::string& text) {
  // Code points that 1252 places in 0x80-0x9F.
  static const char32_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  std::string out;
  out.reserve(text.size());
  for (unsigned char b : text) {
    if (b < 0x80) { out.push_back(static_cast<char>(b)); continue; }
    const char32_t u = cp437::to_unicode(b);
    // In this range 1252 has the same numbers as Unicode: 437's 82 hex is U+00E9 and becomes E9.
    if (u >= 0xA0 && u <= 0xFF) { out.push_back(static_cast<char>(u)); continue; }
    char c = '?';
    // The index gives the byte, 0x80 + i; zero entries mark unassigned places.
    for (int i = 0; i < 32; ++i)
      if (high[i] == u && u != 0) c = static_cast<char>(0x80 + i);
    out.push_back(c);
  }
  return out;
}

std::string cell_bytes(const std::string& text, uint16_t from) {
  std::string t = rtrim(text);
  if (from == kCp437) t = to_cp1252(t);
  if (t.size() > 255) t.resize(255);
  return t;
}

uint16_t declared_code_page(uint16_t from) { return from == kCp437 ? kCp1252 : from; }

}  // namespace krev::sheet
