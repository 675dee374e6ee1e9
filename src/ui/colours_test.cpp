/*
 * Runs setting() over a table of normal and inverse values, each case on fresh variables, and
 * compares both attribute pairs with the expected ones.
 */
#include "ui/colours.h"

#include <gtest/gtest.h>

namespace krev::ui::colours {
namespace {

using screen::Attr;

TEST(Colours, SettingsAreReadWithFallbacks) {
  struct Case {
    const char* what;
    Value nor, inv;
    Role role;
    // Each pair is foreground then background: W+ on B is {15, 1}.
    Attr text, field;
  } cases[] = {
      {"normal as set", Value("W+ /B  ,B  /W* "), Value(), Role::normal, {15, 1}, {1, 15}},
      {"normal absent", Value(), Value(), Role::normal, {7, 0}, {0, 7}},
      {"normal not a text", Value(3.0), Value(), Role::normal, {7, 0}, {0, 7}},
      {"normal unreadable", Value("purple/B,B/W"), Value(), Role::normal, {7, 0}, {0, 7}},
      {"inverse as set", Value("W/N,N/W"), Value("GR/B,B/GR"), Role::inverse, {6, 1}, {1, 6}},
      {"inverse from normal", Value("W+ /B  ,B  /W* "), Value("junk"), Role::inverse, {1, 15}, {15, 1}},
      {"inverse from nothing", Value(), Value(), Role::inverse, {0, 7}, {7, 0}},
      {"heading absent", Value("W+ /B  ,B  /W* "), Value(), Role::heading, {7, 0}, {0, 7}},
  };
  for (const auto& c : cases) {
    Vars v;
    // An undefined value stands for an absent setting, so the variable is not set.
    if (c.nor.defined()) v.set("m_clr_nor", c.nor);
    // The upper-case name also checks that lookup ignores case, since setting() asks for
    // m_clr_inv.
    if (c.inv.defined()) v.set("M_CLR_INV", c.inv);
    auto cs = setting(v, c.role);
    EXPECT_EQ(cs.text, c.text) << c.what;
    EXPECT_EQ(cs.field, c.field) << c.what;
  }
}

}  // namespace
}  // namespace krev::ui::colours
