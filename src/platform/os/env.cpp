/*
 * Maps file operations onto Linux system calls and builds on them the helpers that loop over
 * partial transfers, flush to disk and throw. The helpers fetch their environment through
 * current(), so a live ScopedEnv redirects them without any change at the call site. A failed call
 * leaves its cause in errno, which the helpers turn into a FileError; cleanup calls that could
 * overwrite errno therefore come after it is saved or the exception is built. The pointer behind
 * current() is shared by the whole process, so nested guards must end in reverse order.
 */
#include "platform/os/env.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace krev::os {

int PosixEnv::open(const fs::path& path, int flags, mode_t mode) {
  for (;;) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

int PosixEnv::close(int fd) { return ::close(fd); }

// The chosen name is written into the string's own buffer. Passing the flag here sets
// close-on-exec at creation, leaving no gap in which a child process could inherit the descriptor.
int PosixEnv::mkstemp(std::string& templ) { return ::mkostemp(templ.data(), O_CLOEXEC); }

ssize_t PosixEnv::read(int fd, void* data, size_t n) { return ::read(fd, data, n); }
ssize_t PosixEnv::pread(int fd, void* data, size_t n, off_t at) { return ::pread(fd, data, n, at); }
ssize_t PosixEnv::write(int fd, const void* data, size_t n) { return ::write(fd, data, n); }
ssize_t PosixEnv::pwrite(int fd, const void* data, size_t n, off_t at) { return ::pwrite(fd, data, n, at); }
off_t PosixEnv::seek(int fd, off_t at, int whence) { return ::lseek(fd, at, whence); }

int PosixEnv::sync(int fd, bool data_only) { return data_only ? ::fdatasync(fd) : ::fsync(fd); }
int PosixEnv::truncate(int fd, off_t size) { return ::ftruncate(fd, size); }
int PosixEnv::fstat(int fd, struct stat& st) { return ::fstat(fd, &st); }
int PosixEnv::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }

int PosixEnv::lock(int fd, short type, off_t at, bool wait) {
  // Zeroing the struct matters: open-file-description locks require l_pid to be 0.
  struct flock fl{};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = at;
  fl.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) == 0) return 0;
    if (errno != EINTR) return -1;
  }
}

void* PosixEnv::map(int fd, size_t len) {
  void* m = ::mmap(nullptr, len, PROT_READ, MAP_SHARED, fd, 0);
  // mmap reports failure as MAP_FAILED, which is not null, so it is translated for callers that
  // test the pointer.
  return m == MAP_FAILED ? nullptr : m;
}

void PosixEnv::unmap(void* at, size_t len) {
  if (at) ::munmap(at, len);
}

int PosixEnv::stat(const fs::path& path, struct stat& st) { return ::stat(path.c_str(), &st); }
int PosixEnv::lstat(const fs::path& path, struct stat& st) { return ::lstat(path.c_str(), &st); }
int PosixEnv::rename(const fs::path& from, const fs::path& to) { return ::rename(from.c_str(), to.c_str()); }
int PosixEnv::link(const fs::path& from, const fs::path& to) { return ::link(from.c_str(), to.c_str()); }
int PosixEnv::unlink(const fs::path& path) { return ::unlink(path.c_str()); }
int PosixEnv::mkdir(const fs::path& path, mode_t mode) { return ::mkdir(path.c_str(), mode); }
int PosixEnv::rmdir(const fs::path& path) { return ::rmdir(path.c_str()); }
int PosixEnv::mkdtemp(std::string& templ) { return ::mkdtemp(templ.data()) ? 0 : -1; }

int PosixEnv::list(const fs::path& dir, std::vector<std::string>& names) {
  DIR* d = ::opendir(dir.c_str());
  if (!d) return -1;
  // readdir returns null both at the end and on an error; only errno tells them apart, so it is
  // cleared before each call.
  errno = 0;
  while (struct dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    errno = 0;
  }
  int err = errno;
  ::closedir(d);
  errno = err;
  return err ? -1 : 0;
}

int PosixEnv::sync_dir(const fs::path& dir) {
  int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  int rc = ::fsync(fd);
  // Some file systems do not flush folders and say so; their renames are as lasting as they get.
  if (rc != 0 && (errno == EINVAL || errno == EROFS)) rc = 0;
  int err = errno;
  ::close(fd);
  errno = err;
  return rc;
}

int PosixEnv::free_space(const fs::path& path, uint64_t& free) {
  struct statvfs v{};
  if (::statvfs(path.c_str(), &v) != 0) return -1;
  // Widened to 64 bits before multiplying; 1000 available blocks of 4096 bytes give 4096000.
  free = uint64_t(v.f_bavail) * v.f_frsize;
  return 0;
}

int PosixEnv::set_mtime(const fs::path& path, time_t when) {
  struct timespec t[2];
  t[0].tv_sec = 0;
  // UTIME_OMIT leaves the access time as it is.
  t[0].tv_nsec = UTIME_OMIT;
  t[1].tv_sec = when;
  t[1].tv_nsec = 0;
  return ::utimensat(AT_FDCWD, path.c_str(), t, 0);
}

namespace {
Env* g_current = nullptr;
}  // namespace

Env& posix_env() {
  static PosixEnv env;
  return env;
}

Env& current() { return g_current ? *g_current : posix_env(); }

// The earlier pointer is saved before being replaced; null stands for the real environment.
ScopedEnv::ScopedEnv(Env& env) : before_(g_current) { g_current = &env; }
ScopedEnv::~ScopedEnv() { g_current = before_; }

std::string reason(int err) {
  return (err == ENOSPC || err == EDQUOT) ? "disk full" : std::strerror(err);
}

std::string error_text(const fs::path& path, const std::string& what, int err) {
  return "Cannot " + what + " " + path.string() + ": " + reason(err);
}

FileError file_error(const fs::path& path, const std::string& what, int err) {
  return FileError(error_text(path, what, err), err);
}

void write_all(int fd, const void* data, size_t n, const fs::path& path, off_t at) {
  Env& env = current();
  const char* d = static_cast<const char*>(data);
  while (n > 0) {
    // After a short write all three move together: with n 10 and at 100, writing 4 bytes leaves 6
    // to go at 104. A negative at stays untouched and keeps using the file offset.
    ssize_t w = at >= 0 ? env.pwrite(fd, d, n, at) : env.write(fd, d, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      throw file_error(path, "write", errno);
    }
    // A write of zero bytes sets no errno and would repeat forever, so it is reported as a full
    // disk.
    if (w == 0) throw file_error(path, "write", ENOSPC);
    d += w;
    n -= static_cast<size_t>(w);
    if (at >= 0) at += w;
  }
}

size_t read_at(int fd, void* data, size_t n, off_t at, const fs::path& path) {
  Env& env = current();
  char* d = static_cast<char*>(data);
  size_t got = 0;
  while (got < n) {
    ssize_t r = env.pread(fd, d + got, n - got, at + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw file_error(path, "read", errno);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

void sync_parent(const fs::path& path) {
  fs::path dir = path.parent_path();
  // A bare file name has an empty parent, meaning the current folder.
  if (dir.empty()) dir = ".";
  if (current().sync_dir(dir) != 0) throw file_error(dir, "flush the folder", errno);
}

void rename_durably(const fs::path& from, const fs::path& to) {
  if (current().rename(from, to) != 0) throw file_error(to, "replace", errno);
  sync_parent(to);
}

uint64_t free_space(const fs::path& path) {
  uint64_t free = 0;
  if (current().free_space(path, free) != 0) throw file_error(path, "read the free space of", errno);
  return free;
}

void copy_file(const fs::path& from, const fs::path& to) {
  Env& env = current();
  int in = env.open(from, O_RDONLY);
  if (in < 0) throw file_error(from, "read", errno);
  // O_EXCL makes an existing target fail here, before the try block, so the handler's unlink can
  // only remove a file this call created.
  int out = env.open(to, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (out < 0) {
    int err = errno;
    env.close(in);
    throw file_error(to, "create", err);
  }
  try {
    std::vector<char> buf(64 * 1024);
    for (;;) {
      ssize_t n = env.read(in, buf.data(), buf.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw file_error(from, "read", errno);
      if (n == 0) break;
      write_all(out, buf.data(), static_cast<size_t>(n), to);
    }
    if (env.sync(out) != 0) throw file_error(to, "write", errno);
    int rc = env.close(out);
    // Cleared before rc is tested, so the handler does not close the descriptor a second time.
    out = -1;
    if (rc != 0) throw file_error(to, "write", errno);
  } catch (...) {
    if (out >= 0) env.close(out);
    env.close(in);
    env.unlink(to);
    throw;
  }
  env.close(in);
}

void make_dirs(const fs::path& path) {
  Env& env = current();
  struct stat st{};
  if (path.empty() || env.stat(path, st) == 0) {
    if (!path.empty() && !S_ISDIR(st.st_mode)) throw file_error(path, "make the folder", ENOTDIR);
    return;
  }
  // Recursion makes the outermost folder first: "a/b" goes to "a", then to the empty path, which
  // returns at once.
  if (path.has_relative_path() && path.parent_path() != path) make_dirs(path.parent_path());
  // EEXIST is accepted because another process may have made the folder since the stat.
  if (env.mkdir(path) != 0 && errno != EEXIST) throw file_error(path, "make the folder", errno);
}

bool remove_tree(const fs::path& path) noexcept {
  try {
    Env& env = current();
    struct stat st{};
    // lstat sees a link itself, so a link to a folder is unlinked below instead of being descended
    // into.
    if (env.lstat(path, st) != 0) return errno == ENOENT;
    if (!S_ISDIR(st.st_mode)) return env.unlink(path) == 0 || errno == ENOENT;
    std::vector<std::string> names;
    bool ok = env.list(path, names) == 0;
    // The call stands left of && so the remaining entries are still removed after one has failed.
    for (const auto& n : names) ok = remove_tree(path / n) && ok;
    return env.rmdir(path) == 0 && ok;
  } catch (...) {
    // Building names and paths can throw, and an exception leaving a noexcept function would end
    // the program.
    return false;
  }
}

}  // namespace krev::os
