/*
 * Checks colour parsing, code page conversion, window composition and the scripted key source
 * without a terminal. The Screen tests draw through scr, and pic() presents the result to the
 * MemoryBackend and reads a row back as single bytes, so that substr offsets equal cell columns.
 */
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include "platform/screen/cp437.h"
#include "platform/screen/memory_backend.h"

namespace krev::screen {
namespace {

TEST(ColourSetting, ParsesPairsCodesAndBrightForms) {
  // In the third case GR+ is 2 + 4 + 8 = 14, RB is 4 + 1 = 5 and N+ is 0 + 8 = 8.
  struct Case {
    const char* setting;
    Attr text, field;
  } cases[] = {
      {"W+ /B  ,B  /W* ", {15, 1}, {1, 15}},
      {"N  /W  ,W  /N  ", {0, 7}, {7, 0}},
      {"GR+/RB ,BG /N+ ", {14, 5}, {3, 8}},
      {"gr/n,n/gr", {6, 0}, {0, 6}},
      {"BR /N  ,N  /BR ", {5, 0}, {0, 5}},  // letters in any order
  };
  for (const auto& c : cases) {
    auto cs = ColourSetting::try_parse(c.setting);
    ASSERT_TRUE(cs.has_value()) << c.setting;
    EXPECT_EQ(cs->text, c.text) << c.setting;
    EXPECT_EQ(cs->field, c.field) << c.setting;
  }
}

TEST(ColourSetting, CodesNotUnderstoodGiveWhiteOnBlack) {
  // The faults in turn: nothing at all, a single pair, an unknown letter, an empty background, N
  // joined to W, and no comma.
  for (const char* bad : {"", "W+ /B  ", "X  /B  ,B  /W  ", "W/,B/W", "WN /B  ,B  /W  ", "W B"}) {
    EXPECT_FALSE(ColourSetting::try_parse(bad).has_value()) << bad;
  }
  ColourSetting cs = ColourSetting::parse("X  /B  ,B  /W  ");
  EXPECT_EQ(cs.text, (Attr{7, 0}));
  EXPECT_EQ(cs.field, (Attr{1, 7}));
}

TEST(ColourSetting, CodesRoundTrip) {
  for (int n = 0; n < 16; ++n) {
    std::string code = ColourSetting::code(n);
    EXPECT_EQ(code.size(), 3u);
    auto a = ColourSetting::parse_pair(code + "/N  ");
    ASSERT_TRUE(a) << code;
    EXPECT_EQ(a->fg, n);
  }
  EXPECT_EQ(ColourSetting::code(6), "GR ");
  EXPECT_EQ(ColourSetting::code(11), "BG+");
  EXPECT_EQ(ColourSetting::code(16), "");
}

TEST(Cp437, AllBytesRoundTripThroughUnicode) {
  // Starts at 1, so byte 0 is not covered.
  for (int b = 1; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(cp437::from_utf8(cp437::to_utf8(one)), one) << b;
  }
  EXPECT_EQ(cp437::to_utf8("\xC9\xCD\xBB"), "╔═╗");
  EXPECT_EQ(cp437::to_utf8("\xDC\xDB\xDF \x82"), "▄█▀ é");
  EXPECT_EQ(cp437::to_utf8("\x01\x7F"), "☺⌂");
  // The literal is split after \xA5 because the "a" of "and" would otherwise be read as another
  // hex digit of the escape.
  EXPECT_EQ(cp437::from_utf8("Ñandú €"), "\xA5" "and\xA3 ?");
  EXPECT_EQ(cp437::from_utf8("a\xC3"), "a?");  // cut-off sequence
}

class ScreenTest : public ::testing::Test {
 protected:
  // Declared before scr, which keeps a reference to it: members are built in this order and
  // destroyed in reverse.
  MemoryBackend be;
  Screen scr{be};
  // Row R of the picture shown, as code page 437 bytes.
  std::string pic(int r) {
    scr.refresh();
    return be.raw(r);
  }
  static std::string u(const char* utf8) { return cp437::from_utf8(utf8); }
};

TEST_F(ScreenTest, SayClipsCutsFractionsAndMovesTheCursor) {
  scr.say(2.5, 77.9, "abcdef", Attr{});
  EXPECT_EQ(scr.row_text(2).substr(77), "abc");
  EXPECT_EQ(scr.cursor_row(), 2);
  // Columns 77, 78 and 79 take "abc", but the cursor counts all six characters: 77 + 6 = 83.
  EXPECT_EQ(scr.cursor_col(), 83);
  scr.clear_rect(2, 78, 2, 79, Attr{1, 2});
  EXPECT_EQ(scr.row_text(2).substr(77), "a  ");
  EXPECT_EQ(scr.cell(2, 78).attr, (Attr{1, 2}));
  scr.clear(Attr{});
  EXPECT_EQ(scr.cursor_row(), 0);
  EXPECT_EQ(scr.row_text(2), std::string(80, ' '));
}

TEST_F(ScreenTest, WindowsHaveTheirOwnGridsFramesAndShadows) {
  scr.say(5, 0, std::string(80, 'x'), Attr{});
  WindowSpec s;
  s.top = 3;
  s.left = 10;
  s.bottom = 6;
  s.right = 20;
  s.border = Border::double_;
  s.shadow = true;
  s.title = "T";
  int id = scr.open_window(s);
  EXPECT_EQ(scr.active_window(), id);
  // Rows 3 to 6 are four and columns 10 to 20 eleven, less two each for the border.
  EXPECT_EQ(scr.rows(), 2);
  EXPECT_EQ(scr.cols(), 9);
  scr.say(0, 0, "hello", Attr{});
  EXPECT_EQ(pic(3).substr(10, 11), u("╔════T════╗"));
  EXPECT_EQ(pic(4).substr(10, 11), u("║hello    ║"));
  EXPECT_EQ(pic(6).substr(10, 11), u("╚═════════╝"));
  // The shadow darkens the cells right of and below the frame and keeps their characters.
  EXPECT_EQ(pic(5).substr(21, 2), "xx");
  EXPECT_EQ(be.cell(5, 21).attr, (Attr{8, 0}));
  EXPECT_EQ(be.cell(7, 12).attr, (Attr{8, 0}));
  // The shadow below the frame starts at column 10 + 2 = 12, so column 11 keeps its colour.
  EXPECT_EQ(be.cell(7, 11).attr, (Attr{7, 0}));
  // The cursor shows at the window's position on the picture.
  scr.show_cursor(true);
  scr.move_cursor(1, 2);
  scr.refresh();
  // Row 3 + 1 + 1 and column 10 + 1 + 2: the frame's corner, its border, then the place in the
  // window.
  EXPECT_EQ(be.cursor_row(), 5);
  EXPECT_EQ(be.cursor_col(), 13);
  scr.close_window(id);
  EXPECT_EQ(scr.active_window(), 0);
  EXPECT_EQ(pic(5), std::string(80, 'x'));
  EXPECT_EQ(pic(3), std::string(80, ' '));
}

TEST_F(ScreenTest, SmallerFontWindowsHoldMoreCells) {
  WindowSpec s;
  s.top = 0;
  s.left = 0;
  s.bottom = 11;
  s.right = 21;
  s.border = Border::single;
  s.font_scale_pct = 150;
  scr.open_window(s);
  // Inside the border are 12 - 2 = 10 rows and 22 - 2 = 20 columns, each times 1.5.
  EXPECT_EQ(scr.rows(), 15);
  EXPECT_EQ(scr.cols(), 30);
}

TEST_F(ScreenTest, ImagesRestoreWindowsAndContents) {
  scr.say(1, 1, "before", Attr{});
  auto img = scr.save_image();
  WindowSpec s;
  s.top = 0;
  s.left = 0;
  s.bottom = 4;
  s.right = 10;
  s.border = Border::single;
  int id = scr.open_window(s);
  scr.say(0, 0, "in", Attr{});
  scr.activate(0);
  scr.say(1, 9, "after!", Attr{});
  // "after!" starts at column 9 of the main grid; the frame reaches column 10 and hides "af".
  EXPECT_EQ(pic(1).substr(0, 15), u("│in       │ter!"));
  scr.restore_image(img);
  EXPECT_EQ(scr.window(id), nullptr);
  EXPECT_EQ(pic(1).substr(0, 8), " before ");
  // A window opened after a restore gets an id of its own.
  EXPECT_NE(scr.open_window(s), id);
}

TEST_F(ScreenTest, ActivatingAWindowBringsItToTheTop) {
  WindowSpec a;
  a.top = 0, a.left = 0, a.bottom = 2, a.right = 5;
  int w1 = scr.open_window(a);
  scr.say(0, 0, "one", Attr{});
  int w2 = scr.open_window(a);
  scr.say(0, 0, "two", Attr{});
  EXPECT_EQ(pic(0).substr(0, 3), "two");
  scr.activate(w1);
  EXPECT_EQ(pic(0).substr(0, 3), "one");
  // The size stays 3 by 6, so the grid and its text carry over, though w1 is the active window.
  scr.move_window(w2, 10, 10, 12, 15);
  EXPECT_EQ(pic(10).substr(10, 3), "two");
  EXPECT_THROW(scr.activate(99), std::out_of_range);
}

TEST(MemoryBackend, ScriptEndsWithAnError) {
  MemoryBackend be;
  be.push_keys({65, MemoryBackend::kNoKey});
  EXPECT_EQ(be.read_key(100), 65);
  EXPECT_EQ(be.read_key(0), std::nullopt);  // a look leaves the "no key" entry in place
  // A wait, unlike the look before it, uses up the kNoKey entry.
  EXPECT_EQ(be.read_key(100), std::nullopt);
  EXPECT_EQ(be.read_key(0), std::nullopt);  // a look at the end of the script
  EXPECT_THROW(be.read_key(-1), ScriptEnded);
}

}  // namespace
}  // namespace krev::screen
