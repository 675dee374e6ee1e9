// The folder manager's work on disk: making a data folder from the skeleton, copying, deleting,
// backing up and restoring one (or the home folder), all in-process. The texts catalogue
// kr_texts of the home folder stays in step: a data folder's backup holds the catalogue, its
// restore brings the catalogue back merged with the rows it had, a copy copies the folder's rows.
//
// What every operation keeps:
// - It works only on the folder it names: a direct sub-folder of the home folder (or the home
//   folder itself for backup and restore) that is a real folder, not a link, and whose name keeps
//   the folder-name rule (1 to 8 of A-Z and 0-9, letters in any case on disk). Files are taken
//   from that folder's top level only; nothing outside it is deleted or overwritten.
// - Everything that can fail is done beside the folder first, in a scratch folder of the home
//   folder named ".krev-..." (never listed): the folder itself changes only when that work is
//   complete. A failure throws FolderError and leaves folders, archives and the catalogue as
//   they were.
// - Every table must be closed by the caller first.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/value/error.h"

namespace krev::shell {

namespace fs = std::filesystem;

// A refused or failed operation. what() is the bottom-row message, " Error: ...  <Any key>".
struct FolderError : Error {
  explicit FolderError(const std::string& what) : Error(ErrorKind::other, what) {}
};

inline constexpr const char* kNameRuleError =
    " Error: folder names can only contain A-Z and 0-9!  <Any key>";
inline constexpr const char* kSkeletonArchive = "kr_skel.zip";
inline constexpr const char* kFirstFolder = "Parvane";

// The folder-name rule: 1 to 8 characters, each a capital A-Z or a digit (a name read from disk
// is compared in capitals by the callers).
bool folder_name_ok(const std::string& name);

// The sub-folders of HOME in capitals, sorted by those names; the scratch folders ".krev-..."
// are left out, every other sub-folder (whatever its name) is listed.
std::vector<std::string> list_folders(const fs::path& home);

// The sub-folder of HOME called NAME in any letter case, as it is on disk; nullopt when none.
std::optional<fs::path> find_folder(const fs::path& home, const std::string& name);

// The folder NAME as an operation may use it: the name keeps the rule and a real folder of that
// name is under HOME. Throws FolderError otherwise.
fs::path operable_folder(const fs::path& home, const std::string& name);

// Whether FOLDER holds the N&A table krevN&A.dbf.
bool has_na_table(const fs::path& folder);
// " <NAME> is not a valid krev folder.  Cannot proceed!   <Any key>"
std::string not_valid_message(const std::string& name);

// Makes NAME (a new name or an existing folder's) from the skeleton archive kr_skel.zip of
// HOME. The skeleton is unpacked into a scratch folder first; only then is an existing folder
// emptied of its files and filled, or a new folder put in place. Answers the folder made.
fs::path make_folder(const fs::path& home, const std::string& name);

// Copies the files of data folder FROM into the new folder TO (which must not exist in any letter
// case, listed or not) and appends a copy of FROM's catalogue rows for TO, deletion marks kept.
fs::path copy_folder(const fs::path& home, const std::string& from, const std::string& to);

// Deletes data folder NAME with everything in it. Its catalogue rows stay.
void delete_folder(const fs::path& home, const std::string& name);

// Backs up data folder FOLDER ("" for the home folder) into the zip archive ARCHIVE (its folder
// is made when missing). A data folder's archive holds its files and the home folder's
// catalogue files kr_texts.*; the home folder's holds the home folder's files. The new archive
// is written beside ARCHIVE and replaces it only when complete and read back clean. DISPLAY is
// the archive's name as the user reads it, for messages.
void backup_folder(const fs::path& home, const std::string& folder, const fs::path& archive,
                   const std::string& display);

// Restores data folder FOLDER ("" for the home folder) from ARCHIVE. Its end-of-archive
// directory and sizes are checked first (no entry above archive::kMaxEntryBytes, all of them
// within the free space), then the archive is read through whole; its entries are unpacked by
// their plain names (an entry that climbs out of the folder refuses the whole archive) into a
// scratch folder. There every table is read through (header, records, memos) and every row of
// the catalogue that came with it must name a file inside its folder (output::row_fault): a
// damaged table or such a row refuses the whole archive, naming it. Then the catalogue
// takes back every row that the home folder's catalogue has (rows only the archive has stay) and
// gets its index. Then the files go into the folder, overwriting those of the same names and
// leaving the others; for a data folder its extract tables and spreadsheet exchange files are
// deleted and its m_prvx becomes twelve dots; last the catalogue replaces the home folder's.
void restore_folder(const fs::path& home, const std::string& folder, const fs::path& archive,
                    const std::string& display);

// The files a restore deletes from a data folder (each also with .dbf, .idx and .fpt).
const std::vector<std::string>& extract_files();

}  // namespace krev::shell
