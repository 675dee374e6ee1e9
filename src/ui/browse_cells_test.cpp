/*
 * Runs tables of cases through the text side of a browse cell: a value is shown and then fitted to
 * a width, typed text is turned back into a value of the field, and single characters are let in,
 * changed or refused. The functions under test are pure, so the cases need no table file and no
 * screen.
 */
#include "ui/browse_cells.h"

#include <gtest/gtest.h>

namespace krev::ui::browsing {
namespace {

TEST(BrowseCells, ValuesShowAndFitTheirColumns) {
  const table::Field amt{"AMT", 'N', 8, 2}, qty{"QTY", 'N', 3, 0};
  struct Case { Value v; const table::Field* f; int width; const char* shown; } cases[] = {
      {Value(12.5), &amt, 10, "     12.50"},
      {Value(12.5), &amt, 4, "****"},         // too wide: stars, never a cut number
      {Value(17.0), &qty, 6, "    17"},
      {Value(17.0), nullptr, 4, "  17"},      // a computed whole number
      {Value(2.25), nullptr, 5, " 2.25"},
      {Value("ab"), nullptr, 4, "ab  "},
      {Value("abcdef"), nullptr, 3, "abc"},
      {Value(Date::from_ymd(1997, 10, 15)), nullptr, 10, "10/15/1997"},
      {Value(Date()), nullptr, 10, "          "},
      {Value(true), nullptr, 1, "T"},
  };
  for (const auto& c : cases) {
    std::string shown = show_value(c.v, c.f);
    // The type handed to fit is the value's own, so a computed number, which has no field, is
    // still right-aligned: 17 in width 4 becomes two blanks and "17".
    EXPECT_EQ(fit(shown, c.v.type(), c.width), c.shown) << shown;
  }
}

TEST(BrowseCells, TypedTextStandsForAValueOfTheField) {
  const table::Field num{"N", 'N', 5, 1}, day{"D", 'D', 8, 0}, yes{"L", 'L', 1, 0}, txt{"T", 'C', 4, 0};
  struct Case { const table::Field* f; const char* text; std::optional<Value> want; } cases[] = {
      {&num, " 12.5", Value(12.5)}, {&num, "     ", Value(0.0)}, {&num, "1x", std::nullopt},
      {&num, "12345", std::nullopt},  // 12345.0 does not fit five places
      {&day, "02/29/1996", Value(Date::from_ymd(1996, 2, 29))}, {&day, "02/29/97", std::nullopt},
      {&day, "          ", Value(Date())},
      {&yes, "y", Value(true)}, {&yes, "N", Value(false)}, {&yes, "q", std::nullopt},
      {&txt, "ab  ", Value("ab  ")},
  };
  for (const auto& c : cases) {
    std::optional<Value> got = parse_edit(c.text, *c.f);
    // A mismatch must end the test here, because the comparison below reads c.want, which has to
    // hold a value whenever got does.
    ASSERT_EQ(got.has_value(), c.want.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(show_value(*got, c.f), show_value(*c.want, c.f)) << c.text;
    }
  }
}

TEST(BrowseCells, ThePictureDecidesFirstThenTheFieldType) {
  // The literal with \x81 is split before the 5, since a hex escape would otherwise swallow the 5
  // as one more digit.
  struct Case { char p; char type; const char* typed; const char* stored; } cases[] = {
      {'9', 'N', "5-. x", "5-. "},   // in a number, 9 takes the sign, point and blank too
      {'9', 'C', "5-x", "5"},
      {'A', 'C', "a\x81" "5", "a\x81"},
      {'!', 'C', "a\x84", "A\x8e"},
      {0, 'N', "7-.+x", "7-."},      // no picture: the type's own characters
      {0, 'D', "1/ x", "1/ "},
      {0, 'L', "tyq", "TY"},
      {0, 'C', "x\xc4", "x\xc4"},
      {'X', 'N', "x", "x"},
  };
  for (const auto& c : cases) {
    std::string got;
    for (const char* k = c.typed; *k; ++k)
      if (char ch = accepts(c.p, c.type, *k)) got += ch;
    EXPECT_EQ(got, c.stored) << c.p << c.type << " " << c.typed;
  }
}

}  // namespace
}  // namespace krev::ui::browsing
