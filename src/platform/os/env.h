// The one door through which the table store, the memo and index files, the archives, the print
// files, the settings files and the error log reach the operating system.
//
// Env is a thin interface over the system calls this code makes, in their POSIX shape: each
// call answers what the system call answers (a descriptor, a count, 0) and -1 with errno set on
// a failure, so that callers keep telling EACCES from ENOENT from EAGAIN as they always have.
// The helpers below the class turn failures into FileError with a message fit for the user.
//
// PosixEnv is the real one. A test swaps the process-wide current Env for a double (see
// fault_env.h) with a ScopedEnv and every file operation of the code under test then goes
// through it; the double forwards to the real calls and fails, cuts or records them on demand.
//
// Contract for callers: every system call on files and folders goes through current() (or a
// helper here that does). A descriptor got from one Env is used only with that Env.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/os/files.h"

namespace krev::os {

namespace fs = std::filesystem;

class Env {
 public:
  virtual ~Env() = default;

  // open(2): FLAGS as for open (O_CLOEXEC is added), MODE for a new file.
  virtual int open(const fs::path& path, int flags, mode_t mode = 0644) = 0;
  virtual int close(int fd) = 0;
  // A new private file from mkstemp(3) TEMPLATE (ending in XXXXXX), which is filled in.
  virtual int mkstemp(std::string& templ) = 0;

  // Reads and writes; they answer what the system calls answer (short counts included).
  virtual ssize_t read(int fd, void* data, size_t n) = 0;
  virtual ssize_t pread(int fd, void* data, size_t n, off_t at) = 0;
  virtual ssize_t write(int fd, const void* data, size_t n) = 0;  // at the file offset
  virtual ssize_t pwrite(int fd, const void* data, size_t n, off_t at) = 0;
  virtual off_t seek(int fd, off_t at, int whence) = 0;

  // fsync(2); DATA_ONLY asks for fdatasync(2).
  virtual int sync(int fd, bool data_only = false) = 0;
  virtual int truncate(int fd, off_t size) = 0;
  virtual int fstat(int fd, struct stat& st) = 0;
  virtual int fchmod(int fd, mode_t mode) = 0;

  // An open-file-description lock of one byte at AT: TYPE F_RDLCK, F_WRLCK or F_UNLCK; WAIT
  // waits for a conflicting holder to let go (EINTR is retried inside).
  virtual int lock(int fd, short type, off_t at, bool wait) = 0;

  // mmap(2) of the first LEN bytes of FD, read-only and shared; nullptr when it fails.
  virtual void* map(int fd, size_t len) = 0;
  virtual void unmap(void* at, size_t len) = 0;

  // By name.
  virtual int stat(const fs::path& path, struct stat& st) = 0;  // follows links
  virtual int lstat(const fs::path& path, struct stat& st) = 0;
  virtual int rename(const fs::path& from, const fs::path& to) = 0;
  virtual int link(const fs::path& from, const fs::path& to) = 0;
  virtual int unlink(const fs::path& path) = 0;
  virtual int mkdir(const fs::path& path, mode_t mode = 0755) = 0;
  virtual int rmdir(const fs::path& path) = 0;
  // A new private folder from mkdtemp(3) TEMPLATE, which is filled in.
  virtual int mkdtemp(std::string& templ) = 0;
  // The names in folder DIR (not "." and ".."), in no set order, into NAMES.
  virtual int list(const fs::path& dir, std::vector<std::string>& names) = 0;
  // Flushes folder DIR's entries to disk, so that a rename or a new file in it lasts a power cut.
  virtual int sync_dir(const fs::path& dir) = 0;
  // Bytes free to this user on the file system that holds PATH, into FREE.
  virtual int free_space(const fs::path& path, uint64_t& free) = 0;
  // Sets the modification time of PATH (seconds since 1970).
  virtual int set_mtime(const fs::path& path, time_t when) = 0;
};

// The real calls.
class PosixEnv : public Env {
 public:
  int open(const fs::path& path, int flags, mode_t mode = 0644) override;
  int close(int fd) override;
  int mkstemp(std::string& templ) override;
  ssize_t read(int fd, void* data, size_t n) override;
  ssize_t pread(int fd, void* data, size_t n, off_t at) override;
  ssize_t write(int fd, const void* data, size_t n) override;
  ssize_t pwrite(int fd, const void* data, size_t n, off_t at) override;
  off_t seek(int fd, off_t at, int whence) override;
  int sync(int fd, bool data_only = false) override;
  int truncate(int fd, off_t size) override;
  int fstat(int fd, struct stat& st) override;
  int fchmod(int fd, mode_t mode) override;
  int lock(int fd, short type, off_t at, bool wait) override;
  void* map(int fd, size_t len) override;
  void unmap(void* at, size_t len) override;
  int stat(const fs::path& path, struct stat& st) override;
  int lstat(const fs::path& path, struct stat& st) override;
  int rename(const fs::path& from, const fs::path& to) override;
  int link(const fs::path& from, const fs::path& to) override;
  int unlink(const fs::path& path) override;
  int mkdir(const fs::path& path, mode_t mode = 0755) override;
  int rmdir(const fs::path& path) override;
  int mkdtemp(std::string& templ) override;
  int list(const fs::path& dir, std::vector<std::string>& names) override;
  int sync_dir(const fs::path& dir) override;
  int free_space(const fs::path& path, uint64_t& free) override;
  int set_mtime(const fs::path& path, time_t when) override;
};

// Forwards every call to another Env; a double overrides what it changes.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}
  Env& target() const { return target_; }

  int open(const fs::path& path, int flags, mode_t mode = 0644) override { return target_.open(path, flags, mode); }
  int close(int fd) override { return target_.close(fd); }
  int mkstemp(std::string& templ) override { return target_.mkstemp(templ); }
  ssize_t read(int fd, void* data, size_t n) override { return target_.read(fd, data, n); }
  ssize_t pread(int fd, void* data, size_t n, off_t at) override { return target_.pread(fd, data, n, at); }
  ssize_t write(int fd, const void* data, size_t n) override { return target_.write(fd, data, n); }
  ssize_t pwrite(int fd, const void* data, size_t n, off_t at) override { return target_.pwrite(fd, data, n, at); }
  off_t seek(int fd, off_t at, int whence) override { return target_.seek(fd, at, whence); }
  int sync(int fd, bool data_only = false) override { return target_.sync(fd, data_only); }
  int truncate(int fd, off_t size) override { return target_.truncate(fd, size); }
  int fstat(int fd, struct stat& st) override { return target_.fstat(fd, st); }
  int fchmod(int fd, mode_t mode) override { return target_.fchmod(fd, mode); }
  int lock(int fd, short type, off_t at, bool wait) override { return target_.lock(fd, type, at, wait); }
  void* map(int fd, size_t len) override { return target_.map(fd, len); }
  void unmap(void* at, size_t len) override { target_.unmap(at, len); }
  int stat(const fs::path& path, struct stat& st) override { return target_.stat(path, st); }
  int lstat(const fs::path& path, struct stat& st) override { return target_.lstat(path, st); }
  int rename(const fs::path& from, const fs::path& to) override { return target_.rename(from, to); }
  int link(const fs::path& from, const fs::path& to) override { return target_.link(from, to); }
  int unlink(const fs::path& path) override { return target_.unlink(path); }
  int mkdir(const fs::path& path, mode_t mode = 0755) override { return target_.mkdir(path, mode); }
  int rmdir(const fs::path& path) override { return target_.rmdir(path); }
  int mkdtemp(std::string& templ) override { return target_.mkdtemp(templ); }
  int list(const fs::path& dir, std::vector<std::string>& names) override { return target_.list(dir, names); }
  int sync_dir(const fs::path& dir) override { return target_.sync_dir(dir); }
  int free_space(const fs::path& path, uint64_t& free) override { return target_.free_space(path, free); }
  int set_mtime(const fs::path& path, time_t when) override { return target_.set_mtime(path, when); }

 private:
  Env& target_;
};

// The process-wide real Env, and the current one (the real one unless a ScopedEnv is alive).
Env& posix_env();
Env& current();

// Makes ENV the current Env while it lives; restores the one before on destruction. ENV must
// outlive the guard, and files opened through ENV must be closed before the guard ends.
class ScopedEnv {
 public:
  explicit ScopedEnv(Env& env);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  Env* before_;
};

// The user's message for a failed operation: "Cannot WHAT PATH: reason" (see reason()).
std::string error_text(const fs::path& path, const std::string& what, int err);
// Same, as a FileError.
FileError file_error(const fs::path& path, const std::string& what, int err);

// Writes all N bytes to FD (at its offset, or at AT when AT >= 0), going on after interrupted
// and short writes. Throws FileError naming PATH.
void write_all(int fd, const void* data, size_t n, const fs::path& path, off_t at = -1);
// Reads up to N bytes at AT, going on after interrupted and short reads; answers how many it
// read (fewer at the end of the file). Throws FileError naming PATH on a failed read.
size_t read_at(int fd, void* data, size_t n, off_t at, const fs::path& path);

// Flushes the folder that holds PATH, so that a rename into it lasts a power cut. Throws
// FileError.
void sync_parent(const fs::path& path);

// Renames FROM over TO and flushes TO's folder. Throws FileError (FROM is left in place).
void rename_durably(const fs::path& from, const fs::path& to);

// Bytes free on the file system holding PATH; throws FileError.
uint64_t free_space(const fs::path& path);

// Copies the file FROM to a new file TO (which must not exist) and flushes it; on a failure TO
// is removed and FileError thrown, naming the file and the cause ("disk full").
void copy_file(const fs::path& from, const fs::path& to);

// Makes folder PATH and any missing folder above it; no error when it is there. Throws
// FileError (also when something other than a folder stands in the way).
void make_dirs(const fs::path& path);
// Removes PATH and, when it is a folder, all it holds (links are removed, never followed).
// Answers false when something could not be removed; no error when PATH is absent.
bool remove_tree(const fs::path& path) noexcept;

}  // namespace krev::os
