/*
 * Tests the Excel 2 writer mainly from outside: a sheet is written to a temporary directory, read
 * back by a separate Python reader and compared as text, one line per filled cell. Size limits and
 * the stream's first and last records are checked directly on the bytes. The read-back tests need
 * /usr/bin/python3 with xlrd installed.
 */
#include "platform/sheet/biff2.h"
#include "platform/sheet/code_page.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace krev::sheet {
namespace {

// A directory of its own for each test, named by process id and a random number so that parallel
// runs do not collide, and removed with its content at the end.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = fs::temp_directory_path() /
            ("krev-sheet-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // With an error code remove_all reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Reads the worksheet at PATH with an independent reader (xlrd) and gives one line per cell
// that is not empty: "row,col,type:value", type t for text, n for number, b for logical; the
// first line gives the sheet's row and column counts.
std::string read_back(const fs::path& path) {
  // The script sits between single quotes for the shell, so it can contain none itself. Error
  // output is merged in, so a Python failure shows up in the compared text.
  std::string cmd =
      "/usr/bin/python3 -c '\n"
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "print(\"%d %d\" % (s.nrows, s.ncols))\n"
      "kinds = {xlrd.XL_CELL_TEXT: \"t\", xlrd.XL_CELL_NUMBER: \"n\", xlrd.XL_CELL_BOOLEAN: \"b\"}\n"
      "for r in range(s.nrows):\n"
      "  for c in range(s.ncols):\n"
      "    x = s.cell(r, c)\n"
      "    if x.ctype == xlrd.XL_CELL_EMPTY: continue\n"
      "    v = x.value\n"
      "    if x.ctype == xlrd.XL_CELL_NUMBER: v = repr(v)\n"
      "    print(\"%d,%d,%s:%s\" % (r, c, kinds.get(x.ctype, \"?\"), v))\n"
      "' '" + path.string() + "' 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return "popen failed";
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

TEST(Biff2, AnIndependentReaderSeesTheNamesAndEveryValueAsWritten) {
  TempDir dir;
  Sheet s;
  s.header = {"mcode", "name_a", "rate1", "live", "pd_to"};
  s.widths = {6, 30, 9, 4, 8};
  // The rows cover each type along with its blank form. The last has a single cell, so the five
  // columns reported come from the names.
  s.rows = {
      {Value("SMIT.J"), Value("Jo \"Jr\" Smith, Esq.   "), Value(12.5), Value(true),
       Value(Date::from_ymd(2014, 6, 30))},
      {Value("O'NEIL"), Value(std::string("Ren\xe9""e")), Value(-3), Value(false), Value(Date())},
      {Value("   "), Value(""), Value(1234567.89), Value(), Value(0.1)},
      {Value(std::string(300, 'x'))},
  };
  write_biff2(dir / "krevnmm.xls", s);
  std::string got = read_back(dir / "krevnmm.xls");
  // Row 3 shows only its two numbers: blank texts and the undefined value leave no cell, nor does
  // the blank date in row 2. The 300 x's come back as 255.
  EXPECT_EQ(got,
            "5 5\n"
            "0,0,t:mcode\n0,1,t:name_a\n0,2,t:rate1\n0,3,t:live\n0,4,t:pd_to\n"
            "1,0,t:SMIT.J\n1,1,t:Jo \"Jr\" Smith, Esq.\n1,2,n:12.5\n1,3,b:1\n1,4,t:20140630\n"
            "2,0,t:O'NEIL\n2,1,t:Ren\xc3\xa9""e\n2,2,n:-3.0\n2,3,b:0\n"
            "3,2,n:1234567.89\n3,4,n:0.1\n"
            "4,0,t:" + std::string(255, 'x') + "\n");
}

TEST(Biff2, WithoutNamesTheValuesStartInTheFirstRow) {
  TempDir dir;
  Sheet s;
  s.rows = {{Value("a"), Value(1)}, {Value("b"), Value(2)}};
  write_biff2(dir / "x.xls", s);
  EXPECT_EQ(read_back(dir / "x.xls"), "2 2\n0,0,t:a\n0,1,n:1.0\n1,0,t:b\n1,1,n:2.0\n");
}

TEST(Biff2, TheLargestSheetIsWrittenAndALargerOneRefused) {
  TempDir dir;
  Sheet s;
  s.header = {"n"};
  for (int i = 0; i < kMaxRows - 1; ++i) s.rows.push_back({Value(i)});
  write_biff2(dir / "big.xls", s);
  std::string got = read_back(dir / "big.xls");
  EXPECT_EQ(got.substr(0, got.find('\n')), "16384 1");
  // The last value, 16382, lands in row 16383 because the name occupies row 0.
  EXPECT_NE(got.find("16383,0,n:16382.0\n"), std::string::npos);

  // One more row makes 16385 with the header.
  s.rows.push_back({Value(1)});
  EXPECT_THROW(biff2_bytes(s), SheetError);
  EXPECT_FALSE(fs::exists(dir / "too_big.xls"));
  EXPECT_THROW(write_biff2(dir / "too_big.xls", s), SheetError);
  EXPECT_FALSE(fs::exists(dir / "too_big.xls"));

  Sheet wide;
  wide.rows = {std::vector<Value>(kMaxColumns + 1, Value(1))};
  EXPECT_THROW(biff2_bytes(wide), SheetError);
  // Dropping one of the 257 values leaves exactly the 256 columns allowed.
  wide.rows[0].pop_back();
  EXPECT_NO_THROW(biff2_bytes(wide));
}

// Texts as the tables hold them (code page 437) go through the conversion the Excel 5 writer
// uses too; texts already in the Windows form are written as given.
TEST(Biff2, TextsOfCodePage437AreConvertedLikeTheExcel5Writer) {
  TempDir dir;
  Sheet s;
  s.header = {"na\x84me"};
  s.rows = {{Value(std::string("Ren\x82" "e")), Value(std::string("\x9C" "5 \xC4"))}};
  s.codepage = 437;
  write_biff2(dir / "dos.xls", s);
  // Byte 84 becomes a-umlaut, 82 e-acute and 9C the pound sign, each shown here in UTF-8. C4, a
  // box-drawing line, has no place in 1252 and turns into "?".
  EXPECT_EQ(read_back(dir / "dos.xls"), "2 2\n0,0,t:na\xc3\xa4me\n1,0,t:Ren\xc3\xa9" "e\n1,1,t:\xc2\xa3" "5 ?\n");
  EXPECT_EQ(cell_bytes(std::string("Ren\x82" "e  "), kCp437), to_cp1252("Ren\x82" "e"));
  EXPECT_EQ(cell_bytes(std::string("Ren\xe9" "e  "), kCp1252), "Ren\xe9" "e");
}

TEST(Biff2, TheStreamOpensWithAWorksheetBofAndEndsWithEof) {
  std::string b = biff2_bytes(Sheet{});
  // Twelve bytes are the BOF record (4 of head, 4 of body) plus the bodiless EOF.
  ASSERT_GE(b.size(), 12u);
  // Number 9, length 4, version 2, kind 10 hex, low byte first. The explicit length keeps the zero
  // bytes in the string.
  EXPECT_EQ(b.substr(0, 8), std::string("\x09\x00\x04\x00\x02\x00\x10\x00", 8));
  EXPECT_EQ(b.substr(b.size() - 4), std::string("\x0a\x00\x00\x00", 4));
}

}  // namespace
}  // namespace krev::sheet
