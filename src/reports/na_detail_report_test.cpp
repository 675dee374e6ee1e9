/*
 * Checks the N&A detail report from its string functions up to whole printed pages. The
 * DetailEntry tests compare entry texts, second lines and comma cuts with exact strings, blanks
 * included. The DetailReport tests store members, define and extract a report, run krevrp20 and
 * read the pages back as text. They cover one complete page, the page breaks of a long extract,
 * and the number of entries printed for the sample extracts.
 */
#include "reports/na_detail_report.h"

#include "reports/output_menus.h"
#include "reports/report_frame.h"
#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::member;
using testing::expected;
using testing::Page;

const std::string kDashes(130, '-');

// The issue's example member and three more that show the rules of the entry text.
std::vector<names::NaRecord> fixture() {
  // The rows are not in report order, so a printed page also proves the sorting. ZEDQX1 has aok
  // "N" and a country code missing from the table, and LONGW1 has enough comm text to fill three
  // print lines.
  return {
      member("SMITJ1", "John Smith",
             {{"addr1", "12 High St"}, {"addr2", "Soquel CA @"}, {"ccode", "US"}, {"pcode", "95073"},
              {"comm1", "A555 1234"}}),
      member("ADAMR1", "Rosa",
             {{"addr1", "^Adamo"}, {"addr2", "14 Wattle Street"}, {"addr3", "Brunswick VIC @"}, {"pcode", "3056"},
              {"comm1", "N03 9387 4421"}, {"comm2", "Erosa@example.net"}, {"stat_a", "+3"}, {"hit_yymd", "11111111"},
              {"cen", "MEL"}, {"flags", ":V:"}, {"pdiv", "MEL1"}}),
      member("ZEDQX1", "Quentin Zed", {{"aok", "N"}, {"ccode", "Q9"}}),
      member("LONGW1", "Wanda Long",
             {{"addr1", "1 Long Road"}, {"addr2", "Springfield IL @"}, {"ccode", "US"}, {"pcode", "62701"},
              {"comm1", "A217 555 0101 home and evenings after six"},
              {"comm2", "D217 555 0199 office hours only please"}, {"comm3", "Ewanda.long@example.com"},
              {"comm4", "PMr Bill Long (husband)"}, {"comm5", "CPrefers post to e-mail for newsletters"}}),
  };
}

TEST(DetailEntry, TextFollowsTheRules) {
  const auto rows = fixture();
  // The calling code comes with trailing blanks, which must not reach the text: "1  " is printed
  // as "+1 ".
  EXPECT_EQ(detail_entry_text(rows[0], std::string("1  ")),
            "SMITJ1 John Smith,12 High St,Soquel CA 95073,US. +1 A555 1234");
  EXPECT_EQ(detail_entry_text(rows[1], std::string("61 ")),
            "ADAMR1 Rosa Adamo,14 Wattle Street,Brunswick VIC 3056,AU. +61 N03 9387 4421,Erosa@example.net");
  // Not in the country table, no comm lines: the "+" and the blank after it end the text.
  EXPECT_EQ(detail_entry_text(rows[2], std::nullopt), "ZEDQX1*Quentin Zed,Q9. + ");
  // An "@" in a comm line stays; only the first "@" of the address is the postcode.
  names::NaRecord r = member("ATTX1", "At Home", {{"addr1", "@ corner"}, {"pcode", "3000"}, {"comm1", "Ea@b.c"}});
  // A code of five letters is padded to six, and the blank that stands for aok "Y" follows it,
  // hence two blanks before the name.
  EXPECT_EQ(detail_entry_text(r, std::string("61")), "ATTX1  At Home,3000 corner,AU. +61 Ea@b.c");
}

TEST(DetailEntry, SecondLineLeavesOutAMissingDate) {
  Vars v = test::working_vars("20140120");
  const auto rows = fixture();
  // The hit_yymd of this row gives no seven-character date, so just the three blanks before it and
  // the three after it remain between flags and notes.
  EXPECT_EQ(detail_second_line(v, rows[1]),
            "MEL1  MEL     " + fit(":V:", 30) + "      N   A+3 B   F   L   M   N   P   R   S   ");
  // The 14 blanks are an empty division (4), a gap (2), an empty centre (3) and a gap (5); the 30
  // after them are the empty flags.
  EXPECT_EQ(detail_second_line(v, rows[0]),
            std::string(14, ' ') + std::string(30, ' ') + "   01jan13   N   A   B   F   L   M   N   P   R   S   ");
}

TEST(DetailEntry, CutsAfterTheLastCommaWithinTheWidth) {
  const std::string t132 = std::string(100, 'a') + "," + std::string(31, 'b');
  ASSERT_EQ(t132.size(), 132u);
  // Exactly 132 characters still fit, so the comma at index 100 does not cause a cut.
  EXPECT_EQ(cut_at_commas(t132, 132, 30, 103).size(), 1u);
  const auto two = cut_at_commas(t132 + "c", 132, 30, 103);
  ASSERT_EQ(two.size(), 2u);
  // One character more forces a cut after that comma: 101 characters stay, and the 31 "b" with the
  // "c" go to column 30.
  EXPECT_EQ(two[0].second, std::string(100, 'a') + ",");
  EXPECT_EQ(two[1], std::make_pair(30, std::string(31, 'b') + "c"));
  // No comma within reach: cut at the width.
  const auto hard = cut_at_commas(std::string(140, 'x'), 132, 30, 103);
  EXPECT_EQ(hard[0].second.size(), 132u);
  EXPECT_EQ(hard[1].second, std::string(8, 'x'));
}

// Skipping in SetUp keeps the test bodies from running, so the tests below need no check of their
// own.
struct DetailReport : testing::ReportTest {
  void SetUp() override {
    ReportTest::SetUp();
    if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  }
};

TEST_F(DetailReport, PrintsEntriesGroupLinesAndTrailer) {
  members(fixture());
  // The part of the key before "&" makes the groups and the rest orders the members within them:
  // AU with ADAMR1, Q9 with ZEDQX1, then US with LONGW1 before SMITJ1.
  define(Kind::na, "TST", "Four test members", "aok<>\"D\"", "ccode&mcode");
  ASSERT_EQ(extract(Kind::na, "TST"), 4);
  const auto pages = print_pages(krevrp20);
  const std::string count1 = "sub-total-count = 1 " + std::string(103, '.');
  const std::string count2 = "sub-total-count = 2 " + std::string(103, '.');
  // The second line of a member without division, centre or flags; 01jan13 is the date such a row
  // has when the fixture sets none.
  const std::string no_date = std::string(44, ' ') + "   01jan13   N   A   B   F   L   M   N   P   R   S";
  ASSERT_EQ(pages.size(), 1u);
  // Runs of blanks in the report appear here as single ones, so this compares the wording and
  // order of the lines, not their columns.
  EXPECT_EQ(pages[0],
            expected({
                "Parvane Inc Four test members Monday 20jan14 Page 1",
                kDashes,
                "mcode aok name, addr1, addr2, addr3, addr4, ccode. +idd comm1 comm2 comm3 comm4 comm5 comm6 comm7",
                "pdiv cen flags hit_dmy notes stat_A,B,F,etc",
                kDashes,
                "ADAMR1 Rosa Adamo,14 Wattle Street,Brunswick VIC 3056,AU. +61 N03 9387 4421,Erosa@example.net",
                "MEL1 MEL :V: N A+3 B F L M N P R S",
                count1,
                "ZEDQX1*Quentin Zed,Q9. +",
                no_date,
                count1,
                "LONGW1 Wanda Long,1 Long Road,Springfield IL 62701,US. +1 A217 555 0101 home and evenings after six,",
                "D217 555 0199 office hours only please,Ewanda.long@example.com,PMr Bill Long (husband),",
                "CPrefers post to e-mail for newsletters",
                no_date,
                "SMITJ1 John Smith,12 High St,Soquel CA 95073,US. +1 A555 1234",
                no_date,
                count2,
                kDashes,
                "report-id ....... NA/TST/REP1 - N&A detail report",
                "content ......... aok<>\"D\"",
                "sub-tot & seq ... ccode&mcode",
                "count ........... 4",
                kCommLegend,
                "stat-date ....... 01jan14",
                kDashes,
            }));
}

TEST_F(DetailReport, PagesBreakBeforeTheMarginAndNeverBetweenAGroupAndItsLine) {
  std::vector<names::NaRecord> rows;
  // Members 0 to 24 form the AU group and 25 to 59 the NZ group. Each text fits on one print line,
  // so an entry takes three rows.
  for (int i = 0; i < 60; ++i) {
    char code[8];
    std::snprintf(code, sizeof code, "MEMB%02d", i);
    rows.push_back(member(code, std::string("Member ") + code, {{"ccode", i < 25 ? "AU" : "NZ"}}));
  }
  members(rows);
  define(Kind::na, "TST", "Sixty", "", "ccode&mcode");
  extract(Kind::na, "TST");
  const auto pages = print_pages(krevrp20);
  const int lns = static_cast<int>(app().vars.number("m_pr_lns"));
  // The counter as the rules move it: 2 down and one more row per entry, 2 after a count line,
  // a new page (the counter at row 4) when it has reached lns - 10 before an entry.
  int row = 999, page = 0, first_page = 0;
  for (int i = 0; i < 60; ++i) {
    // Entry 25 opens the second group, so the count line of the first comes before it; as in the
    // report, the row moves on just when there is room.
    if (i == 25 && row < lns - 10) row += 2;
    if (row >= lns - 10) {
      ++page;
      row = 4;
    }
    row += 3;
    if (page == 1) ++first_page;
  }
  ASSERT_GE(pages.size(), 2u);
  int entries = 0;
  for (const std::string& l : pages[0])
    if (l.rfind("MEMB", 0) == 0) ++entries;
  EXPECT_EQ(entries, first_page);
  EXPECT_EQ(static_cast<int>(pages.size()), page + (row >= lns - 9 ? 1 : 0));
  EXPECT_EQ(pages[1][0], "Parvane Inc Sixty Monday 20jan14 Page 2");
  // Each group's count line stands after its last entry, on the page of that entry.
  int lines = 0;
  for (size_t p = 0; p < pages.size(); ++p)
    for (size_t i = 0; i < pages[p].size(); ++i) {
      if (pages[p][i].rfind("sub-total-count = ", 0) != 0) continue;
      // The index is unsigned, so this must hold before i - 2 is used. It also fails when a count
      // line stands at the top of a page without its entry.
      ASSERT_GE(i, 2u);
      // A count of two digits makes the words 21 characters long, which leaves 102 dots of the
      // 123.
      const bool au = pages[p][i] == "sub-total-count = 25 " + std::string(102, '.');
      // The line just above the count holds the statuses, so the member code is found two lines
      // up.
      EXPECT_EQ(pages[p][i - 2].substr(0, 6), au ? "MEMB24" : "MEMB59") << pages[p][i];
      ++lines;
    }
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(pages.back().back(), kDashes);
}

TEST_F(DetailReport, SampleExtractsPrintEveryMember) {
  // Every entry ends with its line of statuses.
  const std::regex second_line("A\\S{0,2} B\\S{0,2} F\\S{0,2} L\\S{0,2} M\\S{0,2} N\\S{0,2} P\\S{0,2} R\\S{0,2} S\\S{0,2}$");
  for (const char* id : {"ALL", "VIC", "XMS"}) {
    const long n = extract(Kind::na, id);
    const auto pages = print_pages(krevrp20);
    int entries = 0;
    for (const Page& p : pages)
      for (const std::string& l : p)
        if (std::regex_search(l, second_line)) ++entries;
    // Texts wrap over a varying number of lines, but an entry has exactly one line of statuses, so
    // counting those counts entries.
    EXPECT_EQ(entries, n) << id;
    ASSERT_FALSE(pages.empty()) << id;
    int ids = 0;
    for (const std::string& l : pages.back())
      if (l == std::string("report-id ....... NA/") + id + "/REP1 - N&A detail report") ++ids;
    EXPECT_EQ(ids, 1) << id;
  }
}

}  // namespace
}  // namespace krev::reports
