#include "platform/os/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/value/text.h"

namespace krev::os {

std::optional<fs::path> find_nocase(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  fs::path exact = dir / name;
  if (fs::exists(exact, ec)) return exact;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (equals_ascii_nocase(it->path().filename().string(), name)) return it->path();
  }
  return std::nullopt;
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

std::string errtext(const fs::path& p, const char* what) {
  return std::string("Cannot ") + what + " " + p.string() + ": " + std::strerror(errno);
}

void write_all(int fd, const std::string& data, const fs::path& p) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError(errtext(p, "write"));
    }
    done += static_cast<size_t>(n);
  }
}

// Writes DATA to a new private file beside PATH and flushes it to disk; returns its name.
fs::path write_beside(const fs::path& path, const std::string& data, const char* tag) {
  static std::mt19937_64 rng{std::random_device{}()};
  fs::path tmp = path;
  tmp += tag + std::to_string(::getpid()) + "-" + std::to_string(rng() % 1000000);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw FileError(errtext(tmp, "create"));
  try {
    write_all(fd, data, tmp);
    if (::fsync(fd) != 0) throw FileError(errtext(tmp, "flush"));
  } catch (...) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  ::close(fd);
  return tmp;
}

}  // namespace

void write_atomic(const fs::path& path, const std::string& data) {
  fs::path tmp = write_beside(path, data, ".tmp");
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string msg = errtext(path, "replace");
    ::unlink(tmp.c_str());
    throw FileError(msg);
  }
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw FileError("Cannot read " + path.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) throw FileError("Cannot read " + path.string());
  return ss.str();
}

bool create_exclusive(const fs::path& path, const std::string& data) {
  // The content is written to a private file first and then linked into place: link() fails
  // when the name exists, so the file appears whole and only one process can make it.
  fs::path tmp = write_beside(path, data, ".new");
  int rc = ::link(tmp.c_str(), path.c_str());
  int err = errno;
  ::unlink(tmp.c_str());
  if (rc == 0) return true;
  if (err == EEXIST) return false;
  errno = err;
  throw FileError(errtext(path, "create"));
}

size_t pread_some(int fd, void* data, size_t n, long long at) {
  char* d = static_cast<char*>(data);
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd, d + got, n - got, static_cast<off_t>(at) + static_cast<off_t>(got));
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
  const char* d = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::pwrite(fd, d, n, static_cast<off_t>(at));
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    d += w;
    n -= static_cast<size_t>(w);
    at += w;
  }
  return true;
}

void remove_file(const fs::path& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) throw FileError(errtext(path, "delete"));
}

}  // namespace krev::os
