#include "ui/fields.h"

#include <gtest/gtest.h>

#include "platform/keys/keys.h"
#include "platform/screen/memory_backend.h"

namespace krev::ui {
namespace {

using screen::MemoryBackend;
using namespace keys;

std::vector<int> text_keys(const std::string& s) { return std::vector<int>(s.begin(), s.end()); }

class FieldsTest : public ::testing::Test {
 protected:
  MemoryBackend be;
  App app{be, "/tmp"};
  void keys(std::initializer_list<std::vector<int>> parts) {
    for (const auto& p : parts) be.push_keys(p);
  }
};

TEST_F(FieldsTest, PicturesAndCapitals) {
  struct Case {
    std::string picture;
    int width;
    bool first_cap;
    std::string typed;  // followed by Enter unless the field fills up
    std::string want;
  } cases[] = {
      {"@!", 6, false, "ab1c", "AB1C  "},
      {"!!9999", 0, false, "us12x34", "US1234"},     // x refused at a digit position
      {"AAA", 0, false, "a1bc", "abc"},
      {"NNN", 0, false, "a-1b", "a1b"},
      {"@R 99/99", 0, false, "1231", "1231"},        // the literal is shown, not stored
      {"99/99", 0, false, "1231", "12/31"},
      {"", 7, true, "proceed", "Proceed"},
      {"", 7, true, "PROCEED", "PROCEED"},
      {"@S4", 10, false, "abcdefgh", "abcdefgh  "},
      {"Y", 0, false, "xy", "Y"},
      // Accented names: A takes the accented letters of code page 437 but no box or block
      // characters; capitals follow its case pairs.
      {"AAAAAA", 0, false, "M\x81l\xc4ler", "M\x81ller"},
      {"@!", 6, false, "m\x81ll\x82r", "M\x9aLL\x90R"},
      {"!!!", 0, false, "\xa4\x85z", "\xa5\x85Z"},  // \x85 has no capital in code page 437
      {"", 6, true, "\x84sa", "\x8esa   "},
  };
  for (const auto& c : cases) {
    std::string v;
    Form form(app);
    Field& f = form.text(5, 10, v, c.width).picture(c.picture);
    if (c.first_cap) f.first_capital();
    be.push_text(c.typed);
    be.push_keys({kEnter, MemoryBackend::kNoKey});
    ReadEnd end = form.read();
    EXPECT_EQ(v, c.want) << c.picture << " " << c.typed;
    EXPECT_EQ(end, ReadEnd::past_last) << c.picture;
    be.clear_keys();
  }
}

TEST_F(FieldsTest, ScrollingFieldShowsItsWindow) {
  std::string v = "abcdefghij";
  Form form(app);
  form.text(3, 0, v).picture("@S4");
  keys({{kEnd}, {kEsc}});
  form.read();
  EXPECT_EQ(be.text(3).substr(0, 5), "ghij ");  // shown while the last key was awaited
  EXPECT_EQ(be.cursor_col(), -1);               // cursor hidden outside kr_read
}

TEST_F(FieldsTest, TypedValuesOfNumbersDatesAndLogicals) {
  double n = 42, amount = 0;
  Date d;
  bool yes = false;
  Form form(app);
  form.number(1, 0, n, "99");
  form.number(2, 0, amount, "9999.99");
  form.date(3, 0, d);
  form.logical(4, 0, yes, "Y");
  keys({{'7', kEnter}, text_keys("-12.5"), {kEnter}, text_keys("21122026"), {'y'}});
  EXPECT_EQ(form.read(), ReadEnd::past_last);
  EXPECT_EQ(n, 7);
  EXPECT_DOUBLE_EQ(amount, -12.5);
  EXPECT_EQ(d, Date::from_ymd(2026, 12, 21));
  EXPECT_TRUE(yes);
  EXPECT_EQ(app.scr.row_text(2).substr(0, 7), " -12.50");
  // A date that does not exist rings the bell and stays for correcting.
  Form f2(app);
  f2.date(3, 0, d);
  keys({text_keys("31022026"), {kHome}, text_keys("28"), {kEnd, kEnter}});
  f2.read();
  EXPECT_EQ(d, Date::from_ymd(2026, 2, 28));
  EXPECT_EQ(be.bells(), 1);
}

TEST_F(FieldsTest, EditingKeys) {
  struct Case {
    const char* what;
    std::string start;
    std::vector<int> keys;
    std::string want;
  } cases[] = {
      {"overwrite", "abcdef", {'X', 'Y', kEnter}, "XYcdef"},
      {"insert", "abcdef", {kIns, 'X', kIns, kEnter}, "Xabcde"},
      {"backspace and del", "abcdef", {kRight, kRight, kBackspace, kDel, kEnter}, "adef  "},
      {"ctrl-y clears to the end", "abcdef", {kRight, kRight, ctrl('y'), kEnter}, "ab    "},
      {"end goes past the text", "ab    ", {kEnd, 'c', kHome, 'X', kEnter}, "Xbc   "},
      {"left stops at the start", "abcdef", {kLeft, kLeft, 'X', kEnter}, "Xbcdef"},
      {"full field leaves without enter", "abcdef", {kEnd, 'z', 'q', kEnter}, ""},
      {"esc abandons the field", "abcdef", {'X', 'Y', kEsc}, "abcdef"},
  };
  for (const auto& c : cases) {
    std::string v = c.start, next = "-------";
    Form form(app);
    form.text(0, 0, v, 6);
    form.text(1, 0, next);
    be.push_keys(c.keys);
    be.push_keys({kEsc});
    form.read();
    if (std::string(c.what) == "full field leaves without enter") {
      EXPECT_EQ(v, "abcdez") << c.what;
      EXPECT_EQ(next, "q------") << c.what;
    } else {
      EXPECT_EQ(v, c.want) << c.what;
    }
    if (app.kb.insert_mode()) app.kb.toggle_insert();
    be.clear_keys();
  }
}

TEST_F(FieldsTest, ChecksWhenAndFieldNames) {
  std::string a = "aa", b = "bb", c = "cc", lerror;
  bool c_editable = false;
  std::vector<std::string> seen;
  Form form(app);
  form.text(0, 0, a).name("lname");
  form.text(1, 0, b).name("lcode").error(lerror).check([&] {
    seen.push_back(app.field_name);
    lerror = b == "ok" ? "" : "Must be ok";
    return Verdict(b == "ok");
  });
  form.text(2, 0, c).name("lcity").when([&] { return c_editable; });
  keys({{kEnter}, text_keys("no"), {kHome}, text_keys("ok")});  // each fills the field
  EXPECT_EQ(form.read(), ReadEnd::past_last);                     // the third is skipped
  EXPECT_EQ(seen, (std::vector<std::string>{"lcode", "lcode"}));
  EXPECT_EQ(be.text(24).substr(0, 12), "Must be ok  ");  // shown when the check refused
  EXPECT_EQ(b, "ok");
  EXPECT_EQ(app.field_name, "");
  // Up leaves the field (its check runs) to the previous one; PgDn ends the whole read without
  // the check.
  c_editable = true;
  seen.clear();
  keys({{kEnter}, {kUp}, {'z', kDown}, text_keys("x"), {kPgDn}});
  EXPECT_EQ(form.read(), ReadEnd::page_down);
  EXPECT_EQ(a, "za");
  EXPECT_EQ(b, "xk");
  EXPECT_EQ(seen, (std::vector<std::string>{"lcode"}));
}

// A bound routine that writes the field being edited (a look-up): the written value replaces
// the typing and the cursor starts again at the field's start; one that leaves it alone does not
// disturb the typing.
TEST_F(FieldsTest, ABindingThatWritesTheFieldReplacesTheTyping) {
  std::string code = "AU", other = "xx";
  Form form(app);
  form.text(0, 0, code).name("mccode");
  form.text(1, 0, other);
  app.kb.bind(kF2, [&] { code = "NZ"; });
  app.kb.bind(kF3, [&] {});
  keys({{'D', kF2, 'F', kEnter}, {kEnter}});
  EXPECT_EQ(form.read(), ReadEnd::past_last);
  EXPECT_EQ(code, "FZ") << "typed after the look-up, from the field's start";
  keys({{'D', kF3, 'E', kEnter}, {kEnter}});
  form.read();
  EXPECT_EQ(code, "DE");
}

// Three fields, the second checked through kr_valid: PgDn leaves the edit only after a pass.
TEST_F(FieldsTest, PageDownRunsTheCheckFirst) {
  std::string f1 = "one", f2 = "   ", f3 = "thr";
  int checks = 0;
  Form form(app);
  form.text(5, 10, f1);
  form.text(6, 10, f2).check([&] {
    ++checks;
    return kr_valid(app, f2.find_first_not_of(' ') != std::string::npos && f2[0] == 'Y');
  });
  form.text(7, 10, f3);
  keys({{kEnter}, {'N', kPgDn}});
  be.push_keys({kPgDn});          // a second PgDn only re-runs the check
  be.push_keys({kHome, 'Y'});     // corrected
  be.push_keys({kPgDn});          // leaves the field, the check passes, and the edit ends
  EXPECT_EQ(kr_read(app, form), ReadEnd::page_down);
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(be.bells(), 2);
  EXPECT_EQ(f2, "Y  ");
  EXPECT_EQ(app.kb.last_key(), kPgDn);
  EXPECT_EQ(be.keys_left(), 0u);
  EXPECT_FALSE(app.kb.pending());

  // PgDn in a field whose check passes ends the edit after the check ran; its change stays.
  Form g(app);
  std::string code = "ab";
  g.text(0, 0, code).check([&] {
    code = "AB";
    return kr_pg(app, true);
  });
  g.text(1, 0, f3);
  keys({{kPgDn}});
  EXPECT_EQ(kr_read(app, g), ReadEnd::page_down);
  EXPECT_EQ(code, "AB");
}

TEST_F(FieldsTest, MoveVerdictGoesBackAField) {
  std::string kind = " ", number = "      ";
  int visits = 0;
  Form form(app);
  form.text(0, 0, kind).check([&] { return kr_pg(app, Verdict(true)); });
  form.text(0, 2, number).check([&] {
    ++visits;
    // A number typed without its kind letter belongs to the field before.
    return kr_pg(app, kind == " " ? Verdict::move(-1) : Verdict(true));
  });
  keys({{kEnter}, text_keys("123"), {kEnter}, {'P'}, {kEnter}});
  EXPECT_EQ(kr_read(app, form), ReadEnd::past_last);
  EXPECT_EQ(visits, 2);
  EXPECT_EQ(be.bells(), 1);
  EXPECT_EQ(kind, "P");
}

TEST_F(FieldsTest, BindingsAndCursorComeBackAfterRead) {
  int pages = 0, helps = 0;
  app.kb.bind(kPgDn, [&] { ++pages; });
  app.kb.bind(kF1, [&] { ++helps; });
  std::string v = "abc";
  Form form(app);
  form.text(0, 0, v);
  keys({{kF1}, {kEnter}});
  kr_read(app, form);
  EXPECT_EQ(helps, 1);  // bound keys run during the edit
  EXPECT_EQ(app.kb.binding_depth(), 0u);
  EXPECT_FALSE(app.scr.cursor_shown());
  app.kb.run_binding(kPgDn);
  EXPECT_EQ(pages, 1);  // the screen's own PgDn binding again
  EXPECT_FALSE(app.kb.pending());

  // Without bindings before, none after.
  app.kb.clear_bindings();
  keys({{kEnter}});
  kr_read(app, form);
  EXPECT_FALSE(app.kb.bound(kPgDn));
  EXPECT_FALSE(app.kb.bound(kPgUp));
}

TEST_F(FieldsTest, ValidExemptsEscF1AndF2) {
  struct Case {
    int last;
    bool cond, accepted;
  } cases[] = {
      {kEnter, false, false}, {kEnter, true, true}, {kEsc, false, true},
      {kF1, false, true},     {kF2, false, true},   {'a', false, false},
  };
  for (const auto& c : cases) {
    app.kb.set_last_key(c.last);
    be.reset_bells();
    app.kb.type('q');
    EXPECT_EQ(kr_valid(app, c.cond).accepted(), c.accepted) << c.last;
    EXPECT_EQ(be.bells(), c.accepted ? 0 : 1) << c.last;
    EXPECT_EQ(app.kb.pending(), c.accepted) << c.last;  // a refusal drops keys typed ahead
    app.kb.clear();
  }
}

}  // namespace
}  // namespace krev::ui
