#include "reports/write_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "output/catalogue.h"
#include "platform/os/files.h"
#include "platform/keycodes/key_codes.h"
#include "platform/table/dbf.h"
#include "platform/table/transfer.h"
#include "reports/testing.h"

namespace krev::reports {
namespace {

using testing::command_output;

// A Ctrl letter as the browse reads it.
std::string ctrl(char c) { return "{#" + std::to_string(keys::ctrl_letter(c)) + "}"; }

// Every cell of the worksheet at PATH as an independent reader (xlrd) sees it, row by row, the
// cells of a row separated by "|", numbers as the reader gives them.
std::string sheet_cells(const fs::path& path) {
  return command_output(
      "/usr/bin/python3 -c '\n"
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "for r in range(s.nrows):\n"
      "  print(\"|\".join(repr(v) if isinstance(v, float) else v for v in s.row_values(r)))\n"
      "' '" + path.string() + "' 2>&1");
}

class WriteFilesTest : public testing::ReportTest {
 protected:
  // A work table of three rows in the data folder, the second with a double quote and a comma
  // in its name and an accented letter (Windows-1252) as the translation leaves it.
  fs::path work_table() {
    const fs::path p = folder / "temp1.dbf";
    table::DbfFile::create(p, {{"MCODE", 'C', 6, 0}, {"NAME_A", 'C', 30, 0}, {"RATE1", 'N', 7, 2}});
    table::Table t(p, true, "W");
    t.append({{"mcode", Value("ADAM.C")}, {"name_a", Value("Cy Adams")}, {"rate1", Value(10.0)}});
    t.append({{"mcode", Value("OBRI.A")}, {"name_a", Value(std::string("Ann \"Nan\" O'Brien, Ren\xe9""e"))},
              {"rate1", Value(15.5)}});
    t.append({{"mcode", Value("SMIT.J")}, {"name_a", Value("Jo Smith")}, {"rate1", Value(-2.25)}});
    return p;
  }
  WriteFile layout(bool editing) {
    return {"krevnmm", "Three files written suitable for MailMerge or SpreadSheet...",
            {"mcode, name_a, rate1"},
            editing ? "name_a :H=[NAME_A] :20, mcode :H=[mcode] :R :6" : "", "N&A text file"};
  }
  std::vector<std::string> text_lines() {
    std::istringstream in(os::read_file(folder / "krevnmm.txt"));
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  long dbf_rows() {
    table::Table t(folder / "krevnmm.dbf", false, "C");
    long n = 0;
    for (t.go_top(); !t.eof(); t.skip()) n += t.deleted() ? 0 : 1;
    return n;
  }
};

TEST_F(WriteFilesTest, TheScreenNamesTheFilesAndFieldsAndAllThreeFilesCarryTheSameRows) {
  const fs::path work = work_table();
  s.keys("");
  auto r = s.run([&](ui::App& a) { write_files(a, work, layout(true)); });
  ASSERT_TRUE(r.script_ended);
  EXPECT_TRUE(s.contains("Three files written suitable for MailMerge or SpreadSheet...")) << s.dump();
  EXPECT_TRUE(s.contains("krevnmm.xls, MS Excel file"));
  EXPECT_TRUE(s.contains("krevnmm.dbf, database file (DBF)"));
  EXPECT_TRUE(s.contains("krevnmm.txt, comma-delimited text file"));
  EXPECT_TRUE(s.contains("Each file contains the following fields ..."));
  EXPECT_TRUE(s.contains("mcode, name_a, rate1"));
  EXPECT_TRUE(s.contains("dit-MailMerge-file")) << s.dump();

  s.keys("X");
  r = s.run([&](ui::App& a) { write_files(a, work, layout(true)); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(dbf_rows(), 3);
  EXPECT_EQ(sheet_cells(folder / "krevnmm.xls"),
            "MCODE|NAME_A|RATE1\n"
            "ADAM.C|Cy Adams|10.0\n"
            "OBRI.A|Ann \"Nan\" O'Brien, Ren\xc3\xa9""e|15.5\n"
            "SMIT.J|Jo Smith|-2.25\n");
  EXPECT_EQ(text_lines(), (std::vector<std::string>{
                              "\"ADAM.C\",\"Cy Adams\",10.00\r",
                              "\"OBRI.A\",\"Ann \"\"Nan\"\" O'Brien, Ren\xe9""e\",15.50\r",
                              "\"SMIT.J\",\"Jo Smith\",-2.25\r"}));
  EXPECT_FALSE(fs::exists(work));
  table::Table cat(output::catalogue_path(s.home()), false, "Tx");
  bool found = false;
  for (cat.go_top(); !cat.eof(); cat.skip())
    if (rtrim(cat.get("fname").text()) == "krevnmm" && rtrim(cat.get("fext").text()) == "txt")
      found = rtrim(cat.get("fdesc").text()) == "N&A text file";
  EXPECT_TRUE(found);
}

// Rows deleted in the browse leave all three files; Esc out of the browse takes the marks back.
TEST_F(WriteFilesTest, DeletionsInTheBrowseReachAllThreeFilesUnlessTakenBackByEsc) {
  const std::string D = ctrl('d'), W = ctrl('w');
  struct Case {
    std::string keys;
    long rows;
    const char* second_line;
  } cases[] = {
      {"E{Down}" + D + W + "X", 2, "SMIT.J|Jo Smith|-2.25"},
      {"E{Down}" + D + "{Esc}X", 3, "OBRI.A|Ann"},
      {"E" + D + "{Down}" + D + W + "{Enter}", 1, "SMIT.J|Jo Smith|-2.25"},
      {"E" + D + W + "E{Down}" + D + W + "{Space}", 1, "SMIT.J|Jo Smith|-2.25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const fs::path work = work_table();
    s.keys(c.keys);
    auto r = s.run([&](ui::App& a) { write_files(a, work, layout(true)); });
    ASSERT_TRUE(r.finished) << s.dump();
    EXPECT_EQ(dbf_rows(), c.rows);
    EXPECT_EQ(static_cast<long>(text_lines().size()), c.rows);
    const std::string cells = sheet_cells(folder / "krevnmm.xls");
    EXPECT_EQ(std::count(cells.begin(), cells.end(), '\n'), c.rows + 1) << cells;
    const size_t second = cells.find('\n', cells.find('\n') + 1) + 1;
    if (c.rows > 1) {
      EXPECT_EQ(cells.compare(second, std::strlen(c.second_line), c.second_line), 0) << cells;
    }
  }
}

TEST_F(WriteFilesTest, AWriterWithoutEditingWaitsForAnyKeyAndReplacesTheOldFiles) {
  os::write_atomic(folder / "krevnmm.txt", "old text\r\n");
  os::write_atomic(folder / "krevnmm.xls", "old sheet");
  const fs::path work = work_table();
  s.keys("E");  // not an edit key here: any key goes on
  auto r = s.run([&](ui::App& a) { write_files(a, work, layout(false)); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(text_lines().size(), 3u);
  EXPECT_EQ(sheet_cells(folder / "krevnmm.xls").substr(0, 18), "MCODE|NAME_A|RATE1");
}

TEST(WindowsLetters, TheFiveLettersOfTheSettingAreTranslatedAndNothingElse) {
  Vars v;
  v.set("m_sc_dos", std::string("\x82\x99\xA5\xA4\x90"));
  v.set("m_sc_win", std::string("\xE9\xD6\xD1\xF1\xC9"));
  EXPECT_EQ(windows_letters(v, std::string("Ren\x82""e \x99zg\x81r \xA5\xA4 \x90T\x87")),
            std::string("Ren\xE9""e \xD6zg\x81r \xD1\xF1 \xC9T\x87"));
  EXPECT_EQ(windows_letters(Vars{}, "plain \x82"), "plain \x82");
}

}  // namespace
}  // namespace krev::reports
