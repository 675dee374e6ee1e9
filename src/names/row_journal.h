// The row journal of a change that spans several tables (the N&A editor's save): before the
// first row is written, the rows that the change may write and the record counts of their tables
// are kept in a journal file of the data folder, written whole, flushed and renamed into place.
// The change then writes its rows; when it is done, its tables are flushed to disk and the
// journal removed. A change that fails (an error unwinding out of it) is rolled back from the
// journal at once; one cut short by a crash or a kill leaves the journal behind, and the next
// recover() puts every kept row back. Either way the tables end as they were before the change
// or as the change left them, never in between.
//
// Kept rows are restored field by field for the character fields and the deletion mark (a
// change under a journal writes nothing else); rows appended by the change become blank rows
// marked for deletion (in the notes table free rows, member code "......").
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace krev::table {
class Table;
}

namespace krev::names {

namespace fs = std::filesystem;

inline constexpr const char* kSaveJournalName = "krevsave.jnl";

class RowJournal {
 public:
  explicit RowJournal(fs::path file) : file_(std::move(file)) {}

  // Takes part T (its record count now) and keeps row RECNO's image; a row kept once stays as
  // first kept. Rows beyond the record count are not kept (they are appended ones).
  void track(table::Table& t);
  void keep(table::Table& t, uint32_t recno);

  // Writes the journal file (to a new file, flushed, then renamed into place). Throws
  // os::FileError; the tables are not touched before this succeeds.
  void begin();
  // Flushes every table taking part and removes the journal. Throws when a flush fails (the
  // journal then stays).
  void commit();
  // Puts every kept row back, turns appended rows into free deleted rows, flushes the tables and
  // removes the journal. Throws when that fails (the journal then stays for recover()).
  void roll_back();

  size_t rows_kept() const;

  // Finds the table of a journal entry by its file name (lower case compared), as the caller has
  // it open; nullptr when it is not open (recover then opens it exclusively itself).
  using TableFinder = std::function<table::Table*(const std::string& file_name)>;
  // When FOLDER holds a journal left by a change cut short, puts its rows back, flushes, removes
  // it and answers true; a journal file that is not whole (no change had started) is removed.
  // Throws the table store's errors when a table cannot be opened or written.
  static bool recover(const fs::path& folder, const TableFinder& find);

 private:
  struct Part {
    table::Table* t;
    uint32_t count;
    std::map<uint32_t, std::string> rows;  // recno -> raw record bytes
  };
  fs::path file_;
  std::vector<Part> parts_;
  bool begun_ = false;

  Part& part_of(table::Table& t);
};

}  // namespace krev::names
