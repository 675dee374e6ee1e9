#include "ui/viewer.h"

#include <gtest/gtest.h>

#include "support/driver.h"

namespace krev::ui {
namespace {

// Find ignores letter case by the code page 437 rules: an accented capital finds its small
// letter and back; a letter that code page 437 has in one case only matches itself.
TEST(Viewer, FindIgnoresCaseAccentedLettersIncluded) {
  const std::vector<std::string> lines = {"first line", "Herr M\x81ller, Z\x81rich", "Se\xA4or Pe\xA4" "a",
                                          "caf\x85 cr\x8Ame"};
  struct Case {
    const char* typed;
    bool found;
  } cases[] = {
      {"M\x9ALLER", true},    // Ü finds ü
      {"SE\xA5OR", true},     // Ñ finds ñ
      {"m\x81ller", true},
      {"herr", true},
      {"CAF\x85", true},      // à has no capital: it matches itself
      {"MULLER", false},      // U is no Ü
      {"nowhere", false},
  };
  for (const Case& c : cases) {
    test::Session s;
    s.keys(std::string("F") + c.typed + "{Enter}");
    ViewerOptions o;
    o.title = "Text";
    s.run([&](App& app) { view_text(app, lines, o); });
    EXPECT_EQ(s.bells(), c.found ? 0 : 1) << c.typed;
    EXPECT_EQ(s.showed("Not found"), !c.found) << c.typed;
  }
}

}  // namespace
}  // namespace krev::ui
