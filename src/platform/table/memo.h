// The memo file of a table: the texts of its M fields, kept in blocks. Written in the .fpt
// layout (a 512-byte header holding the next free block and the block size, big-endian; each
// memo a block of type 1 and length followed by the text). The older .dbt layout of dBase III
// (512-byte blocks, text ended by 0x1A) is read and written too, so that such tables keep
// working as they are.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

namespace krev::table {

namespace fs = std::filesystem;

class MemoFile {
 public:
  enum class Kind { Fpt, Dbt };

  // The bytes of an empty memo file of KIND.
  static std::string empty_file(Kind kind);

  // Opens PATH (already locked through its table); throws TableError when it is damaged.
  MemoFile(const fs::path& path, Kind kind, bool writable);
  ~MemoFile();
  MemoFile(const MemoFile&) = delete;
  MemoFile& operator=(const MemoFile&) = delete;

  const fs::path& path() const { return path_; }

  // The text in block BLOCK; the empty text for block 0. Throws TableError when the block lies
  // outside the file or its length runs past the end.
  std::string read(uint32_t block) const;

  // Stores TEXT and returns its block: in place of OLD when it fits in OLD's blocks, otherwise
  // at the end of the file. The empty text gives block 0 (no memo).
  uint32_t write(uint32_t old, const std::string& text);

  // Empties the file (all memos gone).
  void clear();
  // Writes what was written to disk (the memo file is flushed with its table). Throws TableError.
  void sync();

 private:
  void read_header();
  uint32_t capacity(uint32_t block) const;  // blocks used by the memo in BLOCK

  fs::path path_;
  Kind kind_;
  int fd_ = -1;
  uint32_t block_size_ = 64;
  uint32_t next_free_ = 8;
};

}  // namespace krev::table
