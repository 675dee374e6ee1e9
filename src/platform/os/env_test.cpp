#include "platform/os/env.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "platform/os/fault_env.h"

namespace krev::os {
namespace {

using Op = FaultEnv::Op;

class EnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("env_test_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(std::random_device{}()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir_;
};

// A replacing write that fails at any step leaves the old file whole, no temporary file behind,
// and an error naming the file and the cause; a full disk is called so.
TEST_F(EnvTest, AFailedReplacingWriteKeepsTheOldFileAndSaysWhy) {
  struct Case {
    const char* what;
    Op op;
    int err;
    bool fill;  // the disk fills after a few bytes instead
    const char* said;
  } cases[] = {
      {"write fails", Op::write, EIO, false, "Input/output error"},
      {"write finds the disk full", Op::write, ENOSPC, false, "disk full"},
      {"disk fills in the middle", Op::write, 0, true, "disk full"},
      {"flush fails", Op::sync, EIO, false, "Input/output error"},
      {"rename fails", Op::rename, EACCES, false, "Permission denied"},
      {"temporary file cannot be made", Op::open, ENOSPC, false, "disk full"},
  };
  const fs::path p = dir_ / "krev00.mem";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_atomic(p, "old content");
    FaultEnv env;
    ScopedEnv use(env);
    if (c.fill) env.fill_disk_after(5);
    else env.fail(c.op, 1, c.err);
    try {
      write_atomic(p, std::string(100000, 'n'));
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.said), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("krev00.mem"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(env.struck());
    EXPECT_EQ(slurp(p), "old content");
    EXPECT_EQ(names(), std::vector<std::string>{"krev00.mem"});
  }
}

TEST_F(EnvTest, AReplacingWriteFlushesTheFileBeforeTheRenameAndTheFolderAfterIt) {
  FaultEnv env;
  ScopedEnv use(env);
  write_atomic(dir_ / "a.mem", "x");
  EXPECT_TRUE(env.folder_synced_after_rename(dir_));
  // The order of the durable steps: the file's flush, the rename, the folder's flush.
  std::vector<Op> seen;
  for (const auto& c : env.calls())
    if (c.op == Op::sync || c.op == Op::rename || c.op == Op::sync_dir) seen.push_back(c.op);
  EXPECT_EQ(seen, (std::vector<Op>{Op::sync, Op::rename, Op::sync_dir}));

  // A failed flush of the folder is reported: the new content may not last a power cut.
  env.fail(Op::sync_dir, 1, EIO);
  EXPECT_THROW(write_atomic(dir_ / "a.mem", "y"), FileError);
  EXPECT_EQ(names(), std::vector<std::string>{"a.mem"});
}

TEST_F(EnvTest, FailuresStrikeTheNthMatchingCallAndStickyOnesEveryCallAfter) {
  FaultEnv env;
  ScopedEnv use(env);
  env.fail(Op::write, 2, EIO, false, "b.txt");
  write_atomic(dir_ / "a.txt", "1");  // does not count
  write_atomic(dir_ / "b.txt", "1");  // the first
  EXPECT_FALSE(env.struck());
  EXPECT_THROW(write_atomic(dir_ / "b.txt", "2"), FileError);
  EXPECT_TRUE(env.struck());
  write_atomic(dir_ / "b.txt", "3");  // only the second failed
  EXPECT_EQ(slurp(dir_ / "b.txt"), "3");

  env.heal();
  env.fail(Op::rename, 1, EIO, true);
  EXPECT_THROW(write_atomic(dir_ / "a.txt", "x"), FileError);
  EXPECT_THROW(write_atomic(dir_ / "a.txt", "y"), FileError);
  env.heal();
  write_atomic(dir_ / "a.txt", "z");
  EXPECT_EQ(slurp(dir_ / "a.txt"), "z");
}

// The crash: what was written since the last flush goes, in place and at the end alike.
TEST_F(EnvTest, ACrashDropsWhatWasWrittenSinceTheLastFlush) {
  const fs::path p = dir_ / "t.dbf";
  FaultEnv env;
  ScopedEnv use(env);
  Env& e = current();
  int fd = e.open(p, O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  write_all(fd, "0123456789", 10, p, 0);
  ASSERT_EQ(e.sync(fd), 0);
  write_all(fd, "ab", 2, p, 2);       // in place
  write_all(fd, "XYZ", 3, p, 10);     // at the end
  write_all(fd, "cd", 2, p, 3);       // over the first change
  ASSERT_EQ(e.truncate(fd, 6), 0);
  EXPECT_EQ(slurp(p), "01acd5");
  env.drop_unsynced();
  EXPECT_EQ(slurp(p), "0123456789");

  // After a flush the data stays; appends through O_APPEND are undone too.
  write_all(fd, "ab", 2, p, 0);
  ASSERT_EQ(e.sync(fd), 0);
  e.close(fd);
  fd = e.open(p, O_WRONLY | O_APPEND);
  write_all(fd, "\r\nnext", 6, p);
  e.close(fd);
  env.drop_unsynced();
  EXPECT_EQ(slurp(p), "ab23456789");

  FaultEnv::cut(p, 4);
  EXPECT_EQ(slurp(p), "ab23");
}

// The power goes off at a chosen call: that call and every later one but reads fail, and the
// crash then drops what was not flushed before it.
TEST_F(EnvTest, APowerCutStopsEveryLaterCall) {
  const fs::path p = dir_ / "t.dbf";
  write_atomic(p, "0123");
  FaultEnv env;
  ScopedEnv use(env);
  int fd = current().open(p, O_RDWR);
  ASSERT_GE(fd, 0);
  write_all(fd, "a", 1, p, 0);
  env.power_off_at(Op::sync, 1);
  EXPECT_NE(current().sync(fd), 0);
  EXPECT_THROW(write_all(fd, "b", 1, p, 1), FileError);
  EXPECT_THROW(write_atomic(dir_ / "other.mem", "x"), FileError);
  char c = 0;
  EXPECT_EQ(current().pread(fd, &c, 1, 0), 1);
  current().close(fd);
  env.drop_unsynced();
  EXPECT_EQ(slurp(p), "0123");
  EXPECT_EQ(names(), std::vector<std::string>{"t.dbf"});
  env.heal();
  write_atomic(dir_ / "other.mem", "x");
}

TEST_F(EnvTest, AFullDiskWritesWhatFitsAndReportsNoRoom) {
  FaultEnv env;
  ScopedEnv use(env);
  env.fill_disk_after(4);
  EXPECT_EQ(free_space(dir_), 4u);
  const fs::path p = dir_ / "log.txt";
  int fd = current().open(p, O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  try {
    write_all(fd, "abcdefgh", 8, p);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot write " + p.string() + ": disk full");
  }
  current().close(fd);
  EXPECT_EQ(slurp(p), "abcd");
  EXPECT_EQ(free_space(dir_), 0u);
}

TEST_F(EnvTest, FindsNamesWithoutRegardToCaseThroughTheCurrentEnv) {
  write_atomic(dir_ / "KrevN&A.dbf", "x");
  FaultEnv env;
  ScopedEnv use(env);
  EXPECT_EQ(find_nocase(dir_, "krevn&a.DBF"), dir_ / "KrevN&A.dbf");
  EXPECT_EQ(find_nocase(dir_, "other.dbf"), std::nullopt);
  EXPECT_EQ(read_file(dir_ / "KrevN&A.dbf"), "x");
  env.fail(Op::read, 1, EIO);
  EXPECT_THROW(read_file(dir_ / "KrevN&A.dbf"), FileError);
}

}  // namespace
}  // namespace krev::os
