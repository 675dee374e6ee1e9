/*
 * Drives Session with short lambdas in place of real screens and checks both ends of it: how a key
 * script turns into codes, and what can be read back after a run. Keys are queued first, run()
 * then feeds them to the routine, and the picture is examined afterwards. A Session keeps its
 * unread keys and its screen between runs, so the order of the steps within a test matters.
 */
#include "support/driver.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/keys/keys.h"

namespace krev::test {
namespace {

namespace fs = std::filesystem;
using namespace krev::keys;

TEST(KeyScript, NamesAndPlainCharacters) {
  struct Case {
    const char* script;
    std::vector<int> codes;
  } cases[] = {
      {"ab1", {'a', 'b', '1'}},
      {"{Enter}{esc}{F1}{F2}{F3}{F10}", {kEnter, kEsc, kF1, kF2, kF3, kF10}},
      {"{PgDn}{PgUp}{Up}{Down}{Left}{Right}", {kPgDn, kPgUp, kUp, kDown, kLeft, kRight}},
      {"{Ins}{Del}{Bksp}{Home}{End}{Tab}{ShiftTab}", {kIns, kDel, kBackspace, kHome, kEnd, kTab, kShiftTab}},
      {"{Click}{NoKey}{Space}", {kClick, screen::MemoryBackend::kNoKey, ' '}},
      {"{Ctrl-W}{ctrl-a}{CtrlPgDn}", {23, 1, kCtrlPgDn}},
      {"{#255}{#-2}", {255, -2}},
      {"{{}x{}}", {'{', 'x', '}'}},
      {"\xAE", {0xAE}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_keys(c.script), c.codes) << c.script;
  // A number must fill the braces after #: {#12x} has to throw, not be read as 12. {} is an empty
  // name, although {}} is a valid closing brace.
  for (const char* bad : {"{Bogus}", "{Enter", "{#}", "{#12x}", "{}"})
    EXPECT_THROW(parse_keys(bad), std::invalid_argument) << bad;
}

TEST(Session, FreshHomeFolderRemovedAtTheEnd) {
  fs::path root;
  {
    Session s;
    EXPECT_EQ(s.home().filename(), "krev02");
    EXPECT_TRUE(fs::is_directory(s.home()));
    EXPECT_TRUE(fs::is_empty(s.home()));
    EXPECT_EQ(s.app().home, s.home());
    EXPECT_TRUE(s.app().in_home_folder());
    fs::path data = s.enter_folder("Parvane");
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_FALSE(s.app().in_home_folder());
    // The root is kept outside the inner block because it can only be checked once the Session's
    // destructor has run.
    root = s.home().parent_path();
    Session other;
    EXPECT_NE(other.home(), s.home());
  }
  EXPECT_FALSE(fs::exists(root));
}

TEST(Session, RunsUntilReturnOrTheScriptEnds) {
  Session s;
  s.keys("ab{Enter}");
  std::string got;
  auto reader = [&](ui::App& app) {
    for (;;) {
      auto k = app.kb.read(0, true);
      if (k->code == kEnter) return;
      got += static_cast<char>(k->code);
    }
  };
  auto r = s.run(reader);
  EXPECT_TRUE(r.finished);
  EXPECT_FALSE(r.script_ended);
  EXPECT_EQ(got, "ab");

  // The first run used up its script, so only c and d are read here; got is not cleared, which
  // makes it "abcd".
  s.keys("cd");
  r = s.run(reader);
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(r.script_ended);
  EXPECT_EQ(got, "abcd");

  // The NoKey entry is itself consumed by the timed read, which comes back empty; x and y stay
  // queued, hence 2.
  s.keys("{NoKey}xy");
  r = s.run([](ui::App& app) { EXPECT_FALSE(app.kb.read(1, true)); });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(r.keys_left, 2u);

  // Faults of the routine are not swallowed.
  EXPECT_THROW(s.run([](ui::App&) { throw std::runtime_error("fault"); }), std::runtime_error);
}

TEST(Session, ReadsThePictureBack) {
  Session s;
  s.run([](ui::App& app) {
    app.scr.say(3, 10, "Caf\x82 \xAF", screen::Attr{14, 1});
    screen::WindowSpec w;
    w.top = 10;
    w.left = 20;
    w.bottom = 12;
    w.right = 40;
    w.border = screen::Border::single;
    app.scr.open_window(w);
    app.scr.say(0, 1, "inside", {});
    app.scr.bell();
  });
  ASSERT_EQ(s.screen().size(), 25u);
  // Ten blank columns take one byte each, so byte offset 10 is column 10. The text fills 6
  // columns, leaving 80 - 10 - 6 = 64 blanks.
  EXPECT_EQ(s.row(3).substr(10), "Café »" + std::string(64, ' '));
  EXPECT_TRUE(s.contains("Café"));
  EXPECT_TRUE(s.contains("inside"));  // windows are part of the picture
  EXPECT_FALSE(s.contains("outside"));
  EXPECT_EQ(s.row(25), "");
  EXPECT_EQ(s.cell(3, 10).attr, (screen::Attr{14, 1}));
  EXPECT_EQ(s.cell(3, 10).ch, 'C');
  // Window coordinates start inside the border: row 10 + 1 + 0 = 11, column 20 + 1 + 1 = 22.
  EXPECT_EQ(s.cell(11, 22).ch, 'i');
  EXPECT_EQ(s.bells(), 1);
  EXPECT_NE(s.dump().find("inside"), std::string::npos);
}

TEST(Session, AfterTheScriptEndsShowsWhatTheWaitShowed) {
  Session s;
  // A routine that closes its window on the way out, however it leaves.
  auto with_window = [](ui::App& app) {
    screen::WindowSpec w;
    w.top = 2;
    w.left = 2;
    w.bottom = 4;
    w.right = 30;
    int id = app.scr.open_window(w);
    // The destructor closes the window on a normal return and also when an exception ends the wait
    // for a key.
    struct Close {
      ui::App& app;
      int id;
      ~Close() { app.scr.close_window(id); }
    } close{app, id};
    app.scr.say(0, 0, "Choose one", {});
    app.kb.read(0, true);
  };
  auto r = s.run(with_window);
  EXPECT_TRUE(r.script_ended);
  EXPECT_TRUE(s.contains("Choose one"));
  s.keys("x");
  r = s.run(with_window);
  EXPECT_TRUE(r.finished);
  EXPECT_FALSE(s.contains("Choose one"));
  EXPECT_TRUE(s.showed("Choose one"));  // shown at the wait
  r = s.run([](ui::App& app) { app.scr.clear({}); });
  EXPECT_FALSE(s.showed("Choose one"));  // each run starts afresh
}

}  // namespace
}  // namespace krev::test
