#include "ui/error_handler.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/expr/expr.h"
#include "platform/os/fault_env.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/mem_file.h"
#include "support/driver.h"
#include "ui/help.h"
#include "ui/stacks.h"
#include "ui/tables.h"

namespace krev::ui {
namespace {

TEST(ErrorLogLine, FieldsStandWhereTheLogSaysAndTheLineIsAlways120) {
  struct Case {
    std::string version, folder, module, message;
    int line;
    std::string begins;
  };
  const Case cases[] = {
      {"14.4", "Parvane", "krevna8", "File krevN&A.dbf does not exist.", 12,
       "14.4 \\parvane  03mar14 09:05  KREVNA8,12     File krevN&A.dbf does not exist."},
      {"  14.4", "KREV02", "kr_use", "x   ", 0, "14.4 \\krev02   03mar14 09:05  KR_USE,0       x"},
      // A long folder name and a long place are cut to their widths.
      {"14.4", "AVERYLONGNAME", "averylongmodulename", "m", 123456,
       "14.4 \\averylong03mar14 09:05  AVERYLONGMODULEm"},
  };
  for (const Case& c : cases) {
    std::string l = error_log_line(c.version, c.folder, "03mar14", 9, 5, c.module, c.line, c.message);
    EXPECT_EQ(l.size(), 120u);
    EXPECT_EQ(l.substr(0, c.begins.size()), c.begins) << l;
    EXPECT_EQ(l.find_last_not_of(' ') + 1, c.begins.size()) << l;
  }
  // With the version "14.4" the message has columns 46 to 120.
  std::string l = error_log_line("14.4", "p", "03mar14", 23, 59, "m", 1, std::string(200, 'z'));
  EXPECT_EQ(l.find('z'), 45u);
  EXPECT_EQ(l.size(), 120u);
}

struct LogFixture : ::testing::Test {
  test::Session s;
  fs::path log() const { return s.home() / "kr_errs.txt"; }
};

TEST_F(LogFixture, AppendsWithoutRewritingEndsABrokenLastLineAndKeepsTheNewestLines) {
  // An old line of another length stays as it is: the log is appended, not rewritten.
  os::write_atomic(log(), std::string(130, 'o') + "\r\n" + "half");
  ASSERT_TRUE(append_error_log(log(), "new one"));
  std::string text = os::read_file(log());
  EXPECT_EQ(text, std::string(130, 'o') + "\r\nhalf\r\n" + "new one" + std::string(113, ' ') + "\r\n");

  // Past the limit the oldest lines are dropped, each kept line 120 characters.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(append_error_log(log(), "line " + std::to_string(i), 3));
  text = os::read_file(log());
  ASSERT_EQ(text.size(), 3u * 122);
  EXPECT_EQ(text.substr(0, 6), "line 2");
  EXPECT_EQ(text.substr(244, 6), "line 4");
}

TEST_F(LogFixture, ALogThatCannotBeWrittenAnswersFalseAndNeverThrows) {
  fs::create_directories(log());  // a folder where the file should be
  EXPECT_FALSE(append_error_log(log(), "x"));
  EXPECT_FALSE(append_error_log(s.home() / "no" / "such" / "kr_errs.txt", "x"));
}

// A full disk: the line that did not fit is reported and the next line starts on a line of
// its own; a failed trim leaves the log as it was.
TEST_F(LogFixture, AFullDiskCutsALineThatTheNextAppendEnds) {
  ASSERT_TRUE(append_error_log(log(), "first"));
  os::FaultEnv env;
  os::ScopedEnv use(env);
  env.fill_disk_after(50);
  EXPECT_FALSE(append_error_log(log(), "second"));
  env.heal();
  ASSERT_TRUE(append_error_log(log(), "third"));
  const std::string text = os::read_file(log());
  EXPECT_EQ(text, "first" + std::string(115, ' ') + "\r\n" + "second" + std::string(44, ' ') + "\r\n" +
                      "third" + std::string(115, ' ') + "\r\n");
  env.fail(os::FaultEnv::Op::rename, 1, EIO);
  EXPECT_FALSE(append_error_log(log(), "fourth", 2));
  EXPECT_EQ(os::read_file(log()).substr(0, text.size()), text);
}

TEST(ErrorNumber, EachKindOfErrorHasItsNumber) {
  EXPECT_EQ(error_number(table::TableMissing("m")), 1);
  EXPECT_EQ(error_number(table::TableBusy("b")), 2);
  EXPECT_EQ(error_number(table::TableError("d")), 3);
  EXPECT_EQ(error_number(NameRefused("n")), 4);
  EXPECT_EQ(error_number(os::FileError("f")), 5);
  EXPECT_EQ(error_number(MemFileError(MemFileError::Kind::damaged, "k.mem", 3, "d")), 6);
  EXPECT_EQ(error_number(MemFileError(MemFileError::Kind::missing, "k.mem", 0, "d")), 1);
  EXPECT_EQ(error_number(expr::ExprError("e")), 7);
  EXPECT_EQ(error_number(std::runtime_error("r")), 9);
}

// A session with the folder Parvane current, version 14.4 and an open table.
struct Handler : ::testing::Test {
  test::Session s;
  fs::path data = s.enter_folder("Parvane");
  Handler() {
    s.app().vars.set("m_ver", "14.4");
    table::DbfFile::create(data / "t.dbf", {{"A", 'C', 4, 0, 0}});
    s.app().tables.open(data / "t.dbf", {}, "T");
  }
  std::string log() const {
    auto p = s.home() / "kr_errs.txt";
    return fs::exists(p) ? os::read_file(p) : "";
  }
  void maintainer() {
    Vars v;
    v.set("m_test", true);
    mem_save(s.home() / "krev.mem", v);
  }
};

TEST_F(Handler, TheWindowShowsTheErrorAndRetryRunsTheStepAgain) {
  int runs = 0;
  s.app().field_name = "mccode";
  s.keys("r");
  auto r = s.run([&](App& app) {
    ModuleScope m(app, "krevna8");
    guarded(app, nullptr, 12, [&] {
      if (++runs == 1) throw table::TableMissing("File krevN&A.dbf does not exist.");
    });
  });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(s.showed("ERROR 1. File krevN&A.dbf does not exist.")) << s.dump();
  EXPECT_TRUE(s.showed("Program = KREVNA8"));
  EXPECT_TRUE(s.showed("Line    = 12"));
  EXPECT_TRUE(s.showed("Field = mccode"));
  EXPECT_TRUE(s.showed("Retry   Continue   Go-to-MainMenu"));
  EXPECT_GE(s.bells(), 1);
  // One line in the log, 120 characters and CR LF, of this folder, module and line.
  std::string l = log();
  ASSERT_EQ(l.size(), 122u);
  EXPECT_EQ(l.substr(0, 15), "14.4 \\parvane  ");
  EXPECT_EQ(l.substr(30, 15), "KREVNA8,12     ");
  EXPECT_EQ(l.substr(45, 32), "File krevN&A.dbf does not exist.");
  // The environment stack is empty again, the table still open and selected.
  EXPECT_EQ(env_level(s.app()), 0);
  EXPECT_NE(s.app().tables.find("T"), nullptr);
  EXPECT_EQ(s.app().scr.active_window(), 0);
}

TEST_F(Handler, ContinueGoesOnAfterTheStepAndAPersistingErrorLogsEachRetry) {
  std::vector<std::string> done;
  s.keys("RRc");
  auto r = s.run([&](App& app) {
    guarded(app, "krev13a", 0, [&] { throw os::FileError("Cannot write krev70a.mem."); });
    done.push_back("after");
  });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(done, std::vector<std::string>{"after"});
  EXPECT_FALSE(s.showed("Line    ="));  // no line known
  EXPECT_FALSE(s.showed("Field ="));    // no field edited
  EXPECT_EQ(log().size(), 3u * 122);    // a line for each time it failed
}

TEST_F(Handler, GoToMainMenuUnwindsWithEveryTableClosed) {
  bool after = false, to_menu = false;
  s.keys("g");
  auto r = s.run([&](App& app) {
    try {
      guarded(app, "krev30a", 7, [&] { throw expr::ExprError("Unknown name ZZ."); });
      after = true;
    } catch (const GoToMainMenu&) {
      to_menu = true;
    }
  });
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(to_menu);
  EXPECT_FALSE(after);
  EXPECT_EQ(s.app().tables.find("T"), nullptr);
  EXPECT_EQ(env_level(s.app()), 0);
}

TEST_F(Handler, OtherKeysShowTheHelpForErrorsAndKeepTheWindow) {
  HelpRow row;
  row.proc = "KR_ERR";
  row.vari = "ERROR";
  row.text = "Press R, C or G.";
  create_help_table(s.home(), {row});
  s.keys("z{Esc}{F1}{Esc}");
  auto r = s.run([&](App& app) {
    guarded(app, "krev13a", 1, [&] { throw table::TableBusy("File krevN&A.dbf is in use."); });
  });
  EXPECT_TRUE(r.script_ended);
  EXPECT_TRUE(s.showed("Press R, C or G.")) << s.dump();
  EXPECT_TRUE(s.contains("Retry   Continue")) << s.dump();  // still waiting for a choice
}

TEST_F(Handler, TheBangDoesNothingForUsersAndRetriesAfterTheMaintainersLook) {
  int runs = 0;
  auto step = [&](App& app) {
    ModuleScope m(app, "krev13a");
    guarded(app, nullptr, 1, [&] {
      if (++runs == 1) throw table::TableError("damaged");
    });
  };
  // m_test in memory or in a folder's settings is not maintainer mode.
  s.app().vars.set("m_test", true);
  s.keys("!");
  auto r = s.run(step);
  EXPECT_TRUE(r.script_ended);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(s.showed("Maintainer"));

  Handler::maintainer();
  test::Session& t = s;
  runs = 0;
  t.keys("!z");
  r = t.run(step);
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(t.showed("Modules: krev13a > kr_err"));
}

TEST(MaintainerMode, OnlyTheHomeFoldersSettingsFileTurnsItOn) {
  test::Session s;
  EXPECT_FALSE(maintainer_mode(s.app()));
  Vars v;
  v.set("m_test", false);
  mem_save(s.home() / "krev.mem", v);
  s.app().vars.set("m_test", true);
  EXPECT_FALSE(maintainer_mode(s.app()));
  v.set("m_test", true);
  mem_save(s.home() / "krev.mem", v);
  EXPECT_TRUE(maintainer_mode(s.app()));
  os::write_atomic(s.home() / "krev.mem", "garbage");
  EXPECT_FALSE(maintainer_mode(s.app()));
}

}  // namespace
}  // namespace krev::ui
