/*
 * Checks the maxims, the backup reminder and the exit screens by running them in a scripted
 * session and looking at the characters and attributes on the screen. Most of the screen tests
 * start from Exit, which installs a home folder and fixes the working date, so that the results do
 * not hang on today's date. The end of the program is seen as a ProgramEnd exception caught inside
 * the run.
 */
#include "shell/exit_screens.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/os/files.h"
#include "shell/install.h"
#include "support/driver.h"
#include "ui/quit.h"

namespace krev::shell {
namespace {

TEST(Maxims, TwelveDifferentLinesOfAtMost74Characters) {
  const auto& m = maxims();
  ASSERT_EQ(m.size(), 12u);
  std::set<std::string> distinct(m.begin(), m.end());
  EXPECT_EQ(distinct.size(), 12u);
  for (const auto& line : m) {
    EXPECT_FALSE(line.empty());
    EXPECT_LE(line.size(), 74u) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

TEST(Maxims, AreCentredInTheirFrame) {
  struct Case {
    std::string text;
    // Widths 74 and 73 both start at column 3, because (80 - 73) / 2 rounds down. The third text
    // has 9 characters once its blanks are dropped, and (80 - 9) / 2 is 35.
    int col;
  } cases[] = {{std::string(74, 'm'), 3}, {std::string(73, 'm'), 3}, {"Patience.   ", 35}};
  for (const auto& c : cases) {
    test::Session s;
    s.run([&](ui::App& app) { draw_maxim(app, c.text); });
    const std::string shown = c.text.substr(0, c.text.find_last_not_of(' ') + 1);
    const int len = static_cast<int>(shown.size());
    EXPECT_EQ(s.raw_row(9).substr(c.col, len), shown);
    // One blank stands on each side of the text, and the frame comes just outside it.
    EXPECT_EQ(s.raw_row(9)[c.col - 1], ' ');
    EXPECT_EQ(s.raw_row(9)[c.col + len], ' ');
    EXPECT_EQ(s.raw_row(9)[c.col - 2], '\xB3') << s.dump();
    EXPECT_EQ(s.raw_row(9)[c.col + len + 1], '\xB3');
    EXPECT_EQ(s.raw_row(8)[c.col - 2], '\xDA');
    EXPECT_EQ(s.raw_row(10)[c.col + len + 1], '\xD9');
  }
}

// A session with an installed home folder and the working date on day DAY of March 2014.
struct Exit {
  explicit Exit(int day) {
    std::string msg;
    EXPECT_EQ(install_home(s.home(), msg), 0) << msg;
    // Eight digits and the closing zero byte: day 3 gives "20140303".
    char ymd[9];
    std::snprintf(ymd, sizeof ymd, "201403%02d", day);
    s.app().vars.set("m_yymd", std::string(ymd));
  }
  test::Session s;
};

TEST(BackupReminder, OnlyOnThe2ndAndThe15thAndWaitsForAKey) {
  // Days 1 and 3 are neighbours of a reminder day, while 12 and 25 share a last digit with 02 and
  // 15, so a test of one digit alone would fail here.
  for (int day : {1, 2, 3, 12, 15, 25}) {
    Exit e(day);
    const bool shows = day == 2 || day == 15;
    auto r = e.s.run([](ui::App& app) { kr_150(app); });
    // No keys are scripted, so the script runs out exactly when the reminder waits for one.
    EXPECT_EQ(r.script_ended, shows) << day;
    EXPECT_EQ(e.s.contains("A T    T H E    A B S O L U T E    M I N I M U M"), shows) << day;
    if (shows) {
      EXPECT_NE(e.s.row(5).find("Please BACKUP each active Krev folder AT LEAST WEEKLY."), std::string::npos)
          << e.s.dump();
      EXPECT_NE(e.s.row(14).find("STORE backups in a safe, cool place - some must be OFF-SITE."),
                std::string::npos);
      EXPECT_NE(e.s.row(11).find("Krev MYCOY backup 15oct97, 1/2"), std::string::npos);
      EXPECT_NE(e.s.row(24).find("Any key"), std::string::npos);
      // The words that matter drawn again, highlighted.
      const int backup = static_cast<int>(e.s.row(5).find("BACKUP"));
      const int please = static_cast<int>(e.s.row(5).find("Please"));
      EXPECT_NE(e.s.cell(5, backup).attr, e.s.cell(5, please).attr);
      const int off = static_cast<int>(e.s.row(14).find("OFF-SITE"));
      // Two columns before OFF-SITE is the last letter of "be", which is drawn in the normal
      // colour.
      EXPECT_NE(e.s.cell(14, off).attr, e.s.cell(14, off - 2).attr);
    }
  }
}

TEST(ExitScreens, TheBackupQuestionOnThe3rdAndThe18thThenAMaximAndTheEnd) {
  for (int day : {2, 3, 15, 18}) {
    Exit e(day);
    // The marker is put there by hand, so that its absence at the end shows that the quit removed
    // it.
    os::write_atomic(e.s.home() / "kr_in.use", "marker");
    const bool asks = day == 3 || day == 18;
    // Both waits run out by themselves.
    e.s.keys(asks ? "{NoKey}{NoKey}" : "{NoKey}");
    int code = -1;
    auto r = e.s.run([&](ui::App& app) {
      try {
        exit_screens(app);
      } catch (const ui::ProgramEnd& end) {
        code = end.code;
      }
    });
    EXPECT_TRUE(r.finished) << day << "\n" << e.s.dump();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(e.s.showed("BACKED"), asks) << day;
    if (asks) {
      for (const char* w : {"HAVE", "YOU", "UP", "THIS", "WEEK?"}) EXPECT_TRUE(e.s.showed(w)) << w;
    }
    bool maxim = false;
    for (const auto& m : maxims()) maxim = maxim || e.s.showed(m);
    EXPECT_TRUE(maxim) << day;
    EXPECT_FALSE(fs::exists(e.s.home() / "kr_in.use"));
  }
}

TEST(ExitScreens, TheMaximWaitsAtMost15SecondsAndAnyKeyEndsIt) {
  // Day 10 has no backup question, so the single key can only answer the maxim.
  Exit e(10);
  e.s.keys("q");
  bool ended = false;
  auto r = e.s.run([&](ui::App& app) {
    try {
      exit_screens(app);
    } catch (const ui::ProgramEnd&) {
      ended = true;
    }
  });
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(ended);
  EXPECT_EQ(r.keys_left, 0u);
}

TEST(ExitScreens, EveryMaximCanComeUp) {
  Exit e(10);
  std::set<std::string> seen;
  // With twelve equally likely maxims, the chance that 400 draws miss one is far below one in a
  // billion. The loop stops as soon as all twelve have been seen.
  for (int i = 0; i < 400 && seen.size() < 12; ++i) {
    e.s.keys("q");
    e.s.run([&](ui::App& app) { kr_200(app); });
    for (const auto& m : maxims())
      if (e.s.showed(m)) seen.insert(m);
  }
  EXPECT_EQ(seen.size(), 12u);
}

}  // namespace
}  // namespace krev::shell
