#include "reports/write_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "names/name_tables.h"
#include "output/catalogue.h"
#include "platform/os/files.h"
#include "platform/keycodes/key_codes.h"
#include "platform/table/dbf.h"
#include "platform/table/transfer.h"
#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::member;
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

class MailMergeTest : public WriteFilesTest {
 protected:
  names::NoiseWords noise() { return names::load_name_tables(s.home()).noise; }
};

TEST_F(MailMergeTest, ContactPersonsAreJoinedWithAnAmpersandWithinTheLimit) {
  const std::string p20(19, 'x');
  struct Case {
    std::vector<std::string> lines;
    std::string want;
  } cases[] = {
      {{"PAnn", "PBob", "PCy"}, "Ann, Bob & Cy"},
      {{"PAnn", "A555 1234", "PBob"}, "Ann & Bob"},
      {{"PAnn"}, "Ann"},
      {{"PAnn & Bob", "PCy", "PDi"}, "Ann & Bob, Cy, Di"},      // an "&" already there: commas kept
      {{"A1", "A2", "A3", "A4", "A5", "PFred"}, ""},             // comm6 is not read
      {{"Pa" + p20, "Pb" + p20, "Pc" + p20, "Pd" + p20, "Pe" + p20},
       "a" + p20 + ", b" + p20 + ", c" + p20 + " & d" + p20},   // the fifth would pass 88
      {{"PAnn", "P" + std::string(49, 'z'), "P" + std::string(40, 'y'), "PBo"},
       "Ann, " + std::string(49, 'z') + " & Bo"},                 // one left out, order kept
  };
  for (const Case& c : cases) {
    names::NaRecord r = member("SMITJ1", "John SMITH");
    for (size_t i = 0; i < c.lines.size(); ++i) r.set("comm" + std::to_string(i + 1), c.lines[i]);
    EXPECT_EQ(mail_merge_block(r, noise(), std::nullopt).persons, c.want) << c.lines[0];
  }
}

TEST_F(MailMergeTest, AddressRowsKeepTheirPlacesAndStartAfterAJoinedLine) {
  names::NaRecord joined = member("SMITJ1", "John &", {{"addr1", "Mary SMITH"}, {"addr2", "12 High St"},
                                                       {"addr3", "^Springfield @"}, {"pcode", "4000"}});
  MailMergeBlock b = mail_merge_block(joined, noise(), std::string("AUSTRALIA       "));
  EXPECT_EQ(b.name, "John & Mary SMITH ");
  EXPECT_EQ(b.addr, (std::array<std::string, 4>{"12 High St", "Springfield 4000", "", ""}));
  EXPECT_EQ(b.country, "AUSTRALIA");

  names::NaRecord gap = member("SMITJ1", "John SMITH", {{"addr1", "12 High St"}, {"addr3", "Springfield"}});
  b = mail_merge_block(gap, noise(), std::nullopt);
  EXPECT_EQ(b.name, "John SMITH");
  EXPECT_EQ(b.addr, (std::array<std::string, 4>{"12 High St", "", "Springfield", ""}));
  EXPECT_EQ(b.country, "");
  store_mail_merge_block(app().vars, b);
  const Array& a = app().vars.get("gn_a").array();
  EXPECT_EQ(a.at(2, 1).text() + a.at(3, 1).text() + a.at(7, 1).text() + a.at(8, 1).text(), "NAC");
  EXPECT_EQ(a.at(5, 2).text(), "Springfield");
  EXPECT_EQ(a.at(4, 2).text(), "");
}

TEST(HomeCountries, ACodeCountsOnlyAsAWholeListedCode) {
  struct Case {
    const char *homes, *ccode;
    bool want;
  } cases[] = {{"AU,DE,US", "DE", true}, {"AU,DE,US", "US", true}, {"AU,DE,US", "U", false},
               {"AU,DE   ", "AU", true}, {"        ", "AU", false}, {"AU,DE,US", "  ", false},
               {"AUS,DE  ", "US", false}};
  for (const Case& c : cases) EXPECT_EQ(is_home_country(c.homes, c.ccode), c.want) << c.homes << c.ccode;
}

TEST_F(MailMergeTest, CommsFileFromAnExtractInAllThreeForms) {
  members({member("SMITJ1", "John SMITH",
                  {{"ccode", "AU"}, {"addr1", "1 Main Rd"}, {"comm1", "A555 1111"}, {"comm2", "Fx 22"},
                   {"comm3", "N555 3333"}, {"comm4", "D555 4444"}, {"comm5", "PAnn"}, {"comm6", ""},
                   {"comm7", "Elost@x.com"}}),
           member("BROWP1", "Peter BROWN", {{"ccode", "NZ"}, {"comm1", "Ep@b.nz"}, {"comm2", "GHi Pete"},
                                            {"comm3", std::string("PRen\x82") + "e"}})});
  define(Kind::na, "TST", "Two", "", "mcode&");
  ASSERT_EQ(extract(Kind::na, "TST"), 2);
  app().vars.set("m_homes", std::string("AU      "));
  s.keys("{Enter}X");
  auto r = s.run(krevrp37);
  ASSERT_TRUE(r.finished) << s.dump();
  const std::string cells = sheet_cells(folder / "krevnmm.xls");
  std::istringstream in(cells);
  std::vector<std::vector<std::string>> rows;
  for (std::string l; std::getline(in, l);) {
    rows.emplace_back();
    std::stringstream ls(l);
    for (std::string c; std::getline(ls, c, '|');) rows.back().push_back(c);
    if (!l.empty() && l.back() == '|') rows.back().push_back("");
  }
  ASSERT_EQ(rows.size(), 3u) << cells;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"MCODE", "GREETING", "NAME_A", "ADDR1", "ADDR2", "ADDR3", "ADDR4",
                                               "COUNTRY", "PHONE1", "PHONE2", "FAX1", "FAX2", "PERSON1", "PERSON2",
                                               "PERSON3", "EMAIL1", "EMAIL2", "CCODE", "PCODE"}));
  ASSERT_EQ(rows[1].size(), 19u) << cells;
  ASSERT_EQ(rows[2].size(), 19u) << cells;
  const auto& brown = rows[1][0] == "BROWP1" ? rows[1] : rows[2];
  const auto& smith = rows[1][0] == "SMITJ1" ? rows[1] : rows[2];
  EXPECT_EQ(smith[7], "");  // AU is a home country
  EXPECT_EQ(smith[8] + "/" + smith[9] + "/" + smith[10] + "/" + smith[12], "555 1111/555 3333/x 22/Ann");
  EXPECT_EQ(smith[15], "");  // after the first empty line nothing is read
  EXPECT_EQ(brown[7], "New Zealand") << cells;
  EXPECT_EQ(brown[15], "p@b.nz");
  EXPECT_EQ(brown[12], "Ren\xc3\xa9" "e");  // translated for Windows programs
  const auto lines = text_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 44), "\"BROWP1\",\"Dear Hi Pete\",\"Peter BROWN\",\"\",\"\",");
  EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 18) << lines[1];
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
