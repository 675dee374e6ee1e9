// list, test and extract.
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

#include "platform/archive/archive.h"
#include "platform/archive/entry_names.h"
#include "platform/archive/zip_reader.h"
#include "platform/os/env.h"

namespace krev::archive {

namespace {

Entry entry_of(const ZipReader& r) {
  Entry e;
  e.name = r.name();
  e.size = archive_entry_size_is_set(r.entry()) ? archive_entry_size(r.entry()) : 0;
  e.is_dir = archive_entry_filetype(r.entry()) == AE_IFDIR;
  e.mtime = archive_entry_mtime_is_set(r.entry()) ? archive_entry_mtime(r.entry()) : 0;
  return e;
}

// Reads the current entry's data, reporting progress and handing blocks to SINK.
void read_with_progress(ZipReader& r, const Entry& e, uint64_t& total, const ProgressFn& progress,
                        const std::function<void(const char*, size_t)>& sink) {
  Progress p{e.name, 0, e.size, total};
  if (progress) progress(p);
  r.read_data([&](const char* d, size_t n) {
    if (sink) sink(d, n);
    p.entry_bytes += n;
    total += n;
    p.total_bytes = total;
    if (progress) progress(p);
  });
}

ArchiveError write_error(const fs::path& p, int err) {
  return ArchiveError(ArchiveError::Kind::write, os::error_text(p, "write", err) + ".");
}

// A scratch folder inside the target, removed with what it holds unless released.
struct Scratch {
  fs::path dir;
  explicit Scratch(const fs::path& target) {
    std::string tmpl = (target / ".krev-extract-XXXXXX").string();
    if (os::current().mkdtemp(tmpl) != 0) throw write_error(target, errno);
    dir = tmpl;
  }
  ~Scratch() { os::remove_tree(dir); }
};

// One entry to be placed: its staged file (none for a folder) and where it goes.
struct Planned {
  fs::path dest;
  bool is_dir = false;
  std::time_t mtime = 0;
};

void write_all(int fd, const fs::path& p, const char* d, size_t n) {
  try {
    os::write_all(fd, d, n, p);
  } catch (const os::FileError& e) {
    throw ArchiveError(ArchiveError::Kind::write, std::string(e.what()) + ".");
  }
}

}  // namespace

std::vector<Entry> list(const fs::path& archive) {
  ZipReader r(archive);
  std::vector<Entry> out;
  while (r.next()) out.push_back(entry_of(r));
  return out;
}

std::vector<Entry> test(const fs::path& archive, const ProgressFn& progress) {
  ZipReader r(archive);
  std::vector<Entry> out;
  uint64_t total = 0;
  while (r.next()) {
    out.push_back(entry_of(r));
    read_with_progress(r, out.back(), total, out.back().is_dir ? ProgressFn{} : progress, {});
  }
  return out;
}

std::vector<fs::path> extract(const fs::path& archive, const fs::path& target, Paths paths,
                              const ProgressFn& progress) {
  os::Env& env = os::current();
  struct stat tst{};
  if (env.stat(target, tst) != 0 || !S_ISDIR(tst.st_mode))
    throw ArchiveError(ArchiveError::Kind::write,
                       "Cannot restore into " + target.string() + ": no such folder.");

  // First pass, headers only: every entry's name and kind is checked and its place decided.
  std::vector<std::optional<Planned>> plan;  // nullopt: an entry that is skipped
  {
    ZipReader r(archive);
    while (r.next()) {
      const std::string name = r.name();
      const auto type = archive_entry_filetype(r.entry());
      if (archive_entry_hardlink(r.entry()) || (type != AE_IFREG && type != AE_IFDIR))
        throw ArchiveError(ArchiveError::Kind::unsafe,
                           "The archive holds \"" + name +
                               "\", which is a link or a device, not a file; nothing was restored.");
      auto elements = safe_elements(name);
      const bool is_dir = type == AE_IFDIR;
      if (elements.empty() || (is_dir && paths == Paths::strip)) {
        if (!is_dir)
          throw ArchiveError(ArchiveError::Kind::unsafe,
                             "The archive holds a file without a name; nothing was restored.");
        plan.emplace_back();
        continue;
      }
      if (paths == Paths::strip) elements = {elements.back()};
      Planned p;
      p.dest = place_under(target, elements, is_dir);
      p.is_dir = is_dir;
      p.mtime = archive_entry_mtime_is_set(r.entry()) ? archive_entry_mtime(r.entry()) : 0;
      plan.push_back(p);
    }
  }

  // Second pass: every file's data is read, checked and written into the scratch folder.
  Scratch scratch(target);
  auto staged = [&](size_t i) { return scratch.dir / std::to_string(i); };
  {
    ZipReader r(archive);
    uint64_t total = 0;
    for (size_t i = 0; i < plan.size(); ++i) {
      if (!r.next())
        throw ArchiveError(ArchiveError::Kind::damaged,
                           "The archive " + archive.string() + " changed while it was read.");
      Entry e = entry_of(r);
      if (!plan[i] || plan[i]->is_dir) continue;
      const fs::path tmp = staged(i);
      int fd = env.open(tmp, O_WRONLY | O_CREAT | O_EXCL, 0644);
      if (fd < 0) throw write_error(plan[i]->dest, errno);
      try {
        read_with_progress(r, e, total, progress,
                           [&](const char* d, size_t n) { write_all(fd, plan[i]->dest, d, n); });
        if (env.sync(fd) != 0) throw write_error(plan[i]->dest, errno);
      } catch (...) {
        env.close(fd);
        throw;
      }
      if (env.close(fd) != 0) throw write_error(plan[i]->dest, errno);
      if (plan[i]->mtime) env.set_mtime(tmp, plan[i]->mtime);
    }
  }

  // Last: folders are made and the files renamed into place.
  std::vector<fs::path> written;
  std::vector<fs::path> folders;  // the folders that received files, to be flushed
  for (size_t i = 0; i < plan.size(); ++i) {
    if (!plan[i]) continue;
    const Planned& p = *plan[i];
    try {
      os::make_dirs(p.is_dir ? p.dest : p.dest.parent_path());
    } catch (const os::FileError& e) {
      throw ArchiveError(ArchiveError::Kind::write, std::string(e.what()) + ".");
    }
    if (p.is_dir) continue;
    if (env.rename(staged(i), p.dest) != 0) throw write_error(p.dest, errno);
    written.push_back(p.dest);
    if (std::find(folders.begin(), folders.end(), p.dest.parent_path()) == folders.end())
      folders.push_back(p.dest.parent_path());
  }
  for (const auto& f : folders)
    if (env.sync_dir(f) != 0) throw write_error(f, errno);
  return written;
}

}  // namespace krev::archive
