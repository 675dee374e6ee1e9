/*
 * Drives the window through a scripted session and checks what was shown, what stayed in errs and
 * whether the bell rang. Maintainer mode is set through a file in the session's home folder,
 * because the variable in memory must not be enough.
 */
#include "query/condition_window.h"

#include <gtest/gtest.h>

#include "platform/value/mem_file.h"
#include "support/driver.h"

namespace krev::query {
namespace {

// With on false the file is still written, but without m_test.
void maintainer(test::Session& s, bool on) {
  Vars g;
  if (on) g.set("m_test", true);
  mem_save(s.home() / "krev.mem", g);
}

TEST(ConditionWindow, ShowsTheTypedAndTheRewrittenTextToTheMaintainer) {
  test::Session s;
  maintainer(s, true);
  s.app().vars.set("m_yymd", "20140122");
  s.app().vars.set("errs", "content, ");
  // The window waits for one key; without it the run would not finish.
  s.keys("x");
  auto r = s.run([](ui::App& a) { show_rewritten_condition(a, "LEFT(dmy,5) = [28feb] .and. #dmy"); });
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("Rewritten: righ(yymd,4) = [0228]")) << s.dump();
  EXPECT_TRUE(s.showed("Reported: dates, "));
  EXPECT_EQ(s.app().vars.text("errs"), "content, ");  // the caller's list is left alone
  EXPECT_FALSE(s.contains("Rewritten"));              // the window is gone
}

TEST(ConditionWindow, OutsideMaintainerModeOnlyRings) {
  test::Session s;
  maintainer(s, false);
  s.app().vars.set("m_test", true);  // in memory only: grants nothing
  auto r = s.run([](ui::App& a) { show_rewritten_condition(a, "dmy = [01jan14]"); });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(s.bells(), 1);
  EXPECT_FALSE(s.showed("Rewritten"));
}

}  // namespace
}  // namespace krev::query
