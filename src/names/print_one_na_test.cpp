/*
 * Checks the print menu on two levels. The first four tests give the text functions records and
 * blocks made in memory and compare exact lines and columns. The others drive the whole N&A screen
 * through PrintOneNa: run() types keys into krevna0 and prn() reads back the print file, so the
 * members and m_lkey must be set before the keys are run. Two of them also print to a PDF file and
 * read it with pdftotext where that is installed.
 */
#include "names/print_one_na.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "names/krevna0_na_screen.h"
#include "names/test_folder.h"
#include "platform/os/files.h"

namespace krev::names {
namespace {

using testing::member;

TEST(OneNaReport, CountryOnlyAbroadAndStarForNotOk) {
  struct Case {
    NaRecord rec;
    const char* text;
  };
  // The first record covers the ^ marks, a leading blank in an address line and statuses coming
  // out in category order. The second has an @ in an address line and one in a mail address, of
  // which just the first may be replaced. The third has nothing after its name.
  const Case cases[] = {
      {member("SMITJ1", "John SMITH", {{"addr1", "1 High St^"}, {"addr2", " Sydney NSW @"}, {"pcode", "2000"},
                                        {"comm1", "A(2)9876-5432"}, {"cen", "SYD"}, {"flags", ":X:"},
                                        {"stat_a", "+1"}, {"stat_s", "-2"}}),
       "SMITJ1 John SMITH, 1 High St, Sydney NSW 2000, A(2)9876-5432, SYD, :X:, A+1, S-2, "},
      {member("BROWA1", "Ann BROWN", {{"ccode", "NZ"}, {"addr1", "@ Wellington"}, {"pcode", "6011"},
                                       {"comm1", "A(4)499-0000"}, {"comm2", "Eann@example.nz"}}),
       "BROWA1 Ann BROWN, 6011 Wellington, New Zealand, +64 A(4)499-0000, Eann@example.nz, "},
      {member("OLDMN1", "Nat OLDMAN", {{"aok", "N"}}), "OLDMN1 *Nat OLDMAN, "},
  };
  for (const Case& c : cases) {
    const bool nz = c.rec.ccode == "NZ";
    EXPECT_EQ(report_text(c.rec, nz ? "New Zealand     " : "Australia       ", nz ? "64 " : "61 ", "AU,GB"), c.text);
  }
}

TEST(OneNaReport, LongParagraphBreaksAtCommasWithIndentedFollowLines) {
  std::string text;
  // The first piece has 26 characters, later ones 27 or 28 with their leading blank. Four fill the
  // first line to 107, and a fifth would make 134. The follow lines, with their 7 blanks, come to
  // 115 and 116, so three lines result.
  for (int i = 0; i < 12; ++i) text += "item number " + std::to_string(i) + " of the list, ";
  const std::vector<std::string> lines = report_lines(text);
  ASSERT_GE(lines.size(), 3u);
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_LE(lines[i].size(), 128u) << i;
    if (i > 0) {
      EXPECT_EQ(lines[i].substr(0, 8), std::string(8, ' ')) << i;  // 7 blanks, then the piece's own
    }
    if (i + 1 < lines.size()) {
      EXPECT_EQ(lines[i].back(), ',') << i;
    }
  }
  EXPECT_EQ(lines.back().back(), 't');  // "... of the list" without its comma
  // Joined again, nothing is lost.
  std::string joined;
  // Cutting 7 characters removes the indent alone and keeps the blank that belongs to the text;
  // the comma lost at the very end is added back in the comparison.
  for (size_t i = 0; i < lines.size(); ++i) joined += i ? lines[i].substr(7) : lines[i];
  EXPECT_EQ(joined + ",", rtrim(text));
  // A short text stays on one line.
  EXPECT_EQ(report_lines("ADAMR1 Ron ADAMS, "), std::vector<std::string>{"ADAMR1 Ron ADAMS"});
}

TEST(OneNaLabel, DepthInLinesAndPersonsDroppedFirst) {
  // 34 mm at 8 points is 11 lines; at 12 points 7.
  EXPECT_EQ(label_lines(34, 8), 11);
  EXPECT_EQ(label_lines(34, 12), 7);
  // 2 mm holds 0.44 lines of 12 points, which the minimum lifts to 1.
  EXPECT_EQ(label_lines(2, 12), 1);

  AddressBlock b;
  b.rows = {{'P', "Attn Mary"}, {'P', "Attn Joe"}, {'N', "Acme Pty Ltd"}, {'N', "1 High St"}, {'N', "Sydney NSW 2000"}};
  LabelLayout l = label_layout(b, 4);
  EXPECT_EQ(l.rows, (std::vector<std::string>{"Attn Mary", "Acme Pty Ltd", "1 High St", "Sydney NSW 2000"}));
  EXPECT_EQ(l.pad, 0);
  EXPECT_EQ(l.over, 0);
  // The same block serves again with both persons in it, because the function works on a copy.
  l = label_layout(b, 7);
  EXPECT_EQ(l.rows.size(), 5u);
  EXPECT_EQ(l.pad, 2);
  // Deeper than the label even without persons: every row printed, the excess told.
  l = label_layout(b, 2);
  EXPECT_EQ(l.rows, (std::vector<std::string>{"Acme Pty Ltd", "1 High St", "Sydney NSW 2000"}));
  EXPECT_EQ(l.pad, 0);
  EXPECT_EQ(l.over, 1);
}

TEST(OneNaScreenCopy, FixedTextsAtTheirColumnsAndTheListAtTheFoot) {
  NaRecord r = member("SMITJ1", "John SMITH",
                      {{"alias1", "JSMITH"}, {"addr1", "1 High St"}, {"addr2", "Sydney NSW @"}, {"pcode", "2000"},
                       {"comm1", "A(2)9876-5432"}, {"cen", "ABC"}, {"flags", ":X:*PQ:"}, {"stat_m", "+1"},
                       {"notes", "Y"}});
  // Knows " *P" with its leading blank and no shorter form, so the test fails if codes are not
  // widened to three characters before the lookup.
  auto describe = [](const std::string& code) -> std::string {
    if (code == "ABC") return "Abbotsford centre";
    if (code == " *P") return "Patrons";
    return "";
  };
  const std::vector<std::string> l = screen_copy_lines(r, '+', "Australia", "01jul14", "01jan13", describe);
  ASSERT_EQ(l.size(), 22u);
  // Gives a line from a column onwards, both counted from 1, while l itself is indexed from 0. A
  // line that is too short gives an empty string.
  auto at = [&](size_t line, int col) { return l[line - 1].size() >= static_cast<size_t>(col) ? l[line - 1].substr(static_cast<size_t>(col - 1)) : std::string(); };
  EXPECT_EQ(at(1, 70), "--01jul stat_--" + std::string(5, ' ') + "--notes--");
  EXPECT_EQ(l[1].substr(0, 17), "mcode alias1-3  +");
  EXPECT_EQ(at(2, 18).substr(0, 17), "SMITJ1    JSMITH ");
  EXPECT_EQ(at(2, 70).substr(0, 15), "A     B     F  ");
  EXPECT_EQ(at(2, 94), "Y");
  EXPECT_EQ(l[2].substr(0, 18), "           aok   Y");
  EXPECT_EQ(at(3, 70), "L     M+1   N");
  EXPECT_EQ(l[3].substr(0, 28), "   PERSON name   John SMITH ");
  EXPECT_EQ(l[4], "         addr1   1 High St");
  EXPECT_EQ(l[5], "             2   Sydney NSW 2000");
  EXPECT_EQ(l[8], "       country   Australia");
  EXPECT_EQ(l[10], "ANDFEPGC comm1   A(2)9876-5432");
  EXPECT_EQ(l[16], "             7");
  EXPECT_EQ(l[18].substr(0, 20), "           cen   ABC");
  EXPECT_EQ(l[19].substr(0, 24), "         flags   :X:*PQ:");
  EXPECT_EQ(l[21].substr(0, 24), "       hit_dmy   01jan13");
  // The heading and the four codes on the last lines: described, or the code itself.
  EXPECT_EQ(at(18, 70), "---------cen & flags---------");
  EXPECT_EQ(at(19, 70), "Abbotsford centre");
  EXPECT_EQ(at(20, 70), "X");
  // The flags ":X:*PQ:" yield three codes, X, *P and *Q: the star is carried to both letters of
  // its group.
  EXPECT_EQ(at(21, 70), "Patrons");
  EXPECT_EQ(at(22, 70), "*Q");
  EXPECT_EQ(at(17, 70), "");
}

// Returns what the command writes to standard output, or nothing when it cannot be started. An
// empty answer from "command -v" thus tells the tests that a tool is not installed.
std::string run_output(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  ::pclose(p);
  return out;
}

class PrintOneNa : public testing::SampleFolder {
 protected:
  void SetUp() override {
    SampleFolder::SetUp();
    // CUPS takes a server name beginning with a slash as a local socket. This path keeps the tests
    // from depending on the print queues set up on the machine.
    sock_ = (s.home().parent_path() / "nobody.sock").string();
    cupsSetServer(sock_.c_str());
  }
  void TearDown() override { cupsSetServer(nullptr); }

  // KEYS holds the whole session: * opens the print menu, letters pick the pieces, x leaves the
  // menu, then come the keys for the viewer and a last x for the N&A screen.
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    return s.run([](ui::App& a) { krevna0(a); });
  }
  std::string prn() {
    return os::read_file(folder / (app().vars.text("m_pr_file") + ".prn"));
  }
  std::string sock_;
};

TEST_F(PrintOneNa, FamilyIndicatorsInTheScreenCopy) {
  members({member("SMITJ1", "John SMITH"), member("SMITJ2", "Jane SMITH"), member("SMITJ3", "Jim SMITH")});
  // Of three codes numbered in a row, the first is to show +, the last - and the middle one the
  // byte F1, in column 17 directly before the code.
  const std::array<std::pair<const char*, const char*>, 3> cases = {{
      {"SMITJ1", "mcode alias1-3  +SMITJ1"}, {"SMITJ2", "mcode alias1-3  \xF1SMITJ2"}, {"SMITJ3", "mcode alias1-3  -SMITJ3"},
  }};
  for (const auto& [code, line] : cases) {
    app().vars.set("m_lkey", code);
    test::Session::Result r = run("*sx{Esc}x");  // the copy, then Esc in the viewer
    ASSERT_TRUE(r.finished) << code << s.dump();
    EXPECT_NE(prn().find(line), std::string::npos) << code << "\n" << prn();
  }
}

TEST_F(PrintOneNa, NotesOfferedOnlyWhenTheMemberHasThem) {
  app().vars.set("m_lkey", "ADAMR1");
  test::Session::Result r = run("*nx{Esc}x");
  ASSERT_TRUE(r.finished);
  EXPECT_NE(prn().find(" NOTES.. "), std::string::npos) << prn();
  EXPECT_NE(prn().find("Runs the door roster for the Saturday socials."), std::string::npos) << prn();

  members({member("SMITJ1", "John SMITH")});  // notes flag N
  app().vars.set("m_lkey", "SMITJ1");
  // Read before the run, so that the comparison below sees just the bells of this run, where N is
  // refused.
  const int bells = s.bells();
  r = run("*nx{Esc}x");
  ASSERT_TRUE(r.finished);
  EXPECT_GT(s.bells(), bells);
  EXPECT_EQ(prn().find("NOTES.."), std::string::npos);
  EXPECT_TRUE(s.showed("Print-to-file  Blank-line  Label  Notes  Report  Screen  <\xE2\x94\x98" "eXit"));
}

TEST_F(PrintOneNa, PiecesAppendedInOrderAndPrintedToThePdfFile) {
  members({member("BROWA1", "Ann BROWN",
                  {{"ccode", "NZ"}, {"addr1", "12 Kelburn Pde"}, {"addr2", "@ Wellington"}, {"pcode", "6012"},
                   {"comm1", "PAttn Mary"}, {"comm2", "A(4)499-0000"}})});
  app().vars.set("m_lkey", "BROWA1");
  app().vars.set("m_lbl_dp", 34);
  // Two labels, a blank line, the report; then print on the PDF file.
  test::Session::Result r = run("*llbrxP{Enter}{Enter}x");
  ASSERT_TRUE(r.finished);
  const std::string text = prn();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(rtrim(l, " \r"));
  // The label occupies its depth, so the second starts 11 lines after the first.
  ASSERT_GE(lines.size(), 24u) << text;
  EXPECT_EQ(lines[0], " Attn Mary");
  EXPECT_EQ(lines[1], " Ann BROWN");
  EXPECT_EQ(lines[4], " New Zealand");
  EXPECT_EQ(lines[11], " Attn Mary");
  EXPECT_EQ(lines[23], " BROWA1 Ann BROWN, 12 Kelburn Pde, 6012 Wellington, New Zealand, +64 PAttn Mary, A(4)499-0000")
      << text;

  const std::string pdf = (folder / (app().vars.text("m_pr_file") + ".pdf")).string();
  ASSERT_TRUE(std::filesystem::exists(pdf)) << s.dump();
  // The print file and the existence of the PDF are already checked here; reading the PDF is the
  // one part that needs the tool.
  if (run_output("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed; the PDF is not read";
  const std::string shown = run_output("pdftotext -layout '" + pdf + "' -");
  EXPECT_NE(shown.find("Attn Mary"), std::string::npos) << shown;
  EXPECT_NE(shown.find("BROWA1 Ann BROWN, 12 Kelburn Pde, 6012 Wellington, New Zealand, +64 PAttn Mary"), std::string::npos)
      << shown;
}

TEST_F(PrintOneNa, ScreenCopyOnThePdfFileShowsTheLayout) {
  members({member("SMITJ1", "John SMITH",
                  {{"addr1", "1 High St"}, {"addr2", "Sydney NSW @"}, {"pcode", "2000"}, {"comm1", "A(2)9876-5432"},
                   {"cen", "SYD"}, {"stat_a", "+1"}})});
  app().vars.set("m_lkey", "SMITJ1");
  test::Session::Result r = run("*sxP{Enter}{Enter}x");
  ASSERT_TRUE(r.finished);
  const std::string pdf = (folder / (app().vars.text("m_pr_file") + ".pdf")).string();
  ASSERT_TRUE(std::filesystem::exists(pdf));
  if (run_output("command -v pdftotext").empty()) GTEST_SKIP() << "pdftotext is not installed; the PDF is not read";
  const std::string shown = run_output("pdftotext -layout '" + pdf + "' -");
  // The three blanks before SMITJ1 include column 17, which stays blank for a member with no
  // family sign.
  for (const char* want : {"mcode alias1-3   SMITJ1", "aok   Y", "PERSON name   John SMITH", "addr1   1 High St",
                           "2   Sydney NSW 2000", "country   Australia", "ANDFEPGC comm1   A(2)9876-5432",
                           "cen   SYD", "hit_dmy   01jan13", "---------cen & flags---------", "A+1"})
    EXPECT_NE(shown.find(want), std::string::npos) << want << "\n" << shown;
}

}  // namespace
}  // namespace krev::names
