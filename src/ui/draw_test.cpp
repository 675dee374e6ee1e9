/*
 * Checks the drawing primitives and pop-ups on an in-memory screen. The shared fixture sets the
 * colour variables; a test then draws and compares whole rows, cut-outs of rows or single cell
 * attributes with the expected picture. Plain drawing is read back from the active target through
 * row(), pop-ups through shown(), because their window is closed again by the time the call
 * returns. Keys for a pop-up have to be queued before the call, since it waits for one.
 */
#include "ui/draw.h"

#include <gtest/gtest.h>

#include "platform/screen/cp437.h"
#include "platform/screen/memory_backend.h"

namespace krev::ui {
namespace {

using screen::MemoryBackend;

class DrawTest : public ::testing::Test {
 protected:
  // Has to stay above app, which is built from it: members are constructed in the order of their
  // declaration.
  MemoryBackend be;
  App app{be, "/tmp"};
  void SetUp() override {
    // The attribute checks below rest on these texts: the heading GR+/B is expected as {14, 1},
    // the inverse N/W as {0, 7} and the flashing W+/R as {15, 4}.
    app.vars.set("m_clr_nor", "W  /N  ,N  /W  ");
    app.vars.set("m_clr_inv", "N  /W  ,W  /N  ");
    app.vars.set("m_clr_hdg", "GR+/B  ,B  /GR+");
    app.vars.set("m_clr_fls", "W+ /R  ,R  /W+ ");
  }
  std::string row(int r) { return app.scr.picture_row(r); }
  std::string shown(int r) { return be.raw(r); }  // as shown while the last key was awaited
  static std::string u(const char* utf8) { return cp437::from_utf8(utf8); }
  // Gives every cell a visible mark, so that a cell wrongly cleared or overdrawn shows up as well
  // as one left undrawn.
  void fill_x() {
    for (int r = 0; r < 25; ++r) app.scr.say(r, 0, std::string(80, 'x'), screen::Attr{});
  }
};

TEST_F(DrawTest, BoxWithBorderStringDrawsOnlyTheFrame) {
  fill_x();
  // Clockwise from the top-left corner: the top with both its corners is \xDC, the right side and
  // bottom-right corner \xDB, the bottom \xDC, the bottom-left corner and left side \xDB. Hence
  // row 3 is one character throughout while row 6 has corners that differ from its middle.
  const std::string half = "\xDC\xDC\xDC\xDB\xDB\xDC\xDB\xDB";
  kr_box(app, 3, 1, 6, 78, half);
  EXPECT_EQ(row(2), std::string(80, 'x'));
  EXPECT_EQ(row(3), "x" + std::string(78, '\xDC') + "x");
  EXPECT_EQ(row(4), "x\xDB" + std::string(76, 'x') + "\xDBx");
  EXPECT_EQ(row(5), row(4));
  EXPECT_EQ(row(6), "x\xDB" + std::string(76, '\xDC') + "\xDBx");
  EXPECT_EQ(row(7), std::string(80, 'x'));
  EXPECT_EQ(app.scr.cell(3, 1).attr, (screen::Attr{14, 1}));  // heading colour
}

// For the short string, "abc" becomes "abc" and five blanks: a, b and c make the top row, while
// the right side, bottom and left side turn blank and overwrite the x there. The x cells inside
// stay.
TEST_F(DrawTest, BorderStringLinesAndShortStrings) {
  struct Case {
    const char* what;
    double r1, c1, r2, c2;
    std::string chrs;
    std::vector<std::string> rows;  // rows r1.. of columns c1..c2
  } cases[] = {
      {"vertical line: right side throughout", 2, 5, 4, 5, "12345678", {"4", "4", "4"}},
      {"horizontal line: top throughout", 2, 5, 2, 8, "12345678", {"2222"}},
      {"one character: eight copies", 2, 5, 4, 8, "#", {"####", "#xx#", "####"}},
      {"short string completed with blanks", 2, 5, 4, 8, "abc", {"abbc", " xx ", "    "}},
      {"after the eighth ignored", 2, 5, 4, 8, "abcdefghZZ", {"abbc", "hxxd", "gffe"}},
      {"fractions cut to cells", 2.5, 5.9, 4.2, 8.5, "abcdefgh", {"abbc", "hxxd", "gffe"}},
  };
  for (const auto& c : cases) {
    fill_x();
    kr_box(app, c.r1, c.c1, c.r2, c.c2, c.chrs);
    // Every case starts at row 2, column 5 once its fractions are cut (2.5 to 2, 5.9 to 5), so
    // fixed offsets serve them all.
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(row(2 + static_cast<int>(i)).substr(5, c.rows[i].size()), c.rows[i]) << c.what;
    // No case reaches below row 4; a lower edge of 4.2 rounded up instead of cut would spoil row
    // 5.
    EXPECT_EQ(row(5), std::string(80, 'x')) << c.what;
  }
}

TEST_F(DrawTest, ThinFramesAndLinesJoin) {
  // The colours screen: a box, a line under its heading row and a line down between columns.
  kr_box(app, 10, 17, 16, 51);
  // Ends on the sides at columns 17 and 51, which turns those cells into tees.
  kr_box(app, 12, 17, 12, 51);
  // Columns 37 and 37.5 are cut to the same cell, so this is a vertical line. It meets the frame
  // at rows 10 and 16 in tees and the line at row 12 in a cross, 20 characters into each compared
  // piece.
  kr_box(app, 10, 37, 16, 37.5);
  EXPECT_EQ(row(10).substr(17, 35), u("┌───────────────────┬─────────────┐"));
  EXPECT_EQ(row(11).substr(17, 35), u("│                   │             │"));
  EXPECT_EQ(row(12).substr(17, 35), u("├───────────────────┼─────────────┤"));
  EXPECT_EQ(row(16).substr(17, 35), u("└───────────────────┴─────────────┘"));
  kr_box(app, 20, 9.5, 20, 12);
  EXPECT_EQ(row(20).substr(8, 6), u(" ──── "));
}

TEST_F(DrawTest, ClearToKeepsTheFrameAroundIt) {
  fill_x();
  kr_box(app, 2, 66, 9, 78, "#");
  // Exactly the inside of the frame: both corners count, so columns 67 to 77 give 11 blanks, and
  // one cell more on any side would eat into the "#".
  kr_clrto(app, 3, 67, 8, 77);
  EXPECT_EQ(row(2).substr(66, 13), std::string(13, '#'));
  for (int r = 3; r <= 8; ++r) EXPECT_EQ(row(r).substr(65, 15), "x#" + std::string(11, ' ') + "#x");
  EXPECT_EQ(row(9).substr(66, 13), std::string(13, '#'));
}

TEST_F(DrawTest, ClearDoesNothingWhilePrinting) {
  fill_x();
  app.scr.set_device(screen::Screen::Device::print);
  kr_clear(app);
  EXPECT_EQ(row(0), std::string(80, 'x'));
  app.scr.set_device(screen::Screen::Device::screen);
  // The same call on the screen device does clear, which shows that the device alone held back the
  // first one.
  kr_clear(app);
  EXPECT_EQ(row(0), std::string(80, ' '));
  EXPECT_EQ(app.scr.cursor_row(), 0);
  EXPECT_EQ(app.scr.cursor_col(), 0);
}

// The weekday counts without its trailing blank, 9 characters, so the longest title in the main
// style has 80 - 31 - 9 = 40 characters. The first two cases stand on either side of that limit.
TEST_F(DrawTest, TitleLineStyles) {
  app.vars.set("m_coy", "Friends Society");
  app.vars.set("m_dow", "Wednesday ");
  app.vars.set("m_dmmy", "21Dec26");
  app.vars.set("m_par_na_v", "Members in Wales");
  const std::string date = "Wednesday 21Dec26";
  struct Case {
    std::string title;
    bool main;
  } cases[] = {
      {"*" + std::string(40, 'T'), true},
      {"*" + std::string(41, 'T'), false},
      {"*Housekeeping", true},
      {"*Members in Wales", false},
      {"Reindexing files", false},
  };
  for (const auto& c : cases) {
    // Filled anew for each case, so that the empty value expected below must come from kr_stit
    // itself.
    app.vars.set("m_cmenu", "2400x");
    app.scr.say(0, 0, std::string(80, 'x'), screen::Attr{});
    kr_stit(app, 0, c.title);
    std::string t = c.title[0] == '*' ? c.title.substr(1) : c.title;
    std::string r = row(0);
    EXPECT_EQ(app.vars.text("m_cmenu"), "") << c.title;
    if (c.main) {
      // START is the blank before the title, hence the - 1: "Housekeeping" has 12 characters, (80
      // - 12) / 2 - 1 = 33, so its text begins at column 34.
      int start = (80 - static_cast<int>(t.size())) / 2 - 1;
      EXPECT_EQ(r.substr(1, 15), "Friends Society") << c.title;
      EXPECT_EQ(r.substr(start, t.size() + 2), " " + t + " ") << c.title;
      EXPECT_EQ(r.substr(80 - date.size()), date) << c.title;
      EXPECT_EQ(app.scr.cell(0, start).attr, (screen::Attr{0, 7})) << c.title;
      EXPECT_EQ(app.scr.cell(0, 79).attr, (screen::Attr{14, 1})) << c.title;
    } else {
      // With an odd remainder the extra blank goes to the right: 41 characters leave 39 blanks, 19
      // before and 20 after.
      size_t pad = (80 - t.size()) / 2;
      EXPECT_EQ(r, std::string(pad, ' ') + t + std::string(80 - pad - t.size(), ' ')) << c.title;
      EXPECT_EQ(app.scr.cell(0, 0).attr, (screen::Attr{0, 7})) << c.title;
      EXPECT_EQ(app.scr.cell(0, 79).attr, (screen::Attr{0, 7})) << c.title;
    }
  }
  // A wide screen's title line reaches its own width.
  app.scr.resize_main(30, 100);
  kr_stit(app, 0, "*Names", 100);
  EXPECT_EQ(row(0).substr(100 - date.size()), date);
}

// The expected figures agree with 100 * record / (RECCOUNT + 1) cut to a whole number: record 2 of
// 50 gives 200 / 51 = 3, record 20 of 1000 gives 2000 / 1001 = 1. The last record shows 100. With
// 1000 records the step is 10, so record 19 still shows what record 10 drew.
TEST_F(DrawTest, PercentageShownEveryStep) {
  struct Case {
    long reccount;
    std::vector<std::pair<long, std::string>> after;  // record number -> what row 14 shows
  } cases[] = {
      {50, {{1, "  1% complete "}, {2, "  3% complete "}, {49, " 96% complete "}, {50, "100% complete "}}},
      {1000, {{9, ""}, {10, "  0% complete "}, {19, "  0% complete "}, {20, "  1% complete "},
              {1000, "100% complete "}}},
  };
  for (const auto& c : cases) {
    app.scr.clear(screen::Attr{});
    long ctr = 0;
    size_t next = 0;
    for (long i = 1; i <= c.reccount && next < c.after.size(); ++i) {
      kr_pcnt1(app, ctr, c.reccount, 14, 28);
      EXPECT_EQ(ctr, i);
      // The counter is checked on every call, the picture just at the listed records.
      if (c.after[next].first != i) continue;
      std::string want = c.after[next].second;
      std::string got = row(14).substr(28, 14);
      EXPECT_EQ(got, want.empty() ? std::string(14, ' ') : want) << c.reccount << " at " << i;
      ++next;
    }
  }
  // Shown on the screen even while printing, and the output goes back to the printer.
  app.scr.set_device(screen::Screen::Device::print);
  // The call counts first, making this record 5 of 10: 500 / 11 = 45.
  long ctr = 4;
  kr_pcnt1(app, ctr, 10, 14, 28, "99%");
  EXPECT_EQ(row(14).substr(28, 3), "45%");
  EXPECT_EQ(app.scr.device(), screen::Screen::Device::print);
  // Four digits do not fit three positions; the other characters of the pattern stay.
  EXPECT_EQ(number_pattern(1234, "999%"), "***%");
}

// Several texts fill the width exactly ("one two" at 7, "No (further) help is available" at 30)
// and must not break a word early.
TEST_F(DrawTest, WrapKeepsWordsWhole) {
  struct Case {
    std::string text;
    int width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 30, {""}},
      {std::string(30, 'a'), 30, {std::string(30, 'a')}},
      {"one two three", 7, {"one two", "three"}},
      {"one  two", 4, {"one", "two"}},
      {"abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"No (further) help is available for this situation.", 30,
       {"No (further) help is available", "for this situation."}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_text(c.text, c.width), c.lines) << c.text;
}

TEST_F(DrawTest, ErrorPopUpWaitsForAKeyWithBindingsAside) {
  int runs = 0;
  app.kb.bind(keys::kF1, [&] { ++runs; });
  // Were the binding still active, F1 would raise RUNS instead of ending the wait.
  be.push_keys({keys::kF1});
  EXPECT_TRUE(kr_pop_e(app, "Drive not ready"));
  EXPECT_EQ(runs, 0);  // F1 was the key that closed it
  EXPECT_EQ(be.bells(), 1);
  // One line: window from row 19, centred on its row 0, " <Any key>" two rows below.
  EXPECT_EQ(shown(19).substr(42, 2), u("╔═"));
  // The 15 characters are centred in the 34 columns of text: (34 - 15) / 2 = 9 blanks before and
  // 10 after, with one more blank on each side as margin.
  EXPECT_EQ(shown(20).substr(43, 36), " " + std::string(9, ' ') + "Drive not ready" + std::string(11, ' '));
  EXPECT_EQ(shown(22).substr(43, 11), " <Any key> ");
  EXPECT_EQ(shown(23).substr(42, 2), u("╚═"));
  EXPECT_TRUE(app.kb.bound(keys::kF1));
  EXPECT_EQ(app.scr.active_window(), 0);
  EXPECT_EQ(row(20), std::string(80, ' '));

  // Several lines, inside an active window that is active again afterwards.
  screen::WindowSpec w;
  // The window lies apart from the pop-up's place, so the columns checked below also show that the
  // pop-up is placed on the whole screen, not relative to the active window.
  w.top = 0, w.left = 0, w.bottom = 10, w.right = 30;
  int id = app.scr.open_window(w);
  be.push_keys({'x'});
  // The window grows upwards: its bottom stays at row 23, and three lines put the top at row 17
  // where one line had it at 19.
  kr_pop_e(app, "The file krevna.dbf cannot be opened because another user has it open.");
  EXPECT_EQ(shown(17).substr(42, 2), u("╔═"));
  EXPECT_EQ(shown(18).substr(43, 34), " The file krevna.dbf cannot be    ");
  EXPECT_EQ(shown(19).substr(43, 36), " opened because another user has it ");
  EXPECT_EQ(shown(20).substr(43, 7), " open. ");
  EXPECT_EQ(shown(22).substr(43, 11), " <Any key> ");
  EXPECT_EQ(app.scr.active_window(), id);
}

// The right border lies the text width plus 3 from the left one: 46 + 13 + 3 = 62 for the single
// line. Several lines take the full 30, so the second case ends at 24 + 30 + 3 = 57 although its
// longest line has 27 characters. Its three lines from row 20 would end past row 21, so the top
// moves up to 18.
TEST_F(DrawTest, MessagePopUpPlacement) {
  struct Case {
    double row, col;
    std::string msg;
    int top, left, bottom, right;
  } cases[] = {
      {10, 60, std::string(40, 'm'), 10, 46, 13, 79},  // 60 + 30 passes column 76
      {20, 24, "one two three four five six seven eight nine ten eleven twelve thirteen", 18, 24, 22, 57},
      {0, 46, "No help here.", 0, 46, 2, 62},
  };
  for (const auto& c : cases) {
    be.push_keys({keys::kClick});
    app.kb.type('z');  // typed ahead: dropped by the bell
    EXPECT_TRUE(kr_pop_m(app, c.row, c.col, c.msg));
    EXPECT_FALSE(app.kb.pending()) << c.msg;
    EXPECT_EQ(shown(c.top).substr(c.left, 1), "\xC9") << c.msg;
    EXPECT_EQ(shown(c.top).substr(c.right, 1), "\xBB") << c.msg;
    EXPECT_EQ(shown(c.bottom).substr(c.left, 1), "\xC8") << c.msg;
    EXPECT_EQ(shown(c.bottom).substr(c.right, 1), "\xBC") << c.msg;
    EXPECT_EQ(be.cursor_row(), -1);
  }
  be.push_keys({'x'});
  // Without a position the window stands at (0, 46): border at column 46, a blank, then the text
  // from column 48.
  kr_pop_m(app, "No (further) help is available for this situation.");
  EXPECT_EQ(shown(1).substr(46, 33), "\xBA No (further) help is available ");
  EXPECT_EQ(shown(2).substr(46, 22), "\xBA for this situation. ");
  EXPECT_EQ(be.cell(1, 48).attr, (screen::Attr{15, 4}));  // lines in the flashing colour
}

}  // namespace
}  // namespace krev::ui
