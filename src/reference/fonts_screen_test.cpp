/*
 * Runs the fonts screen with scripted keys over a fixed list of faces, so the results do not
 * depend on the fonts of the machine. The outcome is read from m_font and from the screen rows.
 * Each Fonts object has its own session, and its starting face is deliberately absent from the
 * list, so the list opens on its first entry.
 */
#include "reference/fonts_screen.h"

#include <gtest/gtest.h>

#include "support/driver.h"

namespace krev::reference {
namespace {

const std::vector<std::string> kFaces = {"Courier Prime", "DejaVu Sans Mono", "Liberation Mono"};

struct Fonts {
  test::Session s;
  // Without fonts m_font is left unset, which is the state for testing that the screen builds the
  // setting itself.
  Fonts(bool with_fonts = true) {
    s.app().vars.set("m_clr_nor", "W  /N  ,N  /W  ");
    if (!with_fonts) return;
    Array a = Array::one(9);
    const Value v[9] = {"Tilefont", "B", 12.0, "Tilefont", "N", 9.0, "Tilefont", "N", 8.0};
    for (int i = 0; i < 9; ++i) a.at(i + 1) = v[i];
    s.app().vars.set("m_font", Value(a));
  }
  test::Session::Result run(const std::string& keys, const std::vector<std::string>& faces = kFaces) {
    s.keys(keys);
    return s.run([&](ui::App& app) { kr_font(app, faces); });
  }
  // Joins the three elements of font N as "face|style|size", the size cut to a whole number.
  std::string font(int n) {
    const int b = (n - 1) * 3 + 1;
    const ui::App& app = s.app();
    return app.vars.elem("m_font", b).text() + "|" + app.vars.elem("m_font", b + 1).text() + "|" +
           std::to_string(static_cast<int>(app.vars.elem("m_font", b + 2).number()));
  }
};

TEST(FontDescription, FaceStyleWordAndSizePadded) {
  struct Case { const char* face; const char* style; double size; const char* text; } cases[] = {
      {"Tilefont", "B", 12, "Tilefont,Bold,12"}, {"Tilefont", "N", 9, "Tilefont,Regular,9"},
      {"X", "I", 8, "X,Italic,8"}, {"X", "BI", 10, "X,BoldItalic,10"}, {"X", "Q", 10, "X,,10"},
  };
  for (const auto& c : cases) {
    std::string d = font_description(c.face, c.style, c.size);
    EXPECT_EQ(d.size(), 33u);
    // Only the beginning is compared, as the padding is already covered by the length check.
    EXPECT_EQ(d.substr(0, std::string(c.text).size()), c.text);
  }
}

TEST(FontsScreen, ShowsTheThreeFontsAndNoChangesNothing) {
  Fonts f;
  auto r = f.run("{Enter}{Enter}{Enter}");
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(f.font(1), "Tilefont|B|12");
  EXPECT_EQ(f.font(2), "Tilefont|N|9");
  EXPECT_EQ(f.font(3), "Tilefont|N|8");
  // The answer field starts at column 43 and the description at 53, which accounts for the blanks
  // between them.
  EXPECT_EQ(f.s.raw_row(9).substr(43, 26), " N        Tilefont,Bold,12") << f.s.dump();
  EXPECT_EQ(f.s.raw_row(17).substr(53, 18), "Tilefont,Regular,8");
  EXPECT_NE(f.s.row(6).find("Font usage                   Change?     Name,Style,Size"), std::string::npos);
  EXPECT_NE(f.s.row(24).find("Change Fonts to suit your requirements"), std::string::npos);
}

TEST(FontsScreen, TheScreenFontIsTheTerminalsOwn) {
  Fonts f;
  // The first Enter after Y is used up by the message, so the other two answer the questions for
  // fonts 2 and 3.
  auto r = f.run("Y{Enter}{Enter}{Enter}");  // the key after Y closes the message
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(f.s.showed("in the terminal's settings.")) << f.s.dump();
  EXPECT_EQ(f.font(1), "Tilefont|B|12");
  EXPECT_EQ(f.s.raw_row(9).substr(43, 3), " Y ");
}

// In the first case Enter keeps the screen font, Y opens the list, and Down and Enter take the
// second face. "10" fills the size field and "B" needs an Enter because the style is two wide; the
// last Enter declines font 3. In the second case "l" jumps to Liberation Mono, "7" needs the
// Enter, and "BI" fills its field.
TEST(FontsScreen, PrintFontsAreChosenFromTheMachinesFaces) {
  struct Case {
    const char* what;
    std::string keys;
    std::string normal, small;
  } cases[] = {
      {"the normal print font changed", "{Enter}Y{Down}{Enter}10B{Enter}{Enter}", "DejaVu Sans Mono|B|10", "Tilefont|N|8"},
      {"a letter finds the face", "{Enter}{Enter}Yl{Enter}7{Enter}BI", "Tilefont|N|9", "Liberation Mono|BI|7"},
      {"cancelling the list keeps the font", "{Enter}Y{Down}{Esc}{Enter}", "Tilefont|N|9", "Tilefont|N|8"},
      {"cancelling the size keeps the font", "{Enter}Y{Enter}{Esc}{Enter}", "Tilefont|N|9", "Tilefont|N|8"},
      {"Esc on the third question keeps the change made", "{Enter}Y{Enter}11N{Enter}{Esc}", "Courier Prime|N|11",
       "Tilefont|N|8"},
  };
  for (const auto& c : cases) {
    // A fresh session for each case keeps one case's change out of the next.
    Fonts f;
    auto r = f.run(c.keys);
    EXPECT_TRUE(r.finished) << c.what << "\n" << f.s.dump();
    EXPECT_EQ(f.font(2), c.normal) << c.what;
    EXPECT_EQ(f.font(3), c.small) << c.what;
    EXPECT_EQ(f.font(1), "Tilefont|B|12") << c.what;
  }

  Fonts shown;  // the new description stands on the screen
  shown.run("{Enter}Y{Down}{Enter}10B{Enter}");
  // The last character is the frame at column 78, so the description has not overwritten it.
  EXPECT_EQ(shown.s.raw_row(13).substr(43, 36), " Y        DejaVu Sans Mono,Bold,10 \xB3") << shown.s.dump();
}

TEST(FontsScreen, NoFacesOrNoFontSettingIsNoFault) {
  Fonts f;
  // With no faces, Y brings a message that takes one Enter, and the last Enter answers the third
  // question.
  auto r = f.run("{Enter}Y{Enter}{Enter}", {});
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(f.s.showed("No fixed-pitch fonts"));
  EXPECT_EQ(f.font(2), "Tilefont|N|9");

  Fonts none(false);  // no m_font at all: shown empty, and a choice makes the setting
  r = none.run("{Enter}Y{Enter}10N{Enter}{Enter}");
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(none.font(2), "Courier Prime|N|10");
  // The first font was not chosen, yet its face now reads as an empty text: the missing elements
  // were filled in when font 2 was stored.
  EXPECT_EQ(none.s.app().vars.elem("m_font", 1).text(), "");
}

}  // namespace
}  // namespace krev::reference
