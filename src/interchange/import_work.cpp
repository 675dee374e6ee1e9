#include "interchange/import_work.h"

#include <sstream>
#include <vector>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/errors.h"
#include "platform/value/text.h"

namespace krev::interchange {

namespace {

constexpr LiveTable kAll[] = {LiveTable::na, LiveTable::notes, LiveTable::trans, LiveTable::lines};
constexpr const char* kWorkStem[] = {"kr_imw_na", "kr_imw_nt", "kr_imw_tr", "kr_imw_pa"};
constexpr const char* kLiveStem[] = {"krevN&A", "krevnt", "krevtr", "krevpa"};

size_t at(LiveTable t) { return static_cast<size_t>(t); }

// The live table's index files, which a replaced table makes stale.
std::vector<std::string> live_indexes(LiveTable t) {
  if (t == LiveTable::na) return {"krevN&A1.idx", "krevN&A2.idx", "krevN&A3.idx"};
  return {std::string(kLiveStem[at(t)]) + ".idx"};
}

// Removes every file of FOLDER whose name begins with the work set's prefix, except the journal
// itself: work tables, their index files, a journal's temporary file.
void remove_work_files(const fs::path& folder) {
  std::vector<std::string> names;
  if (os::current().list(folder, names) != 0) throw os::file_error(folder, "list", errno);
  for (const std::string& n : names)
    if (ascii_lower(n).rfind("kr_imw", 0) == 0 && n != kJournalFile) os::remove_file(folder / n);
}

// The journal's text: one line per table, "work<TAB>live", then "end".
std::string journal_text() {
  std::string s;
  for (LiveTable t : kAll) s += work_file(t) + "\t" + live_file(t) + "\n";
  return s + "end\n";
}

// Does what the journal names: each work table still there replaces its live table, whose
// index files go; then the work index files and the journal go.
void apply_journal(const fs::path& folder) {
  for (LiveTable t : kAll) {
    const fs::path work = folder / work_file(t);
    struct stat st {};
    if (os::current().lstat(work, st) == 0) os::rename_durably(work, folder / live_file(t));
    for (const std::string& ix : live_indexes(t))
      if (auto p = os::find_nocase(folder, ix)) os::remove_file(*p);
  }
  remove_work_files(folder);
  os::remove_file(folder / kJournalFile);
  os::sync_parent(folder / kJournalFile);
}

bool journal_complete(const fs::path& folder) {
  try {
    return os::read_file(folder / kJournalFile) == journal_text();
  } catch (const os::FileError&) {
    return false;
  }
}

}  // namespace

std::string live_file(LiveTable t) { return std::string(kLiveStem[at(t)]) + ".dbf"; }
std::string work_file(LiveTable t) { return std::string(kWorkStem[at(t)]) + ".dbf"; }

Pending finish_pending_import(const fs::path& folder) {
  struct stat st {};
  if (os::current().lstat(folder / kJournalFile, st) == 0) {
    if (journal_complete(folder)) {
      apply_journal(folder);
      return Pending::finished;
    }
    // A journal is written whole or not at all; one that does not read as ours was never in
    // force, so nothing of it is done.
    os::remove_file(folder / kJournalFile);
  }
  std::vector<std::string> names;
  if (os::current().list(folder, names) != 0) throw os::file_error(folder, "list", errno);
  bool any = false;
  for (const std::string& n : names) any = any || ascii_lower(n).rfind("kr_imw", 0) == 0;
  if (!any) return Pending::none;
  remove_work_files(folder);
  return Pending::undone;
}

std::string settle_pending_import(const fs::path& folder) noexcept {
  try {
    finish_pending_import(folder);
    return "";
  } catch (const std::exception& e) {
    return e.what();
  }
}

ImportWork::ImportWork(fs::path folder) : folder_(std::move(folder)) {
  finish_pending_import(folder_);
  try {
    for (LiveTable t : kAll) {
      const auto live = os::find_nocase(folder_, live_file(t));
      if (!live) throw table::TableMissing("The table " + live_file(t) + " is not in the folder.");
      if (table::in_use(*live)) throw table::TableBusy("The table " + live_file(t) + " is in use.");
      os::copy_file(*live, path(t));
    }
  } catch (...) {
    try {
      remove_work_files(folder_);
    } catch (const os::FileError&) {
    }
    throw;
  }
}

ImportWork::~ImportWork() {
  if (committed_) return;
  try {
    remove_work_files(folder_);
  } catch (const os::FileError&) {
    // Left for finish_pending_import, which removes them at the next open.
  }
}

fs::path ImportWork::path(LiveTable t) const { return folder_ / work_file(t); }

fs::path ImportWork::index_path(LiveTable t, const std::string& suffix) const {
  return folder_ / (std::string(kWorkStem[at(t)]) + suffix + ".idx");
}

void ImportWork::commit() {
  // The work index files are not carried over: the live tables' own are rebuilt from their keys.
  for (LiveTable t : kAll)
    for (const char* s : {"", "1", "2", "3"}) os::remove_file(index_path(t, s));
  os::write_atomic(folder_ / kJournalFile, journal_text());
  os::sync_parent(folder_ / kJournalFile);
  committed_ = true;  // from here on the import counts as done: the next open finishes it
  apply_journal(folder_);
}

}  // namespace krev::interchange
