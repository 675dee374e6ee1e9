/*
 * Runs kr_fldr on scripted keys and checks what it leaves on the screen, on disk, in krev.mem and
 * in the bell count. The fixture installs a home folder and replaces the three hooks, so that
 * opening a folder only records its name, leaving only sets a flag and the date is fixed. Each
 * run() enters the folder manager afresh, while the home folder, the recorded names and the flags
 * carry over. The order of the run() calls in a test therefore matters, and files may be changed
 * between them.
 */
#include "shell/folder_manager.h"

#include <gtest/gtest.h>

#include "ui/help.h"

#include "platform/os/files.h"
#include "platform/value/mem_file.h"
#include "shell/drives.h"
#include "shell/folder_ops.h"
#include "shell/install.h"
#include "shell/skeleton.h"
#include "support/driver.h"
#include "output/catalogue.h"
#include "ui/quit.h"

namespace krev::shell {
namespace {

// A home folder with its settings, catalogue, drive map and skeleton, and no data folder yet.
class FolderManager : public ::testing::Test {
 protected:
  // The home must be installed first; a failed ASSERT leaves SetUp there and shows the installer's
  // message. The skeleton is needed by make_folder, and the catalogue keeps the menu out of
  // upgrade mode.
  void SetUp() override {
    std::string msg;
    ASSERT_EQ(install_home(s_.home(), msg), 0) << msg;
    install_skeleton(s_.home(), fs::path(KREV_DATA_DIR) / "skeleton");
    install_drive_map(s_.home());
    output::ensure_catalogue(s_.home());
    hooks_.open = [this](ui::App&, const std::string& f) { opened_.push_back(f); };
    hooks_.exit = [this](ui::App&) { exited_ = true; };
    hooks_.today = [] { return Date::from_ymd(2014, 1, 20); };
  }
  // Runs the folder manager with the keys of SCRIPT until it waits after them or ends.
  void run(const std::string& script) {
    s_.keys(script);
    s_.run([this](ui::App& app) {
      // kr_fldr never returns normally, so the end of the program arrives here as an exception.
      // ended_ is not reset between runs.
      try {
        kr_fldr(app, hooks_);
      } catch (const ui::ProgramEnd&) {
        ended_ = true;
      }
    });
  }
  fs::path home() const { return s_.home(); }
  // Reads krev.mem from disk on each call, so it shows what was saved. A change to the returned
  // copy counts only after mem_save.
  Vars global() const {
    Vars v;
    mem_restore(home() / "krev.mem", v);
    return v;
  }
  std::string bottom() const { return s_.row(24); }

  test::Session s_;
  FolderManagerHooks hooks_;
  std::vector<std::string> opened_;
  bool exited_ = false, ended_ = false;
};

// With no data folder present, an empty script is enough to have one made. On disk it is Parvane,
// but the list and the open hook get PARVANE, because list_folders turns names to upper case.
TEST_F(FolderManager, FirstStartMakesParvaneListsItAndOpensIt) {
  run("");
  EXPECT_TRUE(s_.contains("Krev Folders")) << s_.dump();
  EXPECT_TRUE(s_.contains("PARVANE"));
  EXPECT_TRUE(s_.contains("Backup")) << s_.dump();
  EXPECT_TRUE(fs::exists(home() / "Parvane" / "krevN&A.dbf"));
  // Enter and K both open the highlighted folder, hence two equal names.
  run("{Enter}k");
  EXPECT_EQ(opened_, (std::vector<std::string>{"PARVANE", "PARVANE"}));
  run("x");
  EXPECT_TRUE(exited_);
  EXPECT_TRUE(ended_);
  EXPECT_FALSE(fs::exists(home() / "kr_in.use"));
}

// F1 at the folder list shows the folder manager's own help; the open folder's screens are
// given the ordinary help key again.
TEST_F(FolderManager, F1ShowsTheFolderManagersHelp) {
  ui::install_help(home(), KREV_DATA_DIR);
  ui::install_help_key(s_.app());
  // The hook asks for help while a folder is open, which shows whether the ordinary help key is
  // back in force by then.
  hooks_.open = [this](ui::App& app, const std::string& f) {
    opened_.push_back(f);
    app.show_help(app);  // as the main menu's F1 would, with no main-menu text installed
  };
  run("{F1}{Esc}{Enter}");
  EXPECT_TRUE(s_.showed("The folder manager")) << s_.dump();
  ASSERT_EQ(opened_.size(), 1u) << s_.dump();
  EXPECT_TRUE(s_.contains("No (further) help")) << s_.dump();
}

TEST_F(FolderManager, SixteenFoldersAreListedAndTheArrowsGoRound) {
  // The zero in F01 to F09 makes name order equal number order, so F17 is the one beyond the
  // sixteen listed.
  for (int i = 1; i <= 17; ++i) fs::create_directories(home() / ("F" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
  run("");
  EXPECT_TRUE(s_.contains("F16")) << s_.dump();
  EXPECT_FALSE(s_.contains("F17"));
  EXPECT_FALSE(s_.contains("PARVANE"));  // no first make: there are folders
  // From F01, Up goes round to F16. After that folder is left F01 is highlighted again, so one
  // Down gives F02, and two Downs on the next pass give F03.
  run("{Up}{Enter}{Down}{Enter}{Down}{Down}{Enter}");
  EXPECT_EQ(opened_, (std::vector<std::string>{"F16", "F02", "F03"}));  // each pass highlights the first again
}

TEST_F(FolderManager, TheLastFolderHighlightedComesBack) {
  make_folder(home(), "ALPHA");
  make_folder(home(), "BETA");
  Vars g = global();
  g.set("m_prvfldr", "BETA");
  mem_save(home() / "krev.mem", g);
  run("{Enter}");
  // No folder has this name, so the highlight falls back to the first one, ALPHA.
  g.set("m_prvfldr", "GONE");
  mem_save(home() / "krev.mem", g);
  run("{Enter}");
  EXPECT_EQ(opened_, (std::vector<std::string>{"BETA", "ALPHA"}));
}

TEST_F(FolderManager, UpgradeModeOffersOnlyMakeOpenAndExit) {
  make_folder(home(), "ALPHA");
  make_folder(home(), "BETA");
  fs::remove(output::catalogue_index_path(home()));
  run("");
  EXPECT_TRUE(s_.contains("Make")) << s_.dump();
  EXPECT_FALSE(s_.contains("Backup"));
  // Four refused keys must ring four times, so the count is taken before they are pressed.
  const int bells = s_.bells();
  run("bcdr");
  EXPECT_EQ(s_.bells(), bells + 4);
  EXPECT_FALSE(s_.contains("BEWARE!"));
  run("{Enter}");
  EXPECT_EQ(opened_, std::vector<std::string>{"ALPHA"});
  // Back to normal once the index is there.
  output::ensure_catalogue(home());
  run("{Down}{Up}");
  EXPECT_TRUE(s_.contains("Backup")) << s_.dump();
}

TEST_F(FolderManager, DialogRefusals) {
  // The first key picks the dialog and the rest is typed into it. In B and R, Enter takes the
  // highlighted folder and K the home folder. An empty message marks the one case that must
  // succeed.
  struct Case {
    const char* keys;
    const char* message;
  } cases[] = {
      {"ca&b{Enter}", " Error: folder names can only contain A-Z and 0-9!"},
      {"cmy co{Enter}", " Error: folder names can only contain A-Z and 0-9!"},
      {"ca-b{Enter}", " Error: folder names can only contain A-Z and 0-9!"},
      {"cparvane{Enter}", " Error: folder name entered must be a new one!"},
      {"cz16{Enter}", " Error: folder name entered must be a new one!"},
      {"mparvane{Enter}", " Error: folder name entered must be the highlit one or a new one!"},
      {"mz16{Enter}", " Error: folder name entered must be the highlit one or a new one!"},
      {"m{#32}x{#32}{Enter}", ""},  // trimmed: X is new; made below, no message
      {"dotherx{Enter}", " Error: folder name entered did not match highlit folder!"},
      {"b{Enter}1{Enter}", " Error: drive can only be A-Z!"},
      {"b{Enter}e{Enter}", " Error: drive E: does not exist!"},
      {"bkc{Enter}", " Error: the backup C:\\krev02\\krev02.zip would go inside"},
      {"r{Enter}a{Enter}", " Error: cannot find file A:\\"},
      {"rkd{Enter}", " Error: cannot find file D:\\krev02\\krev02.zip"},
  };
  make_folder(home(), "OTHER");
  make_folder(home(), "PARVANE");
  // With OTHER and PARVANE there are 18 folders, so the list ends at Z14. Z16 exists but is not
  // listed, and the dialogs must still refuse it as a new name.
  for (int i = 1; i <= 16; ++i) fs::create_directories(home() / ("Z" + std::string(i < 10 ? "0" : "") + std::to_string(i)));
  for (const auto& c : cases) {
    // A new session drops the keys and screen of the case before, but the home folder is shared,
    // so the X made by one case is there for the later ones.
    test::Session s;
    s.app().home = s.app().cwd = home();
    s.keys(c.keys);
    s.run([this](ui::App& app) {
      try {
        kr_fldr(app, hooks_);
      } catch (const ui::ProgramEnd&) {
      }
    });
    if (*c.message) EXPECT_EQ(s.row(24).find(c.message), 0u) << c.keys << "\n[" << s.row(24) << "]";
    else EXPECT_TRUE(fs::exists(home() / "X" / "krevN&A.dbf")) << c.keys << s.dump();
    // Z16 was created empty; a table in it would mean that a refused make or copy had gone ahead.
    EXPECT_FALSE(fs::exists(home() / "Z16" / "krevN&A.dbf")) << c.keys;
    EXPECT_TRUE(fs::exists(home() / "Other" / "krevN&A.dbf") || fs::exists(home() / "OTHER" / "krevN&A.dbf")) << c.keys;
  }
}

TEST_F(FolderManager, EnterIsNeededEvenWhenTheFieldIsFullAndOtherKeysEndSilently) {
  run("");
  for (const char* silent : {"c{Enter}", "c{Esc}", "cab{Down}", "m{Esc}", "d{Esc}", "b{Esc}", "bx", "r{Enter}{Esc}"}) {
    run(silent);
    EXPECT_EQ(bottom().find("Error"), std::string::npos) << silent << "\n" << s_.dump();
  }
  // NEWCOPY1 has eight characters, the longest name folder_name_ok takes.
  run("cnewcopy1");
  EXPECT_FALSE(fs::exists(home() / "NEWCOPY1"));
  EXPECT_TRUE(s_.contains("Copy highlit folder to new folder NEWCOPY1")) << s_.dump();
  run("cnewcopy1{Enter}");
  EXPECT_TRUE(fs::exists(home() / "NEWCOPY1" / "krevN&A.dbf")) << s_.dump();
  EXPECT_EQ(global().text("m_prvfldr"), "NEWCOPY1");
  run("{Enter}");
  EXPECT_EQ(opened_.back(), "NEWCOPY1");  // the copy is highlighted
}

TEST_F(FolderManager, BackupRestoreCopyAndDeleteThroughTheScreen) {
  run("");
  const fs::path na = home() / "Parvane" / "krevN&A.dbf";
  // The table as first made is the reference for the restore below.
  const std::string data = os::read_file(na);
  run("b{Enter}{Enter}");
  const fs::path archive = home().parent_path() / "krev02-drives" / "A" / "PARVANE.zip";
  ASSERT_TRUE(fs::exists(archive)) << s_.dump();
  EXPECT_EQ(global().text("m_prvbak"), "A");
  EXPECT_EQ(global().text("m_prvfldr"), "PARVANE");
  os::write_atomic(na, "changed");
  run("r{Enter}{Enter}");
  EXPECT_EQ(os::read_file(na), data) << s_.dump();
  // The home folder to drive D.
  run("bkd{Enter}");
  EXPECT_TRUE(fs::exists(home().parent_path() / "krev02-drives" / "D" / "krev02" / "krev02.zip")) << s_.dump();
  // A copy, then its delete; with one folder D only rings the bell.
  run("ccopy2{Enter}");
  // The delete below needs this folder, and the copy is highlighted by now, so typing its name
  // matches.
  ASSERT_TRUE(fs::exists(home() / "COPY2"));
  run("dcopy2{Enter}");
  EXPECT_FALSE(fs::exists(home() / "COPY2"));
  const int bells = s_.bells();
  run("d");
  EXPECT_EQ(s_.bells(), bells + 1);
  EXPECT_FALSE(s_.contains("Delete highlit folder"));
  // Making the highlighted folder again.
  os::write_atomic(home() / "Parvane" / "extra.txt", "x");
  run("mparvane{Enter}");
  EXPECT_FALSE(fs::exists(home() / "Parvane" / "extra.txt"));
}

// MY STUFF sorts before PARVANE and is therefore highlighted. Its blank breaks the name rule, so
// opening and backup both refuse it.
TEST_F(FolderManager, FoldersOutsideTheRuleAndWithoutTablesAreNotUsed) {
  make_folder(home(), "PARVANE");
  fs::create_directories(home() / "my stuff");
  run("{Enter}");  // listed first and highlighted
  EXPECT_TRUE(s_.contains("MY STUFF"));
  EXPECT_TRUE(opened_.empty());
  EXPECT_EQ(bottom().find(" Error: folder names can only contain A-Z and 0-9!"), 0u) << s_.dump();
  run("b{Enter}");
  EXPECT_EQ(bottom().find(" Error: folder names can only contain A-Z and 0-9!"), 0u) << s_.dump();
}

TEST_F(FolderManager, DuplicateFileWarning) {
  make_folder(home(), "PARVANE");
  fs::copy_file(home() / "PARVANE" / "krevN&A.dbf", home() / "krevN&A.dbf");
  run("");
  EXPECT_TRUE(s_.contains("exists in")) << s_.dump();
  EXPECT_TRUE(s_.contains("krevN&A.dbf"));
}

// A hex escape in a literal takes in every hex digit after it, so a letter A to F must not
// directly follow one of these codes.
TEST_F(FolderManager, MenuLines) {
  EXPECT_EQ(folder_menu_line(false),
            "\x18\x19 {B}ackup {C}opy {D}elete {M}ake {R}estore <\xD9{K}rev e{X}it ^");
  EXPECT_EQ(folder_menu_line(true), "\x18\x19 {M}ake <\xD9{K}rev e{X}it ^");
}

}  // namespace
}  // namespace krev::shell
