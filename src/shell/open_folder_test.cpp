/*
 * Drives open_folder with scripted keys, then checks the screen, the variables in memory and the
 * files on disk. A script that runs out while a key is awaited stops the run inside open_folder,
 * so the screen and current folder can be examined part-way; one that leaves the menu lets it
 * return, after which the saved settings can be read back. Each run starts by rereading the global
 * file, so settings pass from one run to the next through the disk, not through memory.
 */
#include "shell/open_folder.h"

#include <gtest/gtest.h>

#include "shell/settings.h"
#include "shell/test_folder.h"

namespace krev::shell {
namespace {

using testing::test_today;

class OpenFolder : public testing::FolderTest {
 protected:
  test::Session::Result open(const std::string& script, const std::string& folder = "TESTCO",
                             Date today = test_today()) {
    s_.keys(script);
    return s_.run([&](ui::App& app) {
      // As the folder manager leaves things: its settings read afresh, the home folder current.
      app.cwd = app.home;
      // open_folder writes the settings in memory to the global file before it reads the folder's,
      // so the global values must be in memory first or that write would drop them.
      read_global_settings(app);
      open_folder(app, folder, test_areas(), [today] { return today; });
    });
  }
};

TEST_F(OpenFolder, OpensToTheMainMenuAndComesBackToTheHomeFolderOnX) {
  auto r = open("");
  ASSERT_TRUE(r.script_ended);
  EXPECT_NE(s_.row(0).find("MainMenu"), std::string::npos) << s_.dump();
  EXPECT_NE(s_.row(0).find("Testing Society"), std::string::npos);
  EXPECT_NE(s_.row(0).find("Monday"), std::string::npos);
  EXPECT_TRUE(s_.contains("Vers 14.4"));
  // The keys ran out in the menu, before open_folder's last lines, so the data folder is still
  // current.
  EXPECT_TRUE(fs::equivalent(s_.app().cwd, folder_));

  auto r2 = open("x");
  EXPECT_TRUE(r2.finished) << s_.dump();
  EXPECT_TRUE(fs::equivalent(s_.app().cwd, s_.home()));
  EXPECT_EQ(s_.app().tables.current(), nullptr);

  // Both files written by the settings save of leaving: the version in the global file, the
  // folder's own settings in its file, and nothing of the other in either.
  Vars g = global_file(), f = folder_file();
  EXPECT_EQ(g.text("m_ver"), "14.4");
  EXPECT_EQ(g.text("m_ver_in"), "22jan14");
  EXPECT_EQ(g.text("m_prvfldr"), "TESTCO");
  EXPECT_FALSE(g.has("m_coy"));
  EXPECT_EQ(f.text("m_coy"), "Testing Society");
  EXPECT_EQ(f.text("m_unq_id"), "AB123");
  EXPECT_EQ(f.text("m_choice"), "X");
  EXPECT_TRUE(f.get("m_date").is_date());
  EXPECT_EQ(f.date("m_date"), test_today());
  // m_ver is on the global list, so the save strips it from the folder's share.
  EXPECT_FALSE(f.has("m_ver"));
  EXPECT_FALSE(f.has("gopt"));
  // The setting test looks for the prefix "m_"; "mmcode" starts with "mm", so it is discarded like
  // gopt.
  EXPECT_FALSE(f.has("mmcode"));
  EXPECT_EQ(g.text("m_pr_grf"), "\xC4\xB3\xDA\xC2\xBF\xC3\xC5\xB4\xC0\xC1\xD9\xAE\x55\xEF\xAF");
  EXPECT_EQ(g.text("m_sc_dos"), "\x82\x99\xA5\xA4\x90");
  EXPECT_EQ(g.text("m_sc_win"), "\xE9\xD6\xD1\xF1\xC9");
  // The prefix "m_lab_" is not the global family "m_lbl_", so this default goes to the folder
  // file.
  EXPECT_EQ(f.text("m_lab_lbx"), "kr_lab01");
}

TEST_F(OpenFolder, RefusesAFolderThatIsNotAKrevFolder) {
  fs::create_directories(s_.home() / "EMPTY");
  const std::string before = os::read_file(s_.home() / "krev.mem");
  // EMPTY exists but has no N&A table and NOSUCH does not exist; the other two fail the plain-name
  // test on ".." and on the slash, before the disk is searched.
  for (const char* name : {"EMPTY", "NOSUCH", "..", "TESTCO/../EMPTY"}) {
    const int bells = s_.bells();
    auto r = open("", name);
    ASSERT_TRUE(r.script_ended) << name;
    // Searching backwards from column 1 and finding 0 means that the message starts at the left
    // edge of the row.
    EXPECT_EQ(s_.row(24).rfind(std::string(name) + " is not a valid krev folder.  Cannot proceed!", 1), 0u)
        << s_.dump();
    EXPECT_GT(s_.bells(), bells);
    auto r2 = open("{Enter}", name);
    EXPECT_TRUE(r2.finished);
    EXPECT_TRUE(fs::equivalent(s_.app().cwd, s_.home()));
  }
  // The folder check comes before m_prvfldr is set and the global file written, so a refusal
  // leaves that file byte for byte the same.
  EXPECT_EQ(os::read_file(s_.home() / "krev.mem"), before);
  EXPECT_FALSE(fs::exists(s_.home() / "EMPTY" / "krev70a.mem"));
}

TEST_F(OpenFolder, ADamagedFolderSettingsFileIsRefusedAndLeftAsItWas) {
  // The N&A table is still there, so the folder check passes and the failure comes from reading
  // the settings, after the folder has become current.
  os::write_atomic(folder_ / "krev70a.mem", "not a settings file");
  auto r = open("{Enter}");
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s_.showed("TESTCO's settings cannot be read.  Cannot proceed!"));
  EXPECT_TRUE(fs::equivalent(s_.app().cwd, s_.home()));
  EXPECT_EQ(os::read_file(folder_ / "krev70a.mem"), "not a settings file");
}

TEST_F(OpenFolder, AFolderWithoutAUniqueIdStartsAtAA000AndDescribesTheDoubtfulRow) {
  Vars v = testing::folder_settings();
  // The starting id and the row's description both depend on this variable being absent.
  v.release("m_unq_id");
  write_settings(v);
  testing::make_cf(folder_, {"  A", "  ?", " AB"});
  EXPECT_TRUE(open("x").finished) << s_.dump();
  EXPECT_EQ(folder_file().text("m_unq_id"), "AA000");
  table::Table t(folder_ / "krevcf.dbf", false, "Cf");
  std::vector<std::string> lines;
  for (t.go_top(); !t.eof(); t.skip()) lines.push_back(t.get("cf_ln1").text());
  EXPECT_EQ(lines[0].substr(0, 8), "old text");
  // The description has 28 characters; the two blanks at the end are the field's padding to 30.
  EXPECT_EQ(lines[1], "mcode,greeting,state/pcode ?  ");
  EXPECT_EQ(lines[2].substr(0, 8), "old text");
}

TEST_F(OpenFolder, AFolderThatHasAUniqueIdKeepsItAndItsTally) {
  // The "  ?" row is present, so only the existing id keeps its text from being replaced.
  testing::make_cf(folder_, {"  ?"});
  EXPECT_TRUE(open("x").finished);
  EXPECT_EQ(folder_file().text("m_unq_id"), "AB123");
  table::Table t(folder_ / "krevcf.dbf", false, "Cf");
  t.go_top();
  EXPECT_EQ(t.get("cf_ln1").text().substr(0, 8), "old text");
}

TEST_F(OpenFolder, TheWorkingDateFollowsTheSystemDateForUpToThreeDays) {
  struct Case {
    int days_behind;  // the working date this many days before the system date
    bool asks;        // the dates screen asks
  } cases[] = {{0, false}, {2, false}, {3, false}, {4, true}, {-1, true}, {40, true}};
  // The silent range is 0 to 3 days inclusive: 3 passes and 4 asks, while -1 is a working date of
  // tomorrow, which also asks.
  for (const auto& c : cases) {
    const Date working = test_today() - c.days_behind;
    Vars v = testing::folder_settings(working);
    write_settings(v);
    auto r = open("");
    ASSERT_TRUE(r.script_ended);
    const bool asked = s_.contains("Please change dates to suit your requirements") ||
                       !s_.contains("MainMenu");
    EXPECT_EQ(asked, c.asks) << c.days_behind << "\n" << s_.dump();
    if (!c.asks) {
      EXPECT_EQ(s_.app().vars.text("m_yymd"), "20140310") << c.days_behind;
      EXPECT_EQ(s_.app().vars.text("m_dmmy"), "10mar14");
      EXPECT_EQ(s_.app().vars.text("m_dow"), "Monday");
    }
    // The script ended inside open_folder, so its own return to the home folder did not run.
    s_.app().cwd = s_.home();
  }
}

TEST_F(OpenFolder, TheWhatsNewNoticeShowsUntilReadAndAlwaysInUpgradeMode) {
  struct Case {
    bool read;         // m_wn in the global file
    bool upgrade;      // the catalogue index is missing
    bool notice;
  } cases[] = {{true, false, false}, {false, false, true}, {true, true, true}};
  for (const auto& c : cases) {
    Vars g = global_file();
    g.set("m_wn", c.read);
    mem_save(s_.home() / "krev.mem", g);
    // Upgrade mode is judged solely by this index being absent.
    if (c.upgrade) fs::remove(output::catalogue_index_path(s_.home()));
    auto r = open("");
    ASSERT_TRUE(r.script_ended);
    EXPECT_EQ(s_.contains("What's new, etc"), c.notice) << s_.dump();
    if (c.notice) {
      EXPECT_TRUE(s_.contains("Please print, read & reread"));
      EXPECT_TRUE(s_.contains("in File Browsing section 1B."));
      EXPECT_NE(s_.row(24).find("Any key"), std::string::npos);
      // The default of true makes a missing m_wn fail here too; in the third case upgrade mode has
      // turned a stored true into false.
      EXPECT_FALSE(s_.app().vars.logical("m_wn", true));
      // The first run stopped at the notice, before the index rebuild, so the notice shows again
      // and takes the blank.
      auto r2 = open(" ");  // the notice's key, then the menu
      EXPECT_TRUE(r2.script_ended);
      EXPECT_TRUE(s_.contains("MainMenu")) << s_.dump();
    }
    // Opening in upgrade mode rebuilds the catalogue index, which ends upgrade mode.
    EXPECT_TRUE(fs::exists(output::catalogue_index_path(s_.home())));
    s_.app().cwd = s_.home();
  }
}

TEST_F(OpenFolder, OrphanPrintFilesGoAtTheOpen) {
  for (const char* f : {"kr_prn.dbf", "kr_prn.idx", "kr_prn_n.idx"}) os::write_atomic(folder_ / f, "x");
  // The delete list names kr_prn in the home folder as well as in the data folder.
  os::write_atomic(s_.home() / "kr_prn.dbf", "x");
  os::write_atomic(folder_ / "keep.txt", "x");
  EXPECT_TRUE(open("x").finished);
  for (const char* f : {"kr_prn.dbf", "kr_prn.idx", "kr_prn_n.idx"}) EXPECT_FALSE(fs::exists(folder_ / f)) << f;
  EXPECT_FALSE(fs::exists(s_.home() / "kr_prn.dbf"));
  EXPECT_TRUE(fs::exists(folder_ / "keep.txt"));
}

}  // namespace
}  // namespace krev::shell
