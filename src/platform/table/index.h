// An index file: the keys of one key expression over a table, in key order, each with its
// record number. The whole index is held in memory while the table is open and written to its
// file on flush and close. The file records the key expression, whether the index is unique,
// the table it belongs to and the table's state when it was written (write counter, record
// count, size, modification time), and a checksum of its entries; an index whose file does not
// match the table in every point is rebuilt from the table, never trusted.
//
// Keys are bytes compared as unsigned characters: text keys as stored, dates as yyyymmdd,
// logicals as T or F, numbers in an order-keeping 8-byte form. A unique index keeps every key
// but shows only the first record (lowest record number) of each key value.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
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
  struct Entry {
    std::string key;
    uint32_t recno;
    bool operator<(const Entry& o) const {
      int c = key.compare(o.key);
      return c != 0 ? c < 0 : recno < o.recno;
    }
  };
  using Entries = std::set<Entry>;
  using It = Entries::const_iterator;

  // An index of KEY on the table DBF, kept in file PATH. Compiles the key: a plain list of text
  // or date fields joined by "+" is read straight from the record; anything else goes through
  // the expression evaluator. Throws TableError when the key is not an expression.
  Index(fs::path path, std::string key, bool unique, const DbfFile& dbf);

  // Reads the header of an index file; nullopt when it is missing or not one of ours.
  static std::optional<IndexHeader> read_header(const fs::path& path);

  const fs::path& path() const { return path_; }
  const std::string& key_text() const { return key_; }
  bool unique() const { return unique_; }
  bool dirty() const { return dirty_; }
  uint64_t version() const { return version_; }  // changes whenever an entry is added or removed
  size_t size() const { return entries_.size(); }

  // The key of a record: REC holds its bytes, ENV evaluates expressions over it.
  std::string key_of(std::string_view rec, const expr::Env& env) const;
  bool needs_env() const { return !plain_; }

  // Loads the entries from the file when it was written for DBF's present state; false (and
  // nothing loaded) when it is missing, damaged, foreign or stale.
  bool load(const DbfFile& dbf);
  // Writes the entries and DBF's present state to the file (a new file renamed into place).
  void save(const DbfFile& dbf);

  void assign(std::vector<Entry> entries);  // all entries at once (any order)
  void insert(const std::string& key, uint32_t recno);
  void erase(const std::string& key, uint32_t recno);
  void clear();

  It begin() const { return entries_.begin(); }
  It end() const { return entries_.end(); }
  It lower_bound(const std::string& key) const { return entries_.lower_bound(Entry{key, 0}); }
  It find(const std::string& key, uint32_t recno) const { return entries_.find(Entry{key, recno}); }

  // For a unique index: whether IT is the first entry of its key value.
  bool shown(It it) const;

 private:
  fs::path path_;
  std::string key_;
  bool unique_;
  uint64_t fields_sig_ = 0;
  bool plain_ = false;
  std::vector<std::pair<int, int>> slices_;  // offset, length of each field of a plain key
  expr::Expr expr_;
  Entries entries_;
  bool dirty_ = false;
  uint64_t version_ = 0;
};

}  // namespace krev::table
