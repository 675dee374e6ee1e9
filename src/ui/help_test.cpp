/*
 * Runs the help module inside scripted sessions and checks the screen, the bells and the files
 * that result. Most tests build a small help table in the session's home folder, press F1 through
 * press_f1() with a chosen situation and a string of keys, then look at what was shown or stored.
 * Key building, cross-references and the text format are also tested directly, without a help
 * window. What carries over from one run to the next is the home folder, so a test can change
 * krev.mem or the table between two presses of F1.
 */
#include "ui/help.h"

#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/mem_file.h"
#include "support/driver.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::ui {
namespace {

// The geometry is the same for each row made here: corner at 3,5, height 10.2 and width 40.7. The
// moving and sizing test counts from these numbers, so changing them changes its expected values.
HelpRow row(std::string proc, std::string vari, std::string text, std::string window = "") {
  HelpRow r;
  r.proc = std::move(proc);
  r.vari = std::move(vari);
  r.window = std::move(window);
  r.text = std::move(text);
  r.top = 3;
  r.left = 5;
  r.height = 10.2;
  r.width = 40.7;
  return r;
}

// Goes through row() with an empty field, then fills in the three members that set a menu
// situation's row apart.
HelpRow menu_row(std::string proc, std::string value, std::string text) {
  HelpRow r = row(std::move(proc), "", std::move(text));
  r.menu = "MENU_TO";
  r.value = std::move(value);
  r.per_prompt = true;
  return r;
}

// The M_CAT rows cover cross-references: M_CAT2 points to M_CAT1 with blanks around its parts,
// M_CAT3 to a row that does not exist. Other tests compare record counts with the size of this
// list, so rows can be added, but a second KREV row whose field begins with FLDR could be the one
// stored_geometry() finds.
std::vector<HelpRow> sample_rows() {
  return {row("KREVNA8", "MCCODE", "COUNTRY-CODE-TEXT", "NA_ED"),
          menu_row("KREV", "00MT00", "MAIN-MENU-TEXT"),
          row("KR_CALCR", "XNUM", "CALCULATOR-TEXT", "SOMEWIN"),
          row("KREV92A", "M_CAT1", "CATEGORY-TEXT"),
          row("KREV92A", "M_CAT2", "# KREV92A , M_CAT1 "),
          row("KREV92A", "M_CAT3", "#NOSUCH,FIELD"),
          menu_row("KRBAR", "P1", "PROMPT-ONE-TEXT"),
          row("KREV", "FLDR", "FOLDER-TEXT\r\nsecond line")};
}

// The message pop-up wraps the text: its first line.
const std::string kNoHelpStart = "No (further) help is";

// Writes krev.mem in the home folder with m_test as its one variable. The tests call it between
// runs, so the next F1 sees the new mode.
void set_maintainer(test::Session& s, bool on) {
  Vars v;
  v.set("m_test", on);
  mem_save(s.home() / "krev.mem", v);
}

// The situation to press F1 in.
struct Situation {
  // Outermost module first; press_f1() pushes them in this order, so the last one is the
  // innermost.
  std::vector<std::string> modules;
  std::string field, lpara, window, prompt;
};

// Presses F1 in SIT with the keys KEYS; the session's picture is what help showed at its last
// wait.
test::Session::Result press_f1(test::Session& s, const Situation& sit, const std::string& keys = "") {
  // With no KEYS the script runs out while help is still waiting, which leaves the help window on
  // the screen for the test to read. A test that needs the call to return must pass the keys that
  // close it.
  s.keys(keys);
  return s.run([&](App& app) {
    for (const auto& m : sit.modules) app.modules.push_back(m);
    app.field_name = sit.field;
    // The window is opened only for its name, which becomes the last part of the key. Its size has
    // no bearing on the lookup.
    if (!sit.window.empty()) {
      screen::WindowSpec w;
      w.name = sit.window;
      w.top = 1;
      w.left = 1;
      w.bottom = 20;
      w.right = 78;
      app.scr.open_window(w);
    }
    kr_help1(app, sit.lpara, sit.prompt);
  });
}

// A full key is 40 characters, four parts of 10, with blanks standing for an empty part. The
// context word "ignored" leaves no trace because a field is being edited.
TEST(HelpKey, ModuleFieldMenuAndWindowPaddedToTen) {
  test::Session s;
  App& app = s.app();
  app.modules = {"krevna8", "kr_read", "kr_ink"};
  app.field_name = "mccode";
  HelpSituation h = help_situation(app, "ignored");
  EXPECT_EQ(h.key(), "KREVNA8   MCCODE                        ");
  EXPECT_FALSE(h.menu);
  EXPECT_EQ(h.prompt, "");

  // The four inner modules are all ones that help_situation() passes over, so the outermost, krev,
  // is found. Without a field or a context word it becomes a menu situation.
  app.field_name.clear();
  app.modules = {"krev", "krevmsg", "kr_mnu", "kr_brow2", "kr_help1"};
  h = help_situation(app, "");
  EXPECT_EQ(h.key(), "KREV                MENU_TO             ");
  EXPECT_EQ(h.prompt, "00MT00");
  EXPECT_EQ(help_situation(app, " fldr_b ").key(), "KREV      FLDR_B                        ");

  // The calendar's key is the padded module alone, 10 characters, even though a named window is
  // open.
  app.modules = {"krev", "kr_caldr"};
  screen::WindowSpec w;
  w.name = "cal";
  app.scr.open_window(w);
  h = help_situation(app, "");
  EXPECT_EQ(h.key(), "KR_CALDR  ");
  EXPECT_EQ(h.prompt, "");
}

// Only the first line counts, so "more" after the line end is ignored. The # must be the first
// character that is not blank, and a # with nothing after it names no row.
TEST(HelpKey, CrossReferencesNameAModuleAndAField) {
  std::string m, f;
  EXPECT_TRUE(parse_cross_reference("#KREVNA8,MCCODE", m, f));
  EXPECT_EQ(m + "|" + f, "KREVNA8|MCCODE");
  EXPECT_TRUE(parse_cross_reference("  # krevna8 ,  mccode \r\nmore", m, f));
  EXPECT_EQ(m + "|" + f, "KREVNA8|MCCODE");
  EXPECT_FALSE(parse_cross_reference("Text #KREVNA8,MCCODE", m, f));
  EXPECT_FALSE(parse_cross_reference("#", m, f));
}

TEST(Help, F1FindsTheTextOfTheSituation) {
  struct Case {
    Situation sit;
    std::string shows;
  };
  const Case cases[] = {
      {{{"krevna8", "kr_read"}, "mccode", "", "na_ed", ""}, "COUNTRY-CODE-TEXT"},
      {{{"krevna8"}, "mccode", "", "", ""}, kNoHelp},  // the editor's window is part of the key
      {{{"krev", "krevmsg"}, "", "", "", ""}, "MAIN-MENU-TEXT"},
      {{{"kr_calcr"}, "", "", "calc", ""}, "CALCULATOR-TEXT"},  // whatever its window
      {{{"krev92a"}, "m_cat2", "", "", ""}, "CATEGORY-TEXT"},  // cross-reference
      {{{"krev92a"}, "m_cat3", "", "", ""}, kNoHelp},          // to a missing row
      {{{"krbar"}, "", "", "", ""}, kNoHelp},                  // per-prompt row, other prompt
      {{{"krbar"}, "", "", "", "P1"}, "PROMPT-ONE-TEXT"},
      {{{"krev"}, "", " fldr ", "", ""}, "FOLDER-TEXT"},       // context word
      {{{"krev13a"}, "m_dmmy", "", "", ""}, kNoHelp},
  };
  for (const Case& c : cases) {
    // A new session for each case, so that no text of an earlier case can be left on the screen
    // and satisfy the check.
    test::Session s;
    create_help_table(s.home(), sample_rows());
    auto r = press_f1(s, c.sit);
    EXPECT_TRUE(r.script_ended);
    const std::string& shows = c.shows == kNoHelp ? kNoHelpStart : c.shows;
    EXPECT_TRUE(s.contains(shows)) << c.shows << "\n" << s.dump();
    if (c.shows != kNoHelp) EXPECT_TRUE(s.contains(" Help ")) << s.dump();
  }
}

// Here F1 is pressed in kr_ink and reaches help through app.show_help, which is why
// install_help_key() must run first; the other tests call kr_help1() directly.
TEST(Help, AContextWordReachesHelpThroughTheKeyReaders) {
  test::Session s;
  create_help_table(s.home(), sample_rows());
  install_help_key(s.app());
  s.keys("{F1}");
  s.run([](App& app) {
    ModuleScope m(app, "krev");
    HelpContext word(app, "FLDR");
    kr_ink(app, "X", "0");
  });
  EXPECT_TRUE(s.contains("FOLDER-TEXT")) << s.dump();
  // Out of its scope F1 asks for the menu situation again.
  s.keys("{F1}");
  s.run([](App& app) {
    ModuleScope m(app, "krev");
    { HelpContext word(app, "FLDR"); }
    kr_ink(app, "X", "0");
  });
  EXPECT_TRUE(s.contains("MAIN-MENU-TEXT")) << s.dump();
}

TEST(Help, TheHelpWindowClosesWithXOrEscAndBringsBackTheBindings) {
  test::Session s;
  create_help_table(s.home(), sample_rows());
  // Becomes true only if the binding that F2 had before help was opened runs while help is open.
  bool f1_ran = false;
  s.app().kb.bind(keys::kF2, [&] { f1_ran = true; });
  // F2 and F1 must do no more than ring the bell or explain, z brings the message that the text is
  // read-only, and Esc closes the window so that the run finishes.
  auto r = press_f1(s, {{"krev"}, "", "FLDR", "", ""}, "{F2}{F1}z{Esc}");
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("You cannot change the text of Krev's Help"));
  EXPECT_FALSE(f1_ran);  // F2 rang the bell while help was open
  EXPECT_GE(s.bells(), 1);
  EXPECT_TRUE(s.app().kb.bound(keys::kF2));
  EXPECT_NE(s.app().tables.find("Help"), nullptr);  // stays open until the main menu closes it
  EXPECT_FALSE(s.app().tables.find("Help")->exclusive());
}

// The geometry of the row KREV, FLDR as stored.
std::vector<double> stored_geometry(test::Session& s) {
  // kr_close() comes first and the table is opened afresh under another alias, so the numbers are
  // those in the file. The seek gives only the first 14 characters of the key, enough to find the
  // one KREV row for FLDR.
  kr_close(s.app());
  table::Table t(s.home() / "kr_help.dbf", false, "H");
  t.open_index({s.home() / "kr_help.idx", kHelpKeyExpr});
  EXPECT_TRUE(t.seek(Value(std::string("KREV      FLDR"))));
  return {t.get("h_ul_rr").number(), t.get("h_ul_cc").number(), t.get("h_lr_rr").number(),
          t.get("h_lr_cc").number()};
}

TEST(Help, MovingAndSizingIsStoredWithXAndForgottenWithEsc) {
  test::Session s;
  create_help_table(s.home(), sample_rows());
  const Situation fldr{{"krev"}, "", "FLDR", "", ""};
  // From 3,5 and 10.2 by 40.7: two steps right and one down give row 4, column 7; one step right
  // and two up in sizing give width 41.7 and height 8.2. Enter ends each mode before the next key
  // is read.
  press_f1(s, fldr, "m{Right}{Right}{Down}{Enter}s{Right}{Up}{Up}x");
  EXPECT_EQ(stored_geometry(s), (std::vector<double>{4, 7, 8.2, 41.7}));
  // The next F1 opens it there: its frame's corner at row 4, column 7.
  press_f1(s, fldr);
  EXPECT_EQ(static_cast<unsigned char>(s.raw_row(4)[7]), 0xDA) << s.dump();
  // Esc after a move keeps the old place.
  press_f1(s, fldr, "m{Left}{Left}{Left}{Esc}");
  EXPECT_EQ(stored_geometry(s), (std::vector<double>{4, 7, 8.2, 41.7}));
}

TEST(Help, AGeometryOffTheScreenIsBroughtOntoIt) {
  // The first row is too far down, too far right, too high and too wide all at once; the second
  // has a negative height. Both texts must still be readable.
  test::Session s;
  HelpRow r = row("KREV", "FLDR", "FAR-AWAY-TEXT");
  r.top = 30;
  r.left = 95;
  r.height = 60;
  r.width = 300;
  HelpRow q = row("KREV", "FLDR_B", "ODD-TEXT");
  q.height = -4;
  create_help_table(s.home(), {r, q});
  press_f1(s, {{"krev"}, "", "FLDR", "", ""});
  EXPECT_TRUE(s.contains("FAR-AWAY-TEXT")) << s.dump();
  test::Session t;
  create_help_table(t.home(), {r, q});
  press_f1(t, {{"krev"}, "", "FLDR_B", "", ""});
  EXPECT_TRUE(t.contains("ODD-TEXT")) << t.dump();
}

TEST(Help, ADamagedTableOrMemoFileIsReportedAndLeftAsItWas) {
  for (const char* damaged : {"kr_help.dbf", "kr_help.fpt"}) {
    test::Session s;
    create_help_table(s.home(), sample_rows());
    fs::path p = s.home() / damaged;
    std::string bytes = os::read_file(p);
    // The table is replaced by a few bytes that are no table at all, while the memo file is cut to
    // its first 520 bytes and so loses texts the table still points to.
    std::string bad = std::string(damaged) == std::string("kr_help.dbf") ? "garbage" : bytes.substr(0, 520);
    os::write_atomic(p, bad);
    auto r = press_f1(s, {{"krev"}, "", "FLDR", "", ""}, "z");
    EXPECT_TRUE(r.finished) << damaged;
    EXPECT_TRUE(s.showed("Help cannot be shown")) << damaged << s.dump();
    // The tables are closed before the comparison, so that anything written on closing would be
    // noticed too.
    kr_close(s.app());
    EXPECT_EQ(os::read_file(p), bad);
  }
}

TEST(Help, TheViewersKeyListAndNoSecondHelpInsideHelp) {
  test::Session s;
  create_help_table(s.home(), sample_rows());
  press_f1(s, {{"kr_fb1", "kr_view"}, "", "", "", ""});
  EXPECT_TRUE(s.contains("To do this")) << s.dump();
  EXPECT_TRUE(s.contains("Shift + CursorKeys then ^C"));

  test::Session t;
  // With kr_help1 already among the modules the call counts as F1 pressed inside help: one bell,
  // and it returns without needing a key.
  auto r = press_f1(t, {{"krev", "kr_help1"}, "", "", "", ""});
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(t.bells(), 1);
}

TEST(HelpMaintainer, EditsCreateARowWithItsKeyAndAnEmptiedTextRemovesIt) {
  test::Session s;
  create_help_table(s.home(), sample_rows());
  set_maintainer(s, true);
  const Situation dates{{"krev13a"}, "m_dmmy", "", "", ""};
  // No sample row matches this situation, so saving with Ctrl+W has to create one. The same F1
  // outside maintainer mode then has to find it by its key.
  press_f1(s, dates, "Working date help{Ctrl-W}");
  EXPECT_TRUE(s.showed("#KREV13A, M_DMMY")) << s.dump();

  set_maintainer(s, false);
  press_f1(s, dates);
  EXPECT_TRUE(s.contains("Working date help")) << s.dump();

  set_maintainer(s, true);
  // Ctrl+Y deletes the only line of the text, so Ctrl+W saves an empty one.
  press_f1(s, dates, "{Ctrl-Y}{Ctrl-W}");
  kr_close(s.app());
  table::Table t(s.home() / "kr_help.dbf", false, "H");
  EXPECT_EQ(t.reccount(), sample_rows().size());  // the emptied row is gone
  set_maintainer(s, false);
  press_f1(s, dates);
  EXPECT_TRUE(s.contains(kNoHelpStart));
}

TEST(HelpMaintainer, AnotherCopyReadingHelpNeverHoldsUpF1AndTheEditWaitsForTheTable) {
  test::Session s;
  create_help_table(s.home(), sample_rows());
  table::Table other(s.home() / "kr_help.dbf", false, "Other");  // another copy's F1
  press_f1(s, {{"krev"}, "", "FLDR", "", ""});
  EXPECT_TRUE(s.contains("FOLDER-TEXT"));

  set_maintainer(s, true);
  // OTHER still has the table open, so the exclusive opening needed for the write fails. The keys
  // after Ctrl+W answer the message that follows, and the run must end with the table as it was.
  auto r = press_f1(s, {{"krev13a"}, "m_dmmy", "", "", ""}, "New{Ctrl-W}T{Esc}");
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("Help is in use by another copy of Krev.")) << s.dump(); 
  EXPECT_EQ(other.reccount(), sample_rows().size());  // nothing written while it was held
}

TEST(HelpTexts, EntriesWithTheirKeysGeometryAndText) {
  // The first entry shows what happens to lines: the %% line vanishes, the blank line inside the
  // text stays, and the blanks after "Line three" and the blank line at the end are dropped.
  auto rows = parse_help_texts(
      "comment before the first entry\n"
      "@@ module=krev field=fldr at=2,3,10.2,60.7\n"
      "Line one\n"
      "%% a comment\n"
      "\n"
      "Line three  \n"
      "\n"
      "@@ module=KREV13A menu\n"
      "Menu text\n"
      "@@ module=KRBAR menu prompt=P1 window=w\n"
      "#KREV,FLDR\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].proc, "KREV");
  EXPECT_EQ(rows[0].vari, "FLDR");
  EXPECT_EQ(rows[0].text, "Line one\r\n\r\nLine three");
  EXPECT_EQ(rows[0].top, 2);
  EXPECT_EQ(rows[0].width, 60.7);
  EXPECT_FALSE(rows[0].per_prompt);
  EXPECT_EQ(rows[1].menu, "MENU_TO");
  EXPECT_EQ(rows[1].value, "00MT00");
  EXPECT_TRUE(rows[1].per_prompt);
  EXPECT_EQ(rows[2].value, "P1");
  EXPECT_EQ(rows[2].window, "W");
  EXPECT_EQ(rows[2].text, "#KREV,FLDR");

  // In order: no module, two numbers where at= needs four, an unknown word, a module of 12
  // characters for a 10-character column, and a field together with menu.
  for (const char* bad : {"@@ field=X\n", "@@ module=A at=1,2\n", "@@ module=A colour=red\n",
                          "@@ module=ELEVENCHARSX\n", "@@ module=A field=B menu\n"})
    EXPECT_THROW(parse_help_texts(bad), std::invalid_argument) << bad;
}

TEST(HelpTexts, TheInstalledTableHoldsTheShippedTextsAndIsNeverReplaced) {
  test::Session s;
  // install_help() refuses to replace a table, so one already in the home folder has to go first.
  // The second call then meets the table made by the first and must throw.
  fs::remove(s.home() / "kr_help.dbf");
  install_help(s.home(), KREV_DATA_DIR);
  EXPECT_THROW(install_help(s.home(), KREV_DATA_DIR), os::FileError);
  // Every shipped entry is found by its situation, cross-references resolved.
  struct Case {
    Situation sit;
    std::string shows;
  };
  const Case cases[] = {
      {{{"krev"}, "lproceed", "", "", ""}, "Proceed"},
      {{{"kr_fldr"}, "", "FLDR", "", ""}, "The folder manager"},
      {{{"kr_fldr"}, "", "FLDR_B", "", ""}, "Backing up"},
      {{{"kr_fldr"}, "", "FLDR_R", "", ""}, "Restoring"},
      {{{"krev"}, "", "", "", ""}, "The main menu"},
      {{{"krev13a"}, "m_sta_dmmy", "", "", ""}, "The stat-date"},
      {{{"kr_caldr"}, "", "", "", ""}, "The calendar"},
      {{{"kr_calcr"}, "", "", "", ""}, "The calculator"},
      {{{"krevcl1"}, "", "", "", ""}, "Colours"},
      {{{"krev92a"}, "m_cat5", "", "", ""}, "Category names"},
      {{{"kr_brow1"}, "", "", "", ""}, "Browsing a table"},
      {{{"kr_err"}, "", "ERROR", "", ""}, "Something went wrong"},
  };
  // One session serves all the cases, since the installed table is only read. Each press sets the
  // field again and pushes its own module innermost, so an earlier case does not decide the key.
  for (const Case& c : cases) {
    press_f1(s, c.sit);
    EXPECT_TRUE(s.contains(c.shows)) << c.shows << "\n" << s.dump();
  }
}

}  // namespace
}  // namespace krev::ui
