/*
 * Drives check_escape through scripted keys and a counting loop, so that the count and a flag tell
 * whether the work resumed or was unwound. The cases cover the answer keys, an unarmed interrupt
 * with typed-ahead keys, and the maintainer's look. Each session arms the interrupt itself where
 * the test needs it.
 */
#include "ui/escape.h"

#include <gtest/gtest.h>

#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/mem_file.h"
#include "support/driver.h"
#include "ui/error_handler.h"
#include "ui/stacks.h"

namespace krev::ui {
namespace {

// A long run over 500 records that looks for Esc after each one.
struct LongRun {
  int done = 0;
  bool to_menu = false;
  void operator()(App& app) {
    try {
      // The count rises only after check_escape returns, so an exception at the first check leaves
      // done at 0, while a resumed run reaches 500.
      for (done = 0; done < 500; ++done) check_escape(app);
    } catch (const GoToMainMenu&) {
      to_menu = true;
    }
  }
};

TEST(Escape, AnyKeyResumesTheLoopWhereItWasAndEscOrGGoBackToTheMainMenu) {
  struct Case {
    std::string keys;
    bool to_menu;
  };
  // The first Esc opens the handler and the second key answers it.
  const Case cases[] = {
      {"{Esc}z", false}, {"{Esc}{F5}", false}, {"{Esc}{Enter}", false},
      {"{Esc}G", true},  {"{Esc}g", true},     {"{Esc}{Esc}", true},
  };
  for (const Case& c : cases) {
    test::Session s;
    table::DbfFile::create(s.home() / "t.dbf", {{"A", 'C', 1, 0, 0}});
    s.app().tables.open(s.home() / "t.dbf", {}, "T");
    s.app().kb.arm_escape(true);
    s.keys(c.keys);
    LongRun run;
    auto r = s.run([&](App& app) { run(app); });
    EXPECT_TRUE(r.finished) << c.keys;
    EXPECT_TRUE(s.showed("You just pressed escape.")) << c.keys;
    EXPECT_TRUE(s.showed("Any key-to-resume   Go-to-MainMenu")) << s.dump();
    EXPECT_EQ(run.to_menu, c.to_menu) << c.keys;
    EXPECT_EQ(run.done, c.to_menu ? 0 : 500) << c.keys;
    EXPECT_EQ(s.app().tables.find("T") == nullptr, c.to_menu) << c.keys;
    EXPECT_EQ(env_level(s.app()), 0);
    // Holds on both ways out, because the environment is restored before GoToMainMenu is thrown.
    EXPECT_EQ(s.app().kb.escape_armed(), true) << c.keys;
  }
}

TEST(Escape, UnarmedTheEscStaysTypedAheadAndKeysBeforeItAreDropped) {
  test::Session s;
  s.keys("{Esc}");
  LongRun run;
  s.run([&](App& app) { run(app); });
  EXPECT_EQ(run.done, 500);
  // All 500 checks passed the Esc by without consuming it.
  EXPECT_EQ(s.keys_left(), 1u);

  // Armed, the keys typed before the Esc go with the handler's clearing of the type-ahead.
  test::Session t;
  t.app().kb.arm_escape(true);
  // Here a and b are dropped and q is the answer that resumes.
  t.keys("ab{Esc}q");
  auto r = t.run([&](App& app) { run(app); });
  EXPECT_TRUE(r.finished);
  EXPECT_FALSE(t.app().kb.pending());
  EXPECT_EQ(t.keys_left(), 0u);
}

TEST(Escape, TheBangResumesAfterTheMaintainersLookOnlyInMaintainerMode) {
  for (bool on : {false, true}) {
    test::Session s;
    Vars v;
    v.set("m_test", on);
    mem_save(s.home() / "krev.mem", v);
    s.app().kb.arm_escape(true);
    // In maintainer mode the look takes a key of its own, the z.
    s.keys(on ? "{Esc}!z" : "{Esc}!");
    LongRun run;
    auto r = s.run([&](App& app) {
      ModuleScope m(app, "krevfx1");
      run(app);
    });
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(run.done, 500);
    EXPECT_EQ(s.showed("Modules: krevfx1"), on);
  }
}

}  // namespace
}  // namespace krev::ui
