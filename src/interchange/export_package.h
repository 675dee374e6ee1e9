// Writing the export package: the member codes of a base (the N&A table or one of the
// extracts), the whole N&A records, notes, TRANs and P&R lines of those members copied into the
// package tables, and the archive kr_im_ex.zip made of them.
//
// The package is built in a scratch folder: the tables, then the archive, which is read back,
// checked entry by entry against the tables written and unpacked again for a byte-by-byte
// comparison. Only then does it replace the folder's kr_im_ex.zip. A failure anywhere leaves the
// folder's earlier package (and every other file) as it was.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace krev::interchange {

namespace fs = std::filesystem;

// The bases an export can be based on, by three-character code: "N&A" (krevN&A), "NAX"
// (krevnax), "NTX" (krevntx), "TRX" (krevtrx), "PAX" (krevpax).
inline constexpr const char* kBaseCodes[] = {"N&A", "NAX", "NTX", "TRX", "PAX"};

// The bases FOLDER offers: "N&A", then each extract whose table is there, in the order above.
std::vector<std::string> bases_offered(const fs::path& folder);
// The codes joined by "/": "N&A/NAX/TRX".
std::string bases_text(const std::vector<std::string>& bases);

struct ExportRequest {
  std::string na_base = "N&A";  // the base of the N&A (and notes) selection
  bool notes = false;           // export the notes of the selected members
  bool prs = false;             // export TRANs and P&R lines
  std::string pr_base = "N&A";  // the base of the TRAN and P&R selection
};

// What went into the package.
struct ExportCounts {
  long nas = 0, notes = 0, trans = 0, lines = 0;
};

// Writes FOLDER/kr_im_ex.zip for REQUEST (bases as codes of bases_offered) and then deletes any
// package tables left in FOLDER by an earlier import. Rows are whole copies of our records:
// one real N&A (status Y, N or D; the code's first in member code and status order) per listed
// member code, in code order; with notes, every note of those codes (in date order) whose text
// does not begin "patron of"; with P&Rs, the TRANs and the P&R lines without the deletion mark
// of the P&R selection (member codes, or member codes and categories for TRX and PAX), in
// their index orders. Throws krev::Error (a table that cannot be read, a base that is not
// offered, an archive that cannot be written or does not read back as written) with the
// folder's earlier package left in place.
ExportCounts write_package(const fs::path& folder, const ExportRequest& request);

}  // namespace krev::interchange
