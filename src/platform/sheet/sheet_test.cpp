#include "platform/sheet/sheet.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/files.h"

namespace krev::sheet {
namespace {

namespace fs = std::filesystem;

// Reads the workbook at PATH with an independent reader and returns its cells, one line per
// row, cells separated by "|", each cell in UTF-8; or the reader's complaint.
std::string read_back(const fs::path& path) {
  const fs::path script = path.parent_path() / "read.py";
  std::ofstream(script) << "import sys, xlrd\n"
                           "b = xlrd.open_workbook(sys.argv[1])\n"
                           "print(b.biff_version, b.nsheets, b.sheet_names()[0])\n"
                           "s = b.sheet_by_index(0)\n"
                           "for r in range(s.nrows):\n"
                           "    print('|'.join(str(c.value) for c in s.row(r)))\n";
  const fs::path out = path.parent_path() / "out.txt";
  const std::string cmd = "/usr/bin/python3 " + script.string() + " " + path.string() + " > " +
                          out.string() + " 2>&1";
  const int rc = std::system(cmd.c_str());
  std::string text = os::read_file(out);
  if (rc != 0) return "reader failed: " + text;
  return text;
}

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("sheet_test_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(SheetTest, ReportRowsReadBackCellByCell) {
  // A heading row, a row with trailing blanks and an empty cell, a code page 437 accented
  // letter (0x82 is e acute) and a pound sign (0x9C).
  const std::vector<Row> rows = {
      {"action", "mcode", "name", "errors"},
      {"NEW   ", "SMITJ1", "Jos\x82 SMITH", "OK. Added automatically."},
      {"UNSUB", "", "", "No such email."},
      {"BOUNCE", "JONEM1", "\x9C" "5 fee", "OK. Bounced for JONEM1, JONEM2."},
  };
  const fs::path path = dir / "kr_web_rep.xls";
  write_workbook(path, "kr_web_rep", rows);
  EXPECT_EQ(read_back(path),
            "50 1 kr_web_rep\n"
            "action|mcode|name|errors\n"
            "NEW|SMITJ1|Jos\xC3\xA9 SMITH|OK. Added automatically.\n"
            "UNSUB|||No such email.\n"
            "BOUNCE|JONEM1|\xC2\xA3" "5 fee|OK. Bounced for JONEM1, JONEM2.\n");
}

TEST_F(SheetTest, LargeSheetSpansSeveralAllocationSectors) {
  // Enough rows that the book needs more than one sector of the allocation table.
  std::vector<Row> rows = {{"n", "text"}};
  for (int i = 1; i <= 3000; ++i)
    rows.push_back({std::to_string(i), std::string(40, static_cast<char>('a' + i % 26))});
  const fs::path path = dir / "big.xls";
  write_workbook(path, "big", rows);
  EXPECT_GT(fs::file_size(path), 128u * 512u);
  const std::string text = read_back(path);
  std::istringstream in(text);
  std::string line, last;
  int count = 0;
  while (std::getline(in, line)) { last = line; ++count; }
  EXPECT_EQ(count, 1 + 3001) << text.substr(0, 300);
  EXPECT_EQ(last, "3000|" + std::string(40, static_cast<char>('a' + 3000 % 26)));
}

TEST_F(SheetTest, EmptySheetAndLongCellsAndLimits) {
  const fs::path empty = dir / "empty.xls";
  write_workbook(empty, "", {});
  EXPECT_EQ(read_back(empty), "50 1 Sheet1\n");

  const fs::path longer = dir / "long.xls";
  write_workbook(longer, "s", {{std::string(300, 'x')}});
  EXPECT_EQ(read_back(longer), "50 1 s\n" + std::string(255, 'x') + "\n");

  EXPECT_THROW(workbook_bytes("s", {Row(257, "x")}), std::invalid_argument);
  EXPECT_THROW(workbook_bytes("s", std::vector<Row>(16385, Row{"x"})), std::invalid_argument);
}

TEST(SheetText, CodePage437ToWindowsWestern) {
  const struct { std::string in, out; } cases[] = {
      {"plain", "plain"},
      {"\x81" "ber", "\xFC" "ber"},  // u umlaut
      {"\x9C", "\xA3"},                // pound sign
      {"\xC4\xB3", "??"},              // box-drawing characters have no place
  };
  for (const auto& c : cases) EXPECT_EQ(to_cp1252(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace krev::sheet
