#include "reference/housekeeping.h"

#include <gtest/gtest.h>

#include "platform/value/text.h"
#include "reference/reference_tables.h"
#include "shell/main_menu.h"
#include "shell/test_folder.h"
#include "support/driver.h"
#include "ui/colours.h"
#include "ui/draw.h"

namespace krev::reference {
namespace {

// The menu on an empty home folder, with the settings it shows.
struct Menu {
  test::Session s;
  // Holds what drawing needs: four colour pairs, the title's name and date, the version, and the
  // country code of entry 4. A test that wants other values sets them after construction and
  // before run.
  explicit Menu(bool maintainer = false) {
    Vars& v = s.app().vars;
    v.set("m_clr_nor", "W  /N  ,N  /W  ");
    v.set("m_clr_inv", "N  /W  ,W  /N  ");
    v.set("m_clr_hdg", "GR+/B  ,B  /GR+");
    v.set("m_clr_fls", "W+ /R  ,R  /W+ ");
    v.set("m_coy", "Parvane Inc");
    v.set("m_dow", "Monday");
    v.set("m_dmmy", "10mar14");
    v.set("m_ver", "14.4");
    v.set("m_ver_in", "22jan14");
    v.set("m_cpcode", "AU");
    v.set("m_test", maintainer);
  }
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    return s.run([](ui::App& app) { krev90a(app); });
  }
  // The list is captured by reference, which is enough because the session runs to its end inside
  // this call.
  test::Session::Result run(const std::string& keys, const std::vector<HousekeepingEntry>& entries) {
    s.keys(keys);
    return s.run([&entries](ui::App& app) { krev90a(app, entries); });
  }
  std::string at(int row, int col, size_t n) { return s.raw_row(row).substr(col, n); }
};

TEST(Housekeeping, DrawsTheTitleTheVersionBoxAndTheEntries) {
  Menu m;
  auto r = m.run("");
  ASSERT_TRUE(r.script_ended);
  const std::string title = m.s.row(0);
  EXPECT_EQ(title.find("Parvane Inc"), 1u) << m.s.dump();
  // The title text carries a blank on each side, so the cell one past the match is the H itself.
  const size_t hk = title.find(" Housekeeping ");
  ASSERT_NE(hk, std::string::npos) << title;
  EXPECT_EQ(m.s.cell(0, static_cast<int>(hk) + 1).attr, ui::colours::inv(m.s.app()));
  EXPECT_NE(title.find("Monday 10mar14"), std::string::npos);

  // 52 characters: the line from column 14, the box from column 13 to column 67.
  const std::string version = "You are running Krev02 version 14.4 released 22jan14";
  ASSERT_EQ(version.size(), 52u);
  EXPECT_EQ(m.at(4, 14, 52), version) << m.s.dump();
  // The bytes are the single-line box characters of the DOS code page: two corners with 53 line
  // characters between them make the 55 columns from 13 to 67.
  EXPECT_EQ(m.s.raw_row(3).substr(13, 55), "\xDA" + std::string(53, '\xC4') + "\xBF");
  EXPECT_EQ(m.s.raw_row(4)[13], '\xB3');
  EXPECT_EQ(m.s.raw_row(4)[67], '\xB3');
  EXPECT_EQ(m.s.raw_row(5).substr(13, 55), "\xC0" + std::string(53, '\xC4') + "\xD9");

  const struct { int row; const char* text; } rows[] = {
      {8, "1  View     COUNTRY     file"}, {9, "2  Maintain TIME ZONES  file"},
      {10, "3  Maintain PDIV        file"}, {11, "4  Maintain AU's PCODE  file"},
      {12, ""}, {13, "C  Colors"}, {14, "F  Fonts"}, {15, "N  Noise words"}, {16, ""},
      {17, "U  User/CATs/Options"}, {18, ""}, {19, ""}, {20, ""},
  };
  // An empty text means that the whole row must be blank, so an entry drawn on the wrong row fails
  // here, as would G on row 20 outside maintainer mode.
  for (const auto& e : rows) {
    const std::string row = m.s.row(e.row);
    if (*e.text) {
      // Comparing the position found with 23 tests the text and its column at once.
      EXPECT_EQ(row.find(e.text), 23u) << e.row << "\n" << m.s.dump();
      EXPECT_EQ(m.s.cell(e.row, 23).attr, ui::colours::nor(m.s.app())) << e.row;
    } else {
      EXPECT_EQ(row.find_first_not_of(' '), std::string::npos) << e.row << "\n" << m.s.dump();
    }
  }
  // The ^ and ~ marks take no column on the screen. The line starts at column 5, and the eight
  // keys with their blanks and the gap fill 18 columns, which puts e at 23 and X at 24. The blanks
  // at the end show that nothing follows.
  EXPECT_EQ(m.s.row(24).substr(5, 31), "1 2 3 4 C F N U   eXit         ") << m.s.row(24);
  EXPECT_EQ(m.s.cell(24, 5).attr, ui::colours::inv(m.s.app()));    // 1 is a hot key
  EXPECT_EQ(m.s.cell(24, 24).attr, ui::colours::inv(m.s.app()));   // X
  EXPECT_EQ(m.s.cell(24, 23).attr, ui::colours::hdg(m.s.app()));   // e
}

TEST(Housekeeping, MaintainerModeMaintainsCountriesAndOffersGreetings) {
  Menu m(true);
  ASSERT_TRUE(m.run("").script_ended);
  const screen::Attr alert = ui::colours::fls(m.s.app());
  EXPECT_EQ(m.s.row(8).find("1  Maintain COUNTRY     file"), 23u) << m.s.dump();
  EXPECT_EQ(m.s.cell(8, 23).attr, alert);
  EXPECT_EQ(m.s.row(20).find("G  Greeting attributes"), 23u) << m.s.dump();
  EXPECT_EQ(m.s.cell(20, 23).attr, alert);
  // G and the blank before it add two columns to the 22 of the plain line, hence 24.
  EXPECT_EQ(m.s.row(24).substr(5, 24), "1 2 3 4 C F N U G   eXit") << m.s.row(24);
  EXPECT_EQ(housekeeping_line(true), "^1 ^2 ^3 ^4 ^C ^F ^N ^U ^G   e~Xit");
  EXPECT_EQ(housekeeping_line(false), "^1 ^2 ^3 ^4 ^C ^F ^N ^U   e~Xit");
}

TEST(Housekeeping, TheVersionLineIsCentredWhateverItsLength) {
  // The line at INT(40 - L/2), the box from INT(39 - L/2) to INT(41 + L/2).
  struct Case { const char* ver; const char* when; int line_col, left, right; } cases[] = {
      {"14.4", "22jan14", 14, 13, 67},  // L = 52
      {"9", "01feb99", 15, 14, 65},     // L = 49
      {"14.4.12b", "22jan14", 12, 11, 69},  // L = 56
  };
  // The odd length is the telling case: half of 49 is 24.5, so 15.5, 14.5 and 65.5 are all cut
  // down to 15, 14 and 65. The other two have whole halves, 26 and 28.
  for (const auto& c : cases) {
    Menu m;
    m.s.app().vars.set("m_ver", std::string(c.ver));
    m.s.app().vars.set("m_ver_in", std::string(c.when));
    ASSERT_TRUE(m.run("").script_ended);
    const std::string line = housekeeping_version_line(m.s.app());
    EXPECT_EQ(m.s.raw_row(4).find(line), static_cast<size_t>(c.line_col)) << c.ver << "\n" << m.s.dump();
    EXPECT_EQ(m.s.raw_row(3)[c.left], '\xDA') << c.ver;
    EXPECT_EQ(m.s.raw_row(3)[c.right], '\xBF') << c.ver;
    EXPECT_EQ(m.s.raw_row(5)[c.right], '\xD9') << c.ver;
  }
  // A release date kept as a date value shows in the ddmmmyy form.
  Menu d;
  // The constructor's text is replaced by a real date value, which takes the other branch of
  // housekeeping_version_line.
  d.s.app().vars.set("m_ver_in", Date::from_ymd(2014, 1, 22));
  EXPECT_EQ(housekeeping_version_line(d.s.app()), "You are running Krev02 version 14.4 released 22jan14");
}

TEST(Housekeeping, EntryFourNamesTheHomeCountry) {
  struct Case { const char* code; const char* text; } cases[] = {
      {"AU", "4  Maintain AU's PCODE  file"},
      {"AU ", "4  Maintain AU's PCODE  file"},  // trailing blanks go
      {"NZL", "4  Maintain NZL'sPCODE  file"},
      {"", "4  Maintain 's   PCODE  file"},
      {"ABCDE", "4  Maintain ABCDEPCODE  file"},   // cut to five
  };
  // The cut works on the code with its "'s" already added: "ABCDE's" has seven characters, and the
  // five that stay are the code alone.
  for (const auto& c : cases) EXPECT_EQ(postcode_entry_text(c.code), c.text) << c.code;

  // The entry follows m_cpcode as a screen changes it, when the menu is next drawn.
  Menu m;
  std::vector<HousekeepingEntry> entries = housekeeping_entries();
  // Only entry 4 is replaced, so the test needs no reference tables and the sole change to the
  // country code is this one.
  for (auto& e : entries)
    if (e.key == '4') e.run = [](ui::App& app) { app.vars.set("m_cpcode", "GB"); };
  // The script ends at the second prompt, after the menu has been drawn again with GB.
  ASSERT_TRUE(m.run("4", entries).script_ended);
  EXPECT_EQ(m.s.row(11).find("4  Maintain GB's PCODE  file"), 23u) << m.s.dump();
}

TEST(Housekeeping, LeavingChoosesX) {
  for (const char* keys : {"X", "x", "{Enter}", "{Space}", "{Click}", "{Esc}"}) {
    Menu m;
    // Set to another value first, so that the X found afterwards must have been written by this
    // run.
    m.s.app().vars.set("m_choice", "H");
    auto r = m.run(keys);
    EXPECT_TRUE(r.finished) << keys << "\n" << m.s.dump();
    EXPECT_EQ(r.keys_left, 0u) << keys;
    EXPECT_EQ(m.s.app().vars.text("m_choice"), "X") << keys;
    EXPECT_EQ(m.s.bells(), 0) << keys;
  }
}

TEST(Housekeeping, KeysNotOfferedRingTheBell) {
  struct Case { bool maintainer; const char* keys; int bells; bool finished; } cases[] = {
      {false, "GX", 1, true},   // G outside maintainer mode is refused like any other key
      {false, "gQ5X", 3, true},
      {true, "QX", 1, true},
  };
  // A refused key rings once and the menu keeps waiting: "gQ5X" gives three bells before X leaves.
  for (const auto& c : cases) {
    Menu m(c.maintainer);
    auto r = m.run(c.keys);
    EXPECT_EQ(r.finished, c.finished) << c.keys;
    EXPECT_EQ(m.s.bells(), c.bells) << c.keys;
    EXPECT_EQ(m.s.app().vars.text("m_choice"), "X") << c.keys;
  }
}

TEST(Housekeeping, EntryTwoOpensTheTimeZonesAndComesBack) {
  Menu m;
  install_reference_tables(m.s.home(), KREV_DATA_DIR);
  m.s.enter_folder("Parvane");
  // The script ends inside the time-zone screen, so that screen is what the next checks see.
  auto r = m.run("2");
  ASSERT_TRUE(r.script_ended);
  EXPECT_TRUE(m.s.contains("Maintain TIME ZONES file")) << m.s.dump();
  EXPECT_FALSE(m.s.showed("not available in this version"));
  Menu n;
  install_reference_tables(n.s.home(), KREV_DATA_DIR);
  n.s.enter_folder("Parvane");
  // The first X leaves the time-zone screen and the second leaves the menu; a screen that did not
  // come back would not finish.
  r = n.run("2XX");
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(n.s.app().vars.text("m_choice"), "X");
}

TEST(Housekeeping, EachScreenRunsAndTheMenuIsDrawnAgain) {
  Menu m;
  std::string ran;
  std::vector<HousekeepingEntry> entries = housekeeping_entries();
  for (auto& e : entries) {
    // The key is copied for the lambda, since the loop's reference is gone by the time the menu
    // calls it.
    const char key = e.key;
    e.run = [&ran, key](ui::App& app) {
      ran += key;
      // Wiping the screen makes the later look at row 17 prove that the menu was drawn again.
      ui::kr_clear(app);
    };
  }
  // Small letters choose the same entries as capitals, so f, n and u are recorded as F, N and U.
  auto r = m.run("1CfnuG234", entries);
  ASSERT_TRUE(r.script_ended);
  EXPECT_EQ(ran, "1CFNU234");  // G not offered outside maintainer mode
  EXPECT_EQ(m.s.row(17).find("U  User/CATs/Options"), 23u) << m.s.dump();
  // The script ends at the prompt after the last screen, so no later option has replaced the 4.
  EXPECT_EQ(m.s.app().vars.text("m_choice"), "4");
}

// On an installed home folder with the data folder TESTCO: the real screens, and the main
// menu's save and read-back of the settings after H.
class HousekeepingInFolder : public shell::testing::FolderTest {
 protected:
  void SetUp() override {
    // The base class goes first because the home folder used on the next line is its own.
    FolderTest::SetUp();
    install_reference_tables(s_.home(), KREV_DATA_DIR);
  }
  test::Session::Result main_menu(const std::string& script) {
    s_.keys(script);
    std::vector<shell::Area> table = test_areas();
    return s_.run([&](ui::App& app) {
      app.cwd = folder_;
      // The settings in memory are dropped at each start, so whatever a test sees afterwards has
      // been read from the files.
      app.vars.release_all();
      app.vars.set("m_prv_choice", "X");
      shell::main_menu(app, table, [] { return shell::testing::test_today(); });
    });
  }
};

TEST_F(HousekeepingInFolder, CountryNoiseWordAndGreetingScreensOpenFromTheMenu) {
  auto r = main_menu("h1");
  ASSERT_TRUE(r.script_ended);
  EXPECT_TRUE(s_.contains("View COUNTRY file")) << s_.dump();
  // Here x leaves the country screen, and n is then a choice in the housekeeping menu again.
  r = main_menu("h1xn");
  ASSERT_TRUE(r.script_ended);
  EXPECT_TRUE(s_.contains("Maintain \"noise\" words")) << s_.dump();
  r = main_menu("h1xnx");
  ASSERT_TRUE(r.script_ended);
  EXPECT_TRUE(s_.contains("Housekeeping")) << s_.dump();

  // The greeting attributes only in maintainer mode.
  Vars v = shell::testing::folder_settings();
  v.set("m_test", true);
  // Maintainer mode has to be written to the settings file; set in memory alone it would be lost
  // when main_menu releases the variables.
  write_settings(v);
  r = main_menu("hg");
  ASSERT_TRUE(r.script_ended);
  EXPECT_TRUE(s_.contains("^Y newline   ^T delete   ^W save   Esc")) << s_.dump();
  r = main_menu("hg{Esc}");
  ASSERT_TRUE(r.script_ended);
  EXPECT_EQ(s_.row(20).find("G  Greeting attributes"), 23u) << s_.dump();
}

TEST_F(HousekeepingInFolder, TheOrganisationNameAndAColourAreKeptAfterLeaving) {
  std::string keys = "h";
  keys += "u{Ctrl-Y}Friends of Ulm{Enter}";                       // the organisation name
  for (int i = 0; i < 10; ++i) keys += "{Enter}";                 // categories and options as they are
  keys += "cM0{Enter}7{Enter}";                                  // Data/Text 0 on 7
  for (int i = 0; i < 6; ++i) keys += "{Enter}";                  // the three pairs as they are
  keys += "X";
  keys += "x";                                                    // back to the main menu
  auto r = main_menu(keys);
  ASSERT_TRUE(r.script_ended) << s_.dump();
  // The two changes belong to different files: the organisation name goes to the folder's settings
  // and the colour to the global ones, and the name must not turn up in the global file as well.
  EXPECT_EQ(folder_file().text("m_coy"), "Friends of Ulm");
  EXPECT_EQ(global_file().text("m_clr_nor"), "N  /W  ,W  /N  ");
  EXPECT_FALSE(global_file().has("m_coy"));
  EXPECT_EQ(s_.app().vars.text("m_coy"), "Friends of Ulm");  // read back
  EXPECT_EQ(s_.app().vars.text("m_clr_nor"), "N  /W  ,W  /N  ");
  EXPECT_EQ(s_.row(0).find("Friends of Ulm"), 1u) << s_.dump();
  EXPECT_EQ(s_.cell(23, 40).attr, (screen::Attr{0, 7})) << s_.dump();  // drawn in the new colour

  // Started again: the main menu opens on what was kept.
  r = main_menu("");
  ASSERT_TRUE(r.script_ended);
  // Memory was released at this second start, so the name in the title comes from the saved file.
  EXPECT_EQ(s_.row(0).find("Friends of Ulm"), 1u) << s_.dump();
}

}  // namespace
}  // namespace krev::reference
