/*
 * Builds a worksheet in memory as a run of records and writes it in one step. Each record's body
 * is collected in an Out of its own, because the length goes in front of the body and must be
 * known first. biff2_bytes checks the sheet's size before anything is narrowed to 16 bits, then
 * appends the records in the order the format expects, with value_cell choosing the cell record by
 * the value's type.
 */
#include "platform/sheet/biff2.h"

#include <algorithm>
#include <cstring>

#include "platform/os/files.h"
#include "platform/sheet/code_page.h"
#include "platform/value/text.h"

namespace krev::sheet {
namespace {

class Out {
 public:
  void u8(uint8_t v) { s_.push_back(static_cast<char>(v)); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v & 0xff));
    u8(static_cast<uint8_t>(v >> 8));
  }
  // Shifting the copied bits puts the lowest byte first on any host: 1.0 ends in the bytes F0 3F.
  void f64(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) u8(static_cast<uint8_t>(bits >> (8 * i)));
  }
  void bytes(const std::string& b) { s_ += b; }
  // A record: its number and length, then the body.
  void record(uint16_t id, const Out& body) {
    u16(id);
    u16(static_cast<uint16_t>(body.s_.size()));
    s_ += body.s_;
  }
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

constexpr uint16_t kDimensions = 0x0000, kNumber = 0x0003, kLabel = 0x0004, kBoolErr = 0x0005,
                   kBof = 0x0009, kEof = 0x000A, kColWidth = 0x0024, kCodepage = 0x0042;

// Row, column and the three attribute bytes (no protection, default format and font, general
// alignment) that open every cell record.
Out cell_head(int row, int col) {
  Out o;
  o.u16(static_cast<uint16_t>(row));
  o.u16(static_cast<uint16_t>(col));
  o.u8(0);
  o.u8(0);
  o.u8(0);
  return o;
}

// The length field is one byte, which works because cell_bytes never returns more than 255. A text
// that is empty after trimming writes no record.
void label(Out& out, int row, int col, const std::string& text, uint16_t codepage) {
  const std::string t = cell_bytes(text, codepage);
  if (t.empty()) return;
  Out o = cell_head(row, col);
  o.u8(static_cast<uint8_t>(t.size()));
  o.bytes(t);
  out.record(kLabel, o);
}

void value_cell(Out& out, int row, int col, const Value& v, uint16_t codepage) {
  switch (v.type()) {
    case 'C':
      label(out, row, col, v.text(), codepage);
      break;
    case 'N': {
      Out o = cell_head(row, col);
      o.f64(v.number());
      out.record(kNumber, o);
      break;
    }
    case 'D':
      if (!v.date().blank()) label(out, row, col, v.date().yyyymmdd(), codepage);
      break;
    case 'L': {
      Out o = cell_head(row, col);
      o.u8(v.logical() ? 1 : 0);
      o.u8(0);  // a logical, not an error code
      out.record(kBoolErr, o);
      break;
    }
    default:
      break;  // undefined values and arrays leave the cell empty
  }
}

}  // namespace

std::string biff2_bytes(const Sheet& sheet) {
  size_t cols = sheet.header.size();
  for (const auto& r : sheet.rows) cols = std::max(cols, r.size());
  // Names take row 0 and push the values down by one, so with a header 16383 value rows are the
  // most that pass the check below.
  const size_t first = sheet.header.empty() ? 0 : 1;
  const size_t rows = first + sheet.rows.size();
  if (rows > static_cast<size_t>(kMaxRows))
    throw SheetError("A worksheet holds at most " + std::to_string(kMaxRows - 1) +
                     " rows below its names; this one has " + std::to_string(sheet.rows.size()));
  if (cols > static_cast<size_t>(kMaxColumns))
    throw SheetError("A worksheet holds at most " + std::to_string(kMaxColumns) +
                     " columns; this one has " + std::to_string(cols));

  Out out;
  Out bof;
  bof.u16(0x0002);  // format version
  bof.u16(0x0010);  // a worksheet
  out.record(kBof, bof);
  Out cp;
  cp.u16(declared_code_page(sheet.codepage));
  out.record(kCodepage, cp);
  Out dim;
  dim.u16(0);
  // Counts serve as the bounds here: each is one past the last row or column used.
  dim.u16(static_cast<uint16_t>(rows));
  dim.u16(0);
  dim.u16(static_cast<uint16_t>(cols));
  out.record(kDimensions, dim);
  for (size_t c = 0; c < sheet.widths.size() && c < cols; ++c) {
    Out w;
    // First and last column of the range the width applies to, here the same one.
    w.u8(static_cast<uint8_t>(c));
    w.u8(static_cast<uint8_t>(c));
    // Widths are in 1/256 of a character. 255 * 256 = 65280 still fits 16 bits, while 256 would
    // wrap to 0.
    int chars = std::clamp(sheet.widths[c], 1, 255);
    w.u16(static_cast<uint16_t>(chars * 256));
    out.record(kColWidth, w);
  }
  for (size_t c = 0; c < sheet.header.size(); ++c)
    label(out, 0, static_cast<int>(c), sheet.header[c], sheet.codepage);
  for (size_t r = 0; r < sheet.rows.size(); ++r)
    for (size_t c = 0; c < sheet.rows[r].size(); ++c)
      value_cell(out, static_cast<int>(first + r), static_cast<int>(c), sheet.rows[r][c], sheet.codepage);
  out.record(kEof, Out{});
  return out.str();
}

void write_biff2(const fs::path& path, const Sheet& sheet) {
  // The bytes are complete before write_atomic is called, so a SheetError leaves an existing file
  // at PATH as it was.
  os::write_atomic(path, biff2_bytes(sheet));
}

}  // namespace krev::sheet
