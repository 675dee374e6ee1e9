/*
 * Runs two tables through the paper functions: media names and sizes against the expected paper,
 * and font sizes against lines per page. A failing row prints its input and the rest of the table
 * still runs.
 */
#include "platform/print/paper.h"

#include <gtest/gtest.h>

namespace krev::print {
namespace {

TEST(PaperFromMedia, OnlyA4NamesOrA4SizesGiveA4) {
  // Near misses such as "A4Extra" and "iso_a4-extra_235.5x322.3mm" keep the match from becoming a
  // bare prefix test.
  struct Case {
    const char* media;
    int width, length;
    Paper paper;
  } cases[] = {
      {"iso_a4_210x297mm", 0, 0, Paper::a4},
      {"A4", 0, 0, Paper::a4},
      {"a4", 0, 0, Paper::a4},
      {" A4 ", 0, 0, Paper::a4},
      {"A4Small", 0, 0, Paper::a4},
      {"A4.Borderless", 0, 0, Paper::a4},
      {"iso_a4_210x297mm.Fullbleed", 0, 0, Paper::a4},
      {"custom_a4ish_210x297mm", 0, 0, Paper::a4},
      {"Tray1,A4", 0, 0, Paper::a4},
      {"", 21000, 29700, Paper::a4},        // told by its size alone
      {"custom", 20990, 29710, Paper::a4},  // within a millimetre
      {"na_letter_8.5x11in", 0, 0, Paper::letter},
      {"Letter", 0, 0, Paper::letter},
      {"Legal", 0, 0, Paper::letter},
      {"A3", 0, 0, Paper::letter},
      {"A5", 0, 0, Paper::letter},
      {"A4Extra", 0, 0, Paper::letter},
      {"iso_a4-extra_235.5x322.3mm", 0, 0, Paper::letter},
      {"iso_a5_148x210mm", 0, 0, Paper::letter},
      {"na_letter_8.5x11in", 21000, 29700, Paper::letter},  // the name wins over a wrong size
      {"", 21590, 27940, Paper::letter},
      {"", 0, 0, Paper::letter},  // nothing known
  };
  for (const auto& c : cases)
    EXPECT_EQ(paper_from_media(c.media, c.width, c.length), c.paper)
        << "\"" << c.media << "\" " << c.width << "x" << c.length;
}

TEST(LinesPerPage, FollowsPaperHeightAndFontSize) {
  struct Case {
    double size;
    // The results are rounded down: A4 at 8 points works out at 97.8 and gives 97. At 500 points
    // Letter still comes to 1.47, so both papers give 1.
    int a4, other;
  } cases[] = {{8, 97, 92}, {9, 86, 81}, {10, 78, 73}, {12, 65, 61}, {500, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(lines_per_page(Paper::a4, c.size), c.a4) << c.size;
    EXPECT_EQ(lines_per_page(Paper::letter, c.size), c.other) << c.size;
  }
}

}  // namespace
}  // namespace krev::print
