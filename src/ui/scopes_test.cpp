/*
 * Checks that the scope guards give back key bindings, cursor, active window and picture when a
 * block ends. Each test starts its own session, sets a known state, lets a guard or several change
 * it in an inner scope, and compares afterwards. The first runs one body twice, once to its end
 * and once left by a throw.
 */
#include "ui/scopes.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/keys/keys.h"
#include "support/driver.h"

namespace krev::ui {
namespace {

struct Boom {};

// Each guard puts its state back when the scope is left by an exception as well as by return.
TEST(Scopes, EveryGuardPutsItsStateBackOnBothWaysOut) {
  for (bool thrown : {false, true}) {
    test::Session s;
    App& app = s.app();
    app.kb.bind(keys::kF9, [] {});
    app.scr.show_cursor(true);
    const int outer = app.scr.open_window(screen::WindowSpec::at(2, 2, 10, 40));
    app.scr.say(0, 0, "before", {});
    const std::string picture = s.dump();
    int exits = 0;
    // Unwinding goes backwards: the counter rises, the window closes and outer is active again,
    // then the picture taken before that window opened is put back; cursor and bindings follow.
    auto body = [&] {
      BindingsScope bindings(app, BindingsScope::clear);
      CursorScope cursor(app, false);
      SavedScreen saved(app);
      WindowScope window(app, screen::WindowSpec::at(5, 5, 8, 30).with_border(screen::Border::single));
      OnExit done([&] { ++exits; });
      EXPECT_FALSE(app.kb.bound(keys::kF9));
      EXPECT_FALSE(app.scr.cursor_shown());
      EXPECT_EQ(app.scr.active_window(), window.id());
      app.scr.say(0, 0, "inside", {});
      if (thrown) throw Boom{};
    };
    if (thrown) EXPECT_THROW(body(), Boom);
    else body();
    EXPECT_TRUE(app.kb.bound(keys::kF9)) << thrown;
    EXPECT_TRUE(app.scr.cursor_shown()) << thrown;
    EXPECT_EQ(app.scr.active_window(), outer) << thrown;
    EXPECT_EQ(s.dump(), picture) << thrown;
    EXPECT_EQ(exits, 1) << thrown;
  }
}

TEST(Scopes, AWindowCanLeaveTheMainScreenActive) {
  test::Session s;
  App& app = s.app();
  const int outer = app.scr.open_window(screen::WindowSpec::at(2, 2, 10, 40));
  {
    // With leave_main the guard remembers 0 instead of outer, so closing does not reactivate
    // outer, which stays open.
    WindowScope window(app, screen::WindowSpec::at(5, 5, 8, 30), WindowScope::leave_main);
    EXPECT_NE(app.scr.active_window(), outer);
  }
  EXPECT_EQ(app.scr.active_window(), 0);
  EXPECT_NE(app.scr.window(outer), nullptr);
}

TEST(Scopes, KeptBindingsStayUntilChanged) {
  test::Session s;
  App& app = s.app();
  app.kb.bind(keys::kF9, [] {});
  {
    BindingsScope bindings(app);
    EXPECT_TRUE(app.kb.bound(keys::kF9));
    // Bound after the push, so the pop drops F8 while F9 survives.
    app.kb.bind(keys::kF8, [] {});
  }
  EXPECT_TRUE(app.kb.bound(keys::kF9));
  EXPECT_FALSE(app.kb.bound(keys::kF8));
}

}  // namespace
}  // namespace krev::ui
