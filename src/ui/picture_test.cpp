#include "ui/picture.h"

#include <gtest/gtest.h>

#include <string>

namespace krev::ui::picture {
namespace {

using namespace std::string_literals;

TEST(Picture, EachTemplateLetterAcceptsItsCharacters) {
  // The character stored for each typed one, or \0 where the letter refuses it.
  struct Case { char p; std::string typed; std::string stored; } cases[] = {
      {'9', "0 9 a - . +"s, "0\0009\0\0\0\0\0\0\0\0"s},
      {'#', "7 -+.x"s, "7 -+.\0"s},
      {'A', "aZ\x81\x9a\xa4\xe1" "5 -\xc4\xb0"s, "aZ\x81\x9a\xa4\xe1\0\0\0\0\0"s},
      {'N', "a5\x82 _"s, "a5\x82\0\0"s},
      {'X', "a5 \xc4\x81"s, "a5 \xc4\x81"s},
      {'!', "az\x81\x87\xa4\x82\x85" "5 "s, "AZ\x9a\x80\xa5\x90\x85" "5 "s},
      {'L', "tFyNx1"s, "TFYN\0\0"s},
      {'Y', "yNtf"s, "YN\0\0"s},
      {'-', "a5\x81"s, "a5\x81"s},  // a literal accepts anything as it is
      {0, "a\x81"s, "a\x81"s},       // past the template
  };
  for (const auto& c : cases) {
    std::string got;
    for (char ch : c.typed) got += accept(c.p, ch);
    EXPECT_EQ(got, c.stored) << "picture letter '" << c.p << "' with \"" << c.typed << "\"";
  }
}

TEST(Picture, LettersAndCapitalsFollowCodePage437) {
  // The accented letters are letters, both cases; box drawing, shading and symbols are not.
  for (unsigned char c : {0x80, 0x81, 0x82, 0x83, 0x85, 0x8e, 0x90, 0x91, 0x92, 0x94, 0x99, 0x9a, 0xa0, 0xa4, 0xa5, 0xe1})
    EXPECT_TRUE(is_letter(static_cast<char>(c))) << std::hex << int(c);
  for (unsigned char c : {0x9b, 0x9c, 0xa8, 0xb0, 0xb3, 0xc4, 0xdb, 0xf8, 0xfe, 0x30, 0x20, 0x5f, 0x40})
    EXPECT_FALSE(is_letter(static_cast<char>(c))) << std::hex << int(c);
  struct Case { char small; char capital; } pairs[] = {
      {'a', 'A'}, {'z', 'Z'}, {'\x87', '\x80'}, {'\x81', '\x9a'}, {'\x82', '\x90'}, {'\x84', '\x8e'},
      {'\x86', '\x8f'}, {'\x91', '\x92'}, {'\x94', '\x99'}, {'\xa4', '\xa5'},
      {'\x85', '\x85'}, {'\xe1', '\xe1'}, {'Q', 'Q'}, {'\x9a', '\x9a'}, {'5', '5'},  // no capital of its own
  };
  for (const auto& p : pairs) EXPECT_EQ(upper(p.small), p.capital) << std::hex << int(static_cast<unsigned char>(p.small));
}

TEST(Picture, TemplateLettersAreTheOnlyNonLiterals) {
  for (char p : std::string("9#ANX!LY")) EXPECT_TRUE(is_template(p)) << p;
  for (char p : std::string("-/()ax .@")) EXPECT_FALSE(is_template(p)) << p;
  EXPECT_FALSE(is_template(0));
}

}  // namespace
}  // namespace krev::ui::picture
