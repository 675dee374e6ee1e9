/*
 * Stores variable-length texts in numbered blocks of one file; a block number times the block size
 * is the byte offset of its text. The header holds the next free block, and write reads it again
 * before it picks a place, then either overwrites the old text or adds the new one at that mark
 * and moves the mark on. Blocks left behind by a text that moved are not collected; clear takes
 * the room back. No lock is taken here, so the table code calls write while it holds the table's
 * write lock.
 */
#include "platform/table/memo.h"
#include "platform/os/env.h"
#include "platform/os/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/table/errors.h"

namespace krev::table {

namespace {

uint32_t be32(const unsigned char* p) {
  return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}
void put_be32(unsigned char* p, uint32_t v) {
  p[0] = v >> 24; p[1] = v >> 16; p[2] = v >> 8; p[3] = v;
}
uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void put_le32(unsigned char* p, uint32_t v) {
  p[0] = v; p[1] = v >> 8; p[2] = v >> 16; p[3] = v >> 24;
}

void pwrite_all(int fd, const void* data, size_t n, off_t at, const fs::path& p) {
  if (!os::pwrite_all(fd, data, n, at))
    throw TableError(os::error_text(p.filename(), "write memo file", errno) + ".");
}

}  // namespace

std::string MemoFile::empty_file(Kind kind) {
  std::string h(512, '\0');
  auto* p = reinterpret_cast<unsigned char*>(h.data());
  if (kind == Kind::Fpt) {
    // With 64-byte blocks the 512-byte header fills blocks 0 to 7, so the first memo goes to block
    // 8.
    put_be32(p, 512 / 64);
    p[6] = 0; p[7] = 64;
  } else {
    put_le32(p, 1);
    p[16] = 0x03;
  }
  return h;
}

MemoFile::MemoFile(const fs::path& path, Kind kind, bool writable) : path_(path), kind_(kind) {
  fd_ = os::current().open(path, writable ? O_RDWR : O_RDONLY);
  if (fd_ < 0)
    throw TableMissing("Memo file " + path.filename().string() + " is missing or cannot be opened.");
  // The destructor does not run when a constructor throws, so the descriptor is closed here.
  try {
    read_header();
  } catch (...) {
    os::current().close(fd_);
    throw;
  }
}

MemoFile::~MemoFile() {
  if (fd_ >= 0) os::current().close(fd_);
}

void MemoFile::read_header() {
  unsigned char h[8];
  if (os::pread_some(fd_, h, 8, 0) != 8)
    throw TableError("Memo file " + path_.filename().string() + " is damaged (short header).");
  if (kind_ == Kind::Fpt) {
    next_free_ = be32(h);
    block_size_ = (uint32_t(h[6]) << 8) | h[7];
    if (block_size_ == 0) block_size_ = 64;  // some writers leave it 0: the FoxPro default
  } else {
    next_free_ = le32(h);
    block_size_ = 512;
  }
  // A header without a free mark gets the first block past the header, rounded up: (512 + 63) / 64
  // = 8, or 1 with 512-byte blocks.
  if (next_free_ == 0) next_free_ = (512 + block_size_ - 1) / block_size_;
}

std::string MemoFile::read(uint32_t block) const {
  if (block == 0) return {};
  struct stat st{};
  if (os::current().fstat(fd_, st) != 0)
    throw TableError(os::error_text(path_.filename(), "read memo file", errno) + ".");
  const uint64_t size = static_cast<uint64_t>(st.st_size);
  const uint64_t at = uint64_t(block) * block_size_;
  auto damaged = [&]() -> std::string {
    throw TableError("Memo file " + path_.filename().string() + " is damaged (block " +
                     std::to_string(block) + ").");
  };
  if (at >= size) return damaged();
  if (kind_ == Kind::Fpt) {
    unsigned char h[8];
    if (os::pread_some(fd_, h, 8, static_cast<off_t>(at)) != 8) return damaged();
    uint32_t len = be32(h + 4);
    // The sum is done in 64 bits, so a huge length cannot wrap, and it is checked before a string
    // of that length is allocated.
    if (at + 8 + len > size) return damaged();
    std::string s(len, '\0');
    if (os::pread_some(fd_, s.data(), len, static_cast<off_t>(at + 8)) != len) return damaged();
    return s;
  }
  std::string s;
  char buf[512];
  // This layout stores no length: the text is read in pieces up to 0x1A, or to the end of the file
  // when there is none.
  for (uint64_t pos = at; pos < size; pos += 512) {
    size_t n = os::pread_some(fd_, buf, 512, static_cast<off_t>(pos));
    if (n == 0) break;
    const void* end = std::memchr(buf, 0x1A, n);
    if (end) {
      s.append(buf, static_cast<const char*>(end) - buf);
      return s;
    }
    s.append(buf, n);
  }
  return s;
}

// Counts from the text now stored, not from the room it once had, so a long memo overwritten by a
// short one counts as short afterwards. 100 bytes in 64-byte blocks give (108 + 63) / 64 = 2.
uint32_t MemoFile::capacity(uint32_t block) const {
  if (block == 0) return 0;
  if (kind_ == Kind::Fpt) {
    unsigned char h[8];
    if (os::pread_some(fd_, h, 8, static_cast<off_t>(uint64_t(block) * block_size_)) != 8) return 0;
    uint64_t len = be32(h + 4);
    return static_cast<uint32_t>((len + 8 + block_size_ - 1) / block_size_);
  }
  std::string s = read(block);
  // The two end marks count too: 510 characters fill one block, 511 need two.
  return static_cast<uint32_t>((s.size() + 2 + 511) / 512);
}

uint32_t MemoFile::write(uint32_t old, const std::string& text) {
  if (text.empty()) return 0;
  read_header();  // another user may have added memos since
  std::string data;
  if (kind_ == Kind::Fpt) {
    data.resize(8);
    auto* p = reinterpret_cast<unsigned char*>(data.data());
    put_be32(p, 1);
    put_be32(p + 4, static_cast<uint32_t>(text.size()));
    data += text;
  } else {
    data = text + "\x1a\x1a";
  }
  const uint32_t need = static_cast<uint32_t>((data.size() + block_size_ - 1) / block_size_);
  uint32_t block = 0;
  try {
    // Blocks at or past the free mark are not reused, which also keeps a write in place from being
    // taken for an append below.
    if (old != 0 && old < next_free_ && capacity(old) >= need) block = old;
  } catch (const TableError&) {
    block = 0;  // a damaged old memo is not reused
  }
  if (block == 0) {
    block = next_free_;
    data.resize(size_t(need) * block_size_, '\0');
  }
  pwrite_all(fd_, data.data(), data.size(), static_cast<off_t>(uint64_t(block) * block_size_), path_);
  // The text is written before the mark moves: if the header write fails, the file still calls
  // those blocks free and a later append uses them.
  if (block == next_free_) {
    next_free_ += need;
    unsigned char h[4];
    if (kind_ == Kind::Fpt) put_be32(h, next_free_); else put_le32(h, next_free_);
    pwrite_all(fd_, h, 4, 0, path_);
  }
  return block;
}

void MemoFile::clear() {
  std::string h = empty_file(kind_);
  if (kind_ == Kind::Fpt) {  // keep the block size
    auto* p = reinterpret_cast<unsigned char*>(h.data());
    p[6] = static_cast<unsigned char>(block_size_ >> 8);
    p[7] = static_cast<unsigned char>(block_size_);
    next_free_ = (512 + block_size_ - 1) / block_size_;
    put_be32(p, next_free_);
  } else {
    next_free_ = 1;
  }
  // The new header goes first and the old memos are cut off after it, so that a failure at
  // either step leaves a memo file that opens.
  pwrite_all(fd_, h.data(), h.size(), 0, path_);
  if (os::current().truncate(fd_, static_cast<off_t>(h.size())) != 0)
    throw TableError(os::error_text(path_.filename(), "empty memo file", errno) + ".");
}

void MemoFile::sync() {
  if (os::current().sync(fd_, true) != 0)
    throw TableError(os::error_text(path_.filename(), "write memo file", errno) + ".");
}

}  // namespace krev::table
