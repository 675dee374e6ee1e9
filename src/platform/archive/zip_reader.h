// A zip archive opened for reading, entry by entry, with libarchive's faults turned into
// ArchiveError. Used by list, test and extract.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/archive/utf8_names.h"

struct archive;
struct archive_entry;

namespace krev::archive {

class ZipReader {
 public:
  // Opens PATH; throws ArchiveError (missing, damaged).
  explicit ZipReader(const std::filesystem::path& path);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Moves to the next entry; false after the last one. The entry stays valid until the next
  // call. Throws ArchiveError (damaged).
  bool next();
  archive_entry* entry() const { return entry_; }
  std::string name() const;  // the current entry's name

  // Reads the current entry's data through to its end, handing each block to SINK, and checks
  // it. Throws ArchiveError (damaged, unsupported); exceptions of SINK pass through.
  void read_data(const std::function<void(const char*, size_t)>& sink);

  // Where the archive's bytes come from (read through the current Env).
  struct Source {
    std::filesystem::path path;
    int fd = -1;
    std::vector<char> buf;
  };

 private:
  void open(const char* options);
  void close();
  [[noreturn]] void fail(const std::string& what) const;
  Utf8Names names_;  // first: lives while the archive is read
  std::filesystem::path path_;
  Source src_;
  struct ::archive* a_ = nullptr;
  archive_entry* entry_ = nullptr;
};

}  // namespace krev::archive
