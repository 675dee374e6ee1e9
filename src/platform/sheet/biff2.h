// Worksheets in the Excel 2 binary format (one sheet, no workbook around it), as the write files
// hand them to spreadsheet programs.
//
// The file is a plain stream of records (no compound document): a BOF record for a worksheet,
// the code page of the texts, the sheet's dimensions and column widths, one cell record per
// value that is not blank, and EOF. Texts are written as LABEL cells (trailing blanks removed,
// cut at 255 bytes, the most a cell holds): texts in code page 437 converted to 1252 by the
// conversion both writers share (code_page.h), texts in another code page as given, that code
// page declared; numbers as NUMBER cells
// (IEEE doubles); logicals as BOOLERR cells; dates as text yyyymmdd, as the comma-delimited
// text has them. Blank texts, blank dates and undefined values leave their cell empty. Row 0
// holds the column names when any are given; the value rows follow.
#pragma once
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/value/value.h"

namespace krev::sheet {

namespace fs = std::filesystem;

// A sheet that the format cannot hold (more than 16384 rows or 256 columns, header included).
struct SheetError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr int kMaxRows = 16384;
inline constexpr int kMaxColumns = 256;

struct Sheet {
  std::vector<std::string> header;         // the first row; none when empty
  std::vector<std::vector<Value>> rows;    // the value rows, each up to kMaxColumns values
  std::vector<int> widths;                 // column widths in characters (optional, per column)
  // The code page the texts' bytes are in: 1252 (the default, texts already in the Windows
  // form, as the write files' translated columns are) written as given; 437 (as the tables hold
  // them) converted to 1252.
  uint16_t codepage = 1252;
};

// The bytes of SHEET as an Excel 2 worksheet. Throws SheetError.
std::string biff2_bytes(const Sheet& sheet);

// Writes SHEET to PATH, replacing the file whole (os::write_atomic). Throws SheetError, or
// os::FileError when the file cannot be written.
void write_biff2(const fs::path& path, const Sheet& sheet);

}  // namespace krev::sheet
