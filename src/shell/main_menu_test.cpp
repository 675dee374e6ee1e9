#include "shell/main_menu.h"

#include "reference/reference_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "dates/dates_screen.h"
#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/value/text.h"
#include "shell/hooks.h"
#include "shell/settings.h"
#include "shell/test_folder.h"
#include "ui/colours.h"
#include "ui/error_handler.h"
#include "ui/help.h"

namespace krev::shell {
namespace {

using testing::test_today;

// The main menu run on the open folder TESTCO, its settings saved as the folder open leaves them.
class MainMenu : public testing::FolderTest {
 protected:
  void SetUp() override {
    FolderTest::SetUp();
    table_ = test_areas();
    // N and T record what ran and leave with the key their script gives them.
    for (Area& a : table_) {
      if (a.key == 'N' || a.key == 'T') {
        const char key = a.key;
        a.run = [this, key](ui::App& app) {
          ran_ += key;
          const int k = leave_keys_.empty() ? keys::kEnter : leave_keys_.front();
          if (!leave_keys_.empty()) leave_keys_.erase(leave_keys_.begin());
          app.kb.set_last_key(k);
        };
      }
    }
  }
  test::Session::Result menu(const std::string& script, Date today = test_today()) {
    s_.keys(script);
    return s_.run([&](ui::App& app) {
      app.cwd = folder_;
      app.vars.release_all();
      app.vars.set("m_prv_choice", "X");
      main_menu(app, table_, [today] { return today; });
    });
  }
  // The settings as the loop reads them, changed by CHANGE.
  template <class F>
  void settings(F change) {
    Vars v = testing::folder_settings();
    change(v);
    write_settings(v);
  }

  std::vector<Area> table_;
  std::string ran_;
  std::vector<int> leave_keys_;
};

TEST_F(MainMenu, DrawsTheTitleTheItemsAndTheHotKeyLine) {
  auto r = menu("");
  ASSERT_TRUE(r.script_ended);
  const std::string title = s_.row(0);
  EXPECT_EQ(title.find("Testing Society"), 1u) << s_.dump();
  const size_t mm = title.find("            MainMenu            ");
  ASSERT_NE(mm, std::string::npos);
  EXPECT_EQ(s_.cell(0, static_cast<int>(mm) + 12).attr, ui::colours::inv(s_.app()));
  EXPECT_NE(title.find("Monday 10mar14"), std::string::npos);
  const char* items[] = {"C  Cen-&-Flags/Email/Name/Phone/Mcode/Pcode", "D  Dates",
                         "E  Extract/print/write/view/change", "F  File-browsing", "H  Housekeeping",
                         "", "I  Importing/Exporting", "N  Names & Addresses (N&As)",
                         "R  Reindex/check; last run 10mar14", "T  Transactions, Payments-&-Rates",
                         "W  Website Add/Mod/Subscribe/Bounce/Payments"};
  for (int i = 0; i < 11; ++i) {
    if (*items[i])
      EXPECT_NE(s_.row(11 + i).find(items[i]), std::string::npos) << 11 + i << "\n" << s_.dump();
    else
      EXPECT_EQ(s_.row(11 + i).find_first_not_of(' '), std::string::npos);
  }
  for (const char* key : {"C", "D", "E", "F", "H", "I", "N", "R", "T", "W", "eXit"})
    EXPECT_NE(s_.row(24).find(key), std::string::npos) << key;
  EXPECT_NE(s_.row(24).find("«U\u2229»"), std::string::npos) << s_.row(24);
  EXPECT_TRUE(s_.contains("Vers 14.4"));
  EXPECT_TRUE(s_.contains("F1 Help"));
  EXPECT_TRUE(s_.contains("F2 LookUp"));
  EXPECT_TRUE(s_.contains("█"));
  // No warnings with every date in step.
  EXPECT_FALSE(s_.contains("ATTENTION"));
  EXPECT_FALSE(s_.contains("stat="));
}

TEST_F(MainMenu, DateAndReindexWarnings) {
  struct Case {
    std::string autoda;
    int stat_ahead;    // stat-date minus working date, in days
    int system_ahead;  // system date minus working date
    int reindex_ago;   // working date minus last reindex
    std::string after_dates;  // what follows "D  Dates" on its row ("" for nothing)
    bool stat_warned;         // " stat=" in the warning colour
    bool dates_attention;
    bool reindex_attention;
  } cases[] = {
      {"N", 0, 0, 0, "", false, false, false},
      {"N", 31, 0, 0, " stat=10apr14", false, false, false},
      {"N", 1, 0, 0, " stat=11mar14", false, false, false},
      {"N", 32, 0, 0, " stat=11apr14", true, true, false},
      {"N", -1, 0, 0, " stat=09mar14", true, true, false},
      {"N", 0, 1, 0, " Windows=11mar14", false, true, false},
      {"N", 5, -2, 0, " stat=15mar14 Windows=08mar14", false, true, false},
      {"Y", 40, 3, 0, "", false, false, false},
      {"N", 0, 0, 14, "", false, false, false},
      {"N", 0, 0, 15, "", false, false, true},
      {"Y", 0, 0, 15, "", false, false, true},
  };
  s_.app().vars.set("m_clr_nor", "W/N,N/W");
  s_.app().vars.set("m_clr_fls", "R+/N,N/W");
  s_.app().vars.set("m_clr_hdg", "GR+/N,N/W");
  s_.app().vars.set("m_mths", default_month_table());
  const screen::Attr fls = ui::colours::fls(s_.app()), nor = ui::colours::nor(s_.app());
  ASSERT_NE(fls, nor);
  for (const auto& c : cases) {
    Vars& v = s_.app().vars;
    const Date w = test_today();
    v.set("m_autoda", c.autoda);
    v.set("m_yymd", w.yyyymmdd());
    v.set("m_dmmy", kr_dmmmy(v, Value(w)));
    v.set("m_dow", w.weekday_name());
    v.set("m_sta_yymd", (w + c.stat_ahead).yyyymmdd());
    v.set("m_sta_dmmy", kr_dmmmy(v, Value(w + c.stat_ahead)));
    v.set("m_rein_dmy", kr_dmmmy(v, Value(w - c.reindex_ago)));
    draw_main_menu(s_.app(), w + c.system_ahead);
    const std::string row = s_.raw_row(12);  // code page 437: one byte a column
    const size_t d = row.find("D  Dates");
    ASSERT_NE(d, std::string::npos);
    const std::string rest = row.substr(d + 8);
    const std::string shown = rest.substr(0, rest.find_last_not_of(' ') + 1);
    EXPECT_EQ(shown, c.after_dates) << c.stat_ahead << " " << c.system_ahead;
    if (!c.after_dates.empty() && c.after_dates.rfind(" stat=", 0) == 0) {
      EXPECT_EQ(s_.cell(12, static_cast<int>(d) + 9).attr, c.stat_warned ? fls : nor);
    }
    const size_t windows = row.find("Windows=");
    if (windows != std::string::npos) { EXPECT_EQ(s_.cell(12, static_cast<int>(windows)).attr, fls); }
    const std::string attention = "ATTENTION \xC4\xC4\xC4\xC4\xC4\xC4>";
    EXPECT_EQ(row.find(attention) == 5, c.dates_attention) << row;
    if (c.dates_attention) { EXPECT_EQ(s_.cell(12, 5).attr, fls); }
    const std::string rein = s_.raw_row(19);
    EXPECT_EQ(rein.find(attention) == 5, c.reindex_attention) << rein;
    const size_t at = rein.find("last run ") + 9;
    EXPECT_EQ(s_.cell(19, static_cast<int>(at)).attr, c.reindex_attention ? fls : nor);
  }
}

// The date of the last reindex is one the program wrote: it is read in the century that puts it
// on or before the system date, not through the working date's window.
TEST_F(MainMenu, TheLastReindexKeepsItsCentury) {
  struct Case {
    const char* rein;
    Date system_date;
    bool attention;
  } cases[] = {
      {"20dec26", Date::from_ymd(2026, 12, 27), false},  // after the working date: no warning
      {"20feb14", Date::from_ymd(2026, 12, 27), true},   // 18 days before it
      {"01mar14", Date::from_ymd(2026, 12, 27), false},
  };
  s_.app().vars.set("m_mths", default_month_table());
  for (const auto& c : cases) {
    Vars& v = s_.app().vars;
    const Date w = test_today();
    v.set("m_autoda", "Y");
    v.set("m_yymd", w.yyyymmdd());
    v.set("m_dmmy", kr_dmmmy(v, Value(w)));
    v.set("m_sta_yymd", w.yyyymmdd());
    v.set("m_rein_dmy", c.rein);
    draw_main_menu(s_.app(), c.system_date);
    EXPECT_EQ(s_.raw_row(19).find("ATTENTION") == 5, c.attention) << c.rein << "\n" << s_.dump();
  }
}

// R runs reindex and check over the folder with its progress and comes back to the menu; the
// date of the last run is the working date, and a removed record is reported.
TEST_F(MainMenu, RRunsReindexAndCheckAndTheMenuComesBack) {
  reference::install_reference_tables(s_.home(), KREV_DATA_DIR);  // the N&A check's name tables
  testing::add_na(folder_, "SMITJ1", "");
  testing::add_na(folder_, "AB CD1", "");
  auto r = menu("r");
  ASSERT_TRUE(r.script_ended);
  EXPECT_TRUE(s_.showed("Reindexing files"));
  EXPECT_TRUE(s_.showed("Checking/removing invalid N&A records"));
  EXPECT_TRUE(s_.showed("records checked"));
  EXPECT_TRUE(s_.contains("It contains 1 line(s) of \"Invalid N&A records\"")) << s_.dump();
  auto r2 = menu("r ");
  ASSERT_TRUE(r2.script_ended);
  EXPECT_TRUE(s_.contains("MainMenu")) << s_.dump();
  EXPECT_EQ(s_.app().vars.text("m_rein_dmy"), s_.app().vars.text("m_dmmy"));
  EXPECT_FALSE(fs::exists(folder_ / "krev-fx1.run"));
}

// A stat-date changed on the dates screen runs reindex and check through the program's hooks,
// which adopts it; the same stat-date again runs nothing.
TEST_F(MainMenu, AChangedStatDateOnTheDatesScreenRunsReindexAndCheck) {
  reference::install_reference_tables(s_.home(), KREV_DATA_DIR);  // the N&A check's name tables
  testing::add_na(folder_, "SMITJ1", "");
  auto dates = [&](const std::string& keys) {
    s_.keys(keys);
    return s_.run([&](ui::App& app) {
      install_program_hooks(app);
      app.ring_bell = [](ui::App&) {};
      app.cwd = folder_;
      app.vars.release_all();
      read_global_settings(app);
      read_folder_file_adding(app);
      dates::dates_screen(app, "Ask", testing::test_today());
    });
  };
  // The N&A check finds the member without a name suspect and waits for a key on its report.
  auto r = dates("N{Enter}30apr14{Enter}{Enter}");
  ASSERT_TRUE(r.finished) << s_.dump();
  EXPECT_TRUE(s_.showed("Reindexing files"));
  EXPECT_EQ(s_.app().vars.text("m_sta_yymd"), "20140430");
  EXPECT_TRUE(fs::exists(folder_ / "krev-na1.txt"));
  fs::remove(folder_ / "krev-na1.txt");
  s_.app().save_settings(s_.app());
  auto r2 = dates("N{Enter}{Enter}{Enter}");
  ASSERT_TRUE(r2.finished) << s_.dump();
  EXPECT_FALSE(s_.showed("Reindexing files"));
  EXPECT_FALSE(fs::exists(folder_ / "krev-na1.txt"));
}

TEST_F(MainMenu, AnAreaNotBuiltSaysSoAndTheMenuComesBack) {
  struct Case {
    const char* key;
    const char* message;
  } cases[] = {
      {"t", nullptr},  // built here by the fixture
      {"e", nullptr},  // the extract hub is built
      {"c", nullptr},  // the Cen-&-Flags menu is built
      {"h", nullptr},  // the housekeeping menu is built
      {"i", nullptr},  // the import and export screen is built
      {"r", nullptr},  // reindex and check is built
      {"w", nullptr},  // the website screen is built
  };
  for (const auto& c : cases) {
    if (!c.message) continue;
    auto r = menu(c.key);
    ASSERT_TRUE(r.script_ended);
    EXPECT_EQ(s_.row(24).rfind(std::string(c.message) + "  Any key", 0), 0u) << s_.row(24);
    auto r2 = menu(std::string(c.key) + " ");
    ASSERT_TRUE(r2.script_ended);
    EXPECT_TRUE(s_.contains("MainMenu")) << s_.dump();
    EXPECT_EQ(s_.app().vars.text("m_prv_choice"), std::string(1, ascii_upper(*c.key)));
  }
  // An area without its routine (data, as a later version's areas are) says so on row 24.
  const Area unbuilt{'W', "kr_w0", "Website processing is", {}};
  auto r3 = s_.run([&](ui::App& app) { run_area(app, unbuilt); });
  ASSERT_TRUE(r3.script_ended);
  EXPECT_EQ(s_.row(24).rfind(" Website processing is not available in this version.  Any key", 0), 0u)
      << s_.row(24);
  Area t = *find_area(areas(), 'T');
  EXPECT_EQ(not_available_message(t), " Transactions are not available in this version.  <Any key>");
}

TEST_F(MainMenu, ArrowsHandOverBetweenTheNaAndTranScreens) {
  struct Case {
    std::string keys;
    std::vector<int> leave;  // the keys that leave N and T, in turn
    std::string ran;
  } cases[] = {
      {"n", {keys::kRight, keys::kLeft, keys::kEnter}, "NTN"},
      {"t", {keys::kLeft, keys::kEnter}, "TN"},
      {"{Down}", {keys::kEnter}, "N"},
      {"{Up}", {keys::kEsc}, "N"},
      {"{Left}", {keys::kRight, keys::kEnter}, "TN"},
      {"{Right}", {keys::kEnter}, "T"},
      {"{Enter}", {keys::kEnter}, "N"},  // N is the default
  };
  for (const auto& c : cases) {
    ran_.clear();
    leave_keys_ = c.leave;
    auto r = menu(c.keys + "x");
    EXPECT_TRUE(r.finished) << c.keys << "\n" << s_.dump();
    EXPECT_EQ(ran_, c.ran) << c.keys;
  }
  // An arrow left over from before the menu (the what's-new notice dismissed with an arrow)
  // opens the N&A screen at once.
  ran_.clear();
  leave_keys_ = {keys::kEnter};
  s_.app().kb.set_last_key(keys::kLeft);
  s_.keys("x");
  s_.run([&](ui::App& app) {
    app.cwd = folder_;
    app.vars.release_all();
    app.vars.set("m_prv_choice", "X");
    app.kb.set_last_key(keys::kLeft);
    main_menu(app, table_, [] { return test_today(); });
  });
  EXPECT_EQ(ran_, "N");
}

TEST_F(MainMenu, FlaggedNasBringTheMessageBoxUnlessRIsTypedAhead) {
  testing::add_na(folder_, "AAA001", ":A:");
  auto r = menu("");
  ASSERT_TRUE(r.script_ended);
  EXPECT_FALSE(s_.contains("Flags with :?:"));

  struct Case {
    bool deleted;        // the flagged record is marked deleted
    std::string ahead;   // typed ahead before the pass
  } cases[] = {{false, ""}, {true, ""}, {false, "X"}, {false, "r"}, {false, "R"}};
  for (const auto& c : cases) {
    test::Session s;  // a fresh program for each case
    std::string msg;
    ASSERT_EQ(install_home(s.home(), msg), 0);
    fs::path f = s.enter_folder("TESTCO");
    names::create_na_table(f);
    testing::add_na(f, "AAA002", ":?:B:", c.deleted);
    mem_save(f / "krev70a.mem", testing::folder_settings());
    std::vector<Area> t = test_areas();
    Area* reindex = nullptr;
    for (Area& a : t)
      if (a.key == 'R') reindex = &a;
    bool reindexed = false, box_before = false;
    reindex->run = [&](ui::App&) {
      reindexed = true;
      box_before = s.showed("Flags with :?:");
    };
    s.app().kb.type(c.ahead);
    auto rr = s.run([&](ui::App& app) { main_menu(app, t, [] { return test_today(); }); });
    ASSERT_TRUE(rr.script_ended);
    // R goes to reindex and check before any box; the pass after it shows the box.
    EXPECT_EQ(reindexed, c.ahead == "R") << c.ahead;
    EXPECT_FALSE(box_before);
    EXPECT_TRUE(s.contains("Flags with :?:")) << c.ahead << "\n" << s.dump();
    EXPECT_TRUE(s.contains("You really need to deal with N&As which"));
    EXPECT_TRUE(s.contains("have :?: in flags."));
    EXPECT_FALSE(s.app().kb.pending());
    EXPECT_EQ(s.app().tables.find("Na"), nullptr);
  }
}

TEST_F(MainMenu, XAndEscLeaveWithTheSettingsSavedAndTheFlagWorkTableGone) {
  for (const char* key : {"x", "{Esc}"}) {
    os::write_atomic(folder_ / "tempflg.dbf", "x");
    os::write_atomic(folder_ / "tempflg.idx", "x");
    auto r = menu(key);
    ASSERT_TRUE(r.finished) << key;
    EXPECT_FALSE(fs::exists(folder_ / "tempflg.dbf"));
    EXPECT_FALSE(fs::exists(folder_ / "tempflg.idx"));
    EXPECT_TRUE(s_.app().vars.all().empty());  // the settings save leaves nothing in memory
    EXPECT_FALSE(s_.app().kb.escape_armed());
    Vars f = folder_file();
    EXPECT_EQ(f.text("m_choice"), "X");
    EXPECT_EQ(f.text("m_coy"), "Testing Society");
  }
  // Without the work table leaving is the same.
  EXPECT_TRUE(menu("x").finished);
}

TEST_F(MainMenu, EachPassDeclaresTheScratchVariablesAndEmptiesTheStacks) {
  os::write_atomic(folder_ / "kr_esv1.mem", "x");
  os::write_atomic(folder_ / "kr_esv2.mem", "x");
  auto r = menu("");
  ASSERT_TRUE(r.script_ended);
  const Vars& v = s_.app().vars;
  EXPECT_EQ(v.text("gopt"), "1");
  for (const char* n : {"gink", "dot", "gprinted", "ghll", "gok", "glast", "gn_a", "mmcode", "mname", "mkey", "mrec"})
    EXPECT_TRUE(v.has(n)) << n;
  EXPECT_EQ(v.get("gn_a").array().rows, 15);
  EXPECT_EQ(v.number("m_sctr", -1), 0);
  EXPECT_FALSE(fs::exists(folder_ / "kr_esv1.mem"));
  EXPECT_FALSE(fs::exists(folder_ / "kr_esv2.mem"));
  EXPECT_TRUE(s_.app().kb.escape_armed());
  EXPECT_TRUE(s_.app().kb.bound(keys::kF1));
  EXPECT_TRUE(s_.app().kb.bound(keys::kF2));
}

TEST_F(MainMenu, AnAreaAbandonedOrFailingComesBackToTheMenu) {
  int runs = 0;
  for (Area& a : table_) {
    if (a.key == 'E') a.run = [&](ui::App& app) { ++runs; ui::go_to_main_menu(app); };
    if (a.key == 'W') a.run = [&](ui::App&) { ++runs; throw std::runtime_error("The disk is on fire."); };
  }
  auto r = menu("e");
  ASSERT_TRUE(r.script_ended);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(s_.contains("MainMenu")) << s_.dump();

  auto r2 = menu("w");
  ASSERT_TRUE(r2.script_ended);
  EXPECT_TRUE(s_.contains("The disk is on fire.")) << s_.dump();
  EXPECT_TRUE(s_.contains("Go-to-MainMenu"));
  auto r3 = menu("wg");
  ASSERT_TRUE(r3.script_ended);
  EXPECT_FALSE(s_.contains("The disk is on fire."));
  EXPECT_TRUE(s_.contains("MainMenu")) << s_.dump();
  EXPECT_NE(os::read_file(s_.home() / "kr_errs.txt").find("The disk is on fire."), std::string::npos);
  EXPECT_TRUE(menu("wcx").finished);
}

TEST_F(MainMenu, AfterHousekeepingTheSettingsAreSavedAndReadAgain) {
  for (Area& a : table_)
    if (a.key == 'H')
      a.run = [](ui::App& app) {
        app.vars.set("m_clr_nor", "GR+/B,N/W");  // a colour: global
        app.vars.set("m_coy", "Renamed Society");  // the organisation: the folder's
        app.vars.set("lscratch", "gone");          // not a setting
      };
  auto r = menu("h");
  ASSERT_TRUE(r.script_ended);
  EXPECT_EQ(global_file().text("m_clr_nor"), "GR+/B,N/W");
  EXPECT_FALSE(global_file().has("m_coy"));
  EXPECT_EQ(folder_file().text("m_coy"), "Renamed Society");
  EXPECT_FALSE(folder_file().has("m_clr_nor"));
  EXPECT_EQ(s_.app().vars.text("m_coy"), "Renamed Society");
  EXPECT_EQ(s_.app().vars.text("m_clr_nor"), "GR+/B,N/W");
  EXPECT_FALSE(s_.app().vars.has("lscratch"));
  EXPECT_EQ(s_.app().vars.text("m_prv_choice"), "H");
  EXPECT_NE(s_.row(0).find("Renamed Society"), std::string::npos) << s_.dump();
}

TEST_F(MainMenu, ANewSystemDateRunsTheDatesScreenFirst) {
  // m_date is the day before: the first pass shows the dates screen, asking.
  auto r = menu("", test_today() + 1);
  ASSERT_TRUE(r.script_ended);
  EXPECT_FALSE(s_.contains("MainMenu")) << s_.dump();
  EXPECT_EQ(s_.app().vars.date("m_date"), test_today() + 1);
}

// The F1 text of the main menu names, as its key lines, exactly the letters of the menu line.
TEST(MainMenuHelp, NamesTheLettersOfTheMenuLine) {
  std::vector<ui::HelpRow> rows = ui::parse_help_texts(os::read_file(fs::path(KREV_DATA_DIR) / "help" / "main_menu.txt"));
  ASSERT_FALSE(rows.empty());
  std::string menu_letters;
  const std::string all = main_menu_line();
  const std::string line = all.substr(all.find("  "));  // after the four arrow glyphs
  for (size_t i = 0; i + 1 < line.size(); ++i)
    if ((line[i] == '^' || line[i] == '~') && line[i + 1] >= 'A' && line[i + 1] <= 'Z') menu_letters += line[i + 1];
  std::string help_letters;
  std::istringstream in(rows[0].text);
  for (std::string l; std::getline(in, l);) {
    // A key line: two blanks, a capital letter, two blanks.
    if (l.size() > 5 && l.compare(0, 2, "  ") == 0 && l[2] >= 'A' && l[2] <= 'Z' && l.compare(3, 2, "  ") == 0)
      help_letters += l[2];
  }
  std::sort(menu_letters.begin(), menu_letters.end());
  std::sort(help_letters.begin(), help_letters.end());
  EXPECT_EQ(help_letters, menu_letters);
}

}  // namespace
}  // namespace krev::shell
