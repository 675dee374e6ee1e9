// The code pages of worksheet texts, shared by both worksheet writers (Excel 2 in biff2.h, Excel
// 5 in sheet.h): the tables hold texts in code page 437, the worksheets carry them in the Windows
// Western code page (1252), which the spreadsheet programs read.
#pragma once
#include <cstdint>
#include <string>

namespace krev::sheet {

inline constexpr uint16_t kCp437 = 437, kCp1252 = 1252;

// The text of code page 437 TEXT in code page 1252 ("?" for what 1252 lacks).
std::string to_cp1252(const std::string& text);

// The bytes of a text cell: trailing blanks removed, converted to 1252 when FROM is 437 (texts in
// any other code page are kept as given), cut at 255 bytes, the most a text cell of either form
// holds.
std::string cell_bytes(const std::string& text, uint16_t from);

// The code page a worksheet declares for texts given in FROM: 1252 for 437 (cell_bytes converts
// them), FROM itself otherwise.
uint16_t declared_code_page(uint16_t from);

}  // namespace krev::sheet
