// An open table with its index files, controlling order, filter and record pointer: the xBase
// model the screens work in. A Table lives in a work area (workareas.h) under an alias.
//
// Reading: the record pointer stands on one record (recno()) or past the end (eof(); recno() is
// then reccount() + 1 and every field reads blank). Field values come back typed (text with its
// trailing blanks, number, date, logical; a memo as its text). Movement (go_top, go_bottom,
// skip, seek) follows the controlling order (0 = record order) and passes over records that the
// filter rejects and, when deleted records are hidden, over records marked for deletion; go_to
// goes to a record number whatever the filter says.
//
// Writing: replace, append_blank, append, delete_record and recall write the record at once
// and keep every open index current. In shared mode each write holds the table's write lock,
// rereads the record and changes only the fields given, so two users updating the same table
// lose nothing; a change made by another user is seen by the next movement.
//
// Seeking follows the comparison rule of the environment: a key matches every index key that
// it begins with, so "SM" finds the first key beginning with "SM" and the empty key the first
// record.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/expr/expr.h"
#include "platform/table/dbf.h"
#include "platform/table/errors.h"
#include "platform/table/field.h"
#include "platform/table/index.h"

namespace krev {
class Vars;
}

namespace krev::table {

namespace fs = std::filesystem;

class WorkAreas;

// An index file to open with a table. KEY is needed only to build an index file that is
// missing or unreadable; an existing one carries its own key.
struct IndexSpec {
  fs::path path;
  std::string key{};    // empty: take it from the file (or from standard_index_key)
  bool unique = false;
};

// The key expression of the system's own index files by file name ("krevN&A1.idx" ...), so
// that one that is missing or damaged can be rebuilt; nullopt for any other name.
std::optional<IndexSpec> standard_index_key(const std::string& file_name);

class Table : public expr::Env {
 public:
  // Opens the table at PATH (its extension given) shared or exclusive, under ALIAS. AREAS, when
  // given, resolves "alias->field" in expressions and provides the program's variables. Throws
  // TableMissing, TableBusy or TableError; nothing on disk changes when it throws.
  Table(const fs::path& path, bool exclusive, std::string alias, WorkAreas* areas = nullptr);
  ~Table() override;  // flushes; errors are swallowed, so call close() to see them
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  // Makes every write so far durable: the table first (its date of last change brought up to
  // date), then each open index file whose entries or recorded table state are behind, by one
  // batch appended to its log (or the whole file after a build). In shared mode it holds the
  // write lock meanwhile. close() also releases the table.
  void flush();
  void close();

  const fs::path& path() const { return dbf_->path(); }
  const std::string& alias() const { return alias_; }
  bool exclusive() const { return dbf_->exclusive(); }
  const Structure& fields() const { return dbf_->fields(); }
  int field_index(const std::string& name) const { return dbf_->field_index(name); }
  int record_size() const { return dbf_->record_size(); }
  uint32_t reccount();

  // Index files. open_index attaches an index file: one whose file matches the table is read,
  // one that is stale, damaged or foreign is rebuilt (from its own key, DESC's key or the
  // standard key of its name); a missing one is built when its key is known, otherwise
  // TableMissing. The first index opened becomes the controlling order.
  void open_index(const IndexSpec& desc);
  // Builds a new index file of KEY, attaches it and makes it the controlling order.
  void index_on(const std::string& key, const fs::path& file, bool unique = false);
  void close_indexes();
  void reindex();  // rebuilds every open index from the table
  int index_count() const { return static_cast<int>(indexes_.size()); }
  const Index& index(int n) const { return *indexes_.at(static_cast<size_t>(n - 1)); }  // from 1
  int order() const { return order_; }
  void set_order(int n);  // 0 = record order; keeps the record pointer

  // Filter and deleted records.
  void set_filter(const std::string& expression);  // "" clears; throws TableError when it does not compile
  const std::string& filter() const { return filter_text_; }
  void set_hide_deleted(bool hide) { hide_deleted_ = hide; }
  bool hide_deleted() const { return hide_deleted_; }

  // The record pointer.
  long recno() const override { return static_cast<long>(recno_); }
  bool eof() const { return eof_; }
  bool bof() const { return bof_; }
  void go_top();
  void go_bottom();
  void skip(long n = 1);
  void go_to(uint32_t recno);  // out of range: past the end
  void go_past_end();
  // Seeks KEY (a text as a prefix, or a number, date or logical) on the controlling order:
  // true and on the first matching record, or false and past the end (SOFT: on the first
  // record after where the key would stand, past the end when there is none). With no
  // controlling order it throws TableError.
  bool seek(const Value& key, bool soft = false);
  bool found() const { return found_; }
  // The key of the current record on the controlling order ("" without one or past the end).
  std::string current_key() const;
  // Whether the current record passes the filter and the deleted setting.
  bool visible();

  // Fields of the current record.
  Value get(const std::string& field) const;  // throws TableError for an unknown field
  Value get(int i) const;                     // by position from 0
  std::string raw() const { return rec_; }    // the record's bytes, deletion mark first
  std::string_view record() const { return rec_; }  // the same without a copy, valid until the next movement or write
  bool deleted() const override { return !eof_ && !rec_.empty() && rec_[0] == '*'; }

  void replace(const std::string& field, const Value& v);
  void replace(const std::vector<std::pair<std::string, Value>>& values);
  // The same with fields named by position from 0 (field_index), for loops that resolve their
  // fields once; throws TableError for a position out of range.
  void replace_at(const std::vector<std::pair<int, Value>>& values);
  void append_blank();  // a blank record, which becomes the current one
  void append(const std::vector<std::pair<std::string, Value>>& values);
  void append_raw(const std::string& rec, const std::vector<std::string>& memos = {});  // bytes of this layout
  void delete_record();
  void recall();

  // Removes the records marked for deletion (exclusive use): the table is written anew and
  // renamed into place, the open indexes rebuilt; the pointer goes to the first record.
  void pack();
  // Removes every record (exclusive use).
  void zap();

  // expr::Env over the current record.
  std::optional<Value> field(const std::string& alias, const std::string& name) const override;
  std::optional<Value> variable(const std::string& name) const override;
  uint64_t layout_id() const override { return layout_id_; }
  int slot(const std::string& alias, const std::string& name) const override;
  std::optional<Value> field_at(int slot) const override;
  bool text_at(int slot, std::string_view& out) const override { return text_in(rec_, slot, out); }

  // A view of text field SLOT in record bytes REC; false for other types and other aliases.
  bool text_in(std::string_view rec, int slot, std::string_view& out) const;

  // The value of field I in record bytes REC (memo texts read from the memo file).
  Value value_in(std::string_view rec, int i) const;
  WorkAreas* areas() const { return areas_; }

 private:
  class RecEnv;
  void sync();                  // sees other users' writes (shared mode)
  void sync_checked();          // the same, and a file cut under us is reported (TableError)
  void rebuild(Index& ix);
  void rebuild_all();
  void rebuild_these(const std::vector<Index*>& indexes);
  void resync_after_failed_write();  // indexes and record buffer as the file now stands
  void load(uint32_t recno);    // reads a record, or the blank record past the end
  void set_eof();
  // Tests RECNO where the file holds it and makes it the current record only when it passes
  // (a record the filter rejects is never copied).
  bool passes(uint32_t recno);
  bool accepts(std::string_view rec, uint32_t recno);  // the filter and deleted test of REC
  Index* ctl() const { return order_ > 0 ? indexes_[order_ - 1].get() : nullptr; }
  Index::It position(Index& ix);  // the current record's entry in IX
  std::vector<std::string> keys_of(std::string_view rec, uint32_t recno) const;
  // Which open indexes a write of the fields VALUES can move: those whose key text names one
  // of them (a key that names none of them is the same before and after the write).
  std::vector<bool> keys_touched(const std::vector<std::pair<int, Value>>& values) const;
  struct KeyNames {
    const Index* index = nullptr;
    std::string key;
    std::vector<std::string> names;
  };
  mutable std::vector<KeyNames> key_names_;  // by the place of each open index
  void write_fields(const std::vector<std::pair<int, Value>>& values);
  std::vector<std::pair<int, Value>> resolve(const std::vector<std::pair<std::string, Value>>& v) const;
  void encode_into(std::string& rec, int i, const Value& v);
  void require_exclusive(const char* what) const;

  std::unique_ptr<DbfFile> dbf_;
  std::string alias_;
  WorkAreas* areas_;
  std::vector<std::unique_ptr<Index>> indexes_;
  int order_ = 0;
  std::string filter_text_;
  std::optional<expr::Expr> filter_;
  bool hide_deleted_ = false;
  uint32_t recno_ = 1;
  bool eof_ = true;
  bool bof_ = true;
  bool found_ = false;
  std::chrono::steady_clock::time_point length_checked_{};  // when sync_checked last looked
  std::string rec_;
  std::string blank_;
  mutable std::vector<std::pair<std::string, std::string>> foreign_;  // alias, field of later slots
  std::optional<Value> foreign_at(int slot) const;
  uint64_t layout_id_ = 1;
};

}  // namespace krev::table
