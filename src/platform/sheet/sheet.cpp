#include "platform/sheet/sheet.h"

#include <cstdint>
#include <stdexcept>

#include "platform/os/files.h"
#include "platform/value/text.h"

namespace krev::sheet {
namespace {

void put16(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void record(std::string& out, uint16_t id, const std::string& body) {
  put16(out, id);
  put16(out, static_cast<uint32_t>(body.size()));
  out += body;
}

std::string bof(uint16_t kind) {
  std::string b;
  put16(b, 0x0500);  // this form of the file
  put16(b, kind);    // 5 workbook globals, 0x10 worksheet
  put16(b, 0x096C);  // the build and year that mark the Excel 5 form
  put16(b, 0x07C9);
  return b;
}

std::string font(uint16_t weight) {
  std::string b;
  put16(b, 200);  // height in twentieths of a point
  put16(b, 0);    // no italic or strike-out
  put16(b, 0x7FFF);
  put16(b, weight);
  put16(b, 0);
  b.push_back(0);  // no underline
  b.push_back(2);  // family: swiss
  b.push_back(0);  // character set
  b.push_back(0);
  const std::string name = "Arial";
  b.push_back(static_cast<char>(name.size()));
  b += name;
  return b;
}

std::string xf(bool style) {
  std::string b;
  put16(b, 0);                         // font
  put16(b, 0);                         // number format: General
  put16(b, style ? 0xFFF5 : 0x0001);   // style record or cell record with the normal style
  put16(b, 0x0020);                    // bottom aligned
  put32(b, 0x000020C0);                // automatic colours, no pattern
  put32(b, 0);                         // no borders
  return b;
}

std::string stream_bytes(const std::string& sheet_name, const std::vector<Row>& rows) {
  size_t columns = 0;
  for (const Row& r : rows) columns = std::max(columns, r.size());
  if (rows.size() > 16384 || columns > 256)
    throw std::invalid_argument("worksheet larger than 16384 rows by 256 columns");

  std::string globals;
  record(globals, 0x0809, bof(0x0005));
  {
    std::string cp;
    put16(cp, declared_code_page(kCp437));
    record(globals, 0x0042, cp);
  }
  {
    std::string w;  // the workbook window
    put16(w, 0); put16(w, 0); put16(w, 0x3000); put16(w, 0x2000);
    put16(w, 0x0038); put16(w, 0); put16(w, 0); put16(w, 1); put16(w, 0x0258);
    record(globals, 0x003D, w);
  }
  // Four fonts are expected before the fifth (index 4 is skipped by readers of this form).
  for (int i = 0; i < 5; ++i) record(globals, 0x0031, font(i == 1 ? 700 : 400));
  for (int i = 0; i < 15; ++i) record(globals, 0x00E0, xf(true));
  record(globals, 0x00E0, xf(false));
  {
    std::string s;  // the normal style
    put16(s, 0x8000);
    s.push_back(0);
    s.push_back(static_cast<char>(0xFF));
    record(globals, 0x0293, s);
  }
  std::string name = to_cp1252(sheet_name);
  if (name.empty()) name = "Sheet1";
  if (name.size() > 31) name.resize(31);
  const size_t boundsheet_at = globals.size();
  {
    std::string s;
    put32(s, 0);  // filled in below
    s.push_back(0);  // visible
    s.push_back(0);  // worksheet
    s.push_back(static_cast<char>(name.size()));
    s += name;
    record(globals, 0x0085, s);
  }
  record(globals, 0x000A, "");

  std::string sheet;
  record(sheet, 0x0809, bof(0x0010));
  {
    std::string d;
    put16(d, 0);
    put16(d, static_cast<uint32_t>(rows.size()));
    put16(d, 0);
    put16(d, static_cast<uint32_t>(columns));
    put16(d, 0);
    record(sheet, 0x0200, d);
  }
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      const std::string t = cell_bytes(rows[r][c], kCp437);
      if (t.empty()) continue;
      std::string l;
      put16(l, static_cast<uint32_t>(r));
      put16(l, static_cast<uint32_t>(c));
      put16(l, 15);  // the cell record above
      put16(l, static_cast<uint32_t>(t.size()));
      l += t;
      record(sheet, 0x0204, l);
    }
  }
  {
    std::string w;  // the sheet window: grid lines and headings shown, first sheet selected
    put16(w, 0x06B6);
    put16(w, 0);
    put16(w, 0);
    put32(w, 0);
    record(sheet, 0x023E, w);
  }
  record(sheet, 0x000A, "");

  const uint32_t sheet_at = static_cast<uint32_t>(globals.size());
  std::string at;
  put32(at, sheet_at);
  globals.replace(boundsheet_at + 4, 4, at);
  return globals + sheet;
}

constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSector = 0xFFFFFFFD;

std::string dir_entry(const std::u16string& name, uint8_t type, uint32_t child, uint32_t start,
                      uint32_t size) {
  std::string e;
  for (char16_t ch : name) put16(e, ch);
  e.resize(64, '\0');
  put16(e, name.empty() ? 0 : static_cast<uint32_t>((name.size() + 1) * 2));
  e.push_back(static_cast<char>(type));
  e.push_back(static_cast<char>(type == 0 ? 0 : 1));  // black
  put32(e, kFree);  // left
  put32(e, kFree);  // right
  put32(e, child);
  e.append(16 + 4 + 16, '\0');  // class, state bits, times
  put32(e, start);
  put32(e, size);
  put32(e, 0);
  return e;
}

}  // namespace

std::string workbook_bytes(const std::string& sheet_name, const std::vector<Row>& rows) {
  std::string book = stream_bytes(sheet_name, rows);
  // Streams below 4096 bytes would belong in the small-block stream; padding the book keeps
  // every stream in ordinary sectors. Readers stop at the book's end-of-file record.
  if (book.size() < 4096) book.resize(4096, '\0');
  const uint32_t book_size = static_cast<uint32_t>(book.size());
  const uint32_t book_sectors = (book_size + 511) / 512;
  uint32_t fat_sectors = 1;
  while (fat_sectors * 128 < fat_sectors + 1 + book_sectors) ++fat_sectors;
  if (fat_sectors > 109) throw std::invalid_argument("worksheet too large");
  const uint32_t dir_sector = fat_sectors, book_start = fat_sectors + 1;

  std::string header;
  header += std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  header.append(16, '\0');
  put16(header, 0x003E);
  put16(header, 0x0003);
  put16(header, 0xFFFE);
  put16(header, 9);
  put16(header, 6);
  header.append(6, '\0');
  put32(header, 0);
  put32(header, fat_sectors);
  put32(header, dir_sector);
  put32(header, 0);
  put32(header, 4096);
  put32(header, kEnd);
  put32(header, 0);
  put32(header, kEnd);
  put32(header, 0);
  for (uint32_t i = 0; i < 109; ++i) put32(header, i < fat_sectors ? i : kFree);

  std::string fat;
  for (uint32_t i = 0; i < fat_sectors; ++i) put32(fat, kFatSector);
  put32(fat, kEnd);  // the directory
  for (uint32_t i = 0; i < book_sectors; ++i)
    put32(fat, i + 1 == book_sectors ? kEnd : book_start + i + 1);
  while (fat.size() < fat_sectors * 512) put32(fat, kFree);

  std::string dir;
  dir += dir_entry(u"Root Entry", 5, 1, kEnd, 0);
  dir += dir_entry(u"Book", 2, kFree, book_start, book_size);
  dir += dir_entry(u"", 0, kFree, 0, 0);
  dir += dir_entry(u"", 0, kFree, 0, 0);

  book.resize(book_sectors * 512, '\0');
  return header + fat + dir + book;
}

void write_workbook(const std::filesystem::path& path, const std::string& sheet_name,
                    const std::vector<Row>& rows) {
  os::write_atomic(path, workbook_bytes(sheet_name, rows));
}

}  // namespace krev::sheet
