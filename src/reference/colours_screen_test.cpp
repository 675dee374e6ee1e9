/*
 * Drives the colours screen with scripted keys and compares the resulting setting texts, screen
 * cells and bell counts, then checks the derivation without the screen. The Colours fixture gives
 * each screen test a session with four known settings, which its run method feeds with keys. A
 * script that runs out before X leaves the screen unfinished, and the tests use this to inspect it
 * while it is still open.
 */
#include "reference/colours_screen.h"

#include <gtest/gtest.h>

#include "support/driver.h"

namespace krev::reference {
namespace {

// Starts from 7/0 for normal, 14/1 for heading and 15/4 for alert, so the expected texts below can
// be worked out from these values.
struct Colours {
  test::Session s;
  Colours() {
    s.app().vars.set("m_clr_nor", "W  /N  ,N  /W  ");
    s.app().vars.set("m_clr_inv", "N  /W  ,W  /N  ");
    s.app().vars.set("m_clr_hdg", "GR+/B  ,B  /GR+");
    s.app().vars.set("m_clr_fls", "W+ /R  ,R  /W+ ");
  }
  // The keys are queued before the screen starts, because krevcl1 reads them from inside the
  // session's run.
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    return s.run([](ui::App& app) { krevcl1(app); });
  }
  std::string var(const char* name) { return s.app().vars.text(name); }
};

// Leaves a setting's two numbers unchanged.
const std::string kKeep = "{Enter}{Enter}";

TEST(ColoursScreen, SetsDataTextAndDerivesTheInverse) {
  struct Case {
    const char* pair;  // keys typed into the two numbers
    const char* nor;
    const char* inv;
  } cases[] = {
      {"15" "1{Enter}", "W+ /B  ,B  /W* ", "B  /W* ,W+ /B  "},  // a white background becomes W*
      {"0{Enter}7{Enter}", "N  /W  ,W  /N  ", "W  /N  ,N  /W  "},
      {"14" "6{Enter}", "GR+/GR ,GR /GR+", "GR /GR+,GR+/GR "},
  };
  for (const auto& c : cases) {
    // A fresh fixture per case keeps one case's settings from becoming the next one's starting
    // point.
    Colours t;
    // The first kKeep confirms the typed pair, since a changed pair is always offered again. The
    // other two pass over alert and heading, and X then leaves the menu.
    auto r = t.run(std::string("M") + c.pair + kKeep + kKeep + kKeep + "X");
    EXPECT_TRUE(r.finished) << c.pair << "\n" << t.s.dump();
    EXPECT_EQ(t.var("m_clr_nor"), c.nor) << c.pair;
    EXPECT_EQ(t.var("m_clr_inv"), c.inv) << c.pair;
    EXPECT_EQ(t.var("m_clr_fls"), "W+ /R  ,R  /W+ ") << c.pair;  // the alert keeps its white
    EXPECT_EQ(t.var("m_clr_hdg"), "GR+/B  ,B  /GR+") << c.pair;
  }
}

TEST(ColoursScreen, InvalidPairsRingTheBellAndStayOpen) {
  // The first pair fails for equal numbers, the second because 16 is above 15. A two-digit number
  // fills its field, so no Enter follows it.
  for (const char* bad : {"7{Enter}7{Enter}", "16" "0{Enter}"}) {
    Colours t;
    int bells = t.s.bells();
    auto r = t.run(std::string("M") + bad + kKeep);  // unchanged but still invalid: stays
    EXPECT_FALSE(r.finished) << bad;
    // One bell follows the typed pair and another the unchanged re-read, hence at least two more
    // than before.
    EXPECT_GE(t.s.bells(), bells + 2) << bad;
    // The 7/0 was stored on the first pass, before the bad numbers were typed, and the derivation
    // then turned its final white into W*.
    EXPECT_EQ(t.var("m_clr_nor"), "W  /N  ,N  /W* ") << bad;  // 7/0 as it was
    EXPECT_EQ(t.s.app().scr.cursor_row(), 13) << bad;         // still on the Data/Text numbers
    EXPECT_TRUE(t.s.contains("Each color needs two different numbers")) << bad;

    // Put right, the pair is taken and the next settings follow.
    Colours u;
    // After the refused pair and one unchanged read, 15/0 is typed. Three kKeep then confirm it
    // and pass over the other two settings.
    r = u.run(std::string("M") + bad + kKeep + "15" "0{Enter}" + kKeep + kKeep + kKeep + "X");
    EXPECT_TRUE(r.finished) << bad;
    EXPECT_EQ(u.var("m_clr_nor"), "W+ /N  ,N  /W* ") << bad;
  }
}

TEST(ColoursScreen, DrawsTheNumbersInTheirOwnColours) {
  Colours t;
  t.run("");
  EXPECT_NE(t.s.row(0).find("Change Colors"), std::string::npos);
  EXPECT_NE(t.s.row(4).find(" 0  1  2  3"), std::string::npos) << t.s.dump();
  // Number 12 starts at column 10 + 3 * 12 = 46, so the cell at 47 holds its second digit.
  EXPECT_EQ(t.s.cell(4, 10 + 3 * 12 + 1).attr, (screen::Attr{12, 0}));  // "12" in bright red
  EXPECT_NE(t.s.row(13).find("Data/Text"), std::string::npos) << t.s.dump();
  EXPECT_NE(t.s.row(13).find(" 7/ 0"), std::string::npos) << t.s.dump();
  EXPECT_NE(t.s.row(15).find("14/ 1"), std::string::npos) << t.s.dump();
  EXPECT_EQ(t.s.cell(15, 19).attr, (screen::Attr{14, 1}));  // Heading/Title in its own colours
  EXPECT_FALSE(t.s.contains("Each color needs"));
}

TEST(ColoursScreen, ASettingNotUnderstoodIsRefusedUntilChanged) {
  Colours t;
  t.s.app().vars.set("m_clr_hdg", "XX /B  ,B  /XX ");
  t.s.app().vars.set("m_clr_fls", Value(3.0));  // not even a text
  EXPECT_EQ(colour_numbers(t.s.app()).fg[2], -1);
  EXPECT_EQ(colour_numbers(t.s.app()).fg[1], -1);
  // With no keys the screen is drawn and the script ends at the menu, which shows that the message
  // does not wait for an edit.
  EXPECT_TRUE(t.run("").script_ended);
  EXPECT_TRUE(t.s.contains("Each color needs two different numbers"));  // said at once
  // Normal is kept and left. The alert's first kKeep leaves it invalid and open, so 15/4 is typed
  // and confirmed. The heading then gets 1/7 and a confirming kKeep before X.
  auto r = t.run("M" + kKeep + kKeep + "15" "4{Enter}" + kKeep + "1{Enter}7{Enter}" + kKeep + "X");
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(t.var("m_clr_fls"), "W+ /R  ,R  /W+ ");
  // The white here is the first pair's background. The text ends in "/B  ", so the derivation
  // leaves it alone.
  EXPECT_EQ(t.var("m_clr_hdg"), "B  /W  ,W  /B  ");  // only the normal and heading get W*
}

// The cases cover plain and bright white at the end of the text, and white elsewhere, which has to
// stay as it is.
TEST(ColourDerivation, SwapsThePairsAndBrightensWhiteBackgrounds) {
  struct Case { const char* nor; const char* hdg; const char* nor_after; const char* hdg_after; const char* inv; } cases[] = {
      {"W+ /B  ,B  /W+ ", "N  /W  ,W  /N  ", "W+ /B  ,B  /W* ", "N  /W  ,W  /N  ", "B  /W* ,W+ /B  "},
      {"N  /BG ,BG /N  ", "B  /W  ,W  /B  ", "N  /BG ,BG /N  ", "B  /W  ,W  /B  ", "BG /N  ,N  /BG "},
      {"GR /N  ,N  /W  ", "R  /N  ,N  /W+ ", "GR /N  ,N  /W* ", "R  /N  ,N  /W* ", "N  /W* ,GR /N  "},
  };
  for (const auto& c : cases) {
    test::Session s;
    s.app().vars.set("m_clr_nor", c.nor);
    s.app().vars.set("m_clr_hdg", c.hdg);
    // The alert ends in plain white on purpose: the same ending in the other two settings would be
    // rewritten.
    s.app().vars.set("m_clr_fls", "W+ /R  ,R  /W  ");
    derive_colours(s.app());
    EXPECT_EQ(s.app().vars.text("m_clr_nor"), c.nor_after) << c.nor;
    EXPECT_EQ(s.app().vars.text("m_clr_hdg"), c.hdg_after) << c.hdg;
    EXPECT_EQ(s.app().vars.text("m_clr_inv"), c.inv) << c.nor;
    EXPECT_EQ(s.app().vars.text("m_clr_fls"), "W+ /R  ,R  /W  ");
  }
}

}  // namespace
}  // namespace krev::reference
