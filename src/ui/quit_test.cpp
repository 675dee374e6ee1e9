#include "ui/quit.h"

#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/value/mem_file.h"
#include "support/driver.h"

namespace krev::ui {
namespace {

TEST(QuitMessage, SplitsAtDoubleSlashesAfterCuttingTrailingBlanks) {
  using V = std::vector<std::string>;
  EXPECT_EQ(quit_message_lines(""), V{});
  EXPECT_EQ(quit_message_lines("   "), V{});
  EXPECT_EQ(quit_message_lines("one"), V{"one"});
  EXPECT_EQ(quit_message_lines("Environment save/restore error.//Please contact Ulvan.  "),
            (V{"Environment save/restore error.", "Please contact Ulvan."}));
  EXPECT_EQ(quit_message_lines("a////b"), (V{"a", "", "b"}));
}

// Runs kr_qt in a session and answers the exit code it ended with (-1: it did not end).
int run_quit(test::Session& s, const std::string& msg, int code = 0) {
  int got = -1;
  s.run([&](App& app) {
    try {
      kr_qt(app, msg, code);
    } catch (const ProgramEnd& e) {
      got = e.code;
    }
  });
  return got;
}

TEST(Quit, ShowsTheLinesCentredWaitsForAKeyAndRemovesTheMarker) {
  test::Session s;
  os::write_atomic(s.home() / "kr_in.use", "x");
  s.app().vars.set("m_coy", "gone after");
  // Without a key the quit waits on its message.
  int code = run_quit(s, "Screen saving error, Kr_scr.//Please contact Ulvan.");
  EXPECT_EQ(code, -1);
  EXPECT_EQ(s.row(11), std::string(26, ' ') + "Screen saving error, Kr_scr." + std::string(26, ' '))
      << s.dump();
  EXPECT_EQ(s.row(12).find("Please contact Ulvan."), 29u) << s.dump();
  EXPECT_NE(s.row(24).find("Any key"), std::string::npos) << s.dump();
  EXPECT_GE(s.bells(), 1);
  EXPECT_TRUE(fs::exists(s.home() / "kr_in.use"));  // not yet: it waits

  test::Session t;
  os::write_atomic(t.home() / "kr_in.use", "x");
  t.app().vars.set("m_coy", "x");
  t.keys("z");
  EXPECT_EQ(run_quit(t, "a//b", 3), 3);
  EXPECT_FALSE(fs::exists(t.home() / "kr_in.use"));
  EXPECT_TRUE(t.app().vars.all().empty());
  EXPECT_EQ(t.keys_left(), 0u);
}

TEST(Quit, EmptyMessageEndsAtOnceAndAMissingMarkerIsNoError) {
  test::Session s;
  s.keys("z");
  EXPECT_EQ(run_quit(s, ""), 0);
  EXPECT_EQ(s.keys_left(), 1u);  // no key was read
  EXPECT_EQ(s.bells(), 0);
}

// The maintainer's exit: m_choice "!" with m_test on in the home folder's settings file.
TEST(Quit, TheMaintainersExitSavesTheSettingsAndStaysWhereF9StartsAgain) {
  struct Case {
    bool file_test;    // m_test on in \krev02\krev.mem
    bool memory_test;  // m_test on in memory (a folder's settings)
    std::string choice;
    bool maintainer;
  };
  const Case cases[] = {
      {true, false, "!", true},
      {true, true, "N", false},
      {false, true, "!", false},  // a folder's m_test is no way in
      {false, false, "!", false},
  };
  for (const Case& c : cases) {
    test::Session s;
    os::write_atomic(s.home() / "kr_in.use", "x");
    Vars file;
    file.set("m_test", c.file_test);
    mem_save(s.home() / "krev.mem", file);
    App& app = s.app();
    app.vars.set("m_test", c.memory_test);
    app.vars.set("m_choice", c.choice);
    int saves = 0;
    app.save_settings = [&](App&) { ++saves; };
    app.kb.bind(keys::kF1, [] {});
    app.kb.program_function_key(5, "x");
    std::optional<ProgramEnd> end;
    s.run([&](App& a) {
      try {
        kr_qt(a, "");
      } catch (const ProgramEnd& e) {
        end = e;
      }
    });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->maintainer, c.maintainer) << c.choice << c.file_test << c.memory_test;
    EXPECT_EQ(saves, c.maintainer ? 1 : 0);
    EXPECT_FALSE(fs::exists(s.home() / "kr_in.use"));
    if (c.maintainer) {
      EXPECT_TRUE(s.contains("F9 starts Krev again.")) << s.dump();
      EXPECT_FALSE(app.kb.bound(keys::kF1));
      EXPECT_EQ(app.kb.function_key_text(5), "");
      EXPECT_TRUE(app.kb.escape_armed());
      EXPECT_TRUE(app.scr.cursor_shown());
    } else {
      EXPECT_TRUE(app.vars.all().empty());
    }
  }
  // At the maintainer's level F9 starts again and any other key ends.
  test::Session s;
  s.keys("{F9}z");
  bool first = false, second = true;
  s.run([&](App& app) {
    first = maintainer_level(app);
    second = maintainer_level(app);
  });
  EXPECT_TRUE(first);
  EXPECT_FALSE(second);
}

}  // namespace
}  // namespace krev::ui
