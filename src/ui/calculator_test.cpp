#include "ui/calculator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/keys/keys.h"
#include "platform/value/mem_file.h"
#include "support/driver.h"
#include "ui/menu.h"

namespace krev::ui {
namespace {

using screen::Attr;
using test::Session;

// The tape, newest first: "15.00=,3.00+,12.00+".
std::string tape_text(const Calculation& c) {
  std::string out;
  for (const TapeSlot& s : c.tape) {
    if (s.empty()) continue;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f%c", s.number, s.sign);
    if (!out.empty()) out += ',';
    out += buf;
  }
  return out;
}

struct Pressed {
  Calculation calc;
  int refused = 0;
  int out_of_range = 0;
};

// Presses the keys of KEYS in turn ("b" stands for Backspace, "\r" for Enter).
Pressed press_all(const std::string& keys, Calculation calc = {}) {
  Pressed p{std::move(calc)};
  for (char k : keys) {
    if (k == 'b') k = static_cast<char>(keys::kBackspace);
    switch (p.calc.press(k)) {
      case Calculation::Outcome::taken: break;
      case Calculation::Outcome::refused: ++p.refused; break;
      case Calculation::Outcome::out_of_range: ++p.out_of_range; break;
    }
  }
  return p;
}

TEST(CalculationTest, KeysMakeTheTapeAndTheResult) {
  struct Case {
    const char* keys;
    double result;
    const char* tape;  // newest first
    const char* entry;
    char pending;
    int refused, out_of_range;
  } cases[] = {
      {"12+3\r", 15, "15.00=,3.00+,12.00+", "", '+', 0, 0},
      {"12+3=", 15, "15.00=,3.00+,12.00+", "", '+', 0, 0},
      {"2^10=", 1024, "1024.00=,10.00^,2.00+", "", '+', 0, 0},
      {"+*", 0, "", "", '*', 0, 0},                          // empty entry: the operator changes
      {"12+3=5+", 20, "5.00+,15.00=,3.00+,12.00+", "", '+', 0, 0},  // the chain continues
      {"10/3=", 3.33, "3.33=,3.00/,10.00+", "", '+', 0, 0},
      {"1.005+", 1.0, "1.00+", "", '+', 0, 0},  // two decimals (1.005 is a shade below)
      {"123b+", 12, "12.00+", "", '+', 0, 0},
      {"bb", 0, "", "", '+', 0, 0},              // Backspace on an empty entry
      {"12+3=C", 0, "", "", '+', 0, 0},
      {"12+4C", 0, "", "", '+', 0, 0},           // C also empties the entry
      {"5-8=", -3, "-3.00=,8.00-,5.00+", "", '+', 0, 0},
      // The limits of the entry.
      {"1234567890", 0, "", "123456789", '+', 1, 0},
      {"123456789.123", 0, "", "123456789.12", '+', 1, 0},
      {".12345678901", 0, "", ".12345678901", '+', 0, 0},
      {".123456789012", 0, "", ".12345678901", '+', 1, 0},
      {"1..2", 0, "", "1.2", '+', 1, 0},
      {"000000000001", 0, "", "000000000", '+', 3, 0},
      // Out of range: the result becomes 0 with the bell.
      {"999999999*2=", 0, "0.00=,2.00*,999999999.00+", "", '+', 0, 1},
      {"999999999.99+", 999999999.99, "999999999.99+", "", '+', 0, 0},
      {"999999999.99+.01=", 0, "0.00=,0.01+,999999999.99+", "", '+', 0, 1},
      {"9^999=", 0, "0.00=,999.00^,9.00+", "", '+', 0, 1},
      // No result at all: the bell, and nothing changes; the entry can be mended.
      {"10/0=", 10, "10.00+", "0", '/', 1, 0},
      {"10/0=b4=", 2.5, "2.50=,4.00/,10.00+", "", '+', 1, 0},
      {"8=!^.5=", -8, "-8.00=,8.00=,8.00+", ".5", '^', 1, 0},
      {"8=!^3=", -512, "-512.00=,3.00^,-8.00=,8.00=,8.00+", "", '+', 0, 0},
      // "!": the negated result goes on the tape and is kept for the next number.
      {"12=!", -12, "-12.00=,12.00=,12.00+", "", '=', 0, 0},
      {"12=!5+", -7, "5.00+,-12.00=,12.00=,12.00+", "", '+', 0, 0},
      {"12=!5=", -7, "-7.00=,5.00+,-12.00=,12.00=,12.00+", "", '+', 0, 0},
      {"!", 0, "0.00=", "", '=', 0, 0},  // no negative zero
      // The tape keeps seven lines.
      {"1+2+3+4+5+6+7+8+", 36, "8.00+,7.00+,6.00+,5.00+,4.00+,3.00+,2.00+", "", '+', 0, 0},
      // Keys that are no calculator keys.
      {"a%", 0, "", "", '+', 2, 0},
  };
  for (const auto& c : cases) {
    Pressed p = press_all(c.keys);
    EXPECT_DOUBLE_EQ(p.calc.result, c.result) << c.keys;
    EXPECT_EQ(tape_text(p.calc), c.tape) << c.keys;
    EXPECT_EQ(p.calc.entry, c.entry) << c.keys;
    EXPECT_EQ(p.calc.pending, c.pending) << c.keys;
    EXPECT_EQ(p.refused, c.refused) << c.keys;
    EXPECT_EQ(p.out_of_range, c.out_of_range) << c.keys;
  }
}

struct CalculatorTest : ::testing::Test {
  Session s;
  CalculatorTest() {
    s.enter_folder("Parvane");
    app().vars.set("m_clr_nor", "W/N ,N/W ");
    app().vars.set("m_clr_hdg", "W+/B ,N/W ");
    app().vars.set("m_clr_inv", "N/W ,W+/B ");
    app().vars.set("m_clr_fls", "R+/N ,N/R ");
  }
  App& app() { return s.app(); }
  std::filesystem::path tape_file() { return app().cwd / "Kr_calc.mem"; }
  // Inside row R of the calculator window (at row 2, column 39), from column C, N characters.
  std::string at(int r, int c, int n) { return s.raw_row(3 + r).substr(40 + c, n); }
};

TEST_F(CalculatorTest, ShowsTheTapeAndHandsTheResultBack) {
  s.keys("12+3{Enter}");
  double result = -1;
  auto r = s.run([&](App& a) { kr_calcr(a, result); });
  ASSERT_TRUE(r.script_ended);
  // Newest at the bottom, row 6; slot 7 on row 0.
  EXPECT_EQ(at(4, 0, 20), "            12.00  +") << s.dump();
  EXPECT_EQ(at(5, 0, 20), "             3.00  +");
  EXPECT_EQ(at(6, 0, 20), "            15.00  =");
  EXPECT_EQ(at(3, 0, 20), std::string(20, ' '));
  EXPECT_EQ(at(8, 4, 12), std::string(12, ' '));
  EXPECT_EQ(at(10, 4, 13), "7\xB3 8\xB3 9\xB3 +\xB3 -");
  EXPECT_EQ(at(14, 4, 15), "1\xB3 2\xB3 3\xB3 ^\xB3 =<\xD9");
  EXPECT_EQ(at(16, 4, 15), "0\xB3 .\xB3 C\xB3 !\xB3 Bsp");
  EXPECT_EQ(at(18, 6, 10), "\x1B\x1A\x18\x19  eXit");
  EXPECT_EQ(at(7, 0, 3), "\xC4\xC4\xC4");

  s.keys("12+3{Enter}x");
  r = s.run([&](App& a) { EXPECT_TRUE(kr_calcr(a, result)); });
  EXPECT_TRUE(r.finished);
  EXPECT_DOUBLE_EQ(result, 15);
  EXPECT_FALSE(s.contains("eXit"));

  // The tape was kept: the next opening shows it and continues from the same result.
  s.keys("5+");
  r = s.run([&](App& a) { kr_calcr(a, result); });
  ASSERT_TRUE(r.script_ended);
  EXPECT_EQ(at(6, 0, 20), "             5.00  +") << s.dump();
  EXPECT_EQ(at(3, 0, 20), "            12.00  +");  // the first line moved up to slot 4
}

TEST_F(CalculatorTest, EscKeepsTheTapeButHandsNothingBack) {
  double result = 7;
  s.keys("2^10={Esc}");
  auto r = s.run([&](App& a) { EXPECT_FALSE(kr_calcr(a, result)); });
  ASSERT_TRUE(r.finished);
  EXPECT_DOUBLE_EQ(result, 7);
  Calculation kept = read_tape(tape_file());
  EXPECT_DOUBLE_EQ(kept.result, 1024);
  EXPECT_EQ(tape_text(kept), "1024.00=,10.00^,2.00+");

  s.keys("*2=x");
  s.run([&](App& a) { kr_calcr(a, result); });
  EXPECT_DOUBLE_EQ(result, 2048);

  // Each data folder keeps its own tape.
  s.enter_folder("Other");
  s.keys("x");
  s.run([&](App& a) { kr_calcr(a, result); });
  EXPECT_DOUBLE_EQ(result, 0);
  s.enter_folder("Parvane");
  s.keys("x");
  s.run([&](App& a) { kr_calcr(a, result); });
  EXPECT_DOUBLE_EQ(result, 2048);

  // C is the only way to clear it.
  s.keys("Cx");
  s.run([&](App& a) { kr_calcr(a, result); });
  EXPECT_DOUBLE_EQ(result, 0);
  EXPECT_EQ(tape_text(read_tape(tape_file())), "");
}

TEST_F(CalculatorTest, BellsForRefusedKeysAndNegativesFlash) {
  double result = 0;
  // A tenth digit, a second point (not in the key set), a division by zero, a letter.
  s.keys("1234567890+5/..0=q");
  auto r = s.run([&](App& a) { kr_calcr(a, result); });
  ASSERT_TRUE(r.script_ended);
  EXPECT_EQ(s.bells(), 4);
  EXPECT_EQ(at(5, 0, 20), "     123456789.00  +") << s.dump();
  EXPECT_EQ(at(6, 0, 20), "             5.00  +");
  EXPECT_EQ(at(8, 4, 12), "          .0");  // the entry waits for a mend
  // A negative number on the tape is drawn in the flashing colour.
  s.keys("{Esc}");
  s.run([&](App& a) { kr_calcr(a, result); });
  s.keys("C5-8=");
  s.run([&](App& a) { kr_calcr(a, result); });
  EXPECT_EQ(at(6, 0, 20), "            -3.00  =");
  EXPECT_EQ(s.cell(3 + 6, 40 + 12).attr, (Attr{12, 0}));
  EXPECT_EQ(s.cell(3 + 5, 40 + 15).attr, (Attr{7, 0}));
}

TEST_F(CalculatorTest, ArrowsMoveTheWindow) {
  double result = 0;
  s.keys("{Right}{Right}{Down}1");
  auto r = s.run([&](App& a) { kr_calcr(a, result); });
  ASSERT_TRUE(r.script_ended);
  EXPECT_EQ(s.raw_row(3)[41], '\xDA') << s.dump();  // the top-left corner, was at (2, 39)
  EXPECT_EQ(s.raw_row(4 + 8).substr(42 + 4, 12), "           1");
  // It never leaves the screen.
  s.keys("{Up}{Up}{Up}{Up}");
  r = s.run([&](App& a) { kr_calcr(a, result); });
  EXPECT_EQ(s.raw_row(0)[39], '\xDA') << s.dump();
}

TEST_F(CalculatorTest, SmallWindowOpensNothing) {
  screen::WindowSpec w;
  w.top = 0;
  w.left = 0;
  w.bottom = 23;
  w.right = 59;
  app().scr.open_window(w);
  double result = 3;
  s.keys("x");
  bool handed = true;
  auto r = s.run([&](App& a) { handed = kr_calcr(a, result); });
  EXPECT_TRUE(r.finished);
  EXPECT_FALSE(handed);
  EXPECT_EQ(s.keys_left(), 1u);
  EXPECT_EQ(s.bells(), 1);
  EXPECT_EQ(app().vars.text("gink"), "\x1B");
  EXPECT_FALSE(std::filesystem::exists(tape_file()));
}

TEST_F(CalculatorTest, BadTapeFiles) {
  // A damaged file: reported, and the calculator starts afresh.
  {
    std::ofstream(tape_file()) << "this is no tape";
    double result = 1;
    s.keys("{Enter}2+x");  // Enter closes the message
    auto r = s.run([&](App& a) { kr_calcr(a, result); });
    EXPECT_TRUE(r.finished);
    EXPECT_TRUE(s.showed("could not be read")) << s.dump();
    EXPECT_DOUBLE_EQ(result, 2);
    EXPECT_EQ(tape_text(read_tape(tape_file())), "2.00+");
  }
  // Values that could not have been stored are not shown or used.
  {
    Vars v;
    Array nums = Array::one(7), signs = Array::one(7);
    const double n[] = {5, 1e12, kEmptyTapeSlot, 7, 8, 9, 10};
    const char* sg[] = {"+", "+", " ", "x", "", "=", "-"};
    for (int i = 1; i <= 7; ++i) {
      nums.at(i) = Value(n[i - 1]);
      signs.at(i) = Value(sg[i - 1]);
    }
    nums.at(4) = Value("seven");
    v.set("xnums", Value(nums));
    v.set("xsigns", Value(signs));
    v.set("xcalc_resu", Value(5e15));
    mem_save(tape_file(), v);
    Calculation c = read_tape(tape_file());
    EXPECT_EQ(tape_text(c), "5.00+,9.00=,10.00-");
    EXPECT_DOUBLE_EQ(c.result, 0);
  }
}

TEST_F(CalculatorTest, FromTheF2PopupResultGoesOnF3) {
  install_calendar_and_calculator(app());
  app().vars.set("m_dmmy", "15oct97");
  app().vars.set("m_yymd", "19971015");
  struct Case {
    const char* keys;  // after F2, ending with the key that kr_ink returns
    const char* f3;
    const char* typed;  // what F3 types then, as kr_ink returns it
  } cases[] = {
      {"2" "12+3{Enter}x" "z", "15.00", "15.00"},
      {"{Down}{Enter}" "C4*2.5=x" "z", "10.00", "10.00"},
      {"2" "C7{Esc}" "z", "", ""},                   // Esc hands nothing back: F3 is cleared
      {"1" "{Right}{Enter}" "z", "16oct97", "16OCT97"},
      {"{Enter}" "{Down}{Left}x" "z", "21oct97", "21OCT97"},
      {"1" "{Right}{Esc}" "z", "15oct97", "15OCT97"},  // Esc gives the working date
      {"{Esc}" "z", "", ""},
  };
  // The calendar opens over the screen on the working date.
  s.keys("{F2}1");
  auto shown = s.run([&](App& a) { kr_ink(a, "", "0"); });
  ASSERT_TRUE(shown.script_ended);
  EXPECT_TRUE(s.contains("1997 October")) << s.dump();
  EXPECT_FALSE(s.contains("F2 LookUp/Calculate"));
  s.keys("{F2}2");
  shown = s.run([&](App& a) { kr_ink(a, "", "0"); });
  ASSERT_TRUE(shown.script_ended);
  EXPECT_NE(s.raw_row(3 + 16).find("Bsp"), std::string::npos) << s.dump();

  for (const auto& c : cases) {
    app().kb.program_function_key(3, "old");
    s.keys(std::string("{F2}") + c.keys);
    std::string got;
    auto r = s.run([&](App& a) { got = kr_ink(a, "", "0"); });
    ASSERT_TRUE(r.finished) << c.keys;
    EXPECT_EQ(got, "Z") << c.keys;
    EXPECT_EQ(app().kb.function_key_text(3), c.f3) << c.keys;
    // F3 types the result.
    std::string typed;
    if (std::string(c.f3).empty()) continue;
    s.keys("{F3}");
    s.run([&](App& a) {
      for (size_t i = 0; i < std::string(c.typed).size(); ++i) typed += kr_ink(a, "", "0");
    });
    EXPECT_EQ(typed, c.typed) << c.keys;
  }
}

}  // namespace
}  // namespace krev::ui
