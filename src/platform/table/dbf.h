// One open .dbf file: its header, field descriptors, records and memo file, and the OS locks
// through which several processes share it.
//
// Layout: the dBase III header (version, last-update date, record count, header and record
// sizes), 32-byte field descriptors ended by 0x0D, the records (a deletion mark " " or "*" and
// the field bytes) and the end-of-file mark 0x1A. Tables we write carry version 0x03, or 0xF5
// with an .fpt memo file; tables of other dBase programs (dBase III/IV, FoxPro, their older
// layouts) open as they are, with their memo file .fpt or .dbt.
//
// Crash safety: a record is written in place; an appended record and the end-of-file mark are
// written before the header's record count, so a crash loses at most the record being written
// and leaves a table that every reader opens. A header field this system keeps (bytes 16-19,
// reserved for multi-user use in the dBase header) counts the writes: in shared use every write
// (after its record), so another process's change is seen at once; in exclusive use, where no
// other process can look, the first write after each sync (before its record) and every
// append, so that an index saved at the sync is known to be stale. A plain update in exclusive
// use thus writes its record and nothing else. The date of last change is brought up to date
// once per run of writes, at the sync or when the file is closed.
//
// Reading: the file is mapped into memory and records are read where the page cache holds
// them, so what another user writes is seen at once; records past the mapped length (another
// user's appends) remap it, and when mapping fails, a read-ahead window of whole records is
// read instead. A table is never cut shorter while another user has it open (emptying and
// packing need exclusive use); should a program outside this system do so, the next movement
// sees the new header and maps the shorter file.
//
// Locks: an open holds a shared (or, for exclusive use, an exclusive) open-file-description lock
// on one byte past any real data; a conflicting open fails at once with TableBusy. Writes of a
// shared table take a second lock for the time of the write (record, memo and header together).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/table/field.h"
#include "platform/table/memo.h"

namespace krev::table {

namespace fs = std::filesystem;

// What identifies the table's content at one moment; an index records it.
struct TableState {
  uint32_t writes = 0;     // the write counter of the header
  uint32_t reccount = 0;
  uint64_t size = 0;       // file size
  int64_t mtime_ns = 0;    // modification time
  bool operator==(const TableState&) const = default;
};

// Whether the table at PATH is open anywhere (in this process or another); false when there
// is no such file.
bool in_use(const fs::path& path);

class DbfFile {
 public:
  // Creates a new empty table at PATH (and its .fpt when a field is a memo), replacing any file
  // of that name in one step. Throws TableBusy when another user has the old table open,
  // TableError for a wrong field list or a failed write.
  static void create(const fs::path& path, const Structure& fields);

  // Opens PATH shared or exclusive. Throws TableMissing when there is no such file, TableBusy
  // when it is held, TableError when it is damaged or of an unknown layout. Nothing on disk
  // changes on any failure.
  DbfFile(const fs::path& path, bool exclusive);
  ~DbfFile();
  DbfFile(const DbfFile&) = delete;
  DbfFile& operator=(const DbfFile&) = delete;

  const fs::path& path() const { return path_; }
  std::string name() const { return path_.filename().string(); }
  bool exclusive() const { return exclusive_; }
  bool writable() const { return writable_; }
  const Structure& fields() const { return fields_; }
  int field_index(const std::string& name) const;  // -1 when there is none; any letter case
  int record_size() const { return reclen_; }
  uint32_t reccount() const { return count_; }
  bool has_memo() const { return memo_ != nullptr; }
  MemoFile* memo() { return memo_.get(); }

  // Rereads the header; true when another process has written since we last looked. The
  // header is read where the mapping shows it (no system call), or from the file when FROM_FILE
  // is set (a write under the write lock does so) or the file is not mapped. Before it reads the
  // mapping it checks, at most once in a tenth of a second, that the file is not shorter than
  // its records (check_length), since a mapping read past the end of a cut file stops the
  // program.
  bool refresh(bool from_file = false);
  TableState state() const;
  // Throws TableError when the file on disk is shorter than its header's records need (another
  // program cut it while it was open here); nothing changes.
  void check_length() const;
  // Whether the file open here is still the one that PATH names (a rename over it says not).
  bool at_its_path() const;

  // Reads record RECNO (1 .. reccount) into REC, which is resized to the record size.
  void read(uint32_t recno, std::string& rec);
  // The bytes of record RECNO (1 .. reccount) where they are held, without a copy; valid until
  // the next call on this file.
  std::string_view view(uint32_t recno);

  // Scoped write: in shared mode holds the write lock and has refreshed the header. Every
  // write below must happen inside one.
  class WriteScope {
   public:
    explicit WriteScope(DbfFile& f);
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;
    bool others_wrote() const { return others_wrote_; }

   private:
    DbfFile& f_;
    bool others_wrote_ = false;
  };

  // Writes record RECNO in place (a WriteScope must be held).
  void write(uint32_t recno, const std::string& rec);
  // Appends REC and returns its record number (a WriteScope must be held).
  uint32_t append(const std::string& rec);
  // Appends the records RECS (whole records of this layout, one after the other) with one write
  // of the records and the end-of-file mark, then the header; returns the new record count (a
  // WriteScope must be held). For filling a new table: a crash loses the whole batch at most.
  uint32_t append_records(std::string_view recs);
  // Removes every record and empties the memo file (exclusive use only).
  void zap();
  // Brings the date of last change up to date after writes, writes any buffered data to disk
  // and ends the run of writes (the next write is counted again). Throws TableError when the
  // data cannot be written; the run then goes on.
  void sync();

 private:
  void parse_header(const std::string& h, uint64_t size);
  void write_header();  // record count and write counter
  void count_write();   // the write counter alone
  void stamp();         // the date of last change, when there were writes since
  void check_write() const;
  void remap();  // maps the file at its present size (or nothing when that fails)
  void unmap();

  fs::path path_;
  int fd_ = -1;
  bool exclusive_ = false;
  bool writable_ = true;
  unsigned char head_[32] = {};
  Structure fields_;
  uint16_t hdrlen_ = 0;
  uint16_t reclen_ = 0;
  uint32_t count_ = 0;
  uint32_t writes_ = 0;
  int64_t length_seen_ms_ = 0;  // when guard_length last looked (coarse monotonic clock, ms)
  void guard_length();  // check_length at most once in a tenth of a second
  std::unique_ptr<MemoFile> memo_;
  int write_depth_ = 0;
  bool run_open_ = false;   // written since the last sync, and counted
  bool stamp_due_ = false;  // written since the date was last brought up to date
  bool has_memo_field_ = false;

  // The file mapped read-only from its start (nullptr when not mapped).
  char* map_ = nullptr;
  size_t map_len_ = 0;
  uint64_t readahead_to_ = 0;  // where a sequential read next asks the kernel to read ahead

  // Read-ahead window of whole records, where the mapping does not reach.
  std::string cache_;
  uint32_t cache_first_ = 0;  // record number of the first cached record; 0 = empty
  uint32_t cache_n_ = 0;
  uint32_t last_read_ = 0;
};

}  // namespace krev::table
