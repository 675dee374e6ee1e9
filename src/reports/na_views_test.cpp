#include "reports/na_views.h"

#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::member;

TEST(Views, NaTextFollowsTheRules) {
  Vars v = test::working_vars("20140120");
  names::NaRecord r = member("SMITJ1", "John Smith",
                             {{"addr1", "^Jr"}, {"addr2", " 12 High St "}, {"addr3", "Soquel CA @"}, {"ccode", "US"},
                              {"pcode", "95073"}, {"comm1", "A555 1234"}, {"flags", ":V:"}, {"stat_a", "+3"},
                              {"stat_m", "-1"}, {"hit_yymd", "20131104"}});
  EXPECT_EQ(na_view_text(v, r), " SMITJ1,John Smith,Jr,12 High St,Soquel CA 95073,US,A555 1234,04nov13,:V:,N,A+3,M-1,");
  // No date of last change and no flags: empty fields between commas; no statuses: one comma.
  names::NaRecord d = member("DOE.J1", "Jane Doe", {{"aok", "N"}, {"hit_yymd", "11111111"}});
  EXPECT_EQ(na_view_text(v, d), "*DOE.J1,Jane Doe,AU,,,N,");
}

TEST(Views, LinesCutAtCommas) {
  // Exactly 80 characters with the final comma: one line without it.
  const std::string t80 = std::string(40, 'a') + "," + std::string(38, 'b') + ",";
  ASSERT_EQ(t80.size(), 80u);
  EXPECT_EQ(view_lines(t80), std::vector<std::string>{t80.substr(0, 79)});
  const std::string t81 = std::string(40, 'a') + "," + std::string(39, 'b') + ",";
  const auto two = view_lines(t81);
  ASSERT_EQ(two.size(), 2u);
  EXPECT_EQ(two[0], std::string(40, 'a') + ",");
  EXPECT_EQ(two[1], std::string(8, ' ') + std::string(39, 'b'));
  // A long note line is cut at the 80th character.
  EXPECT_EQ(note_line("01jan14", std::string(100, 'n')).size(), 80u);
  EXPECT_EQ(note_line("       ", "x"), std::string(8, ' ') + "x");
}

struct ViewScreen : testing::ReportTest {
  std::vector<std::string> lines;
  void SetUp() override {
    ReportTest::SetUp();
    for (int i = 0; i < 30; ++i) lines.push_back("line " + std::to_string(i));
  }
  void view(const std::string& keys) {
    s.keys(keys);
    auto r = s.run([this](ui::App& a) { page_view(a, "Title", "legend", lines); });
    ASSERT_FALSE(r.finished);
  }
};

TEST_F(ViewScreen, PagesWithArrowsAndPageKeys) {
  view("");
  EXPECT_EQ(trim(s.row(0)), "Title");
  EXPECT_EQ(rtrim(s.row(4)), "line 0");
  EXPECT_EQ(rtrim(s.row(22)), "line 18");
  // Up and PgUp on the first page leave it where it is.
  view("{Up}{PgUp}");
  EXPECT_EQ(rtrim(s.row(4)), "line 0");
  // PgDn shows the page's last line again at the top.
  view("{PgDn}");
  EXPECT_EQ(rtrim(s.row(4)), "line 18");
  EXPECT_EQ(rtrim(s.row(15)), "line 29");
  EXPECT_NE(s.row(16).find(" end-of-report "), std::string::npos);
  // PgUp goes back 18 lines, so that the page ends with the old top line.
  view("{PgUp}");
  EXPECT_EQ(rtrim(s.row(4)), "line 0");
  // Down, repeated, until the last line alone is shown; then it stays.
  std::string downs;
  for (int i = 0; i < 35; ++i) downs += "{Down}";
  view(downs);
  EXPECT_EQ(rtrim(s.row(4)), "line 29");
  EXPECT_NE(s.row(5).find(" end-of-report "), std::string::npos);
  s.keys("x");
  EXPECT_TRUE(s.run([this](ui::App& a) { page_view(a, "Title", "legend", lines); }).finished);
}

TEST_F(ViewScreen, NotesViewShowsEveryMembersNotes) {
  extract(Kind::na, "ALL");
  s.keys("");
  auto r = s.run(krevrp27);
  ASSERT_FALSE(r.finished);
  EXPECT_EQ(trim(s.row(0)), "All N&As in member code order");
  EXPECT_EQ(trim(s.row(2)), "*mcode, name,comm1-7,dmy,notes");
  EXPECT_EQ(s.row(4).substr(0, 25), " .BRU.1,Brunswick Library");
  // The members' notes follow their names, each on a line of its own after 8 blanks and its date.
  int notes = 0;
  for (int row = 4; row <= 22; ++row)
    if (std::regex_search(s.row(row), std::regex("^        [0-9][0-9][a-z][a-z][a-z][0-9][0-9] "))) ++notes;
  EXPECT_GT(notes, 0) << s.dump();
  s.keys("x");
  EXPECT_TRUE(s.run(krevrp27).finished);
}

TEST_F(ViewScreen, NaViewShowsTheExtract) {
  extract(Kind::na, "ALL");
  auto r = s.run(krevrp24);
  ASSERT_FALSE(r.finished);
  EXPECT_EQ(trim(s.row(2)), "*mcode, name,addr1-4,ccode,comm1-7,hit_dmy,flags,notes,stat_A,B,etc");
  EXPECT_EQ(s.row(4).substr(0, 25), " .BRU.1,Brunswick Library");
}

}  // namespace
}  // namespace krev::reports
