// The export package kr_im_ex.zip and its four tables: their names and layouts, the checks an
// incoming package must pass, and unpacking it into the data folder all or nothing.
//
// A package holds exactly the tables krevnai.dbf (N&A layout), krevnti.dbf (notes), and, when
// P&Rs were exported, krevtri.dbf (TRANs) and krevpai.dbf (P&R lines), each at the top of the
// archive under its plain name, without index or memo files. Anything else in an archive (another
// entry, a folder, a path, a table twice, a table whose fields differ from ours) refuses the
// whole package before a file of the data folder changes.
#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/table/field.h"
#include "platform/value/error.h"

namespace krev::interchange {

namespace fs = std::filesystem;

inline constexpr const char* kPackageFile = "kr_im_ex.zip";

// The package tables, in the order the archive lists them.
enum class PackageTable { na = 0, notes = 1, trans = 2, lines = 3 };
inline constexpr std::array<const char*, 4> kPackageTables = {"krevnai", "krevnti", "krevtri",
                                                              "krevpai"};
inline const char* table_name(PackageTable t) { return kPackageTables[static_cast<size_t>(t)]; }
// The live table of this folder whose layout a package table has: krevN&A, krevnt, krevtr, krevpa.
const char* live_table_name(PackageTable t);
// The layout a package table must have: that of the live table in a folder of this version.
table::Structure package_structure(PackageTable t);

// A package refused: what() says why, in words for row 24.
struct PackageRefused : Error {
  explicit PackageRefused(const std::string& what) : Error(ErrorKind::refused, what) {}
};

// A private folder made inside a data folder (PREFIX followed by six random characters), removed
// with all it holds when the scope ends. Throws os::FileError when it cannot be made.
class ScratchFolder {
 public:
  ScratchFolder(const fs::path& folder, const std::string& prefix);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// Why the table at PATH cannot stand for package table T ("" when it can): it cannot be read,
// or its record size or any field (name, type, width, decimals, in order) differs from
// package_structure(T).
std::string layout_fault(const fs::path& path, PackageTable t);

// Which package tables FOLDER holds as files (exact lower-case names or any other case).
std::vector<PackageTable> tables_present(const fs::path& folder);
// Whether FOLDER holds the package archive or any package table.
bool package_in(const fs::path& folder);

// Deletes the package tables of FOLDER with their .dbf, .idx and .fpt files. Throws
// os::FileError when one cannot be deleted.
void delete_package_tables(const fs::path& folder);

// Checks the names that an archive lists: every entry must be a file whose name is one of the
// four package tables with ".dbf", in any letter case, at the top of the archive, each at most
// once. Throws PackageRefused naming the first entry that is not.
void check_entry_names(const std::vector<std::string>& names);

// Unpacks FOLDER/kr_im_ex.zip: the names are checked (check_entry_names), the tables are
// extracted into a scratch folder inside FOLDER and their layouts checked; only when all of that
// passes are the package tables left in FOLDER deleted, the new ones moved in under their
// lower-case names and the archive deleted. On any refusal or failure (PackageRefused, or the
// archive's and the file system's errors turned into PackageRefused) FOLDER is as it was,
// archive included. Returns the tables unpacked.
std::vector<PackageTable> unpack_package(const fs::path& folder);

// Builds anew the index file of each package table in FOLDER: krevnai.idx on mcode, krevnti.idx
// on mcode + yymd + the record number, krevtri.idx on cat + mcode, krevpai.idx on cat + mcode +
// yymd + eff + ind + sub + via. Throws the table store's errors.
void index_package_tables(const fs::path& folder);

// Checks the package tables present in FOLDER (left by an earlier unpacking); throws
// PackageRefused for the first whose layout differs.
void check_present_tables(const fs::path& folder);

}  // namespace krev::interchange
