// An import cut off in the middle of putting its tables in place is finished by the next open of
// the folder, before anything reads the tables.
#include <gtest/gtest.h>

#include "interchange/import_work.h"
#include "interchange/test_folder.h"
#include "platform/os/fault_env.h"
#include "shell/open_folder.h"
#include "shell/settings.h"
#include "shell/test_folder.h"

namespace krev::interchange {
namespace {

class ImportAtOpen : public shell::testing::FolderTest {};

TEST_F(ImportAtOpen, TheNextOpenFinishesAnImportWhoseJournalWasWritten) {
  table::DbfFile::create(folder_ / "krevnt.dbf", package_structure(PackageTable::notes));
  transactions::create_tran_table(folder_);
  transactions::create_pa_table(folder_);
  testing::add_na(folder_, "ADAMS1", "Y");
  {
    ImportWork work(folder_);
    testing::add(folder_, work_file(LiveTable::na), {{"mcode", "BAKER1"}, {"aok", "Y"}});
    testing::add(folder_, work_file(LiveTable::lines), {{"mcode", "BAKER1"}, {"cat", "A"}});
    // The first rename of a work table fails, after the journal is in place.
    os::FaultEnv env;
    env.fail(os::FaultEnv::Op::rename, 1, EIO, true, "kr_imw_");
    os::ScopedEnv scoped(env);
    EXPECT_THROW(work.commit(), os::FileError);
  }
  ASSERT_TRUE(fs::exists(folder_ / kJournalFile));
  EXPECT_EQ(testing::column(testing::read(folder_, "krevN&A.dbf"), "mcode"), (std::vector<std::string>{"ADAMS1"}));

  s_.keys("x");
  const auto r = s_.run([&](ui::App& app) {
    app.cwd = app.home;
    shell::read_global_settings(app);
    shell::open_folder(app, "TESTCO", test_areas(), [] { return shell::testing::test_today(); });
  });
  ASSERT_TRUE(r.finished) << s_.dump();
  EXPECT_EQ(testing::column(testing::read(folder_, "krevN&A.dbf"), "mcode"),
            (std::vector<std::string>{"ADAMS1", "BAKER1"}));
  EXPECT_EQ(testing::column(testing::read(folder_, "krevpa.dbf"), "mcode"), (std::vector<std::string>{"BAKER1"}));
  for (const auto& e : fs::directory_iterator(folder_))
    EXPECT_EQ(e.path().filename().string().rfind("kr_imw", 0), std::string::npos) << e.path();
}

}  // namespace
}  // namespace krev::interchange
