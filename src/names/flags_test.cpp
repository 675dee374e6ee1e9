#include "names/flags.h"

#include <gtest/gtest.h>

#include "platform/value/text.h"

namespace krev::names {
namespace {

TEST(Flags, NormalFormTable) {
  struct Case {
    const char* text;
    const char* centre;
    const char* want;
  } cases[] = {
      {"", "", ""},
      {" ", "", ""},
      {":", "", ""},
      {"a", "", ":A:"},
      {"b,a;ab", "", ":A:B:AB:"},
      {"A B", "", ":AB:"},
      {":AB:*y:*x:*y:", "", ":AB:*XY:"},
      {":A:?:", "", ":?:A:"},
      {":10:9:B:", "", ":9:B:10:"},
      {":KST:X:KST:", "KST", ":X:"},
      {":KST:X:", "KST", ":X:"},
      {"*ab", "", ":*AB:"},
      {":?:A:B:7X:NEWS:*CQ:", "", ":?:A:B:7X:NEWS:*CQ:"},
      {"  :2:AB:  ", "", ":2:AB:"},
      {"news/a\\b", "", ":A:B:NEWS:"},
      {"a,a,A", "", ":A:"},
      {"*a*b", "", ":**AB:"},  // a further "*" after a star is a star code of its own
      {"*1", "", ":1:"},
      {"Ä:é", "", ""},
      {":X:", "X", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(krevfl05(c.text, c.centre), fit(c.want, kFlagsWidth)) << "text '" << c.text << "'";
}

TEST(Flags, LongestCodesGoFirstWhenTheyDoNotFit) {
  // 4 + 5 x 5 = 29 characters of codes and colons, then one more code of 5.
  EXPECT_EQ(krevfl05(":AAAAA:BBBBB:CCCCC:DDDDD:A:B:EEEEE:"), fit(":A:B:AAAAA:BBBBB:CCCCC:DDDDD:", kFlagsWidth));
  // A shorter code is kept even though a longer one, typed first, is dropped.
  EXPECT_EQ(krevfl05("ABCDEFGHIJKLMNOPQRSTUVWXYZ12,X"), fit(":X:", kFlagsWidth));
  // A code of 28 fits (30 with its colons); one of 29 does not.
  EXPECT_EQ(krevfl05(":ABCDEFGHIJKLMNOPQRSTUVWXYZ12:"), fit(":ABCDEFGHIJKLMNOPQRSTUVWXYZ12:", kFlagsWidth));
  EXPECT_EQ(krevfl05(":ABCDEFGHIJKLMNOPQRSTUVWXYZ123:"), fit("", kFlagsWidth));
}

TEST(Flags, StarGroupIsCutOrDropped) {
  // Result ":AAAAAAAAAA:BBBBBBBBBBBB:" is 25 long: room for "*XY" and ":" up to 29 + 1.
  EXPECT_EQ(krevfl05(":AAAAAAAAAA:BBBBBBBBBBBB:*XYZW"), fit(":AAAAAAAAAA:BBBBBBBBBBBB:*WXY:", kFlagsWidth));
  // 28 long before the stars: the group is dropped.
  EXPECT_EQ(krevfl05(":AAAAAAAAAA:BBBBBBBBBBBBBBB:*X"), fit(":AAAAAAAAAA:BBBBBBBBBBBBBBB:", kFlagsWidth));
  // 27 long: "*X" and ":" make 30.
  EXPECT_EQ(krevfl05(":AAAAAAAAAA:BBBBBBBBBBBBBB:*XY"), fit(":AAAAAAAAAA:BBBBBBBBBBBBBB:*X:", kFlagsWidth));
}

TEST(Flags, AlwaysThirtyCharactersWhateverTheInput) {
  std::string junk;
  for (int i = 0; i < 300; ++i) junk += static_cast<char>((i * 37) % 256);
  EXPECT_EQ(krevfl05(junk).size(), 30u);
  EXPECT_EQ(krevfl05(std::string(500, '*')).size(), 30u);
  EXPECT_EQ(krevfl05(std::string(500, 'A')), fit("", kFlagsWidth));
}

}  // namespace
}  // namespace krev::names
