#include "shell/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/os/files.h"
#include "platform/value/mem_file.h"
#include "support/driver.h"

namespace krev::shell {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() /
            ("settings_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()) / "krev02";
    fs::remove_all(home_.parent_path());
    fs::create_directories(home_ / "Parvane");
    fs::create_directories(home_ / "Other");
  }
  void TearDown() override { fs::remove_all(home_.parent_path()); }
  fs::path global() const { return home_ / "krev.mem"; }
  fs::path folder(const char* name) const { return home_ / name / "krev70a.mem"; }
  static Vars read(const fs::path& f) {
    Vars v;
    mem_restore(f, v);
    return v;
  }
  fs::path home_;
};

TEST_F(SettingsTest, GlobalListHasItsThirtyNineNames) {
  EXPECT_EQ(global_list().size(), 39u);
  for (const auto& n : global_list()) EXPECT_TRUE(is_setting(n)) << n;
  EXPECT_TRUE(on_global_list("M_FONT"));
  EXPECT_FALSE(on_global_list("m_coy"));
  EXPECT_TRUE(in_global_family("m_pr_new"));
  EXPECT_TRUE(in_global_family("m_version"));
  EXPECT_FALSE(in_global_family("m_prvfldr"));
}

// The split of the settings save, name by name: which file each ends in.
TEST_F(SettingsTest, SaveSplitsBetweenTheTwoFiles) {
  Vars mem;
  mem.set("m_clr_nor", "W+ /B  ,B  /W* ");  // global list
  mem.set("m_font", Array::one(9));         // global list, an array
  mem.set("m_prvfldr", "PARVANE");          // global list
  mem.set("m_coy", "Parvane Inc");          // folder
  mem.set("m_yymd", "20140122");            // folder
  mem.set("m_pr_new", "x");                 // global family, not on the list: dropped
  mem.set("m_clr_extra", "x");              // global family, not on the list: dropped
  mem.set("m_version", "x");                // "m_ver" family: dropped
  mem.set("lact", "S");                     // not a setting: dropped
  save_settings(mem, global(), folder("Parvane"));
  EXPECT_TRUE(mem.all().empty());
  EXPECT_EQ(read(global()).names(),
            (std::vector<std::string>{"m_clr_nor", "m_font", "m_prvfldr"}));
  EXPECT_EQ(read(folder("Parvane")).names(), (std::vector<std::string>{"m_coy", "m_yymd"}));
}

// The maintainer switch stays as the global file holds it: the save neither loses it nor takes a
// value that a folder's settings brought into memory.
TEST_F(SettingsTest, MaintainerSwitchIsKeptOnlyFromTheGlobalFile) {
  Vars on;
  on.set("m_test", true);
  mem_save(global(), on);
  Vars mem;
  mem.set("m_test", false);
  mem.set("m_coy", "Parvane Inc");
  save_settings(mem, global(), folder("Parvane"));
  EXPECT_EQ(read(global()).get("m_test"), Value(true));

  mem_save(global(), Vars());
  mem.set("m_test", true);  // say, from a restored folder's settings
  save_settings(mem, global(), folder("Parvane"));
  EXPECT_FALSE(read(global()).has("m_test"));
}

TEST_F(SettingsTest, SaveInTheHomeFolderWritesNoFolderFile) {
  Vars mem;
  mem.set("m_coy", "lost");
  mem.set("m_wn", true);
  save_settings(mem, global(), {});
  EXPECT_EQ(read(global()).names(), (std::vector<std::string>{"m_wn"}));
  for (auto& e : fs::recursive_directory_iterator(home_))
    EXPECT_NE(os::lower(e.path().filename().string()), "krev70a.mem");
}

TEST_F(SettingsTest, FailedSaveLeavesMemoryAndTheGlobalFile) {
  Vars before;
  before.set("m_wn", false);
  mem_save(global(), before);
  Vars mem;
  mem.set("m_wn", true);
  mem.set("m_coy", "x");
  EXPECT_THROW(save_settings(mem, global(), home_ / "Gone" / "krev70a.mem"), MemFileError);
  EXPECT_EQ(mem.names().size(), 2u);
  EXPECT_FALSE(read(global()).logical("m_wn", true));
}

TEST_F(SettingsTest, FolderFileWinsWhenAFolderIsOpened) {
  Vars g, f;
  g.set("m_clr_nor", "global");
  g.set("m_ver", "14.4");
  f.set("m_clr_nor", "folder");
  f.set("m_coy", "Parvane Inc");
  mem_save(global(), g);
  mem_save(folder("Parvane"), f);
  Vars mem;
  mem.set("scratch", 1);
  read_settings(mem, global(), folder("Parvane"));
  EXPECT_EQ(mem.text("m_clr_nor"), "folder");
  EXPECT_EQ(mem.text("m_ver"), "14.4");
  EXPECT_EQ(mem.text("m_coy"), "Parvane Inc");
  EXPECT_FALSE(mem.has("scratch"));
  // A data folder without its file adds nothing; a damaged one changes nothing.
  read_settings(mem, global(), folder("Other"));
  EXPECT_EQ(mem.text("m_clr_nor"), "global");
  std::ofstream(folder("Other")) << "garbage";
  EXPECT_THROW(read_settings(mem, global(), folder("Other")), MemFileError);
  EXPECT_EQ(mem.text("m_clr_nor"), "global");
}

// A colour changed while folder A is open, after a print in folder B (which wrote every
// setting, the global ones included, to B's file): opening B brings back the colour of the time
// of that print, for all folders.
TEST_F(SettingsTest, PrintCopyOfGlobalsWinsAtTheNextOpen) {
  Vars mem;
  mem.set("m_clr_nor", "old");
  mem.set("m_coy", "B Inc");
  save_settings(mem, global(), folder("Other"));
  read_settings(mem, global(), folder("Other"));
  mem_save(folder("Other"), mem);  // the print routine's write

  read_settings(mem, global(), folder("Parvane"));
  mem.set("m_clr_nor", "new");
  save_settings(mem, global(), folder("Parvane"));
  EXPECT_EQ(read(global()).text("m_clr_nor"), "new");

  read_settings(mem, global(), folder("Other"));
  EXPECT_EQ(mem.text("m_clr_nor"), "old");
  save_settings(mem, global(), folder("Other"));
  EXPECT_EQ(read(global()).text("m_clr_nor"), "old");
  EXPECT_FALSE(read(folder("Other")).has("m_clr_nor"));  // written clean
}

TEST_F(SettingsTest, InstallationMergeKeepsTheUsersValuesAndAddsNewNames) {
  Vars shipped, old;
  shipped.set("m_clr_nor", "shipped");
  shipped.set("m_newname", "new");
  old.set("m_clr_nor", "user's");
  old.set("m_prvfldr", "PARVANE");
  mem_save(home_ / "krev.mem", shipped);
  mem_save(home_ / "krev.olm", old);
  EXPECT_TRUE(merge_installation_file(home_ / "krev.mem", home_ / "krev.olm"));
  Vars m = read(home_ / "krev.mem");
  EXPECT_EQ(m.text("m_clr_nor"), "user's");
  EXPECT_EQ(m.text("m_newname"), "new");
  EXPECT_EQ(m.text("m_prvfldr"), "PARVANE");
  EXPECT_FALSE(fs::exists(home_ / "krev.olm"));
  // No .olm: nothing runs, nothing changes.
  EXPECT_FALSE(merge_installation_file(home_ / "krev.mem", home_ / "krev.olm"));
  EXPECT_EQ(read(home_ / "krev.mem").all(), m.all());
}

TEST_F(SettingsTest, DamagedMergeFilesChangeNothingAndKeepTheOlm) {
  Vars shipped;
  shipped.set("m_a", 1);
  const std::string good = mem_encode(shipped);
  struct Case {
    const char* what;
    std::string mem, olm;
  } cases[] = {
      {"damaged .olm", good, "krev-mem 1\nm_a N x\n.end 1\n"},
      {"damaged .mem", "krev-mem 1\nm_a N 1\n", good},
  };
  for (const auto& c : cases) {
    std::ofstream(home_ / "krevtz.mem", std::ios::binary | std::ios::trunc) << c.mem;
    std::ofstream(home_ / "krevtz.olm", std::ios::binary | std::ios::trunc) << c.olm;
    EXPECT_THROW(merge_installation_file(home_ / "krevtz.mem", home_ / "krevtz.olm"), MemFileError)
        << c.what;
    EXPECT_EQ(os::read_file(home_ / "krevtz.mem"), c.mem) << c.what;
    EXPECT_EQ(os::read_file(home_ / "krevtz.olm"), c.olm) << c.what;
  }
}

TEST_F(SettingsTest, MergeWithoutAMemFileTakesTheOlm) {
  Vars old;
  old.set("m_rate", 1.25);
  mem_save(home_ / "krev-fac.olm", old);
  EXPECT_TRUE(merge_installation_file(home_ / "krev-fac.mem", home_ / "krev-fac.olm"));
  EXPECT_EQ(read(home_ / "krev-fac.mem").number("m_rate"), 1.25);
  EXPECT_FALSE(fs::exists(home_ / "krev-fac.olm"));
}

}  // namespace
}  // namespace krev::shell

namespace krev::shell {
namespace {

// The settings save and the folder read on the running program: the current folder decides.
TEST(SettingsOnTheApp, Krev09aWritesTheFolderFileOnlyInADataFolder) {
  test::Session s;
  ui::App& app = s.app();
  app.vars.set("m_wn", true);
  app.vars.set("m_coy", "lost in the home folder");
  krev09a(app);
  EXPECT_TRUE(app.vars.all().empty());
  EXPECT_TRUE(fs::exists(s.home() / "krev.mem"));
  EXPECT_FALSE(fs::exists(s.home() / "krev70a.mem"));

  fs::path folder = s.enter_folder("PARVANE");
  app.vars.set("m_wn", false);
  app.vars.set("m_coy", "Parvane Inc");
  krev09a(app);
  ASSERT_TRUE(fs::exists(folder / "krev70a.mem"));

  app.vars.set("scratch", 1);
  read_folder_settings(app);
  EXPECT_EQ(app.vars.text("m_coy"), "Parvane Inc");
  EXPECT_FALSE(app.vars.logical("m_wn", true));
  EXPECT_FALSE(app.vars.has("scratch"));

  app.cwd = app.home;
  read_folder_settings(app);
  EXPECT_FALSE(app.vars.has("m_coy"));
}

}  // namespace
}  // namespace krev::shell
