#include "platform/archive/zip_reader.h"

#include <archive.h>
#include <archive_entry.h>

#include <vector>

#include "platform/archive/archive.h"

namespace krev::archive {

ZipReader::ZipReader(const std::filesystem::path& path) : path_(path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw ArchiveError(ArchiveError::Kind::missing, "The archive " + path.string() + " does not exist.");
  a_ = archive_read_new();
  archive_read_support_format_zip(a_);
  if (archive_read_open_filename(a_, path.c_str(), 64 * 1024) != ARCHIVE_OK) fail("");
}

ZipReader::~ZipReader() {
  if (a_) archive_read_free(a_);
}

void ZipReader::fail(const std::string& what) const {
  const char* s = archive_error_string(a_);
  std::string why = s ? s : "it is not a zip archive";
  throw ArchiveError(ArchiveError::Kind::damaged, "The archive " + path_.string() +
                                                      " is damaged" + what + ": " + why + ".");
}

bool ZipReader::next() {
  int r = archive_read_next_header(a_, &entry_);
  if (r == ARCHIVE_EOF) return false;
  if (r < ARCHIVE_WARN) fail("");
  return true;
}

std::string ZipReader::name() const {
  const char* n = archive_entry_pathname_utf8(entry_);
  if (!n) n = archive_entry_pathname(entry_);
  return n ? n : "";
}

void ZipReader::read_data(const std::function<void(const char*, size_t)>& sink) {
  if (archive_entry_is_data_encrypted(entry_) || archive_entry_is_metadata_encrypted(entry_))
    throw ArchiveError(ArchiveError::Kind::unsupported,
                       "The archive " + path_.string() + " holds \"" + name() +
                           "\" protected by a password, which cannot be restored.");
  std::vector<char> buf(64 * 1024);
  for (;;) {
    la_ssize_t n = archive_read_data(a_, buf.data(), buf.size());
    if (n == 0) return;
    if (n < 0) fail(" at \"" + name() + "\"");
    sink(buf.data(), static_cast<size_t>(n));
  }
}

}  // namespace krev::archive
