// An index file: the keys of one key expression over a table, in key order, each with its
// record number. The entries are held in memory while the table is open, in pages of a few
// hundred entries, so that an edit moves a few hundred bytes, not the whole index.
//
// File layout: a base (header and every entry in key order, each part with its checksum),
// then a log of batches, one per flush, each holding the entries added and removed since the
// one before and the table's state at that flush, with its own checksum; then zeros to the end
// of the file, room that a whole write leaves for the log, so that a batch overwrites blocks
// the file already has and its sync writes nothing else. A flush appends one batch; when the
// log would grow past half the base, the whole file is written anew (to a new file renamed
// into place), so that replaying the log on a load stays cheap. The header records the key
// expression, whether the index is unique and the table's fields; the last batch (or the base
// when there is none) records the table's state (write counter, record count, size,
// modification time). An index whose file does not match the table in every point, does not
// parse to its very end (a flush cut short by a crash) or fails a checksum is rebuilt from the
// table, never trusted.
//
// Keys are bytes compared as unsigned characters: text keys as stored, dates as yyyymmdd,
// logicals as T or F, numbers in an order-keeping 8-byte form. A unique index keeps every key
// but shows only the first record (lowest record number) of each key value.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expr/expr.h"
#include "platform/table/dbf.h"

namespace krev::table {

namespace fs = std::filesystem;

// The byte form of a key value (see above); throws TableError for arrays and undefined values.
std::string key_bytes(const Value& v);

// What an index file says about itself, as far as it can be read.
struct IndexHeader {
  std::string key;       // the key expression
  bool unique = false;
};

class Index {
 public:
  // One entry as the index holds it; KEY is valid until the index next changes.
  struct Entry {
    std::string_view key;
    uint32_t recno;
  };

  // Entries collected in any order for a build (assign).
  class Builder {
   public:
    void reserve(size_t n, size_t key_bytes);
    void add(std::string_view key, uint32_t recno);
    size_t size() const { return recs_.size(); }

   private:
    friend class Index;
    std::string bytes_;
    std::vector<uint32_t> ends_;
    std::vector<uint32_t> recs_;
  };

 private:
  struct Page {
    std::string bytes;           // the keys one after the other
    std::vector<uint32_t> ends;  // where each key ends in BYTES
    std::vector<uint32_t> recs;
    size_t size() const { return recs.size(); }
    std::string_view key(size_t i) const {
      size_t a = i == 0 ? 0 : ends[i - 1];
      return std::string_view(bytes.data() + a, ends[i] - a);
    }
    Entry entry_at(size_t i) const { return Entry{key(i), recs[i]}; }
    void insert(size_t at, std::string_view key, uint32_t recno);
    void erase(size_t at);
  };

 public:
  // A position in key order. Valid until the index next changes.
  class It {
   public:
    It() = default;
    Entry operator*() const { return ix_->pages_[page_].entry_at(pos_); }
    struct Arrow {
      Entry e;
      const Entry* operator->() const { return &e; }
    };
    Arrow operator->() const { return Arrow{**this}; }
    It& operator++();
    It& operator--();
    It operator++(int) { It t = *this; ++*this; return t; }
    It operator--(int) { It t = *this; --*this; return t; }
    bool operator==(const It& o) const { return page_ == o.page_ && pos_ == o.pos_; }

   private:
    friend class Index;
    It(const Index* ix, size_t page, size_t pos) : ix_(ix), page_(page), pos_(pos) {}
    const Index* ix_ = nullptr;
    size_t page_ = 0;
    size_t pos_ = 0;
  };

  // An index of KEY on the table DBF, kept in file PATH. Compiles the key: a plain list of text
  // or date fields joined by "+" is read straight from the record; anything else goes through
  // the expression evaluator. Throws TableError when the key is not an expression.
  Index(fs::path path, std::string key, bool unique, const DbfFile& dbf);
  ~Index();
  Index(const Index&) = delete;
  Index& operator=(const Index&) = delete;

  // Reads the header of an index file; nullopt when it is missing or not one of ours.
  static std::optional<IndexHeader> read_header(const fs::path& path);

  const fs::path& path() const { return path_; }
  const std::string& key_text() const { return key_; }
  bool unique() const { return unique_; }
  bool dirty() const { return dirty_; }
  uint64_t version() const { return version_; }  // changes whenever an entry is added or removed
  size_t size() const { return count_; }

  // The key of a record: REC holds its bytes, ENV evaluates expressions over it.
  std::string key_of(std::string_view rec, const expr::Env& env) const;
  bool needs_env() const { return !plain_; }

  // Loads the entries from the file when it was written for DBF's present state; false (and
  // nothing loaded) when it is missing, damaged, foreign or stale.
  bool load(const DbfFile& dbf);
  // Brings the file up to date with the entries and the table state STATE: appends the changes
  // since the last save as one batch, or writes the whole file anew (a new file renamed into
  // place, synced) after a build, when the log has grown long or when the file is not the one
  // last written. An appended batch is durable only after sync(), so that a flush can write
  // every index file before it waits for any. Throws TableError when the file cannot be
  // written; the next save then writes the whole file.
  void save(const TableState& state);
  void sync();
  // The table state the file was last written or read for.
  const TableState& saved_state() const { return saved_state_; }
  // Bytes written to the file by this object so far (for tests of what a flush writes).
  uint64_t bytes_written() const { return bytes_written_; }

  // Changes in memory; the next save writes them. assign takes all entries at once (the same
  // entry given twice is kept once) and sorts them in n log n without reading keys out of place
  // more than once per 32 bytes; insert of an entry present and erase of one absent do nothing.
  void assign(Builder&& entries);
  void insert(std::string_view key, uint32_t recno);
  void erase(std::string_view key, uint32_t recno);
  void clear();

  It begin() const { return It(this, 0, 0); }
  It end() const { return It(this, pages_.size(), 0); }
  It lower_bound(std::string_view key) const { return lower_bound(key, 0); }
  It find(std::string_view key, uint32_t recno) const;

  // For a unique index: whether IT is the first entry of its key value.
  bool shown(It it) const;

 private:
  It lower_bound(std::string_view key, uint32_t recno) const;
  void note(char op, std::string_view key, uint32_t recno);
  void write_whole(const TableState& state);
  bool append_batch(const std::string& batch);
  void close_sync_fd();

  fs::path path_;
  std::string key_;
  bool unique_;
  uint64_t fields_sig_ = 0;
  bool plain_ = false;
  std::vector<std::pair<int, int>> slices_;  // offset, length of each field of a plain key
  expr::Expr expr_;

  std::vector<Page> pages_;
  size_t count_ = 0;

  bool dirty_ = false;
  uint64_t version_ = 0;

  // What the file holds: its generation (a number drawn for each whole write), where its log
  // ends (zeros follow to the end of the file), its size, how long its base and log are, and
  // the changes not yet written.
  bool whole_ = true;  // the next save writes the whole file
  uint64_t generation_ = 0;
  uint64_t log_end_ = 0;
  uint64_t file_size_ = 0;
  uint64_t base_bytes_ = 0;
  uint64_t log_bytes_ = 0;
  std::string pending_;  // encoded changes since the last save
  uint32_t pending_n_ = 0;
  TableState saved_state_;
  uint64_t bytes_written_ = 0;
  int sync_fd_ = -1;  // the file of an appended batch not yet synced
};

}  // namespace krev::table
