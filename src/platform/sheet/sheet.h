// Worksheets in the binary Excel 5 form: one workbook holding one worksheet of text cells,
// stored in a compound document with the stream "Book". This is the form of the report
// worksheets that the program leaves for the user to open in a spreadsheet.
//
// Contract:
// - Cells are texts in code page 437, as the tables hold them; they are written in the Windows
//   Western code page (1252) by the conversion of code_page.h. A character that page lacks is
//   written as "?".
// - A cell keeps at most 255 characters (the limit of a text cell of this form); trailing
//   blanks are removed. An empty cell is left out of the sheet.
// - At most 16384 rows and 256 columns; more is refused with std::invalid_argument before
//   anything is written.
// - The file is written whole or not at all (write_atomic of the os layer).
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sheet/code_page.h"  // to_cp1252, the conversion both writers share

namespace krev::sheet {

using Row = std::vector<std::string>;

// The bytes of a workbook whose one worksheet, named SHEET_NAME, holds ROWS from the first row
// and column on.
std::string workbook_bytes(const std::string& sheet_name, const std::vector<Row>& rows);

// Writes workbook_bytes to PATH.
void write_workbook(const std::filesystem::path& path, const std::string& sheet_name,
                    const std::vector<Row>& rows);

}  // namespace krev::sheet
