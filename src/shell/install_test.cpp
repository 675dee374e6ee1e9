/*
 * Installs into a temporary folder and checks the answer code, the message and what is on disk
 * afterwards. The tests cover the short form with settings and flag table, the refusals that must
 * leave a folder untouched, and the whole installation from KREV_DATA_DIR. The fixture gives each
 * test its own root folder, so a test can fill or spoil it without affecting another.
 */
#include "shell/install.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/settings/mem_file.h"
#include "platform/archive/archive.h"
#include "shell/settings.h"
#include "shell/skeleton.h"

namespace krev::shell {
namespace {

class Install : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process number and test name together keep test programs that run side by side apart;
    // clearing the folder first removes what an interrupted run with the same name may have left.
    root_ = fs::temp_directory_path() /
            ("install_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(Install, LaysOutTheGlobalSettingsAndTheFlagTable) {
  std::string msg;
  // The mixed case of Krev02 is deliberate: the name must be accepted in any letter case.
  ASSERT_EQ(install_home(root_ / "Krev02", msg), 0) << msg;
  Vars v;
  mem_restore(root_ / "Krev02" / "krev.mem", v);
  std::vector<std::string> list = global_list();
  // The global list is sorted to compare it with names(); equality then catches a missing setting
  // as well as a surplus one.
  std::sort(list.begin(), list.end());
  EXPECT_EQ(v.names(), list);  // exactly the global list
  struct Key {
    const char* name;
    int code;
  } keys[] = {{"m_ardn", 24}, {"m_arlt", 19}, {"m_arrt", 4}, {"m_arup", 5}, {"m_cr", 13},
              {"m_del", 7},   {"m_esc", 27},  {"m_f1", 28},  {"m_pgdn", 3}, {"m_pgup", 18}};
  for (const auto& k : keys) EXPECT_EQ(v.text(k.name), std::string(1, static_cast<char>(k.code))) << k.name;
  EXPECT_EQ(v.text("m_a_9"), "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
  ASSERT_EQ(v.text("m_mths").size(), 96u);
  // The 96 characters are twelve entries of 8, so the second month starts at offset 8.
  EXPECT_EQ(v.text("m_mths").substr(8, 8), "*feb0228");
  EXPECT_EQ(v.text("m_sc_dos"), "\x82\x99\xA5\xA4\x90");
  EXPECT_EQ(v.text("m_sc_win"), "\xE9\xD6\xD1\xF1\xC9");
  EXPECT_EQ(v.text("m_ver"), "14.4");
  EXPECT_EQ(v.text("m_ver_in"), "22jan14");
  EXPECT_EQ(v.text("m_prvfldr"), "???");
  EXPECT_EQ(v.text("m_prvbak"), "A");
  EXPECT_FALSE(v.logical("m_wn", true));
  EXPECT_EQ(v.get("m_font").array(), font_defaults());
  // The inverse colour is the normal setting with its pairs swapped.
  const std::string nor = v.text("m_clr_nor");
  // Fifteen characters are two pairs of 7 with a comma between them: the first at 0 to 6, the
  // comma at 7, the second at 8 to 14. The substrings below rely on this length.
  ASSERT_EQ(nor.size(), 15u);
  EXPECT_EQ(v.text("m_clr_inv"), nor.substr(8, 7) + "," + nor.substr(0, 7));
  for (const char* c : {"m_clr_nor", "m_clr_inv", "m_clr_hdg", "m_clr_fls"})
    EXPECT_TRUE(screen::ColourSetting::try_parse(v.text(c))) << c;

  table::Table t(root_ / "Krev02" / "krevflg.dbf", false, "Flg");
  EXPECT_EQ(t.reccount(), 0u);
  // Nothing else is left behind.
  int n = 0;
  for (auto& e : fs::directory_iterator(root_ / "Krev02")) { (void)e; ++n; }
  // The two entries are krev.mem and krevflg.dbf; a scratch folder left over from making the flag
  // table would raise the count.
  EXPECT_EQ(n, 2);
}

TEST_F(Install, RefusesAWrongNameAndAnExistingHomeFolder) {
  std::string msg;
  EXPECT_EQ(install_home(root_ / "krev03", msg), 2);
  EXPECT_FALSE(fs::exists(root_ / "krev03"));
  EXPECT_NE(msg.find("krev02"), std::string::npos);

  // Any file it would write, in any letter case, keeps the folder as it is.
  for (const char* existing : {"KREV.MEM", "krevflg.dbf"}) {
    // Each file name gets a parent folder of its own, so the second round does not meet the file
    // of the first.
    fs::path home = root_ / existing / "krev02";
    fs::create_directories(home);
    os::write_atomic(home / existing, "mine");
    EXPECT_EQ(install_home(home, msg), 1) << existing;
    EXPECT_NE(msg.find("Nothing was changed"), std::string::npos) << msg;
    EXPECT_EQ(os::read_file(home / existing), "mine");
    int n = 0;
    for (auto& e : fs::directory_iterator(home)) { (void)e; ++n; }
    // A count of 1 shows that the other file was not written before the refusal.
    EXPECT_EQ(n, 1) << existing;
  }
  fs::create_directories(root_ / "f");
  os::write_atomic(root_ / "f" / "krev02", "a file");
  // Here krev02 is an ordinary file. The name is right, so the answer is 1 for a folder that
  // cannot be written, not 2.
  EXPECT_EQ(install_home(root_ / "f" / "krev02", msg), 1);
}

TEST_F(Install, TheWholeInstallationFromTheDataFolder) {
  std::string msg;
  const fs::path home = root_ / "krev02";
  ASSERT_EQ(install_home(home, KREV_DATA_DIR, msg), 0) << msg;
  for (const char* f : {"krevflg.dbf", "krev.mem", "krevctry.dbf", "kr_nse.dbf", "kr_attrs.dbf",
                        "kr_texts.dbf", "kr_texts.idx", "kr_help.dbf", "krevdrv.mem", "kr_skel.zip"})
    EXPECT_TRUE(fs::exists(home / f)) << f;
  // The catalogue index is there, so a fresh home folder is not in upgrade mode; the drives exist.
  for (const char* d : {"A", "B", "D"}) EXPECT_TRUE(fs::is_directory(root_ / "krev02-drives" / d)) << d;
  // No data folder yet: the first start makes Parvane from the skeleton.
  for (auto& e : fs::directory_iterator(home)) EXPECT_FALSE(e.is_directory()) << e.path();
  std::vector<std::string> names;
  for (const auto& e : archive::list(home / "kr_skel.zip")) names.push_back(e.name);
  // Both lists are sorted because the order of entries in the archive does not matter here, only
  // that none is missing or extra.
  std::sort(names.begin(), names.end());
  std::vector<std::string> want = skeleton_files();
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want);
  // An installation over an existing home folder changes nothing.
  const std::string mem = os::read_file(home / "krev.mem");
  EXPECT_EQ(install_home(home, KREV_DATA_DIR, msg), 1);
  EXPECT_EQ(os::read_file(home / "krev.mem"), mem);
  // A data folder without its skeleton text stops with a message naming the part.
  fs::path data = root_ / "data";
  fs::create_directories(data);
  // The data folder is copied so that removing one skeleton text leaves the source tree intact.
  fs::copy(KREV_DATA_DIR, data, fs::copy_options::recursive);
  fs::remove(data / "skeleton" / "krevtr.txt");
  // A new home under b is used, since the one filled above would be refused before the skeleton
  // was reached.
  EXPECT_EQ(install_home(root_ / "b" / "krev02", data, msg), 1);
  EXPECT_NE(msg.find("the skeleton of a new data folder"), std::string::npos) << msg;
}

}  // namespace
}  // namespace krev::shell
