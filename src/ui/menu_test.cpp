#include "ui/menu.h"

#include <gtest/gtest.h>

#include "platform/keys/keys.h"
#include "support/driver.h"

namespace krev::ui {
namespace {

using screen::Attr;
using test::Session;
namespace k = keys;

const Attr kHdg{15, 1};  // m_clr_hdg "W+/B"
const Attr kInv{0, 7};   // m_clr_inv "N/W"
const Attr kUntouched{};  // a cell nothing was drawn on

std::string ch(int code) { return std::string(1, static_cast<char>(code)); }

std::string times(const std::string& part, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += part;
  return out;
}

struct MenuTest : ::testing::Test {
  Session s;
  MenuTest() {
    s.app().vars.set("m_clr_hdg", "W+/B ,N/W ");
    s.app().vars.set("m_clr_inv", "N/W ,W+/B ");
    s.app().vars.set("m_clr_nor", "W/N ,N/W ");
    s.app().vars.set("m_dmmy", "15oct97");
  }
  App& app() { return s.app(); }
  std::string var(const char* name) { return app().vars.text(name); }
  // Which columns of row R from C1 to C2 are drawn in the inverse colour, as "x" and ".".
  std::string hot(int r, int c1, int c2) {
    std::string out;
    for (int c = c1; c <= c2; ++c) out += s.cell(r, c).attr == kInv ? 'x' : '.';
    return out;
  }
};

// ---- kr_mnu ------------------------------------------------------------------------------

TEST_F(MenuTest, MenuLineMarksHotKeysAndPads) {
  s.run([](App& a) {
    kr_mnu(a, 24, 0, "", "", "<R>etry   <C>ontinue   <G>o-to-MainMenu ^", 0);
    kr_mnu(a, 23, 0, "", "", " <Any key>", 0);
  });
  // No padding after a final "^": the line ends with the blank before it.
  EXPECT_EQ(s.row(24), "Retry   Continue   Go-to-MainMenu" + std::string(47, ' '));
  EXPECT_EQ(hot(24, 0, 32), "x.......x..........x.............");
  EXPECT_EQ(s.cell(24, 33).attr, kHdg);
  EXPECT_EQ(s.cell(24, 34).attr, kUntouched);
  // Padded with blanks to column 79 in the heading colour.
  EXPECT_EQ(s.row(23), " Any key" + std::string(72, ' '));
  EXPECT_EQ(hot(23, 0, 8), ".xxxxxxx.");
  EXPECT_EQ(s.cell(23, 79).attr, kHdg);
}

TEST_F(MenuTest, MarkPairFollowsTheFirstAngle) {
  struct Case {
    std::string text;
    std::string shown;  // UTF-8
    std::string hot;
  } cases[] = {
      // A "<" with no ">" after it: braces are the marks, the "<" is text.
      {"      <\xC4\xC4" "find ^", "      <──find", "............."},
      {"{F}ind <back ^", "Find <back", "x........."},
      // ">" before "<": braces again.
      {"a>b <c> {d}^", "a>b <c> d", "........x"},
      // A "<" inside a segment is text, so the Enter glyph can be a hot key.
      {"Choose <1> <2> or <<\xD9>e<X>it^", "Choose 1 2 or <┘eXit", ".......x.x....xx.x.."},
  };
  for (const auto& c : cases) {
    s.run([&](App& a) {
      a.vars.set("m_cmenu", "");
      a.scr.clear({});
      kr_mnu(a, 24, 0, "", "", c.text, 0);
    });
    EXPECT_EQ(s.row(24).substr(0, c.shown.size()), c.shown) << c.text;
    EXPECT_EQ(hot(24, 0, static_cast<int>(c.hot.size()) - 1), c.hot) << c.text;
  }
}

TEST_F(MenuTest, MenuLineDrawnOnceUntilSomethingClearsItsIdentity) {
  auto draw = [](App& a) { kr_mnu(a, 24, 0, "", "", "<A>dd   e<X>it^", 0); };
  auto scribble = [](App& a) { a.scr.say(24, 0, "zzz", {}); };
  s.run([&](App& a) {
    draw(a);
    EXPECT_EQ(a.vars.text("m_cmenu"), "2400<A>dd   e<X>it^00");
    scribble(a);
    draw(a);  // already on screen: not drawn again
  });
  EXPECT_EQ(s.row(24).substr(0, 10), "zzz   eXit");
  s.run([&](App& a) {
    a.vars.set("m_prv_msg", "");
    krevmsg(a, "Please wait");
    EXPECT_EQ(a.vars.text("m_cmenu"), "");
    scribble(a);
    draw(a);  // the message cleared the identity: drawn again
  });
  EXPECT_EQ(s.row(24).substr(0, 10), "Add   eXit");
  EXPECT_EQ(var("m_prv_msg"), "");
  // With a window active the line is drawn again (into the window).
  s.run([&](App& a) {
    scribble(a);
    a.scr.open_window(screen::WindowSpec{});
    draw(a);
  });
  EXPECT_EQ(s.row(24).substr(0, 10), "Add   eXit");
}

TEST_F(MenuTest, FillCharacterAndContinuationToLfill) {
  s.run([](App& a) {
    kr_mnu(a, 10, 2, "", "", "Mark {A}ll here^", 69, "\xDC");
    kr_mnu(a, 11, 70, "", "", "{G}o on", 0, "\xDC");
    kr_mnu(a, 12, 0, "", "", "{Q}uit^", 30);
  });
  // Without a fill character the line goes on with blanks.
  EXPECT_EQ(s.row(12), "Quit" + std::string(76, ' '));
  EXPECT_EQ(s.cell(12, 30).attr, kHdg);
  EXPECT_EQ(s.cell(12, 31).attr, kUntouched);
  // Blanks outside hot keys become the fill glyph; the line goes on with it to column 69.
  EXPECT_EQ(s.row(10).substr(2), "Mark▄All▄here" + times("▄", 55) + std::string(10, ' '));
  EXPECT_EQ(s.cell(10, 69).ch, 0xDC);
  EXPECT_EQ(s.cell(10, 70).attr, kUntouched);
  EXPECT_EQ(hot(10, 2, 8), ".....x.");
  // Padding (no final "^") is filled too, up to column 79.
  EXPECT_EQ(s.row(11).substr(0, 70), std::string(70, ' '));
  EXPECT_EQ(s.row(11).substr(70), "Go▄on▄▄▄▄▄");
}

TEST_F(MenuTest, MenuLineBellWaitAndEscapeInterrupt) {
  bool armed_in_help = true;
  app().show_help = [&](App& a) { armed_in_help = a.kb.escape_armed(); };
  app().kb.arm_escape(true);
  app().vars.set("m_prv_msg", "old");
  s.keys("{F1}q");
  auto r = s.run([](App& a) { kr_mnu(a, 24, 0, "B", "0", " <Any key>", 0); });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(s.bells(), 1);
  EXPECT_FALSE(armed_in_help);  // off while the line is drawn and waits
  EXPECT_TRUE(app().kb.escape_armed());
  EXPECT_EQ(var("gink"), "Q");
  EXPECT_EQ(var("m_prv_msg"), "");
  // A waiting line is drawn even when its identity is on screen.
  s.keys("{NoKey}");
  s.run([](App& a) { a.scr.say(24, 1, "zzz", {}); kr_mnu(a, 24, 0, "", "1", " <Any key>", 0); });
  EXPECT_EQ(s.row(24).substr(0, 8), " Any key");
  EXPECT_EQ(var("gink"), "");
}

// ---- krevmsg -----------------------------------------------------------------------------

TEST_F(MenuTest, MessageWithoutOptionsReturnsAtOnce) {
  app().vars.set("m_cmenu", "something");
  auto r = s.run([](App& a) { krevmsg(a, "Please wait"); });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(var("m_opt"), " ");
  EXPECT_EQ(var("dot"), " ");
  EXPECT_EQ(var("m_cmenu"), "");
  EXPECT_EQ(var("m_prv_msg"), "Please wait");
  EXPECT_EQ(s.row(24), "     Please wait" + std::string(64, ' '));
  EXPECT_EQ(s.cell(24, 0).attr, kHdg);
  EXPECT_EQ(s.cell(24, 78).attr, kHdg);
  EXPECT_EQ(s.cell(24, 79).attr, kUntouched);
  EXPECT_EQ(app().scr.cursor_col(), 16);
}

TEST_F(MenuTest, MessageOptionMapping) {
  const std::string up = "\xEF";
  struct Case {
    std::string msg;
    std::string keys;
    std::string opt;
    int bells;
  } cases[] = {
      {"Any ^k^e^y", "{Esc}", "K", 0},
      {"Any ^k^e^y", "{Enter}", "K", 0},
      {"Any ^k^e^y", "{F3}", "K", 0},
      {"Any ^k^e^y", "q", "K", 0},
      {"Any ^k^e^y", "{Click}", "K", 0},
      {"Any ^k^e^y", "e", "E", 0},
      {"Any ^k^e^y", "Y", "Y", 0},
      {"^Continue   e~Xit", "{Enter}", "X", 0},
      {"^Continue   e~Xit", " ", "X", 0},
      {"^Continue   e~Xit", "{Esc}", "X", 0},
      {"^Continue   e~Xit", "{Click}", "X", 0},
      {"^Continue   e~Xit", "c", "C", 0},
      {"^Continue   e~Xit", "q{Left}x", "X", 2},
      {"^Mod   e~Xit", "{PgUp}{PgDn}m", "M", 2},
      {"^Mod   e^Xit", "{Enter}x", "X", 1},  // no default: Enter gives a blank, not an option
      {"^Upg^" + up + "   e~Xit", "{PgUp}", "^", 0},
      {"^Upg^" + up + "   e~Xit", "{PgDn}", "v", 0},
      {"^Upg^" + up + "   e~Xit", "{Up}", up, 0},
      {"^Upg^" + up + "   e~Xit", "{Down}", "U", 0},
      {"pg|" + up + " |Upg ~X", "{PgUp}", "^", 0},
      {"pg|" + up + " |Upg ~X", "{PgDn}", "v", 0},
      {"^\xAE ^\xAF ~N", "{Left}", "\xAE", 0},
      {"^\xAE ^\xAF ~N", "{Right}", "\xAF", 0},
      {"|A or ^B", "a", "A", 0},
      {"e`Xit ^Go", "xg", "G", 1},  // decoration is no option
      {"*Content wrong.  Any ^k^e^y", "z", "K", 1},
      {"^1 ^2 ^3  e~Xit", "2", "2", 0},
  };
  // Run the cases with the bell count of each.
  for (const auto& c : cases) {
    int before = s.bells();
    s.keys(c.keys);
    auto r = s.run([&](App& a) { krevmsg(a, c.msg); });
    EXPECT_TRUE(r.finished) << c.msg << " " << c.keys;
    EXPECT_EQ(r.keys_left, 0u) << c.msg << " " << c.keys;
    EXPECT_EQ(var("m_opt"), c.opt) << c.msg << " " << c.keys;
    EXPECT_EQ(var("dot"), c.opt) << c.msg << " " << c.keys;
    EXPECT_EQ(s.bells() - before, c.bells) << c.msg << " " << c.keys;
  }
}

TEST_F(MenuTest, MessageDrawing) {
  s.keys("xb");
  s.run([](App& a) {
    krevmsg(a, "*^Mod `s |Q e~Xit");
    krevmsg(a, "A ~B", 5, 10, 30);
  });
  EXPECT_EQ(s.row(24).substr(0, 22), "     Mod s Q eXit     ");
  EXPECT_EQ(hot(24, 5, 16), "x...x....x..");  // ^ ` ~ inverse; | in the heading colour
  EXPECT_EQ(s.cell(24, 11).attr, kHdg);
  EXPECT_EQ(s.bells(), 1);  // the leading "*"
  // Away from column 0 and 1 the line is finished with the fill glyph up to LFIN.
  EXPECT_EQ(s.row(5).substr(10), "A B" + times("▄", 18) + std::string(49, ' '));
  EXPECT_EQ(s.cell(5, 31).attr, kUntouched);
  EXPECT_EQ(s.cell(5, 9).attr, kUntouched);
}

TEST_F(MenuTest, RepeatedMessageIsNotRedrawnButStillWaits) {
  s.keys("cx");
  s.run([](App& a) {
    krevmsg(a, "^Continue   e~Xit");
    a.scr.say(24, 5, "zzz", {});
    krevmsg(a, "^Continue   e~Xit");
  });
  EXPECT_EQ(var("m_opt"), "X");
  EXPECT_EQ(s.row(24).substr(5, 8), "zzztinue");
  // After m_prv_msg is cleared it is drawn in full.
  s.keys("c");
  s.run([](App& a) {
    a.vars.set("m_prv_msg", "");
    krevmsg(a, "^Continue   e~Xit");
  });
  EXPECT_EQ(s.row(24).substr(5, 8), "Continue");
}

TEST_F(MenuTest, MessageHandlesHelpLookUpAndInsert) {
  int helps = 0, lookups = 0;
  app().show_help = [&](App&) { ++helps; };
  app().f2_dispatcher = [&](App&) { ++lookups; };
  s.keys("{F1}{F2}{Ins}c");
  s.run([](App& a) { krevmsg(a, "^Continue   e~Xit"); });
  EXPECT_EQ(var("m_opt"), "C");
  EXPECT_EQ(helps, 1);
  EXPECT_EQ(lookups, 1);
  EXPECT_TRUE(app().kb.insert_mode());
  EXPECT_EQ(s.bells(), 0);
}

// ---- kr_ink ------------------------------------------------------------------------------

TEST_F(MenuTest, KeySetRules) {
  const std::string arrows = "X" + ch(k::kUp) + ch(k::kDown) + ch(k::kLeft) + ch(k::kRight);
  struct Case {
    std::string set;
    std::string keys;
    std::string key;
    int bells;
  } cases[] = {
      {arrows, "x", "X", 0},
      {arrows, "{PgUp}", ch(k::kUp), 0},
      {arrows, "{PgDn}", ch(k::kDown), 0},
      {arrows, "{Esc}", ch(k::kEsc), 0},
      {arrows, "{Enter}", ch(k::kEnter), 0},
      {arrows, "Yx", "X", 1},
      {arrows, "{F3}", ch(k::kEsc), 0},  // codes outside 1-254 read as Esc
      {"X", "{PgUp}{Left}x", "X", 2},     // no up arrow in the set: PgUp is refused
      {"", "q", "Q", 0},
      {"", "{PgUp}", ch(k::kPgUp), 0},
      {"", "{Del}", ch(k::kDel), 0},
      {"", "\x82", "\x82", 0},
      {"", "{F10}", ch(k::kEsc), 0},
      {"", "{Click}z", "Z", 0},  // clicks are not seen
      {"", "{F1}{Ins}{Ins}a", "A", 0},
      {"", "{F2}b", "B", 1},  // home folder: no pop-up
      {"\xFF", "{F2}", "\xFF", 0},
      {"\xFF" "A", "{F1}a", "A", 0},
  };
  int helps = 0;
  app().show_help = [&](App&) { ++helps; };
  for (const auto& c : cases) {
    int before = s.bells();
    s.keys(c.keys);
    std::string got;
    auto r = s.run([&](App& a) { got = kr_ink(a, c.set, "0"); });
    EXPECT_TRUE(r.finished) << c.keys;
    EXPECT_EQ(got, c.key) << c.keys;
    EXPECT_EQ(var("gink"), c.key) << c.keys;
    EXPECT_EQ(s.bells() - before, c.bells) << c.keys;
  }
  EXPECT_EQ(helps, 2);
  EXPECT_FALSE(app().kb.insert_mode());
}

TEST_F(MenuTest, InkTimeOutAndBadParameter) {
  app().vars.set("gink", "A");
  s.keys("{NoKey}");
  std::string got = "unset";
  auto r = s.run([&](App& a) { got = kr_ink(a, "", "1"); });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(got, "");
  EXPECT_EQ(var("gink"), "");

  s.keys("{Enter}");
  r = s.run([&](App& a) { got = kr_ink(a, "YN", ""); });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(got, ch(k::kEsc));
}

TEST_F(MenuTest, RefusedKeyThrowsTypeAheadAwayAndBindingsComeBack) {
  int bound_runs = 0;
  app().kb.bind(k::kF2, [&] { ++bound_runs; });
  app().kb.bind('N', [&] { ++bound_runs; });
  app().kb.type("QN");  // typed ahead: Q is refused, and N with it
  app().kb.type(k::kF2);
  s.keys("y{F2}");
  std::string got1, got2;
  s.run([&](App& a) {
    got1 = kr_ink(a, "YN", "0");
    got2 = kr_ink(a, "\xFF", "0");
  });
  EXPECT_EQ(got1, "Y");
  EXPECT_EQ(got2, "\xFF");  // F2 arrives as a key, not through its binding
  EXPECT_EQ(bound_runs, 0);
  EXPECT_TRUE(app().kb.bound(k::kF2));
  EXPECT_EQ(app().kb.binding_depth(), 0u);
  EXPECT_EQ(s.bells(), 1);
}

// ---- the F2 pop-up -----------------------------------------------------------------------

TEST_F(MenuTest, PopupShowsCalendarAndCalculator) {
  s.enter_folder("Parvane");
  s.keys("{F2}");
  auto r = s.run([](App& a) { kr_ink(a, "", "0"); });
  EXPECT_TRUE(r.script_ended);
  EXPECT_TRUE(s.contains("F2 LookUp/Calculate")) << s.dump();
  // Window from row 5, column 20; inside from row 6, column 21.
  EXPECT_EQ(s.raw_row(8).substr(33, 16), " 1 Calendar     ");
  EXPECT_EQ(s.raw_row(9).substr(33, 16), " 2 Calculator   ");
  EXPECT_EQ(hot(8, 33, 48), "xxxxxxxxxxxxxxxx");  // the highlight starts on entry 1
  EXPECT_EQ(hot(9, 33, 48), "................");
  EXPECT_EQ(s.raw_row(13).substr(33, 17), "\x19\x18  1-2  <\xD9  eXit");
  EXPECT_EQ(s.raw_row(15)[20], '\xC0');  // the bottom-left corner at row 13.5 + 2
}

TEST_F(MenuTest, PopupResultGoesOnF3) {
  s.enter_folder("Parvane");
  std::string opened_on;
  app().calendar = [&](App&, const std::string& dmmy) {
    opened_on = dmmy;
    return std::string("20oct97");
  };
  double amount = 12.5;
  app().calculator = [&](App&) { return amount; };
  struct Case {
    std::string keys;  // after F2
    std::string f3;
  } cases[] = {
      {"{Enter}", "20oct97"},
      {"1", "20oct97"},
      {"x", "20oct97"},
      {"{Down}{Enter}", "12.50"},
      {"2", "12.50"},
      {"{Up}X", "12.50"},  // the highlight goes round
      {"{Esc}", ""},
      {"q{F1}{Esc}", ""},  // other keys ring the bell
  };
  for (const auto& c : cases) {
    app().kb.program_function_key(3, "old");
    s.keys("{F2}" + c.keys + "z");
    std::string got;
    auto r = s.run([&](App& a) { got = kr_ink(a, "", "0"); });
    EXPECT_TRUE(r.finished) << c.keys;
    EXPECT_EQ(got, "Z") << c.keys;  // the pop-up returns no key; the wait goes on
    EXPECT_EQ(app().kb.function_key_text(3), c.f3) << c.keys;
    EXPECT_FALSE(s.contains("F2 LookUp/Calculate")) << c.keys;
  }
  EXPECT_EQ(opened_on, "15oct97");
  EXPECT_EQ(s.bells(), 2);

  // F3 then types the date (kr_ink reads its letters in upper case).
  s.keys("{F2}{Enter}{F3}");
  std::string typed;
  s.run([&](App& a) {
    for (int i = 0; i < 7; ++i) typed += kr_ink(a, "", "0");
  });
  EXPECT_EQ(typed, "20OCT97");
  // A zero amount leaves the calendar's text, here none: F3 is unprogrammed.
  amount = 0;
  s.keys("{F2}2z{F3}");
  std::string z, f3;
  s.run([&](App& a) {
    z = kr_ink(a, "", "0");
    f3 = kr_ink(a, "", "0");
  });
  EXPECT_EQ(z, "Z");
  EXPECT_EQ(app().kb.function_key_text(3), "");
  EXPECT_EQ(f3, ch(k::kEsc));  // an unprogrammed F3 is a key outside 1-254
}

TEST_F(MenuTest, PopupOnlyWhereItIsAllowed) {
  auto window = [](int right) {
    return [right](Session& t) {
      const screen::WindowSpec w = screen::WindowSpec::at(0, 0, 23, right);
      t.app().scr.open_window(w);
    };
  };
  struct Case {
    const char* what;
    std::function<void(Session&)> setup;
    bool allowed;
  } cases[] = {
      {"data folder", [](Session&) {}, true},
      {"home folder", [](Session& t) { t.app().cwd = t.home(); }, false},
      {"three screens stacked", [](Session& t) { t.app().vars.set("m_sctr", 3); }, true},
      {"four screens stacked", [](Session& t) { t.app().vars.set("m_sctr", 4); }, false},
      {"window of 76 columns", window(75), false},
      {"window of 77 columns by 24 rows", window(76), true},
  };
  for (const auto& c : cases) {
    Session t;
    t.enter_folder("Parvane");
    bool opened = false;
    t.app().calendar = [&](App&, const std::string&) {
      opened = true;
      return std::string("01jan99");
    };
    c.setup(t);
    t.keys("{F2}1z");
    std::string got;
    t.run([&](App& a) { got = kr_ink(a, "", "0"); });
    // Refused, F2 rings the bell and "1" is the next key read.
    EXPECT_EQ(opened, c.allowed) << c.what;
    EXPECT_EQ(got, c.allowed ? "Z" : "1") << c.what;
    EXPECT_EQ(t.bells(), c.allowed ? 0 : 1) << c.what;
  }
}

// ---- kr_beep and kr_flush ----------------------------------------------------------------

TEST_F(MenuTest, BeepAndFlushClearTypeAhead) {
  int flushed = 0;
  bool armed_in_flush = true;
  app().flush_tables = [&](App& a) {
    ++flushed;
    armed_in_flush = a.kb.escape_armed();
  };
  app().kb.bind(k::kF1, [] {});
  app().kb.type("abc");
  kr_beep(app(), 3);
  EXPECT_EQ(s.bells(), 3);
  EXPECT_FALSE(app().kb.pending());
  EXPECT_TRUE(app().kb.bound(k::kF1));
  EXPECT_EQ(app().kb.binding_depth(), 0u);
  kr_beep(app());
  EXPECT_EQ(s.bells(), 4);

  app().kb.type("abc");
  app().kb.arm_escape(true);
  kr_flush(app());
  EXPECT_FALSE(app().kb.pending());
  EXPECT_EQ(flushed, 1);
  EXPECT_FALSE(armed_in_flush);
  EXPECT_TRUE(app().kb.escape_armed());
}

}  // namespace
}  // namespace krev::ui
