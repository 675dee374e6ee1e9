// A double of the file system for tests: forwards every call to a real Env and, on demand,
// fails the n-th write, flush, rename (or any other kind of call) with a chosen errno, fills the
// disk after a number of bytes, records the calls made, and simulates a crash by dropping what
// was written since each file was last flushed.
//
//   os::FaultEnv env;
//   os::ScopedEnv use(env);
//   env.fail(os::FaultEnv::Op::write, 3, EIO);   // the third write from now fails
//   ...                                          // the code under test
//   env.drop_unsynced();                         // the power goes off
//
// Counting: each kind of call is counted from the double's creation; fail(op, n) aims at the
// n-th call of OP after the moment it is called, and only calls on paths that contain MATCH
// (when given) count. A write is any write or pwrite; a flush is any fsync or fdatasync (not of
// a folder: that is sync_dir).
//
// Crash model: before each write or truncation of a file opened through the double, the bytes
// it replaces are kept; a flush of the file forgets them. drop_unsynced() puts back every kept
// byte, newest first, and cuts each file to its size at its last flush. Files made and renames
// done since the last sync_dir of their folder are not undone; the calls() log shows whether
// that sync was asked for.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/os/env.h"

namespace krev::os {

class FaultEnv : public EnvWrapper {
 public:
  enum class Op { open, write, sync, rename, unlink, truncate, sync_dir, mkdir, read, link };

  // One call as the log holds it: its kind, the path (of the file for a descriptor) and, for a
  // rename or link, the second path.
  struct Call {
    Op op;
    fs::path path;
    fs::path to;
  };

  explicit FaultEnv(Env& target = posix_env()) : EnvWrapper(target) {}

  // The N-th call of OP from now (1 = the next) fails with ERR; with STICKY, so does every one
  // after it. MATCH, when not empty, limits the counting to paths that contain it.
  void fail(Op op, int n, int err = EIO, bool sticky = false, std::string match = {});
  // The power goes off at the N-th call of OP from now: it and every later call but reads and
  // closes fail with EIO, as nothing more reaches the disk; drop_unsynced() then shows what a
  // restart finds.
  void power_off_at(Op op, int n, std::string match = {});
  // Every write after the next BYTES bytes (counted over all files) fails with ENOSPC; the write
  // that crosses the limit writes what fits and answers the short count. free_space() reports
  // what is left.
  void fill_disk_after(uint64_t bytes);
  // Forgets every planned failure and the disk limit.
  void heal();

  // Whether a planned failure (or the full disk, or the power cut) has struck since the last
  // heal().
  bool struck() const { return struck_; }
  // How many calls of OP were made since the double was created.
  int count(Op op) const;
  const std::vector<Call>& calls() const { return calls_; }
  // Whether the log holds a sync_dir of DIR after the last rename onto a path in DIR.
  bool folder_synced_after_rename(const fs::path& dir) const;

  // The crash: see above. Files still open stay open; what they show is the restored content.
  void drop_unsynced();
  // Cuts the file at PATH to SIZE bytes, as a crash in the middle of a write may leave it.
  static void cut(const fs::path& path, uint64_t size);

  int open(const fs::path& path, int flags, mode_t mode = 0644) override;
  int close(int fd) override;
  int mkstemp(std::string& templ) override;
  ssize_t read(int fd, void* data, size_t n) override;
  ssize_t pread(int fd, void* data, size_t n, off_t at) override;
  ssize_t write(int fd, const void* data, size_t n) override;
  ssize_t pwrite(int fd, const void* data, size_t n, off_t at) override;
  int sync(int fd, bool data_only = false) override;
  int truncate(int fd, off_t size) override;
  int rename(const fs::path& from, const fs::path& to) override;
  int link(const fs::path& from, const fs::path& to) override;
  int unlink(const fs::path& path) override;
  int mkdir(const fs::path& path, mode_t mode = 0755) override;
  int sync_dir(const fs::path& dir) override;
  int free_space(const fs::path& path, uint64_t& free) override;

 private:
  struct Rule {
    Op op;
    int at;  // the count of OP (among matching calls) that fails
    int err;
    bool sticky;
    std::string match;
    bool halt = false;
    int seen = 0;
  };
  struct Undo {
    off_t at;
    std::string old;
  };
  // A file written since its last flush, known by device and inode.
  struct Dirty {
    fs::path path;
    off_t synced_size = 0;
    std::vector<Undo> undo;
  };
  using Key = std::pair<dev_t, ino_t>;

  // Counts and logs a call of OP on PATH (and TO); answers the errno it must fail with, or 0.
  int check(Op op, const fs::path& path, const fs::path& to = {});
  fs::path path_of(int fd) const;
  std::optional<Key> key_of(int fd);
  // Keeps the N bytes at AT of FD before they are overwritten.
  void keep(int fd, off_t at, size_t n);

  std::map<int, fs::path> open_;  // descriptor -> path
  std::map<int, bool> append_;    // descriptor opened with O_APPEND
  std::map<Key, Dirty> dirty_;
  std::vector<Rule> rules_;
  std::map<Op, int> counts_;
  std::vector<Call> calls_;
  std::optional<uint64_t> room_;  // bytes left before the disk is full
  bool struck_ = false;
  bool off_ = false;  // the power is off
};

}  // namespace krev::os
