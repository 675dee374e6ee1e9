#include "platform/os/files.h"
#include "platform/os/inside.h"

#include <sys/stat.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/os/env.h"

#include "platform/value/text.h"

namespace krev::os {

fs::path scratch_name(const fs::path& path, const std::string& tag) {
  static std::atomic<uint64_t> next{std::random_device{}() % 1000000};
  fs::path out = path;
  out += tag + std::to_string(::getpid()) + "-" + std::to_string(next.fetch_add(1));
  return out;
}

std::optional<fs::path> find_nocase(const fs::path& dir, const std::string& name) {
  // Only a plain name inside DIR is ever found (inside.h): an absolute or climbing name, or a
  // link out of DIR, is not there.
  try {
    return find_inside(dir, name);
  } catch (const NameRefused&) {
    return std::nullopt;
  }
}

fs::path resolve_under(const fs::path& base, const std::string& relative) {
  fs::path p = base;
  std::string part;
  auto flush = [&] {
    if (part.empty() || part == ".") { part.clear(); return; }
    if (part == "..") p = p.parent_path();
    else if (auto f = find_nocase(p, part)) p = *f;
    else p /= part;
    part.clear();
  };
  for (char c : relative) {
    if (c == '\\' || c == '/') flush();
    else part += c;
  }
  flush();
  return p;
}

fs::path resolve(const fs::path& home, const fs::path& cwd, const std::string& name) {
  std::string n = name;
  // A drive letter means nothing on this platform.
  if (n.size() >= 2 && std::isalpha(static_cast<unsigned char>(n[0])) && n[1] == ':') n = n.substr(2);
  std::string l = ascii_lower(n);
  for (auto& c : l) if (c == '/') c = '\\';
  const std::string root = "\\krev02";
  if (l == root) return home;
  if (l.rfind(root + "\\", 0) == 0) return resolve_under(home, n.substr(root.size() + 1));
  if (!l.empty() && l[0] == '\\') return resolve_under(home, n.substr(1));
  return resolve_under(cwd, n);
}

namespace {

// Writes DATA to a new private file beside PATH and flushes it to disk; returns its name.
fs::path write_beside(const fs::path& path, const std::string& data, const char* tag) {
  Env& env = current();
  // A leftover of an earlier process with the same id can hold a name: take the next one.
  fs::path tmp;
  int fd = -1;
  for (int tries = 0; fd < 0; ++tries) {
    tmp = scratch_name(path, tag);
    fd = env.open(tmp, O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && (errno != EEXIST || tries == 20)) throw file_error(tmp, "create", errno);
  }
  try {
    write_all(fd, data.data(), data.size(), tmp);
    if (env.sync(fd) != 0) throw file_error(tmp, "flush", errno);
    if (env.close(fd) != 0) {
      fd = -1;
      throw file_error(tmp, "write", errno);
    }
  } catch (...) {
    if (fd >= 0) env.close(fd);
    env.unlink(tmp);
    throw;
  }
  return tmp;
}

}  // namespace

void write_atomic(const fs::path& path, const std::string& data) {
  fs::path tmp = write_beside(path, data, ".tmp");
  Env& env = current();
  if (env.rename(tmp, path) != 0) {
    FileError e = file_error(path, "replace", errno);
    env.unlink(tmp);
    throw e;
  }
  // The rename is kept only once the folder is on disk too.
  sync_parent(path);
}

std::string read_file(const fs::path& path) {
  Env& env = current();
  int fd = env.open(path, O_RDONLY);
  if (fd < 0) throw file_error(path, "read", errno);
  std::string out;
  try {
    struct stat st{};
    if (env.fstat(fd, st) == 0 && S_ISDIR(st.st_mode)) throw file_error(path, "read", EISDIR);
    char buf[64 * 1024];
    for (;;) {
      ssize_t n = env.read(fd, buf, sizeof buf);
      if (n < 0) {
        if (errno == EINTR) continue;
        throw file_error(path, "read", errno);
      }
      if (n == 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
  } catch (...) {
    env.close(fd);
    throw;
  }
  env.close(fd);
  return out;
}

bool create_exclusive(const fs::path& path, const std::string& data) {
  // The content is written to a private file first and then linked into place: link() fails
  // when the name exists, so the file appears whole and only one process can make it.
  fs::path tmp = write_beside(path, data, ".new");
  Env& env = current();
  int rc = env.link(tmp, path);
  int err = errno;
  env.unlink(tmp);
  if (rc == 0) {
    sync_parent(path);
    return true;
  }
  if (err == EEXIST) return false;
  throw file_error(path, "create", err);
}

size_t pread_some(int fd, void* data, size_t n, long long at) {
  Env& env = current();
  char* d = static_cast<char*>(data);
  size_t got = 0;
  while (got < n) {
    ssize_t r = env.pread(fd, d + got, n - got, static_cast<off_t>(at) + static_cast<off_t>(got));
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

bool pwrite_all(int fd, const void* data, size_t n, long long at) {
  Env& env = current();
  const char* d = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = env.pwrite(fd, d, n, static_cast<off_t>(at));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    d += w;
    n -= static_cast<size_t>(w);
    at += w;
  }
  return true;
}

void remove_file(const fs::path& path) {
  if (current().unlink(path) != 0 && errno != ENOENT) throw file_error(path, "delete", errno);
}

}  // namespace krev::os
