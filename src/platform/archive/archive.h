// Zip archives of folders: backups of data folders and of the home folder, and their restore.
//
// Archives are plain zip (deflate), as 7-Zip's and Info-ZIP's tools read and write them. Every
// function here works in-process; nothing builds a command line. Failures throw ArchiveError,
// whose what() is a message fit for the user and whose kind tells the caller what went wrong.
// Entry names are UTF-8 (names that Windows tools store in code page 437 are translated); while
// a call runs, the calling thread's character type is C.UTF-8, progress callbacks included.
#pragma once
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/value/error.h"

namespace krev::archive {

namespace fs = std::filesystem;

struct ArchiveError : Error {
  enum class Kind {
    missing,      // the archive (or a file to put into one) does not exist
    damaged,      // not a zip archive, truncated, bad checksum, unreadable entry
    cut_short,    // no end-of-archive directory: cut short, or not a zip archive at all
    unsafe,       // an entry would land outside the target folder, or is a link
    unsupported,  // an entry protected by a password or stored by a method we cannot read
    write,        // the archive or an extracted file could not be written (full disk, rights)
    too_large,    // an entry is larger than kMaxEntryBytes
    no_room,      // the entries together would not fit in the free space of the target's disk
  };
  ArchiveError(Kind cause, const std::string& message) : Error(error_kind(cause), message), cause(cause) {}
  Kind cause;

 private:
  static ErrorKind error_kind(Kind cause) {
    switch (cause) {
      case Kind::missing: return ErrorKind::missing;
      case Kind::damaged: case Kind::cut_short: return ErrorKind::damaged;
      case Kind::unsafe: case Kind::too_large: return ErrorKind::refused;
      case Kind::no_room: return ErrorKind::io;
      case Kind::write: return ErrorKind::io;
      case Kind::unsupported: break;
    }
    return ErrorKind::other;
  }
};

// Reported while an operation runs, so that a screen can show what it is doing: once when an
// entry starts (entry_bytes 0) and again after each block of its data. total_bytes counts the
// data of every entry so far, this one included.
struct Progress {
  std::string entry;        // the entry's name in the archive
  uint64_t entry_bytes = 0; // bytes of this entry handled so far
  uint64_t entry_size = 0;  // the entry's whole size, when known (0 otherwise)
  uint64_t total_bytes = 0;
};
using ProgressFn = std::function<void(const Progress&)>;

// The largest entry that test and extract take, well above any real table of the system: a
// larger one (as an archive made to fill the disk holds) is refused before its data is read.
inline constexpr uint64_t kMaxEntryBytes = uint64_t{1} << 30;

// One entry of an archive as listed.
struct Entry {
  std::string name;   // as stored, "/" between elements, a folder's name ends in "/"
  uint64_t size = 0;  // uncompressed size
  bool is_dir = false;
  std::time_t mtime = 0;
};

// Something to put into an archive: a file, stored as NAME, or a folder, stored as NAME and,
// below it, everything it holds (NAME "Parvane" for folder /x/krev02/Parvane gives the entries
// "Parvane/", "Parvane/krevN&A.dbf", ...). An empty NAME for a folder stores its contents at the
// top of the archive. Only regular files and folders are stored; links to folders are not
// followed, sockets and the like are left out.
struct ZipItem {
  fs::path source;
  std::string name;
};

// Writes a new zip archive ARCHIVE of ITEMS. The archive is written to a new file beside
// ARCHIVE, read through once to check it, and only then renamed over ARCHIVE, so an older
// archive of that name stays as it was when anything fails. The archive being written is never
// stored in itself, even when it lies inside a folder being archived. Entries are stored in
// name order within each folder. Throws ArchiveError (missing: an item's source does not exist;
// write: the archive cannot be written).
void write_zip(const fs::path& archive, const std::vector<ZipItem>& items,
               const ProgressFn& progress = {});

// The entries of ARCHIVE in stored order, as its end-of-archive directory lists them. Throws
// ArchiveError (missing, damaged; cut_short for an archive without that directory, whose
// entries are never taken on trust).
std::vector<Entry> list(const fs::path& archive);

// Refuses ENTRIES before anything is unpacked: ArchiveError too_large when one of them is larger
// than MAX_ENTRY, no_room when together they would not fit in the free space of the disk that
// holds the folder TARGET.
void check_sizes(const std::vector<Entry>& entries, const fs::path& target,
                 uint64_t max_entry = kMaxEntryBytes);

// Reads every entry of ARCHIVE in full, checking its data against its checksum; returns the
// entries. Throws ArchiveError (missing, damaged, unsupported, too_large: an entry that says or
// turns out to be larger than MAX_ENTRY) on the first fault.
std::vector<Entry> test(const fs::path& archive, const ProgressFn& progress = {},
                        uint64_t max_entry = kMaxEntryBytes);

// How extract places entries under the target folder.
enum class Paths {
  keep,   // "Parvane/sub/a.dbf" goes to TARGET/Parvane/sub/a.dbf
  strip,  // every file goes to TARGET/<last element of its name>; folder entries are skipped;
          // when two entries share a last element, the later one wins
};

// Extracts ARCHIVE into the folder TARGET (which must exist), overwriting files of the same
// names and leaving its other files in place. Returns the paths written, in archive order.
//
// All or nothing: the archive is first read through whole and every entry checked, and the
// extract is refused with ArchiveError before anything is written when any entry is unsafe
// (an absolute name, a drive letter, a ".." element, a link, a device; or a place on disk under
// TARGET that is a link or a file where a folder is needed), damaged or unsupported, or when
// check_sizes refuses the entries (an entry whose data turns out larger than MAX_ENTRY is
// refused as it is unpacked, too). Names are
// split at "/" and "\" alike. The files are then written into a scratch folder inside TARGET
// and renamed into place only when every one of them was written; on a failure the scratch
// folder is removed and TARGET is left as it was. (A crash in the middle may leave the scratch
// folder, named ".krev-extract-...", behind; it never replaces a file.)
std::vector<fs::path> extract(const fs::path& archive, const fs::path& target, Paths paths,
                              const ProgressFn& progress = {}, uint64_t max_entry = kMaxEntryBytes);

}  // namespace krev::archive
