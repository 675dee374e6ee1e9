/*
 * Turns a media name, or failing that a measured size, into one of two papers, and gives their
 * measures. A name counts before a size: an A4 name anywhere in the list wins, and a name that
 * states some other size rules out the width and length.
 */
#include "platform/print/paper.h"

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>

#include "platform/value/text.h"

namespace krev::print {

namespace {

bool names_a4(std::string v) {
  v = trim(ascii_lower(v), " \t\n\v\f\r");
  if (v.rfind("iso_a4_", 0) == 0) return true;
  // The length test comes first because size() - 10 would wrap round on a shorter name.
  if (v.size() >= 10 && v.compare(v.size() - 10, 10, "_210x297mm") == 0) return true;
  // PPD names: "A4", "A4Small", and variants after a point ("A4.Borderless").
  std::string base = v.substr(0, v.find('.'));
  return base == "a4" || base == "a4small";
}

// A self-describing name ("na_letter_8.5x11in") gives its size itself.
bool says_its_size(std::string_view v) {
  static const std::regex dims("_[0-9.]+x[0-9.]+(mm|in)");
  return std::regex_search(v.begin(), v.end(), dims);
}

}  // namespace

Paper paper_from_media(std::string_view media, int width, int length) {
  std::string_view rest = media;
  while (!rest.empty()) {
    size_t comma = rest.find(',');
    if (names_a4(std::string(rest.substr(0, comma)))) return Paper::a4;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (says_its_size(media)) return Paper::letter;
  if (std::abs(width - 21000) <= 100 && std::abs(length - 29700) <= 100) return Paper::a4;
  return Paper::letter;
}

double page_width_pt(Paper paper) { return paper == Paper::a4 ? 595.28 : 612.0; }
double page_height_pt(Paper paper) { return paper == Paper::a4 ? 841.89 : 792.0; }

int lines_per_page(Paper paper, double size_pt) {
  const double inches = paper == Paper::a4 ? 11.69 : 11.00;
  // The 1e-9 keeps a whole quotient that rounding left a hair low from losing a line.
  int n = static_cast<int>(std::floor(inches / size_pt * 72 * 0.93 + 1e-9));
  return n < 1 ? 1 : n;
}

}  // namespace krev::print
