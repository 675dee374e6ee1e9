/*
 * Checks the twin one-line reports, mostly by giving both the same member and comparing where they
 * differ. The OneLine tests call the text, flags and line-cutting functions directly. The
 * OneLinePrint tests drive the options screen with keys, then read the printed pages back, or
 * check that a refused or abandoned screen prints nothing.
 */
#include "reports/na_oneline_reports.h"

#include "output/print_files.h"
#include "reports/report_frame.h"
#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::member;
using testing::expected;

// The trailing blanks must be gone from the expected texts below.
const Country kUs{"United States   ", "1  "};

// The flags hold a plain code and a starred group, so the same member serves with and without
// expanding. comm1 can be changed because its first letter decides on the dialling code.
names::NaRecord smith(const std::string& comm1 = "A555 1234") {
  return member("SMITJ1", "John Smith",
                {{"addr1", "12 High St"}, {"addr2", "Soquel CA @"}, {"ccode", "US"}, {"pcode", "95073"},
                 {"comm1", comm1}, {"flags", ":V:*CF:"}, {"stat_a", "+3"}});
}

TEST(OneLine, EntryTextOfTheTwins) {
  OneLineOptions o;
  o.homes = "AU";
  struct Case {
    OneLine kind;
    std::string comm1;
    bool expand;
    std::string want;
  } cases[] = {
      {OneLine::oneline, "A555 1234", false,
       "SMITJ1 John Smith,12 High St,Soquel CA 95073,United States,+1 A555 1234,:V:*CF:,,A+3"},
      {OneLine::faxable, "A555 1234", false,
       "SMITJ1 John Smith,12 High St,Soquel CA 95073,United States,+1 A555 1234,:V:*CF:,N,A+3"},
      // comm1 an e-mail line: only the faxable report shows the dialling code.
      {OneLine::oneline, "Ej@x.com", false, "SMITJ1 John Smith,12 High St,Soquel CA 95073,United States,Ej@x.com,:V:*CF:,,A+3"},
      {OneLine::faxable, "Ej@x.com", true,
       "SMITJ1 John Smith,12 High St,Soquel CA 95073,United States,+1 Ej@x.com,:V:,N,A+3"},
  };
  // One options object serves all cases and just expand changes, so what differs between the
  // wanted texts comes from kind, comm1 and expand.
  for (const Case& c : cases) {
    o.expand = c.expand;
    EXPECT_EQ(oneline_entry_text(c.kind, smith(c.comm1), kUs, o), c.want) << c.comm1;
  }
  // A hidden country and one not in the table: no name, no code, the comma stays.
  o.expand = false;
  o.stats = false;
  o.flags = false;
  names::NaRecord au = member("ADAMR1", "Rosa Adamo", {{"comm1", "N03 9387 4421"}});
  // AU is hidden, so the "N" at the start of comm1 brings no code, and the commas around the
  // unprinted notes are stripped from the end.
  EXPECT_EQ(oneline_entry_text(OneLine::oneline, au, Country{"Australia", "61"}, o), "ADAMR1 Rosa Adamo,N03 9387 4421");
  EXPECT_EQ(oneline_entry_text(OneLine::faxable, smith(), std::nullopt, o),
            "SMITJ1 John Smith,12 High St,Soquel CA 95073,A555 1234,N");
}

TEST(OneLine, FlagsTextAndGrid) {
  EXPECT_EQ(flags_text(":AB:X1:*CF:", false), ":AB:X1:*CF:");
  EXPECT_EQ(flags_text(":AB:X1:*CF:", true), ":AB:X1:");
  EXPECT_EQ(flags_text(":*AB:", true), "");
  EXPECT_EQ(flags_grid(":*AB:"), "  AB");
  // The first star opens the group and is not shown; the second gives the "*" at position 1. Z
  // lands at 2 + 25 = 27.
  EXPECT_EQ(flags_grid(":X1:**Z:"), " *" + std::string(25, ' ') + "Z");
  EXPECT_EQ(flags_grid(":X1:"), "");
}

TEST(OneLine, FaxableLinesCutAtSeparatorsFromColumnSeven) {
  const std::string text = "SMITJ1 John Smith,12 High Street,Soquel CA 95073,United States,+1 A555 1234 evenings,Ejohn@x.com";
  const auto lines = oneline_lines(OneLine::faxable, text, false);
  ASSERT_EQ(lines.size(), 2u);
  // The blank after "A555" is the last separator in the first 74 characters, so this line takes 71
  // and keeps that blank at its end.
  EXPECT_EQ(lines[0].second, "SMITJ1 John Smith,12 High Street,Soquel CA 95073,United States,+1 A555 ");
  EXPECT_EQ(lines[1], std::make_pair(7, std::string("1234 evenings,Ejohn@x.com")));
}

// No skip here, because the last test reads the screen and not a printed page. The key "mcode&"
// makes each member a group of its own, so a count line follows each entry.
struct OneLinePrint : testing::ReportTest {
  void SetUp() override {
    ReportTest::SetUp();
    members({smith(), member("ADAMR1", "Rosa Adamo", {{"comm1", "N03 9387 4421"}, {"notes", "Y"}})});
    define(Kind::na, "TST", "Two members", "", "mcode&");
    extract(Kind::na, "TST");
  }
};

TEST_F(OneLinePrint, OneLineReportPrintsItsHeadEntriesAndTrailer) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  app().vars.set("m_homes", "AU");
  // Enter accepts the country list, statuses and flags as shown, and Y turns on expanding.
  const auto pages = print_pages(krevrp22, "{Enter}{Enter}{Enter}Y");
  const std::string d(130, '-');
  const std::string c1 = "sub-total-count = 1 " + std::string(103, '.');
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0],
            expected({"Parvane Inc Two members Monday 20jan14 Page 1", d,
                      "mcode aok name,addr1-4,(country,+idd) comm1-7,cen,flags,notes,stat_A,B,F,etc "
                      "*ABCDEFGHIJKLMNOPQRSTUVWXYZ",
                      d, "ADAMR1 Rosa Adamo,N03 9387 4421,Y", c1,
                      "SMITJ1 John Smith,12 High St,Soquel CA 95073,United States,+1 A555 1234,:V:,,A+3 C F", c1, d,
                      "report-id ....... NA/TST/REP2 - N&A one/line report", "content .........",
                      "sub-tot & seq ... mcode&", "count ........... 2", kCommLegend, "stat-date ....... 01jan14", d}));
}

TEST_F(OneLinePrint, FaxableReportPrints75Columns) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  app().vars.set("m_homes", "US");
  const auto pages = print_pages(krevrp35, "{Enter}NN{Enter}");
  const std::string d(75, '-');
  // The narrow count line is 57 wide; the words take 20, which leaves 37 dots.
  const std::string c1 = "sub-total-count = 1 " + std::string(37, '.');
  ASSERT_EQ(pages.size(), 1u);
  // Hiding US takes both the name and the code from SMITJ1, while ADAMR1 now shows Australia and
  // +61. The count stands in the line of answers and not on a line of its own.
  EXPECT_EQ(pages[0], expected({d, "Two members 20jan14 Page 1", d, "mcode aok name,addr1-4,ctry,+,comm1-7,notes", d,
                                "ADAMR1 Rosa Adamo,Australia,+61 N03 9387 4421,Y",
                                c1, "SMITJ1 John Smith,12 High St,Soquel CA 95073,A555 1234,N", c1, d,
                                "report-id ....... NA/TST/REP3 - N&A faxable/emailable report",
                                "content .........", "sub-tot & seq ... mcode&", kCommLegend, "ccodes hidden ... US",
                                "count 2, stats=N, flags=N, expand=N, stat-date=01jan14", d}));
}

TEST_F(OneLinePrint, ACountryListThatDoesNotFitIsRefusedAndEscKeepsIt) {
  app().vars.set("m_homes", "AU,NZ,US,UK");
  s.keys("{Enter}");
  auto r = s.run(krevrp22);
  // The run has not finished because the refused field is still waiting for input.
  EXPECT_FALSE(r.finished);
  EXPECT_NE(s.row(24).find("too long"), std::string::npos) << s.dump();
  EXPECT_EQ(s.bells(), 1);
  s.keys("{Esc}");
  EXPECT_TRUE(s.run(krevrp22).finished);
  // The list comes back in full, not cut or padded to 8 characters.
  EXPECT_EQ(app().vars.text("m_homes"), "AU,NZ,US,UK");
  EXPECT_FALSE(output::printing(app()));
  // An unknown code is refused as well.
  app().vars.set("m_homes", "Q9");
  s.keys("{Enter}");
  EXPECT_FALSE(s.run(krevrp22).finished);
  EXPECT_NE(s.row(24).find("not in the country table"), std::string::npos);
}

}  // namespace
}  // namespace krev::reports
