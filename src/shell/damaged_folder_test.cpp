// The whole program on a folder whose N&A table is damaged, driven with keys: the error window
// at the main menu's ":?:" test always has a way out, and the orderly quit is always reached.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>

#include "names/na_table.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "shell/install.h"
#include "shell/startup.h"
#include "support/driver.h"

namespace krev::shell {
namespace {

// The kinds of damage, each done to the sample folder's krevN&A.dbf.
struct Damage {
  const char* what;
  std::function<void(const fs::path& dbf)> apply;
};

std::string le32(uint32_t n) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
  return b;
}

const std::vector<Damage>& damages() {
  static const std::vector<Damage> kinds = {
      {"junk bytes", [](const fs::path& p) { os::write_atomic(p, "junk junk j"); }},
      {"cut short",
       [](const fs::path& p) {
         std::string t = os::read_file(p);
         os::write_atomic(p, t.substr(0, t.size() * 3 / 5));
       }},
      {"counts that lie",
       [](const fs::path& p) {
         std::string t = os::read_file(p);
         t.replace(4, 4, le32(1000000));
         os::write_atomic(p, t);
       }},
      {"missing memo",
       [](const fs::path& p) {
         table::Structure s = names::na_structure();
         s.push_back(table::Field{"MNOTE", 'M', 10, 0, 0});
         fs::remove(p);
         table::DbfFile::create(p, s);
         fs::remove(p.parent_path() / "krevN&A.fpt");
       }},
  };
  return kinds;
}

class DamagedFolder : public ::testing::TestWithParam<size_t> {
 protected:
  void SetUp() override {
    std::string msg;
    ASSERT_EQ(install_home(s_.home(), KREV_DATA_DIR, msg), 0) << msg;
    // The first start makes the sample folder; the orderly quit ends it.
    ASSERT_EQ(start("x{NoKey}{NoKey}{NoKey}"), 0) << s_.dump();
    ASSERT_FALSE(fs::exists(marker()));
    damages()[kind_].apply(s_.home() / "Parvane" / "krevN&A.dbf");
  }
  // Runs the program (from its start) with the keys of SCRIPT; -1 while it waits after them.
  int start(const std::string& script) {
    s_.keys(script);
    int rc = -1;
    s_.run([&](ui::App& app) {
      app.cwd = app.home;
      rc = krev_startup(app);
    });
    return rc;
  }
  fs::path marker() const { return s_.home() / "kr_in.use"; }
  std::string what() const { return damages()[kind_].what; }

  // Opening the folder: Enter on it, any key for the what's-new notice, Esc at the dates.
  static constexpr const char* kOpen = "{Enter}{Esc}{Esc}";
  // The folder manager's X and the exit screens.
  static constexpr const char* kQuit = "x{NoKey}{NoKey}{NoKey}";

  test::Session s_;
  const size_t kind_ = GetParam() % damages().size();    // which damage
  const size_t choice_ = GetParam() / damages().size();  // and, for EveryChoice, which choice
};

TEST_P(DamagedFolder, GoToMainMenuFailingAgainGoesBackToTheFolderManager) {
  EXPECT_EQ(start(std::string(kOpen) + "g"), -1);
  EXPECT_TRUE(s_.showed("ERROR 3. Table krevN&A.dbf is damaged")) << what() << "\n" << s_.dump();
  // Waiting on the reason at the folder list, the error window gone.
  EXPECT_TRUE(s_.contains("Krev Folders")) << what() << "\n" << s_.dump();
  EXPECT_EQ(s_.row(24).rfind(" PARVANE: Table krevN&A.dbf is damaged", 0), 0u) << what() << "\n" << s_.dump();
  EXPECT_NE(s_.row(24).find("Any key"), std::string::npos) << s_.row(24);
  EXPECT_FALSE(s_.contains("ERROR 3")) << what();
}

TEST_P(DamagedFolder, ContinueShowsTheMenu) {
  EXPECT_EQ(start(std::string(kOpen) + "c"), -1);
  EXPECT_TRUE(s_.showed("ERROR 3")) << what() << "\n" << s_.dump();
  EXPECT_FALSE(s_.contains("ERROR 3")) << what() << "\n" << s_.dump();
  EXPECT_TRUE(s_.contains("MainMenu")) << what() << "\n" << s_.dump();
  EXPECT_NE(s_.row(24).find("eXit"), std::string::npos) << what() << "\n" << s_.dump();
}

INSTANTIATE_TEST_SUITE_P(EachKind, DamagedFolder, ::testing::Range<size_t>(0, 4));

// Each choice of the window, and each kind of damage: the program ends in order.
struct Choice {
  const char* what;
  const char* keys;  // after the folder is opened and the window shows
};
const Choice kChoices[] = {
    // Go-to-MainMenu: back at the folder list with the reason; any key, then X.
    {"G", "g "},
    // Continue goes on after the test: the menu reads its choice and X leaves it (the backup
    // reminder's two waits), then X leaves the folder manager.
    {"C", "cx{NoKey}{NoKey}"},
    // Retry runs the test again and so brings the window back, until another choice.
    {"R", "rrg "},
    // Opening the folder again fails the same way, and ends the same way.
    {"G twice", "g {Enter}{Esc}{Esc}g "},
};

class EveryChoice : public DamagedFolder {};

TEST_P(EveryChoice, EndsInTheOrderlyQuit) {
  const Choice& c = kChoices[choice_];
  EXPECT_EQ(start(std::string(kOpen) + c.keys + kQuit), 0) << what() << ", " << c.what << "\n" << s_.dump();
  EXPECT_TRUE(s_.showed("ERROR 3")) << what() << ", " << c.what;
  EXPECT_FALSE(fs::exists(marker())) << what() << ", " << c.what;
}

INSTANTIATE_TEST_SUITE_P(EachKindAndChoice, EveryChoice,
                         ::testing::Range<size_t>(0, 4 * std::size(kChoices)));

}  // namespace
}  // namespace krev::shell
