/*
 * Drives write_files and the two mail-merge writers with scripted keys, then reads back what they
 * left in the data folder. The table is read through the table library, the text as raw lines and
 * the worksheet through a separate Python reader, so that the sheet is judged by other code than
 * the code that wrote it. A whole writer run needs its steps in order: members stored, a selection
 * defined and extracted, the settings put in app().vars, the keys queued, then s.run. The block,
 * date, payment and letter helpers are also called directly with small cases.
 */
#include "reports/write_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "names/name_tables.h"
#include "output/catalogue.h"
#include "transactions/records.h"
#include "platform/os/files.h"
#include "platform/keycodes/key_codes.h"
#include "platform/sheet/biff2.h"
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
  // The script stands in single quotes for the shell, so its Python uses double quotes throughout.
  // Numbers go through repr, which is why 10 reads "10.0". With 2>&1 an error of Python or xlrd
  // becomes part of the returned text, and a failed comparison then shows it.
  return command_output(
      "/usr/bin/python3 -c '\n"
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
      "for r in range(s.nrows):\n"
      "  print(\"|\".join(repr(v) if isinstance(v, float) else v for v in s.row_values(r)))\n"
      "' '" + path.string() + "' 2>&1");
}

// The tests pass the path from work_table to write_files and compare the three files through
// sheet_cells, text_lines and dbf_rows. The reading helpers expect the name krevnmm, which layout
// sets.
class WriteFilesTest : public testing::ReportTest {
 protected:
  // A work table of three rows in the data folder, the second with a double quote and a comma
  // in its name and an accented letter (Windows-1252) as the translation leaves it.
  fs::path work_table() {
    const fs::path p = folder / "temp1.dbf";
    table::DbfFile::create(p, {{"MCODE", 'C', 6, 0}, {"NAME_A", 'C', 30, 0}, {"RATE1", 'N', 7, 2}});
    // T is local, so the table is closed again when the path is returned; write_files takes a
    // closed table.
    table::Table t(p, true, "W");
    t.append({{"mcode", Value("ADAM.C")}, {"name_a", Value("Cy Adams")}, {"rate1", Value(10.0)}});
    // The literal is split after \xe9 because a hex escape takes in every hex digit that follows,
    // and the next letter, e, is one.
    t.append({{"mcode", Value("OBRI.A")}, {"name_a", Value(std::string("Ann \"Nan\" O'Brien, Ren\xe9""e"))},
              {"rate1", Value(15.5)}});
    t.append({{"mcode", Value("SMIT.J")}, {"name_a", Value("Jo Smith")}, {"rate1", Value(-2.25)}});
    return p;
  }
  // An empty column list is what turns editing off; everything else is the same in both forms.
  WriteFile layout(bool editing) {
    return {"krevnmm", "Three files written suitable for MailMerge or SpreadSheet...",
            {"mcode, name_a, rate1"},
            editing ? "name_a :H=[NAME_A] :20, mcode :H=[mcode] :R :6" : "", "N&A text file"};
  }
  // getline cuts at the line feed only, so each line keeps its carriage return and the expected
  // texts end in \r. The file has no header line, so the size of the result is the number of rows.
  std::vector<std::string> text_lines() {
    std::istringstream in(os::read_file(folder / "krevnmm.txt"));
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  // Records marked for deletion are still met by skip here, so they are left out of the count by
  // hand.
  long dbf_rows() {
    table::Table t(folder / "krevnmm.dbf", false, "C");
    long n = 0;
    for (t.go_top(); !t.eof(); t.skip()) n += t.deleted() ? 0 : 1;
    return n;
  }
};

TEST_F(WriteFilesTest, TheScreenNamesTheFilesAndFieldsAndAllThreeFilesCarryTheSameRows) {
  const fs::path work = work_table();
  // With no keys queued the run stops where the screen first waits, which script_ended reports,
  // and the screen can be examined as it stands. The work table outlives this run, since deleting
  // it is the last step, and the second run uses it again.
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
  // The same row differs by file: the sheet reader gives 15.5 and the accented letter as two UTF-8
  // bytes, while the text below has 15.50, from the two decimals of RATE1, and the single
  // Windows-1252 byte.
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
  // In the browse Ctrl-D marks the current row and Ctrl-W leaves with the marks kept. "E{Down}",
  // Ctrl-D, Ctrl-W, "X" thus opens the browse, drops OBRI.A and goes on, leaving ADAM.C and
  // SMIT.J.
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
    // Made anew for each case, because the run before has deleted its work table.
    const fs::path work = work_table();
    s.keys(c.keys);
    auto r = s.run([&](ui::App& a) { write_files(a, work, layout(true)); });
    ASSERT_TRUE(r.finished) << s.dump();
    EXPECT_EQ(dbf_rows(), c.rows);
    EXPECT_EQ(static_cast<long>(text_lines().size()), c.rows);
    const std::string cells = sheet_cells(folder / "krevnmm.xls");
    // One line more than the rows, for the field names; the text file has no such line.
    EXPECT_EQ(std::count(cells.begin(), cells.end(), '\n'), c.rows + 1) << cells;
    // Skips the field names and the first data row, so SECOND is where the second data row begins.
    const size_t second = cells.find('\n', cells.find('\n') + 1) + 1;
    // With a single row left the output ends at SECOND and there is nothing to compare.
    if (c.rows > 1) {
      EXPECT_EQ(cells.compare(second, std::strlen(c.second_line), c.second_line), 0) << cells;
    }
  }
}

TEST_F(WriteFilesTest, AWriterWithoutEditingWaitsForAnyKeyAndReplacesTheOldFiles) {
  // Old files of the same name show replacement: had the text been appended to, there would be
  // four lines instead of three.
  os::write_atomic(folder / "krevnmm.txt", "old text\r\n");
  os::write_atomic(folder / "krevnmm.xls", "old sheet");
  const fs::path work = work_table();
  s.keys("E");  // not an edit key here: any key goes on
  auto r = s.run([&](ui::App& a) { write_files(a, work, layout(false)); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(text_lines().size(), 3u);
  EXPECT_EQ(sheet_cells(folder / "krevnmm.xls").substr(0, 18), "MCODE|NAME_A|RATE1");
}

TEST_F(WriteFilesTest, RowsBeyondAWorksheetStillGiveTheTableAndTheTextAndSaySo) {
  const fs::path p = folder / "temp1.dbf";
  table::DbfFile::create(p, {{"N", 'N', 6, 0}});
  {
    // The field names take a worksheet row of their own, so kMaxRows data rows no longer fit. The
    // inner block closes the table before write_files opens it.
    table::Table t(p, true, "W");
    for (int i = 0; i < sheet::kMaxRows; ++i) t.append({{"n", Value(i)}});
  }
  s.keys("{Enter}{Enter}{Enter}");
  auto r = s.run([&](ui::App& a) { write_files(a, p, layout(false)); });
  EXPECT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(dbf_rows(), sheet::kMaxRows);
  EXPECT_EQ(static_cast<long>(text_lines().size()), sheet::kMaxRows);
  // The old worksheet is deleted at the start and the text is written before the sheet, so a sheet
  // that fails leaves the table and the text but no .xls.
  EXPECT_FALSE(fs::exists(folder / "krevnmm.xls"));
}

class MailMergeTest : public WriteFilesTest {
 protected:
  names::NoiseWords noise() { return names::load_name_tables(s.home()).noise; }
};

TEST_F(MailMergeTest, ContactPersonsAreJoinedWithAnAmpersandWithinTheLimit) {
  // 19 characters, 20 with the letter put before them. Counting the leading ", ", the text grows
  // to 22, 44, 66 and 88; the fourth person passes because 66 + 20 = 86, the fifth does not
  // because 88 + 20 = 108. In the last case ", Ann" and the z line make 56, so the 40 y's would
  // give 96 and are left out, while "Bo" still fits at 58.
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
  // The name ends in "&", so addr1 is taken into it and the address rows start at addr2. In addr3
  // the "^" goes and the "@" becomes the postcode, giving "Springfield 4000".
  names::NaRecord joined = member("SMITJ1", "John &", {{"addr1", "Mary SMITH"}, {"addr2", "12 High St"},
                                                       {"addr3", "^Springfield @"}, {"pcode", "4000"}});
  MailMergeBlock b = mail_merge_block(joined, noise(), std::string("AUSTRALIA       "));
  EXPECT_EQ(b.name, "John & Mary SMITH ");
  EXPECT_EQ(b.addr, (std::array<std::string, 4>{"12 High St", "Springfield 4000", "", ""}));
  EXPECT_EQ(b.country, "AUSTRALIA");

  // Nothing is joined here, so the rows start at addr1, and the missing addr2 stays as an empty
  // second row instead of letting Springfield move up.
  names::NaRecord gap = member("SMITJ1", "John SMITH", {{"addr1", "12 High St"}, {"addr3", "Springfield"}});
  b = mail_merge_block(gap, noise(), std::nullopt);
  EXPECT_EQ(b.name, "John SMITH");
  EXPECT_EQ(b.addr, (std::array<std::string, 4>{"12 High St", "", "Springfield", ""}));
  EXPECT_EQ(b.country, "");
  store_mail_merge_block(app().vars, b);
  const Array& a = app().vars.get("gn_a").array();
  // Column 1 holds the tag, column 2 the text. Row 8 is past the tagged rows and adds nothing to
  // "NAC". The address lines fill rows 3 to 6, so row 5 is the third line and row 4 the empty
  // second one.
  EXPECT_EQ(a.at(2, 1).text() + a.at(3, 1).text() + a.at(7, 1).text() + a.at(8, 1).text(), "NAC");
  EXPECT_EQ(a.at(5, 2).text(), "Springfield");
  EXPECT_EQ(a.at(4, 2).text(), "");
}

// A plain substring search would fail here: "U" occurs inside "AU", and "US" inside "AUS".
TEST(HomeCountries, ACodeCountsOnlyAsAWholeListedCode) {
  struct Case {
    const char *homes, *ccode;
    bool want;
  } cases[] = {{"AU,DE,US", "DE", true}, {"AU,DE,US", "US", true}, {"AU,DE,US", "U", false},
               {"AU,DE   ", "AU", true}, {"        ", "AU", false}, {"AU,DE,US", "  ", false},
               {"AUS,DE  ", "US", false}};
  for (const Case& c : cases) EXPECT_EQ(names::is_home_country(c.homes, c.ccode), c.want) << c.homes << c.ccode;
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
  // Enter accepts the home countries as set above; X then leaves the write-file screen without
  // editing.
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
    // getline yields no cell after a final "|", so an empty last column, such as PCODE here, would
    // be lost and the row would count 18 cells instead of 19.
    if (!l.empty() && l.back() == '|') rows.back().push_back("");
  }
  ASSERT_EQ(rows.size(), 3u) << cells;
  EXPECT_EQ(rows[0], (std::vector<std::string>{"MCODE", "GREETING", "NAME_A", "ADDR1", "ADDR2", "ADDR3", "ADDR4",
                                               "COUNTRY", "PHONE1", "PHONE2", "FAX1", "FAX2", "PERSON1", "PERSON2",
                                               "PERSON3", "EMAIL1", "EMAIL2", "CCODE", "PCODE"}));
  ASSERT_EQ(rows[1].size(), 19u) << cells;
  ASSERT_EQ(rows[2].size(), 19u) << cells;
  // The sheet rows are told apart by their code, not their place. The text lines further down do
  // rely on the extract's order, BROWP1 before SMITJ1.
  const auto& brown = rows[1][0] == "BROWP1" ? rows[1] : rows[2];
  const auto& smith = rows[1][0] == "SMITJ1" ? rows[1] : rows[2];
  EXPECT_EQ(smith[7], "");  // AU is a home country
  // The first letter of a comm line picks the column and is cut off: the A and N lines fill PHONE1
  // and PHONE2, F gives FAX1 and P gives PERSON1.
  EXPECT_EQ(smith[8] + "/" + smith[9] + "/" + smith[10] + "/" + smith[12], "555 1111/555 3333/x 22/Ann");
  EXPECT_EQ(smith[15], "");  // after the first empty line nothing is read
  EXPECT_EQ(brown[7], "New Zealand") << cells;
  EXPECT_EQ(brown[15], "p@b.nz");
  // Byte \x82 of the stored person becomes \xE9 on the way into the files, and the sheet reader
  // prints that as UTF-8.
  EXPECT_EQ(brown[12], "Ren\xc3\xa9" "e");  // translated for Windows programs
  const auto lines = text_lines();
  ASSERT_EQ(lines.size(), 2u);
  // The G line "Hi Pete" supplies the greeting after "Dear"; the two empty texts are ADDR1 and
  // ADDR2, still quoted.
  EXPECT_EQ(lines[0].substr(0, 44), "\"BROWP1\",\"Dear Hi Pete\",\"Peter BROWN\",\"\",\"\",");
  // 19 fields need 18 separators; the count holds because none of this member's texts contains a
  // comma.
  EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 18) << lines[1];
}

TEST(LastPaymentOfLines, TheLatestPaymentDateUpToTheStatDateAndTheSumOfItsLines) {
  using L = std::vector<std::pair<std::string, char>>;
  // amounts[i] belongs to lines[i]. In the first case the R and L lines of 10 January add up, 1000
  // + 1500 = 2500, and the older 9900 stays out. Other letters do not count even when dated later,
  // the stat-date itself does, and a negative sum is kept as it is.
  struct Case {
    L lines;
    std::vector<std::int64_t> amounts;
    std::string yymd;
    std::int64_t cents;
  } cases[] = {
      {{{"20131201", 'R'}, {"20140110", 'R'}, {"20140110", 'L'}}, {9900, 1000, 1500}, "20140110", 2500},
      {{{"20140110", 'R'}, {"20140121", 'R'}}, {1000, 700}, "20140110", 1000},   // after the stat-date
      {{{"20140110", 'R'}, {"20140115", 'N'}, {"20140116", '/'}}, {1000, 5, 6}, "20140110", 1000},
      {{{"20140120", 'L'}}, {-300}, "20140120", -300},                           // on the stat-date
      {{{"20140110", 'N'}}, {1000}, "", 0},
      {{}, {}, "", 0},
  };
  for (const Case& c : cases) {
    const LastPaymentOfDate p = last_payment_of_lines(c.lines, c.amounts, "20140120");
    EXPECT_EQ(p.yymd, c.yymd);
    EXPECT_EQ(p.cents, c.cents);
  }
}

TEST_F(MailMergeTest, DatesReadDayHyphenMonthHyphenYear) {
  EXPECT_EQ(dash_dmy(app().vars, "20140315"), "15-Mar-14");
  // The day keeps its leading zero and the year loses its century, as 19991201 shows. Blanks and
  // 31 February give an empty text, not an error.
  EXPECT_EQ(dash_dmy(app().vars, "19991201"), "01-Dec-99");
  EXPECT_EQ(dash_dmy(app().vars, "        "), "");
  EXPECT_EQ(dash_dmy(app().vars, "20140231"), "");
}

TEST_F(MailMergeTest, TransFileCarriesTheCategoryBlockAndTheLastLivePayment) {
  members({member("SMITJ1", "John SMITH", {{"ccode", "NZ"}, {"addr1", "1 Main Rd"}, {"comm1", "PAnn"},
                                           {"comm2", "PBob"}, {"comm3", "PCy"}}),
           member("BROWP1", "Peter BROWN", {{"ccode", "AU"}})});
  {
    table::Table tr(folder / "krevtr.dbf", true, "Tr");
    // The index is opened before zap and append so that it is emptied and filled together with the
    // table. The block then closes both tables before the extract and the report use them.
    tr.open_index({folder / "krevtr.idx", ""});
    tr.zap();
    tr.append({{"mcode", Value("SMITJ1")}, {"cat", Value("A")}, {"rate", Value(20.0)}, {"per", Value(12)},
               {"tot_due", Value(5.5)}, {"pd_to_yymd", Value("20140630")}});
    table::Table pa(folder / "krevpa.dbf", true, "Pa");
    pa.open_index({folder / "krevpa.idx", ""});
    pa.zap();
    // With the stat-date 20140120 the 7 of 25 January is too late and the 99 of December is not
    // the latest; of the three lines of 10 January the 50 is marked deleted, leaving 10 + 15 = 25.
    struct Line {
      const char* yymd;
      const char* eff;
      double amt;
      bool deleted;
    } lines[] = {{"20131201", "R", 99, false}, {"20140110", "R", 10, false}, {"20140110", "R", 15, false},
                 {"20140110", "R", 50, true}, {"20140125", "R", 7, false}};
    for (const Line& l : lines) {
      pa.append({{"mcode", Value("SMITJ1")}, {"cat", Value("A")}, {"yymd", Value(l.yymd)},
                 {"eff", Value(l.eff)}, {"amt", Value(l.amt)}});
      // Marks the record just appended, which is the current one.
      if (l.deleted) pa.delete_record();
    }
  }
  define(Kind::na, "TST", "Two", "", "mcode&");
  ASSERT_EQ(extract(Kind::na, "TST"), 2);
  app().vars.set("m_sta_yymd", std::string("20140120"));
  app().vars.set("m_homes", std::string("AU      "));
  app().vars.set("m_txt_sta", std::string("A "));
  // One Enter for each of the two settings, the home countries and the categories, then X on the
  // write-file screen.
  s.keys("{Enter}{Enter}X");
  auto r = s.run(krevrp30);
  ASSERT_TRUE(r.finished) << s.dump();
  table::Table t(folder / "krevnmm.dbf", false, "C");
  ASSERT_EQ(t.fields().size(), 35u);
  std::map<std::string, std::map<std::string, Value>> by;
  for (t.go_top(); !t.eof(); t.skip())
    for (const auto& f : t.fields()) by[rtrim(t.get("mcode").text())][ascii_lower(f.name)] = t.get(f.name);
  ASSERT_EQ(by.size(), 2u);
  auto& sm = by["SMITJ1"];
  EXPECT_EQ(rtrim(sm["name_p"].text()), "Ann, Bob & Cy");
  EXPECT_EQ(rtrim(sm["country"].text()), "New Zealand");
  EXPECT_EQ(sm["rate1"].number(), 20.0);
  EXPECT_EQ(sm["per1"].number(), 12.0);
  EXPECT_EQ(sm["tot_due1"].number(), 5.5);
  EXPECT_EQ(sm["pd_to_dmy1"].text(), "30-Jun-14");
  EXPECT_EQ(sm["pmnt_dmy1"].text(), "10-Jan-14");
  EXPECT_EQ(sm["pmnt_amt1"].number(), 25.0);  // the deleted 50.00 and the later 7.00 do not count
  // Only category A was asked for, so the second set of category fields stays blank, with 0 in its
  // numbers.
  EXPECT_EQ(rtrim(sm["catname2"].text()), "");
  EXPECT_EQ(sm["pmnt_amt2"].number(), 0.0);
  // A member without any category or payment line still gets a row, with blank dates and zero
  // amounts.
  auto& br = by["BROWP1"];
  EXPECT_EQ(rtrim(br["country"].text()), "");  // a home country
  EXPECT_EQ(rtrim(br["pmnt_dmy1"].text()), "");
  EXPECT_EQ(br["pmnt_amt1"].number(), 0.0);
  const std::string cells = sheet_cells(folder / "krevnmm.xls");
  EXPECT_EQ(cells.substr(0, cells.find('\n')),
            "GREETING|NAME_A|NAME_P|ADDR1|ADDR2|ADDR3|ADDR4|COUNTRY|CATNAME1|RATE1|PER1|TOT_DUE1|"
            "PD_TO_DMY1|PMNT_DMY1|PMNT_AMT1|CATNAME2|RATE2|PER2|TOT_DUE2|PD_TO_DMY2|PMNT_DMY2|PMNT_AMT2|"
            "AOK|MCODE|CCODE|PDIV|PCODE|COMM1|COMM2|COMM3|COMM4|COMM5|COMM6|COMM7|PER_ENT");
  // RATE1 to PMNT_AMT1 of SMITJ1 in layout order: amounts are real numbers in the sheet, dates are
  // texts.
  EXPECT_NE(cells.find("|20.0|12.0|5.5|30-Jun-14|10-Jan-14|25.0|"), std::string::npos) << cells;
  EXPECT_EQ(text_lines().size(), 2u);
}

TEST_F(MailMergeTest, CategoryLettersAreCheckedAndEscPutsTheSettingsBack) {
  define(Kind::na, "TST", "All", "", "mcode&");
  extract(Kind::na, "TST");
  struct Case {
    const char* typed;
    const char* stored;  // "" when refused
  } cases[] = {{"A ", "A "}, {" B", "B "}, {"BA", "BA"}, {"AA", ""}, {"XZ", ""}, {"a ", "A "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    app().vars.set("m_txt_sta", std::string("  "));
    app().vars.set("m_homes", std::string("AU      "));
    // Removed before each case, so that finding the file afterwards proves this run wrote it.
    fs::remove(folder / "krevnmm.dbf");
    // Filling the last field ends the screen; a refused field keeps the cursor until Esc.
    s.keys(std::string("{Enter}") + c.typed + (*c.stored ? "X" : "{Esc}"));
    auto r = s.run(krevrp30);
    EXPECT_TRUE(r.finished) << s.dump();
    // No key left over means the screens took exactly the keys given: an accepted pair went on to
    // the write-file screen for X, a refused one was left by a single Esc.
    EXPECT_EQ(r.keys_left, 0u);
    EXPECT_EQ(fs::exists(folder / "krevnmm.dbf"), *c.stored != 0);
    EXPECT_EQ(app().vars.text("m_txt_sta"), *c.stored ? c.stored : "  ");
  }
  // Esc on the options screen: both settings as they were, no files written.
  app().vars.set("m_txt_sta", std::string("M "));
  // The last accepted case, "a ", has written this file, so it must go before the check that Esc
  // writes none.
  fs::remove(folder / "krevnmm.dbf");
  // The B is typed over the stored "M " before Esc, so the check below shows that the old setting
  // is put back.
  s.keys("{Enter}B{Esc}");
  auto r = s.run(krevrp30);
  EXPECT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(app().vars.text("m_txt_sta"), "M ");
  EXPECT_EQ(app().vars.text("m_homes"), "AU      ");
  EXPECT_FALSE(fs::exists(folder / "krevnmm.dbf"));
}

TEST(WindowsLetters, TheFiveLettersOfTheSettingAreTranslatedAndNothingElse) {
  Vars v;
  // The two settings pair up by position, \x82 with \xE9 and so on. \x81 and \x87 are in neither
  // and pass unchanged, and without the settings, as in the last check, the whole text does.
  v.set("m_sc_dos", std::string("\x82\x99\xA5\xA4\x90"));
  v.set("m_sc_win", std::string("\xE9\xD6\xD1\xF1\xC9"));
  EXPECT_EQ(windows_letters(v, std::string("Ren\x82""e \x99zg\x81r \xA5\xA4 \x90T\x87")),
            std::string("Ren\xE9""e \xD6zg\x81r \xD1\xF1 \xC9T\x87"));
  EXPECT_EQ(windows_letters(Vars{}, "plain \x82"), "plain \x82");
}

}  // namespace
}  // namespace krev::reports
