// All or nothing across the four tables an import writes (krevN&A, krevnt, krevtr, krevpa).
//
// The import never writes a live table. ImportWork copies each of them to a private work table
// beside it (kr_imw_na.dbf, kr_imw_nt.dbf, kr_imw_tr.dbf, kr_imw_pa.dbf); the importers and the
// replacement change only those. commit() then writes the journal kr_imw.jnl, which names each
// work table and the live table it replaces, makes it durable, renames every work table over its
// live table, removes the live tables' index files (rebuilt from their keys when next opened)
// and removes the journal.
//
// A crash or an error at any moment leaves one of two states, both settled by
// finish_pending_import at the next open of the folder (and at the next visit of the import
// screen): without a journal, no live table has changed and the work tables are removed (the
// import did not happen); with a journal, the renames it names that are not yet done are done
// (the import happened whole).
#pragma once
#include <filesystem>
#include <string>

namespace krev::interchange {

namespace fs = std::filesystem;

inline constexpr const char* kJournalFile = "kr_imw.jnl";

// The live tables an import writes.
enum class LiveTable { na = 0, notes = 1, trans = 2, lines = 3 };

class ImportWork {
 public:
  // Settles anything left by an earlier import, then copies the four live tables of FOLDER to
  // their work tables. Throws krev::Error (a live table missing, busy or unreadable, a full disk)
  // with no work table left behind.
  explicit ImportWork(fs::path folder);
  // Removes the work tables unless commit() has run: the import leaves no trace.
  ~ImportWork();
  ImportWork(const ImportWork&) = delete;
  ImportWork& operator=(const ImportWork&) = delete;

  const fs::path& folder() const { return folder_; }
  // The work table that stands for T (its .dbf file), and the place of a work index file of it
  // (SUFFIX "1" gives kr_imw_na1.idx).
  fs::path path(LiveTable t) const;
  fs::path index_path(LiveTable t, const std::string& suffix = "") const;

  // Puts the work tables in place of the live ones, as described above. Every table and index
  // file of the work set must be closed. Throws krev::Error when the journal cannot be written
  // (nothing changed) or a rename fails (the next open finishes it).
  void commit();
  bool committed() const { return committed_; }

 private:
  fs::path folder_;
  bool committed_ = false;
};

// The live table's file name ("krevN&A.dbf") and work table's file name ("kr_imw_na.dbf").
std::string live_file(LiveTable t);
std::string work_file(LiveTable t);

// What finish_pending_import found.
enum class Pending { none, finished, undone };

// Settles an import left unfinished in FOLDER: completes the renames of a journal (finished), or
// removes work tables that no journal names (undone); none when there was nothing. Throws
// os::FileError when a rename or a removal fails.
Pending finish_pending_import(const fs::path& folder);
// The same for the folder's open, which must not fail for it: answers "" or the reason it could
// not be settled (the import screen tries again and says so).
std::string settle_pending_import(const fs::path& folder) noexcept;

}  // namespace krev::interchange
