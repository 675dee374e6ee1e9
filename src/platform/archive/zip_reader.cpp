/*
 * Reads a zip archive through libarchive, with callbacks that fetch the bytes from the current
 * Env. Construction opens the archive twice: the first pass walks the headers to settle how names
 * are encoded, the second leaves the reader before the first entry. From then on next() must
 * succeed before name() or read_data() is called, since both work on the current entry. The
 * libarchive handle and the descriptor are opened and closed as a pair, and libarchive's errors
 * are thrown as ArchiveError.
 */
#include "platform/archive/zip_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <string_view>
#include <vector>

#include "platform/archive/archive.h"
#include "platform/os/env.h"

namespace krev::archive {

namespace {

// Checks lead bytes and the count of continuation bytes. C3 A9 passes as one character; a lone 82,
// which is an accented letter in code page 437, fails.
bool valid_utf8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    size_t more;
    // C0 and C1 could only begin overlong forms, and F5 upwards would lie beyond U+10FFFF.
    if (c < 0x80) more = 0;
    else if (c >= 0xC2 && c < 0xE0) more = 1;
    else if (c >= 0xE0 && c < 0xF0) more = 2;
    else if (c >= 0xF0 && c < 0xF5) more = 3;
    else return false;
    // The sequence would run past the end of the name.
    if (i + more >= s.size() && more > 0) return false;
    for (size_t k = 1; k <= more; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += more + 1;
  }
  return true;
}

// The archive's bytes come through the current Env.
la_ssize_t read_cb(struct archive* a, void* data, const void** block) {
  auto* r = static_cast<ZipReader::Source*>(data);
  for (;;) {
    ssize_t n = os::current().read(r->fd, r->buf.data(), r->buf.size());
    if (n >= 0) {
      *block = r->buf.data();
      // Zero tells libarchive that the file has ended. The block stays in the reader's buffer
      // until the next read overwrites it.
      return n;
    }
    if (errno == EINTR) continue;
    archive_set_error(a, errno, "%s", os::error_text(r->path, "read", errno).c_str());
    return -1;
  }
}

la_int64_t seek_cb(struct archive* a, void* data, la_int64_t offset, int whence) {
  auto* r = static_cast<ZipReader::Source*>(data);
  off_t at = os::current().seek(r->fd, static_cast<off_t>(offset), whence);
  if (at < 0) {
    archive_set_error(a, errno, "%s", os::error_text(r->path, "read", errno).c_str());
    return ARCHIVE_FATAL;
  }
  return at;
}

la_int64_t skip_cb(struct archive* a, void* data, la_int64_t request) {
  auto* r = static_cast<ZipReader::Source*>(data);
  off_t from = os::current().seek(r->fd, 0, SEEK_CUR);
  // Returning 0 means nothing was skipped; libarchive then reads over the bytes instead.
  if (from < 0) return 0;
  off_t to = os::current().seek(r->fd, static_cast<off_t>(request), SEEK_CUR);
  return to < 0 ? 0 : to - from;
}

}  // namespace

ZipReader::ZipReader(const std::filesystem::path& path) : path_(path) {
  struct stat st{};
  if (os::current().stat(path, st) != 0 || !S_ISREG(st.st_mode))
    throw ArchiveError(ArchiveError::Kind::missing, "The archive " + path.string() + " does not exist.");
  // Names without the UTF-8 mark are read as UTF-8 (as zip tools on Unix store them) unless
  // one of them is not valid UTF-8; then all of them are read as code page 437 (as Windows
  // tools store them).
  try {
    open(nullptr);
    bool all_named = true;
    while (all_named && next()) {
      const char* n = archive_entry_pathname(entry_);
      // The first name that is missing or not valid UTF-8 ends the pass, as it already decides the
      // encoding.
      all_named = n && valid_utf8(n);
    }
    close();
    open(all_named ? nullptr : "zip:hdrcharset=CP437");
  } catch (...) {
    // The destructor does not run when a constructor throws, so the handle and descriptor are
    // released here.
    close();
    throw;
  }
}

void ZipReader::open(const char* options) {
  a_ = archive_read_new();
  archive_read_support_format_zip(a_);
  if (options) archive_read_set_options(a_, options);
  src_.path = path_;
  src_.fd = os::current().open(path_, O_RDONLY);
  if (src_.fd < 0)
    throw ArchiveError(ArchiveError::Kind::missing, os::error_text(path_, "read the archive", errno) + ".");
  src_.buf.resize(64 * 1024);
  archive_read_set_callback_data(a_, &src_);
  archive_read_set_read_callback(a_, read_cb);
  archive_read_set_seek_callback(a_, seek_cb);
  archive_read_set_skip_callback(a_, skip_cb);
  if (archive_read_open1(a_) != ARCHIVE_OK) fail("");
}

// Can be called again at once, or after a half-finished open(), because both members are reset to
// their empty values.
void ZipReader::close() {
  if (a_) archive_read_free(a_);
  a_ = nullptr;
  if (src_.fd >= 0) os::current().close(src_.fd);
  src_.fd = -1;
}

ZipReader::~ZipReader() { close(); }

void ZipReader::fail(const std::string& what) const {
  const char* s = archive_error_string(a_);
  std::string why = s ? s : "it is not a zip archive";
  throw ArchiveError(ArchiveError::Kind::damaged, "The archive " + path_.string() +
                                                      " is damaged" + what + ": " + why + ".");
}

bool ZipReader::next() {
  int r = archive_read_next_header(a_, &entry_);
  if (r == ARCHIVE_EOF) return false;
  // A warning still leaves a usable entry, so only worse results throw.
  if (r < ARCHIVE_WARN) fail("");
  return true;
}

std::string ZipReader::name() const {
  // Falls back to the name in the thread's character type when there is no UTF-8 form, and to an
  // empty text when there is neither.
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
    // Stricter than next(): a mere warning is negative too and stops the reading.
    if (n < 0) fail(" at \"" + name() + "\"");
    sink(buf.data(), static_cast<size_t>(n));
  }
}

}  // namespace krev::archive
