#include "platform/os/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <atomic>
#include <thread>
#include <vector>

namespace krev::os {
namespace {

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("files_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "KREV02" / "Parvane");
    std::ofstream(root_ / "KREV02" / "Parvane" / "krevN&A.dbf") << "x";
    std::ofstream(root_ / "KREV02" / "kr_texts.dbf") << "x";
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path home() const { return root_ / "KREV02"; }
  fs::path root_;
};

// Names in the system's own notation, from the home folder and from a data folder.
TEST_F(FilesTest, ResolvesTheSystemsNamesWithoutRegardToCase) {
  const fs::path data = home() / "Parvane";
  struct Case {
    fs::path cwd;
    std::string name;
    fs::path want;
  } cases[] = {
      {data, "KREVn&a.DBF", data / "krevN&A.dbf"},
      {data, "..\\KR_TEXTS.dbf", home() / "kr_texts.dbf"},
      {data, "\\krev02\\kr_texts.dbf", home() / "kr_texts.dbf"},
      {data, "C:\\KREV02\\Kr_Texts.dbf", home() / "kr_texts.dbf"},
      {home(), "parvane/krevn&a.dbf", data / "krevN&A.dbf"},
      {data, "new.prn", data / "new.prn"},  // not there: the case as given
      {home(), "\\krev02", home()},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve(home(), c.cwd, c.name), c.want) << c.name;
}

TEST_F(FilesTest, AtomicWriteReplacesWholeAndLeavesNoScratchFile) {
  const fs::path p = home() / "krev.mem";
  write_atomic(p, "first");
  write_atomic(p, "second");
  EXPECT_EQ(read_file(p), "second");
  int files = 0;
  for (const auto& e : fs::directory_iterator(home())) files += e.is_regular_file();
  EXPECT_EQ(files, 2);  // kr_texts.dbf and krev.mem
  EXPECT_THROW(write_atomic(home() / "no-such-folder" / "x", "y"), FileError);
  EXPECT_THROW(read_file(home() / "absent"), FileError);
}

// Of many processes' threads making the same marker at once, exactly one succeeds, and the
// marker holds the whole content.
TEST_F(FilesTest, ExclusiveCreateLetsExactlyOneWin) {
  const fs::path marker = home() / "kr_in.use";
  const std::string content(4096, 'm');
  std::vector<std::thread> ts;
  std::atomic<int> wins{0};
  for (int i = 0; i < 16; ++i)
    ts.emplace_back([&] { wins += create_exclusive(marker, content) ? 1 : 0; });
  for (auto& t : ts) t.join();
  EXPECT_EQ(wins.load(), 1);
  EXPECT_EQ(read_file(marker), content);
  EXPECT_FALSE(create_exclusive(marker, "again"));
  remove_file(marker);
  remove_file(marker);  // absent: no error
  EXPECT_TRUE(create_exclusive(marker, ""));
}

}  // namespace
}  // namespace krev::os
