/*
 * Runs the mailing-house screens with scripted keys against small tables and checks the rows, the
 * text file and the problem report that come out. The fixture writes the TRAN table before a run
 * and reads krevnmm.dbf, krevnmm.txt and the printed PDF back after it. Within a test the settings
 * in app.vars carry over from one run to the next, so the order of the runs and their key strings
 * belong together. Two plain tests cover the copies and country rules without a screen.
 */
#include "reports/mailing_house.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "reports/extract_build.h"
#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::member;

// One row for the TRAN table; trans() gives every row the same rate and period because these tests
// vary only the status and the copies.
struct Tran {
  const char* mcode;
  char cat;
  const char* stat;
  int copies;
};

class MailingHouseTest : public testing::ReportTest {
 protected:
  // Replaces the whole TRAN table. The index is opened before the rows are added so that they
  // enter it, and the table goes out of scope on return, before the screens open the same files.
  void trans(const std::vector<Tran>& rows) {
    table::Table tr(folder / "krevtr.dbf", true, "Tr");
    tr.open_index({folder / "krevtr.idx", ""});
    tr.zap();
    for (const Tran& t : rows)
      tr.append({{"mcode", Value(t.mcode)}, {"cat", Value(std::string(1, t.cat))}, {"stat", Value(t.stat)},
                 {"copies", Value(t.copies)}, {"rate", Value(10.0)}, {"per", Value(12)}});
  }
  // The rows of krevnmm.dbf, each as its fields by lower-case name.
  std::vector<std::map<std::string, std::string>> rows() {
    std::vector<std::map<std::string, std::string>> out;
    table::Table t(folder / "krevnmm.dbf", false, "C");
    for (t.go_top(); !t.eof(); t.skip()) {
      out.emplace_back();
      // Trailing blanks are dropped, so an empty field compares equal to "" whatever its width.
      for (const auto& f : t.fields()) out.back()[ascii_lower(f.name)] = rtrim(t.get(f.name).text());
    }
    return out;
  }
  // A member without rows is absent from the map, so comparing whole maps also proves that nobody
  // else got a row.
  std::map<std::string, int> rows_per_member() {
    std::map<std::string, int> n;
    for (auto& r : rows()) ++n[r["mcode"]];
    return n;
  }
  // Counts the lines of the text file, which should agree with the number of rows in the table.
  long text_lines() {
    std::istringstream in(os::read_file(folder / "krevnmm.txt"));
    long n = 0;
    for (std::string l; std::getline(in, l);) ++n;
    return n;
  }
  // The problem report's pages when one was printed to "PDF file".
  std::vector<testing::Page> problem_pages(const Value& before) {
    // An unchanged m_pr_file means that no report was printed. The caller must therefore take the
    // earlier value before the run it wants to check.
    if (app().vars.get("m_pr_file") == before) return {};
    const fs::path pdf = folder / (app().vars.text("m_pr_file") + ".pdf");
    return fs::exists(pdf) ? testing::pdf_pages(pdf) : std::vector<testing::Page>{};
  }
};

TEST_F(MailingHouseTest, EachCopiesOptionGivesItsNumberOfRowsPerMember) {
  members({member("SMITJ1", "John SMITH", {{"addr1", "1 Main Rd"}}),
           member("BROWP1", "Peter BROWN", {{"addr1", "2 Side St"}}),
           member("JONEA1", "Ann JONES", {{"aok", "D"}, {"addr1", "3 Back Ln"}}),
           member("GREYB1", "Bea GREY", {{"addr1", "4 Top Rd"}})});
  // Copies 2 and 3 for Smith; Brown's TRAN has no status, so it counts 0; Jones is deleted.
  trans({{"SMITJ1", 'A', "+1", 2}, {"SMITJ1", 'B', "-2", 3}, {"BROWP1", 'A', "  ", 4},
         {"JONEA1", 'A', "+1", 5}});
  define(Kind::na, "TST", "Four", "", "mcode&");
  // Jones is in the extract although deleted, so her absence from the results below is the work of
  // krevrp38.
  ASSERT_EQ(extract(Kind::na, "TST"), 4);
  // Option A ignores the copies, so Brown and Grey get a row too. For Smith, 2 and 3 copies give
  // one row under B, 3 under C and 5 under D; the others count 0 there and drop out.
  struct Case {
    const char* option;
    std::map<std::string, int> want;
  } cases[] = {
      {"A", {{"SMITJ1", 1}, {"BROWP1", 1}, {"GREYB1", 1}}},
      {"B", {{"SMITJ1", 1}}},
      {"C", {{"SMITJ1", 3}}},
      {"D", {{"SMITJ1", 5}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    open_as_hub(Kind::na, "TST");
    // Enter passes the country codes, "AB" fills the two-character category field, the next letter
    // is the option, and X leaves the write-file screen.
    s.keys(std::string("{Enter}AB") + c.option + "X");
    auto r = s.run(krevrp38);
    ASSERT_TRUE(r.finished) << s.dump();
    EXPECT_EQ(rows_per_member(), c.want);
    // The sum of the expected rows, for example 3 for option A and 5 for option D.
    long n = 0;
    for (const auto& [m, k] : c.want) n += k;
    EXPECT_EQ(text_lines(), n);
    EXPECT_EQ(app().vars.text("m_lab_cop"), c.option);
  }
  // Without categories only option A passes, and it gives one row per N&A not deleted.
  open_as_hub(Kind::na, "TST");
  // Ctrl-Y empties the categories, after which B is refused and Esc leaves the screen. The "D" and
  // "AB" expected below are what the last round of the loop stored.
  s.keys("{Enter}{Ctrl-Y}{Enter}B{Esc}");
  auto r = s.run(krevrp38);
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(app().vars.text("m_lab_cop"), "D") << "Esc puts the option back";
  EXPECT_EQ(app().vars.text("m_lab_sta"), "AB");
  open_as_hub(Kind::na, "TST");
  s.keys("{Enter}{Ctrl-Y}{Enter}AX");
  r = s.run(krevrp38);
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(rows_per_member(), (std::map<std::string, int>{{"SMITJ1", 1}, {"BROWP1", 1}, {"GREYB1", 1}}));
}

// Covers zero in either place, where B must look at both numbers and C must still find the larger
// one.
TEST(CopiesRows, TheFourOptions) {
  struct Case {
    char option;
    int first, second, want;
  } cases[] = {{'A', 0, 0, 1}, {'A', 3, 4, 1}, {'B', 0, 0, 0}, {'B', 2, 0, 1}, {'B', 0, 3, 1},
               {'C', 2, 3, 3}, {'C', 2, 0, 2}, {'D', 2, 3, 5}, {'D', 0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(copies_rows(c.option, c.first, c.second), c.want) << c.option << c.first << c.second;
}

// The lists are padded to 16 characters, the width in which the options screen stores them. "E"
// must not match inside "ES", and a blank code matches no list.
TEST(SplitCountry, AllOrAListedWholeCode) {
  EXPECT_TRUE(split_country("**              ", "NZ"));
  EXPECT_TRUE(split_country("US,ES,AU        ", "ES"));
  EXPECT_FALSE(split_country("US,ES,AU        ", "E"));
  EXPECT_FALSE(split_country("                ", "US"));
  EXPECT_FALSE(split_country("US              ", "  "));
}

TEST_F(MailingHouseTest, SplitCountriesCarryTownStateAndPostcodeInTheirOwnColumns) {
  // Three cases: Smith has a plain address, Bob's addr1 is a second name that joins his own and
  // moves the later lines up, and Wellington has no state to split off.
  members({member("SMITJ1", std::string("John SMITH"),
                  {{"ccode", "US"}, {"pcode", "95073"}, {"addr1", "12 High St"}, {"addr2", "Soquel CA @"},
                   {"comm1", std::string("PRen\x82") + "e"}}),
           member("BOB..1", "Bob &", {{"ccode", "US"}, {"pcode", "62701"}, {"addr1", "^Mary JONES"},
                                     {"addr2", "1 Elm St"}, {"addr3", "Springfield IL @"}}),
           member("WELLK1", "Kiri WELL", {{"ccode", "NZ"}, {"pcode", "6011"}, {"addr1", "5 Quay"},
                                         {"addr2", "Wellington @"}})});
  trans({});
  define(Kind::na, "TST", "Three", "", "mcode&");
  ASSERT_EQ(extract(Kind::na, "TST"), 3);
  const Value before = app().vars.get("m_pr_file");
  // ** for every country; the problem report of Wellington's missing state is previewed and
  // printed to the PDF file, then the write-file screen is left.
  s.keys("**{Enter}{Enter}AP{Enter}{Enter}X");
  auto r = s.run(krevrp38);
  ASSERT_TRUE(r.finished) << s.dump();
  std::map<std::string, std::map<std::string, std::string>> by;
  // Option A gives one row per member, so keying by mcode loses none.
  for (auto& row : rows()) by[row["mcode"]] = row;
  ASSERT_EQ(by.size(), 3u);
  auto& sm = by["SMITJ1"];
  EXPECT_EQ(sm["city"] + "|" + sm["state"] + "|" + sm["pcode"], "Soquel|CA|95073");
  EXPECT_EQ(sm["addr1"] + "|" + sm["addr2"], "12 High St|") << "the parsed line's column is empty";
  EXPECT_EQ(sm["country"], "United States") << "every country is named";
  EXPECT_EQ(sm["comm1"], std::string("PRen\x82") + "e") << "communication lines as stored";
  auto& bob = by["BOB..1"];
  EXPECT_EQ(bob["name_a"], "Bob & Mary JONES");
  EXPECT_EQ(bob["addr1"] + "|" + bob["addr2"] + "|" + bob["addr3"], "1 Elm St||") << "addr3 moved up to addr2";
  EXPECT_EQ(bob["city"] + "|" + bob["state"], "Springfield|IL");
  auto& we = by["WELLK1"];
  EXPECT_EQ(we["city"] + "|" + we["state"] + "|" + we["pcode"], "Wellington||6011");

  const auto pages = problem_pages(before);
  // The report's first five lines are rules, title and column headings, which puts the first
  // member at index 5 and makes six lines in all.
  ASSERT_EQ(pages.size(), 1u) << "the problem report was printed";
  const testing::Page& p = pages[0];
  ASSERT_GE(p.size(), 6u);
  EXPECT_EQ(p[1].rfind("N&A - City/State/Pcode problem report", 0), 0u) << p[1];
  EXPECT_EQ(p[3], "mcode *name ccode city state pcode");
  EXPECT_EQ(p[5], "WELLK1 Kiri WELL NZ Wellington 6011");
  EXPECT_EQ(p.size(), 6u) << "only Wellington has a problem";

  // Without split countries nothing is split and no problem report is printed.
  open_as_hub(Kind::na, "TST");
  const Value second = app().vars.get("m_pr_file");
  // The "**" of the first run is still stored, so Ctrl-Y has to clear it.
  s.keys("{Ctrl-Y}{Enter}{Enter}AX");
  r = s.run(krevrp38);
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(app().vars.get("m_pr_file"), second);
  for (auto& row : rows()) {
    EXPECT_EQ(row["city"] + row["state"], "") << row["mcode"];
    if (row["mcode"] == "SMITJ1") {
      // Left unsplit, the '@' in the address line is replaced by the postcode, and the pcode
      // column is filled as well.
      EXPECT_EQ(row["addr2"], "Soquel CA 95073");
      EXPECT_EQ(row["pcode"], "95073");
    }
  }
}

// Members whose N&A an N&A extract of the TRAN extract marks deleted or missing get no row; the
// problem report lists them.
TEST_F(MailingHouseTest, StandInRowsOfAnExtractOfTheTranExtractGetNoRowAndAreListed) {
  members({member("SMITJ1", "John SMITH", {{"addr1", "1 Main Rd"}}),
           member("JONEA1", "Ann JONES", {{"aok", "D"}, {"addr1", "3 Back Ln"}})});
  trans({{"SMITJ1", 'A', "+1", 1}, {"JONEA1", 'A', "+1", 1}, {"GHOST1", 'A', "+1", 1}});
  define(Kind::tran, "T1", "All TRANs", "", "mcode&");
  ASSERT_EQ(extract(Kind::tran, "T1"), 3);
  ui::kr_close(app());
  define(Kind::na, "FRT", "From the TRANs", "TRX", "mcode&");
  {
    table::Table na(folder / "krevN&A.dbf", false, "Na");
    ASSERT_EQ(build_na_of_extract(na, {Kind::tran, true, "20140101"}, folder, extract_index_key(Kind::na, "mcode")), 3);
  }
  open_as_hub(Kind::na, "FRT");
  const Value before = app().vars.get("m_pr_file");
  s.keys("{Enter}{Enter}AP{Enter}{Enter}X");
  auto r = s.run(krevrp38);
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(rows_per_member(), (std::map<std::string, int>{{"SMITJ1", 1}}));
  const auto pages = problem_pages(before);
  ASSERT_EQ(pages.size(), 1u);
  const testing::Page& p = pages[0];
  ASSERT_EQ(p.size(), 7u) << ::testing::PrintToString(p);
  EXPECT_EQ(p[5], "GHOST1 *No N&A record XX");
  EXPECT_EQ(p[6], "JONEA1 *Deleted N&A record XX");
}

}  // namespace
}  // namespace krev::reports
