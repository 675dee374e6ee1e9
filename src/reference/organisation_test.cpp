/*
 * Checks the category functions directly, then drives the settings screen with scripted keys and
 * reads back the settings, the bells and the screen. A script has to pass the fields in screen
 * order: one for the name, nine for the categories and one for the look-up option. Each Screen92
 * has its own session, so cases do not affect one another.
 */
#include "reference/organisation.h"

#include <gtest/gtest.h>

#include "support/driver.h"
#include "ui/draw.h"

namespace krev::reference {
namespace {

const std::string kStars = "*A*B*F*L*M*N*P*R*S*";
// Three categories have a rest; "Member" is the letter M with the rest "ember".
const std::string kNamed = "*Aassociate*B*Ffamily*L*Member*N*P*R*S*";

TEST(Categories, RestsAreTakenAndBuiltBack) {
  auto r = category_rests(kNamed);
  EXPECT_EQ(r[0], "associate    ");
  EXPECT_EQ(r[1], std::string(13, ' '));
  EXPECT_EQ(r[4], "ember        ");
  EXPECT_EQ(build_categories(r), kNamed);
  // An empty text gives nine blank rests, and building from them yields every letter alone.
  EXPECT_EQ(build_categories(category_rests("")), kStars);  // a text that ends early
  // The second slot has no closing star, so it runs to the end of the text; the third then starts
  // past the end and is blank.
  EXPECT_EQ(category_rests("*Aone*Btwo")[1], "two          ");
  EXPECT_EQ(category_rests("*Aone*Btwo")[2], std::string(13, ' '));

  struct Case { const char* rest; bool ok; } cases[] = {
      {"", true}, {"ember   ", true}, {" ember", false}, {"em*ber", false}, {"em\"ber", false}, {"a b", true},
  };
  for (const auto& c : cases) EXPECT_EQ(category_rest_valid(c.rest), c.ok) << c.rest;

  EXPECT_EQ(category_name(kNamed, 'M'), "Member       ");
  // A category without a rest still gives its letter, while a letter that is not stored gives only
  // blanks.
  EXPECT_EQ(category_name(kNamed, 'B'), "B            ");
  EXPECT_EQ(category_name(kNamed, 'X'), std::string(13, ' '));
}

struct Screen92 {
  test::Session s;
  Screen92(const std::string& coy = "Parvane Inc", const std::string& cats = kNamed) {
    s.app().vars.set("m_clr_nor", "W  /N  ,N  /W  ");
    s.app().vars.set("m_coy", coy);
    s.app().vars.set("m_cats", cats);
    s.app().vars.set("m_pc_lu", "Y");
  }
  // The result's finished flag tells whether the screen returned; a script that runs out inside a
  // field leaves it false.
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    return s.run([](ui::App& app) { krev92a(app); });
  }
  std::string var(const char* n) { return s.app().vars.text(n); }
};

// Keys that pass over N fields unchanged.
std::string enters(int n) {
  std::string k;
  for (int i = 0; i < n; ++i) k += "{Enter}";
  return k;
}

TEST(Krev92a, TheOrganisationNameReachesTheTitleLine) {
  Screen92 t;
  // Ctrl-Y empties the field before the new name is typed. The nine Enters pass the categories and
  // the last one the option.
  auto r = t.run("{Ctrl-Y}Friends of Ulm{Enter}" + enters(9) + "{Enter}");
  EXPECT_TRUE(r.finished) << t.s.dump();
  EXPECT_EQ(t.var("m_coy"), "Friends of Ulm");
  t.s.app().vars.set("m_dow", "Monday");
  t.s.app().vars.set("m_dmmy", "1 Jan 2024");
  ui::kr_stit(t.s.app(), 0, "*Main Menu");
  EXPECT_EQ(t.s.row(0).substr(0, 16), " Friends of Ulm ");

  // The second case changes nothing on the screen, yet the shorter name is stored, because the
  // setting is written back from the 18-character field.
  struct Case { const char* stored; const char* keys; const char* after; } cases[] = {
      {"123456789012345678", "{Enter}", "123456789012345678"},  // 18 characters stay whole
      {"123456789012345678XYZ", "{Enter}", "123456789012345678"},  // longer: cut when it opens
      {"Parvane Inc", "{Ctrl-Y}{Enter}", ""},
  };
  for (const auto& c : cases) {
    Screen92 u(c.stored);
    u.run(std::string(c.keys) + enters(9) + "{Enter}");
    EXPECT_EQ(u.var("m_coy"), c.after) << c.stored;
  }
}

TEST(Krev92a, CategoryNamesAreCheckedAndStored) {
  // The keys cover only the category fields and any message; the loop adds the Enter for the name
  // before them and the one for the option after them. In the star case the valid "new" in the
  // first field is lost too, since Esc restores the whole string.
  struct Case {
    const char* what;
    std::string keys;  // from the first category field
    std::string cats;
  } cases[] = {
      {"unchanged", enters(9), kNamed},
      {"letters then blanks: stored without the blanks", "{Down}{Ctrl-Y}ig   {Enter}" + enters(7),
       "*Aassociate*Big*Ffamily*L*Member*N*P*R*S*"},
      {"emptied: the letter alone", "{Down}{Down}{Ctrl-Y}" + enters(7), "*Aassociate*B*F*L*Member*N*P*R*S*"},
      {"a leading blank is refused; corrected after the message", "{Ctrl-Y} lpha" + enters(9) + "x" +
       "{Ctrl-Y}lpha" + enters(9), "*Alpha*B*Ffamily*L*Member*N*P*R*S*"},
      {"a star is refused; Esc at the message puts back the names as they were",
       "{Ctrl-Y}new{Enter}{Enter}{Ctrl-Y}fa*m" + enters(7) + "{Esc}", kNamed},
      {"a double quote is refused likewise", "{Ctrl-Y}\"q\"" + enters(9) + "{Esc}", kNamed},
  };
  for (const auto& c : cases) {
    Screen92 t;
    int bells = t.s.bells();
    auto r = t.run("{Enter}" + c.keys + "{Enter}");
    EXPECT_TRUE(r.finished) << c.what << "\n" << t.s.dump();
    EXPECT_EQ(t.var("m_cats"), c.cats) << c.what;
    // Picks the cases that typed something and still ended with the old names, which are the ones
    // refused and then given up with Esc.
    if (c.cats == kNamed && c.keys != enters(9)) EXPECT_GT(t.s.bells(), bells) << c.what;
    // The wording of the description matters here: a case is checked for the message only if its
    // text contains "refused".
    if (std::string(c.what).find("refused") != std::string::npos)
      EXPECT_TRUE(t.s.showed("Any key to correct errors")) << c.what;
  }
}

TEST(Krev92a, TheLookUpOptionTakesOnlyYesOrNo) {
  Screen92 t;
  int bells = t.s.bells();
  // The refused X holds the cursor in the option field on row 21 until the keys run out, so the
  // screen does not finish.
  auto r = t.run("{Enter}" + enters(9) + "X{Enter}");  // cannot be left with X
  EXPECT_FALSE(r.finished);
  EXPECT_GT(t.s.bells(), bells);
  EXPECT_EQ(t.s.app().scr.cursor_row(), 21);

  Screen92 u;
  // The n typed after the refusal replaces the X, and the field turns it into a capital.
  r = u.run("{Enter}" + enters(9) + "X{Enter}n{Enter}");
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(u.var("m_pc_lu"), "N");

  Screen92 e;  // Esc passes the check and keeps the option as it was
  r = e.run("{Enter}" + enters(9) + "X{Esc}");
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(e.var("m_pc_lu"), "Y");
}

}  // namespace
}  // namespace krev::reference
