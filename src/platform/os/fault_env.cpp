/*
 * Each call that can be made to fail passes through check() first, which counts it and answers the
 * errno of a planned failure, so a struck call returns -1 without reaching the target. Writes and
 * truncations that get past it save the bytes they replace through keep(), filed in dirty_ by
 * device and inode until a sync of the file succeeds. drop_unsynced() plays those saved bytes back
 * by path, which is why rename() and unlink() must keep the paths in dirty_ current.
 */
#include "platform/os/fault_env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace krev::os {

void FaultEnv::fail(Op op, int n, int err, bool sticky, std::string match) {
  rules_.push_back({op, n, err, sticky, std::move(match)});
}

void FaultEnv::power_off_at(Op op, int n, std::string match) {
  rules_.push_back({op, n, EIO, false, std::move(match), true});
}

void FaultEnv::fill_disk_after(uint64_t bytes) { room_ = bytes; }

// Counts, the call log and the saved bytes stay, so a crash can still be simulated after healing.
void FaultEnv::heal() {
  rules_.clear();
  room_.reset();
  struck_ = false;
  off_ = false;
}

int FaultEnv::count(Op op) const {
  auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

// Failed calls are in the log too, so this tells what was asked for, not what succeeded. An index
// equal to the log's size means no rename was found.
bool FaultEnv::folder_synced_after_rename(const fs::path& dir) const {
  const fs::path d = dir.lexically_normal();
  size_t last = calls_.size();
  for (size_t i = 0; i < calls_.size(); ++i)
    if (calls_[i].op == Op::rename && calls_[i].to.parent_path().lexically_normal() == d) last = i;
  if (last == calls_.size()) return false;
  for (size_t i = last + 1; i < calls_.size(); ++i)
    if (calls_[i].op == Op::sync_dir && calls_[i].path.lexically_normal() == d) return true;
  return false;
}

// Each rule has its own tally. With at = 2, the first matching call passes, the second fails and
// the third passes again unless the rule is sticky. When several rules strike the same call, the
// last one added gives the errno.
int FaultEnv::check(Op op, const fs::path& path, const fs::path& to) {
  ++counts_[op];
  if (op != Op::read && op != Op::write) calls_.push_back({op, path, to});
  // With the power off, calls end here and no longer advance the rules; reads go on and can still
  // meet a planned failure.
  if (off_ && op != Op::read) return EIO;
  int err = 0;
  for (auto& r : rules_) {
    if (r.op != op) continue;
    if (!r.match.empty() && path.string().find(r.match) == std::string::npos &&
        to.string().find(r.match) == std::string::npos)
      continue;
    ++r.seen;
    if (r.seen == r.at || (r.sticky && r.seen > r.at)) {
      err = r.err;
      off_ = off_ || r.halt;
    }
  }
  if (err) struck_ = true;
  return err;
}

fs::path FaultEnv::path_of(int fd) const {
  auto it = open_.find(fd);
  return it == open_.end() ? fs::path() : it->second;
}

std::optional<FaultEnv::Key> FaultEnv::key_of(int fd) {
  struct stat st{};
  if (target().fstat(fd, st) != 0) return std::nullopt;
  return Key{st.st_dev, st.st_ino};
}

// Must run before the change reaches the file. The size is stored only when the entry is new, so
// later writes cannot replace the flushed size with a grown one.
void FaultEnv::keep(int fd, off_t at, size_t n) {
  struct stat st{};
  if (target().fstat(fd, st) != 0 || !S_ISREG(st.st_mode)) return;
  const Key key{st.st_dev, st.st_ino};
  auto it = dirty_.find(key);
  if (it == dirty_.end()) it = dirty_.emplace(key, Dirty{path_of(fd), st.st_size, {}}).first;
  Undo u{at, {}};
  // Only bytes that exist can be saved: 5 bytes written at 8 of a 10-byte file save 2. A write
  // wholly past the end saves none, and the cut to synced_size undoes it.
  if (at < st.st_size) {
    u.old.resize(std::min<uint64_t>(n, uint64_t(st.st_size - at)));
    ssize_t got = target().pread(fd, u.old.data(), u.old.size(), at);
    u.old.resize(got > 0 ? size_t(got) : 0);
  }
  it->second.undo.push_back(std::move(u));
}

// Works on the target directly, so neither rules, disk limit nor a power cut hinder the restoring.
// A path that now leads to another inode is skipped, so a replacement file is not overwritten.
void FaultEnv::drop_unsynced() {
  for (auto& [key, d] : dirty_) {
    struct stat st{};
    if (target().stat(d.path, st) != 0 || st.st_dev != key.first || st.st_ino != key.second) continue;
    int fd = target().open(d.path, O_RDWR);
    if (fd < 0) continue;
    // Overlapping writes need this order. On "0123456789", "ab" at 2 saves "23", then "cd" at 3
    // saves "b4"; putting back "b4" and then "23" restores the digits, while the reverse would
    // leave a "b".
    for (auto u = d.undo.rbegin(); u != d.undo.rend(); ++u)
      if (!u->old.empty()) target().pwrite(fd, u->old.data(), u->old.size(), u->at);
    // Comes after the writes, because a truncation may have saved bytes that were themselves never
    // flushed, and putting them back makes the file too long again.
    target().truncate(fd, d.synced_size);
    target().close(fd);
  }
  dirty_.clear();
}

void FaultEnv::cut(const fs::path& path, uint64_t size) {
  if (::truncate(path.c_str(), static_cast<off_t>(size)) != 0)
    throw file_error(path, "cut", errno);
}

int FaultEnv::open(const fs::path& path, int flags, mode_t mode) {
  if (int err = check(Op::open, path)) {
    errno = err;
    return -1;
  }
  int fd = target().open(path, flags, mode);
  if (fd >= 0) {
    open_[fd] = path;
    append_[fd] = (flags & O_APPEND) != 0;
  }
  return fd;
}

// Counts as an open, and MATCH is tested against the template as passed in.
int FaultEnv::mkstemp(std::string& templ) {
  if (int err = check(Op::open, templ)) {
    errno = err;
    return -1;
  }
  int fd = target().mkstemp(templ);
  if (fd >= 0) {
    open_[fd] = templ;
    append_[fd] = false;
  }
  return fd;
}

// Closing is not a flush: the saved bytes stay in dirty_.
int FaultEnv::close(int fd) {
  open_.erase(fd);
  append_.erase(fd);
  return target().close(fd);
}

ssize_t FaultEnv::read(int fd, void* data, size_t n) {
  if (int err = check(Op::read, path_of(fd))) {
    errno = err;
    return -1;
  }
  return target().read(fd, data, n);
}

ssize_t FaultEnv::pread(int fd, void* data, size_t n, off_t at) {
  if (int err = check(Op::read, path_of(fd))) {
    errno = err;
    return -1;
  }
  return target().pread(fd, data, n, at);
}

ssize_t FaultEnv::write(int fd, const void* data, size_t n) {
  if (int err = check(Op::write, path_of(fd))) {
    errno = err;
    return -1;
  }
  if (room_) {
    if (*room_ == 0 && n > 0) {
      struck_ = true;
      errno = ENOSPC;
      return -1;
    }
    // With 4 bytes of room, a write of 8 becomes a write of 4, and the next non-empty one gets
    // ENOSPC.
    n = std::min<uint64_t>(n, *room_);
  }
  off_t at;
  // An O_APPEND write lands at the end of the file wherever the offset stands, so the size gives
  // the place of the bytes to save.
  if (append_[fd]) {
    struct stat st{};
    at = target().fstat(fd, st) == 0 ? st.st_size : 0;
  } else {
    at = target().seek(fd, 0, SEEK_CUR);
  }
  if (at >= 0) keep(fd, at, n);
  ssize_t w = target().write(fd, data, n);
  if (room_ && w > 0) *room_ -= uint64_t(w);
  return w;
}

ssize_t FaultEnv::pwrite(int fd, const void* data, size_t n, off_t at) {
  if (int err = check(Op::write, path_of(fd))) {
    errno = err;
    return -1;
  }
  if (room_) {
    if (*room_ == 0 && n > 0) {
      struck_ = true;
      errno = ENOSPC;
      return -1;
    }
    n = std::min<uint64_t>(n, *room_);
  }
  keep(fd, at, n);
  ssize_t w = target().pwrite(fd, data, n, at);
  if (room_ && w > 0) *room_ -= uint64_t(w);
  return w;
}

int FaultEnv::sync(int fd, bool data_only) {
  if (int err = check(Op::sync, path_of(fd))) {
    errno = err;
    return -1;
  }
  int rc = target().sync(fd, data_only);
  // A failed sync keeps the saved bytes, so a crash still undoes those writes.
  if (rc == 0)
    if (auto k = key_of(fd)) dirty_.erase(*k);
  return rc;
}

int FaultEnv::truncate(int fd, off_t size) {
  if (int err = check(Op::truncate, path_of(fd))) {
    errno = err;
    return -1;
  }
  struct stat st{};
  // Shrinking from 10 to 6 saves the 4 bytes at 6. Growing saves nothing, but the call still
  // records the flushed size to cut back to.
  if (target().fstat(fd, st) == 0 && st.st_size > size) keep(fd, size, size_t(st.st_size - size));
  else keep(fd, size, 0);
  return target().truncate(fd, size);
}

int FaultEnv::rename(const fs::path& from, const fs::path& to) {
  if (int err = check(Op::rename, from, to)) {
    errno = err;
    return -1;
  }
  int rc = target().rename(from, to);
  if (rc == 0) {
    for (auto& [key, d] : dirty_)
      if (d.path == from) d.path = to;
    for (auto& [fd, p] : open_)
      if (p == from) p = to;
  }
  return rc;
}

int FaultEnv::link(const fs::path& from, const fs::path& to) {
  if (int err = check(Op::link, from, to)) {
    errno = err;
    return -1;
  }
  return target().link(from, to);
}

int FaultEnv::unlink(const fs::path& path) {
  if (int err = check(Op::unlink, path)) {
    errno = err;
    return -1;
  }
  int rc = target().unlink(path);
  if (rc == 0)
    for (auto it = dirty_.begin(); it != dirty_.end();)
      it = it->second.path == path ? dirty_.erase(it) : std::next(it);
  return rc;
}

int FaultEnv::mkdir(const fs::path& path, mode_t mode) {
  if (int err = check(Op::mkdir, path)) {
    errno = err;
    return -1;
  }
  return target().mkdir(path, mode);
}

// Leaves dirty_ alone, since flushing a folder does not flush the content of its files.
int FaultEnv::sync_dir(const fs::path& dir) {
  if (int err = check(Op::sync_dir, dir)) {
    errno = err;
    return -1;
  }
  return target().sync_dir(dir);
}

int FaultEnv::free_space(const fs::path& path, uint64_t& free) {
  int rc = target().free_space(path, free);
  // The disk limit can only lower the real figure.
  if (rc == 0 && room_) free = std::min(free, *room_);
  return rc;
}

}  // namespace krev::os
