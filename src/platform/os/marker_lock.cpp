#include "platform/os/marker_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace krev::os {

namespace {

std::string errtext(const fs::path& p, const char* what) {
  return std::string("Cannot ") + what + " " + p.string() + ": " + std::strerror(errno);
}

// Whether the open file FD is the file that PATH names now.
bool same_file(int fd, const fs::path& path) {
  struct stat a{}, b{};
  return ::fstat(fd, &a) == 0 && ::stat(path.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

}  // namespace

MarkerHold::~MarkerHold() { release(); }

void MarkerHold::release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::unique_ptr<MarkerHold> create_marker(const fs::path& path, const std::string& data) {
  // Written and locked under a private name, then linked into place: link() fails when the name
  // exists, and the lock is on the file before any other copy can see it.
  fs::path tmp;
  int fd = -1;
  for (int tries = 0; fd < 0; ++tries) {
    tmp = scratch_name(path, ".new");
    fd = ::open(tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || tries == 20)) throw FileError(errtext(tmp, "create"));
  }
  auto hold = std::make_unique<MarkerHold>(fd);
  bool ok = ::flock(fd, LOCK_SH | LOCK_NB) == 0 && pwrite_all(fd, data.data(), data.size(), 0) &&
            ::fsync(fd) == 0;
  if (!ok) {
    std::string msg = errtext(tmp, "write");
    ::unlink(tmp.c_str());
    throw FileError(msg);
  }
  int rc = ::link(tmp.c_str(), path.c_str());
  int err = errno;
  ::unlink(tmp.c_str());
  if (rc == 0) return hold;
  if (err == EEXIST) return nullptr;
  errno = err;
  throw FileError(errtext(path, "create"));
}

std::unique_ptr<MarkerHold> join_marker(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto hold = std::make_unique<MarkerHold>(fd);
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 || !same_file(fd, path)) return nullptr;
  return hold;
}

bool marker_held(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

bool remove_marker_unless_held(const fs::path& path, MarkerHold* hold) {
  if (hold) hold->release();
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return false;
    // A marker that cannot be opened (a link, no rights) is removed as before: nothing can hold it.
    remove_file(path);
    return true;
  }
  // Only when no other copy holds it; the exclusive lock keeps a copy from joining meanwhile.
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && same_file(fd, path);
  bool removed = false;
  if (free) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
      std::string msg = errtext(path, "delete");
      ::close(fd);
      throw FileError(msg);
    }
    removed = true;
  }
  ::close(fd);
  return removed;
}

}  // namespace krev::os
