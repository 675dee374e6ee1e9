// write_zip: a new zip archive of files and folders, written beside its final name.
#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>

#include "platform/archive/archive.h"
#include "platform/archive/utf8_names.h"
#include "platform/os/env.h"

namespace krev::archive {

namespace {

// Builds the exception without throwing it. Callers pass the final archive path, so messages name
// that file even while the bytes go to a temporary one.
ArchiveError write_error(const fs::path& p, const std::string& why) {
  return ArchiveError(ArchiveError::Kind::write, "Cannot write the archive " + p.string() + ": " + why + ".");
}

// One thing to store: a file's data or a folder entry.
struct Stored {
  fs::path source;
  // Path inside the archive, parted by "/". A folder's name ends in "/".
  std::string name;
  bool is_dir = false;
};

// Resolves links and dots so that two spellings of one file compare equal. The weak form also
// accepts a path that does not exist yet, as the archive may not; on an error the path is used as
// given.
fs::path same_file_key(const fs::path& p) {
  std::error_code ec;
  auto c = fs::weakly_canonical(p, ec);
  return ec ? p : c;
}

// Adds folder DIR as NAME ("" for its contents only) and what it holds, in name order.
void add_folder(const fs::path& dir, const std::string& name, const std::vector<fs::path>& skip,
                std::vector<Stored>& out) {
  os::Env& env = os::current();
  // The folder's own entry goes before its contents: "a" holding "b" gives "a/" and then "a/b".
  // With an empty name there is no such entry and the child is plain "b".
  if (!name.empty()) out.push_back({dir, name + "/", true});
  std::vector<std::string> items;
  if (env.list(dir, items) != 0)
    throw ArchiveError(ArchiveError::Kind::missing, "Cannot read the folder " + dir.string() + ": " +
                                                        std::strerror(errno) + ".");
  // Sorting makes the order of entries independent of the order in which the folder lists them.
  std::sort(items.begin(), items.end());
  const std::string prefix = name.empty() ? "" : name + "/";
  for (const auto& item : items) {
    const fs::path p = dir / item;
    const std::string child = prefix + item;
    struct stat link{}, st{};
    // Both calls are needed: lstat sees the link itself, stat what it points to. An item that has
    // vanished or a dangling link is left out without an error.
    if (env.lstat(p, link) != 0 || env.stat(p, st) != 0) continue;
    // Links to folders are not followed, which keeps a link to a parent from recursing forever. A
    // link to a regular file is stored as that file's data.
    if (S_ISLNK(link.st_mode) && S_ISDIR(st.st_mode)) continue;
    if (S_ISDIR(st.st_mode)) {
      add_folder(p, child, skip, out);
    } else if (S_ISREG(st.st_mode)) {
      if (std::find(skip.begin(), skip.end(), same_file_key(p)) != skip.end()) continue;
      out.push_back({p, child, false});
    }
  }
}

// The archive's bytes go out through the current Env; a failure is kept for the message.
struct Sink {
  int fd;
  fs::path path;
  // Empty as long as no write has failed.
  std::string failed;
};

la_ssize_t write_cb(struct archive* a, void* data, const void* buf, size_t n) {
  auto* s = static_cast<Sink*>(data);
  // An exception must not unwind through libarchive's C frames, so it becomes -1 here and its text
  // waits in the sink for check() to throw.
  try {
    os::write_all(s->fd, buf, n, s->path);
    return static_cast<la_ssize_t>(n);
  } catch (const os::FileError& e) {
    s->failed = e.what();
    archive_set_error(a, EIO, "%s", e.what());
    return -1;
  }
}

// Closes the file whose descriptor it holds, unless released.
struct Source {
  int fd;
  // Runs at the end of each turn of the entry loop and on a throw, so one input file at most is
  // open at a time.
  ~Source() {
    if (fd >= 0) os::current().close(fd);
  }
};

struct ArchiveFree {
  void operator()(struct archive* a) const { archive_write_free(a); }
};

// Writes STORED as a zip archive to the open file FD (named PATH in messages).
void write_entries(int fd, const fs::path& path, const std::vector<Stored>& stored,
                   const ProgressFn& progress) {
  Utf8Names names;
  os::Env& env = os::current();
  // Declared before the archive handle so that it outlives it: freeing an unclosed archive may
  // still call write_cb.
  Sink sink{fd, path, {}};
  std::unique_ptr<struct archive, ArchiveFree> a(archive_write_new());
  auto check = [&](int r) {
    // Warnings pass and anything worse throws: ARCHIVE_WARN is -20, ARCHIVE_FAILED -25. The sink's
    // own message comes first, as it names the real cause.
    if (r < ARCHIVE_WARN) {
      if (!sink.failed.empty())
        throw ArchiveError(ArchiveError::Kind::write, sink.failed + ".");
      const char* s = archive_error_string(a.get());
      throw write_error(path, s ? s : "unknown fault");
    }
  };
  check(archive_write_set_format_zip(a.get()));
  check(archive_write_zip_set_compression_deflate(a.get()));
  // Whole blocks as they come: the file is ours alone, nothing is gained by padding.
  check(archive_write_set_bytes_in_last_block(a.get(), 1));
  check(archive_write_open2(a.get(), &sink, nullptr, write_cb, nullptr, nullptr));
  std::unique_ptr<archive_entry, decltype(&archive_entry_free)> e(archive_entry_new(),
                                                                  &archive_entry_free);
  std::vector<char> buf(64 * 1024);
  uint64_t total = 0;
  for (const auto& s : stored) {
    // One entry object serves all items; clearing it keeps fields of the previous item from
    // leaking into this one.
    archive_entry_clear(e.get());
    archive_entry_set_pathname(e.get(), s.name.c_str());
    struct stat st{};
    if (env.stat(s.source, st) != 0)
      throw ArchiveError(ArchiveError::Kind::missing,
                         "Cannot read " + s.source.string() + ": " + std::strerror(errno) + ".");
    archive_entry_set_mtime(e.get(), st.st_mtime, 0);
    if (s.is_dir) {
      archive_entry_set_filetype(e.get(), AE_IFDIR);
      archive_entry_set_perm(e.get(), 0755);
      archive_entry_set_size(e.get(), 0);
      check(archive_write_header(a.get(), e.get()));
      continue;
    }
    archive_entry_set_filetype(e.get(), AE_IFREG);
    archive_entry_set_perm(e.get(), 0644);
    Source in{env.open(s.source, O_RDONLY)};
    if (in.fd < 0)
      throw ArchiveError(ArchiveError::Kind::missing,
                         "Cannot read " + s.source.string() + ": " + std::strerror(errno) + ".");
    // The header states the size before any data is written, so the loop below must deliver
    // exactly this many bytes.
    archive_entry_set_size(e.get(), st.st_size);
    check(archive_write_header(a.get(), e.get()));
    Progress p{s.name, 0, static_cast<uint64_t>(st.st_size), total};
    // Reported once before any data, so an empty file is reported too.
    if (progress) progress(p);
    uint64_t left = static_cast<uint64_t>(st.st_size);  // the size the header promised
    // A file of 100000 bytes takes reads of 65536 and 34464 if each is filled. Bytes added since
    // the stat are ignored; a file that shrank ends in the n == 0 error.
    while (left > 0) {
      ssize_t n = env.read(in.fd, buf.data(), std::min<uint64_t>(buf.size(), left));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        throw ArchiveError(ArchiveError::Kind::missing,
                           "Cannot read " + s.source.string() + ": " + std::strerror(errno) + ".");
      if (n == 0)
        throw ArchiveError(ArchiveError::Kind::missing,
                           "Cannot read " + s.source.string() + ": it changed while it was stored.");
      // A short write counts as a failure. ARCHIVE_FATAL is below ARCHIVE_WARN, so check() surely
      // throws and picks the message.
      if (archive_write_data(a.get(), buf.data(), static_cast<size_t>(n)) != n) check(ARCHIVE_FATAL);
      left -= static_cast<uint64_t>(n);
      p.entry_bytes += static_cast<uint64_t>(n);
      total += static_cast<uint64_t>(n);
      p.total_bytes = total;
      if (progress) progress(p);
    }
  }
  // Closing writes the zip's central directory. It is done here, since a failure inside the
  // deleter would go unnoticed.
  check(archive_write_close(a.get()));
}

}  // namespace

// Fills a temporary file, syncs and closes it, reads it back, then renames it over the final name.
// Until the rename an existing archive is untouched, and a failure before it removes the temporary
// file.
void write_zip(const fs::path& archive, const std::vector<ZipItem>& items, const ProgressFn& progress) {
  const fs::path dir = archive.has_parent_path() ? archive.parent_path() : fs::path(".");
  os::Env& env = os::current();
  // "out/a.zip" gives "out/.a.zip.XXXXXX". The same folder means the same file system, which
  // rename needs.
  std::string tmpl = (dir / ("." + archive.filename().string() + ".XXXXXX")).string();
  int fd = env.mkstemp(tmpl);
  if (fd < 0) throw ArchiveError(ArchiveError::Kind::write, os::error_text(archive, "write the archive", errno) + ".");
  const fs::path tmp = tmpl;
  env.fchmod(fd, 0644);
  struct Cleanup {
    fs::path p;
    bool keep = false;
    ~Cleanup() {
      if (!keep) os::current().unlink(p);
    }
  } cleanup{tmp};
  auto failed = [&](int err) {
    return ArchiveError(ArchiveError::Kind::write, os::error_text(archive, "write the archive", err) + ".");
  };
  // Covers just the time the descriptor is open. The close further down stands outside, so the
  // descriptor is never closed twice.
  try {
    // The archive itself and its new copy are never stored in it.
    const std::vector<fs::path> skip = {same_file_key(archive), same_file_key(tmp)};
    std::vector<Stored> stored;
    for (const auto& item : items) {
      struct stat st{};
      // An item asked for by the caller must exist, unlike one met inside a folder, which is
      // skipped.
      const bool there = env.stat(item.source, st) == 0;
      if (there && S_ISDIR(st.st_mode))
        add_folder(item.source, item.name, skip, stored);
      else if (there && S_ISREG(st.st_mode))
        stored.push_back({item.source, item.name, false});
      else
        throw ArchiveError(ArchiveError::Kind::missing, "Cannot store " + item.source.string() +
                                                            ": no such file or folder.");
    }
    write_entries(fd, archive, stored, progress);
    // The data must reach the disk before the rename, or a crash could leave the final name on an
    // incomplete file.
    if (env.sync(fd) != 0) throw failed(errno);
  } catch (...) {
    env.close(fd);
    throw;
  }
  if (env.close(fd) != 0) throw failed(errno);
  try {
    test(tmp);
  } catch (const ArchiveError& e) {
    throw write_error(archive, std::string("the new archive does not read back (") + e.what() + ")");
  }
  if (env.rename(tmp, archive) != 0) throw failed(errno);
  // The temporary name is gone after the rename, so there is nothing left to unlink.
  cleanup.keep = true;
  try {
    // Makes the rename itself durable. If this throws, the new archive is already in place.
    os::sync_parent(archive);
  } catch (const os::FileError& e) {
    throw ArchiveError(ArchiveError::Kind::write, std::string(e.what()) + ".");
  }
}

}  // namespace krev::archive
