/*
 * Runs tables of texts with their expected results through the text helpers. The first two tests
 * put similar words through the code page 437 conversions and the ASCII ones, so the difference
 * shows on the accented letters. The third covers blanks and widths, including empty texts, texts
 * of blanks and a width of zero.
 */
#include "platform/value/text.h"

#include <gtest/gtest.h>

namespace krev {
namespace {

// Code page 437 bytes of the letters the cases use.
#define E_SMALL "\x82"    // é
// The letters are separate literals because a hex escape takes in whatever hex digits follow it: ß
// written directly before an e would be read as one longer escape. Adjacent literals are joined
// only after the escapes are read.
#define E_CAP "\x90"      // É
#define N_SMALL "\xA4"    // ñ
#define N_CAP "\xA5"      // Ñ
#define U_SMALL "\x81"    // ü
#define U_CAP "\x9A"      // Ü
#define A_GRAVE "\x85"    // à, no capital in code page 437
#define SHARP_S "\xE1"    // ß, no capital either
#define BOX "\xC4"        // a box-drawing byte, no letter

TEST(TextCase, CodePage437LettersChangeCaseWithTheirPartners) {
  struct Case {
    std::string text, upper, lower;
  } cases[] = {
      {"M" U_SMALL "ller", "M" U_CAP "LLER", "m" U_SMALL "ller"},
      {"Jos" E_CAP, "JOS" E_CAP, "jos" E_SMALL},
      {"Pe" N_SMALL "a", "PE" N_CAP "A", "pe" N_SMALL "a"},
      {"\x84\x8E\x94\x99\x86\x8F\x91\x92\x87\x80", "\x8E\x8E\x99\x99\x8F\x8F\x92\x92\x80\x80",
       "\x84\x84\x94\x94\x86\x86\x91\x91\x87\x87"},
      {"voil" A_GRAVE " Stra" SHARP_S "e", "VOIL" A_GRAVE " STRA" SHARP_S "E", "voil" A_GRAVE " stra" SHARP_S "e"},
      {"a-1 " BOX "~", "A-1 " BOX "~", "a-1 " BOX "~"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upper(c.text), c.upper) << c.text;
    EXPECT_EQ(lower(c.text), c.lower) << c.text;
  }
  // The byte 0x85 is a letter and small but has no capital, so it tests the group outside the pair
  // table.
  EXPECT_TRUE(is_lower(0x82) && is_upper(0x90) && is_letter(0x85) && !is_upper(0x85));
  EXPECT_FALSE(is_letter(0xC4) || is_letter('1') || is_digit('a'));
  EXPECT_TRUE(has_lower("ABC" SHARP_S));
  EXPECT_FALSE(has_lower("M" U_CAP "LLER-1"));
}

TEST(TextCase, AsciiHelpersChangeOnlyPlainLetters) {
  struct Case {
    std::string text, upper, lower;
  } cases[] = {
      {"krevN&A1.idx", "KREVN&A1.IDX", "krevn&a1.idx"},
      {"M" U_SMALL "ller", "M" U_SMALL "LLER", "m" U_SMALL "ller"},
      {"Jos" E_CAP, "JOS" E_CAP, "jos" E_CAP},
      {"@[`{", "@[`{", "@[`{"},
  };
  // The characters @, [, ` and { stand directly before and after the ranges A-Z and a-z, so a
  // bound that is off by one would change one of them.
  for (const Case& c : cases) {
    EXPECT_EQ(ascii_upper(c.text), c.upper) << c.text;
    EXPECT_EQ(ascii_lower(c.text), c.lower) << c.text;
  }
  EXPECT_TRUE(equals_ascii_nocase("Parvane.DBF", "parvane.dbf"));
  // The two differ in ü and Ü alone, which the ASCII comparison keeps apart.
  EXPECT_FALSE(equals_ascii_nocase("M" U_SMALL "LLER", "M" U_CAP "LLER"));
  EXPECT_FALSE(equals_ascii_nocase("ab", "abc"));
  EXPECT_FALSE(equals_ascii_nocase("@", "`"));  // 32 apart as the two cases are, but no letters
}

TEST(TextBlanks, TrimPadAndFit) {
  struct Case {
    std::string text, trim, ltrim, rtrim;
  } cases[] = {
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"ab", "ab", "ab", "ab"},
      {"   ", "", "", ""},
      {"", "", "", ""},
      {"\ta\t", "\ta\t", "\ta\t", "\ta\t"},  // only the blank counts unless told otherwise
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim(c.text), c.trim) << "[" << c.text << "]";
    EXPECT_EQ(ltrim(c.text), c.ltrim) << "[" << c.text << "]";
    EXPECT_EQ(rtrim(c.text), c.rtrim) << "[" << c.text << "]";
    // A text is blank exactly when trimming leaves nothing, so the trim column serves as the
    // expected answer; a tab is not a blank here.
    EXPECT_EQ(is_blank(c.text), c.trim.empty()) << "[" << c.text << "]";
  }
  // The second argument is a set of characters and not a sequence, so their order in the text does
  // not matter.
  EXPECT_EQ(trim(" \ta\t ", " \t"), "a");
  EXPECT_EQ(rtrim("line \r\n", " \r\n"), "line");
  EXPECT_EQ(ltrim("\r\n x", " \r\n"), "x");

  struct Width {
    std::string text;
    size_t width;
    std::string right, left, fit;
  } widths[] = {
      {"ab", 4, "ab  ", "  ab", "ab  "},
      {"abcd", 4, "abcd", "abcd", "abcd"},
      {"abcdef", 4, "abcdef", "abcdef", "abcd"},
      {"", 2, "  ", "  ", "  "},
      {"ab", 0, "ab", "ab", ""},
  };
  // Padding leaves a text that is too long whole, while fit cuts it: "ab" at width 0 stays "ab"
  // when padded but becomes empty when fitted.
  for (const Width& w : widths) {
    EXPECT_EQ(pad_right(w.text, w.width), w.right) << w.text << " " << w.width;
    EXPECT_EQ(pad_left(w.text, w.width), w.left) << w.text << " " << w.width;
    EXPECT_EQ(fit(w.text, w.width), w.fit) << w.text << " " << w.width;
  }
}

}  // namespace
}  // namespace krev
