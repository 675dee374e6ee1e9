/*
 * Checks the duplicate report at two levels: the row and line functions on records built in
 * memory, then the whole option driven by a key press through krev35a in a sample folder. The
 * first group joins the rows of several records as kr_emls does, but without its table, screen or
 * printer. The second group looks at the screen text and at the files the run leaves behind.
 */
#include "names/duplicate_emails.h"

#include <gtest/gtest.h>

#include "names/krev35a_option_c.h"
#include "names/test_folder.h"
#include "output/catalogue.h"
#include "platform/os/files.h"

namespace krev::names {
namespace {

using testing::member;

// Stands in for the record loop of kr_emls: rows are appended in record order and left unsorted,
// so the tests also exercise the ordering in duplicate_lines.
std::vector<EmailRow> rows_of(const std::vector<NaRecord>& recs) {
  std::vector<EmailRow> out;
  for (const NaRecord& r : recs) {
    auto mine = email_rows(r);
    out.insert(out.end(), mine.begin(), mine.end());
  }
  return out;
}

// Pads to the full column, as stored rows carry 50 characters; a bare address would not equal
// them.
std::string e(const std::string& address) { return pad_right(address, 50); }

TEST(DuplicateEmails, OneLinePerAddressHeldByTwoMembers) {
  const std::vector<NaRecord> recs = {
      member("BBBBB1", "Bo B", {{"comm1", "EAnn@X.org"}, {"stat_a", "C"}, {"stat_s", "E"}}),
      member("AAAAA1", "An A", {{"comm7", "Eann@x.org"}}),        // only on its seventh line
      member("CCCCC1", "Cy C", {{"comm1", "Ecy@x.org"}, {"comm2", "Ecy@x.org"}}),  // its own twice
      member("DDDDD1", "Di D", {{"comm1", "E"}}),                 // empty values never group
      member("EEEEE1", "Ed E", {{"comm1", "E"}}),
      member("FFFFF1", "Fy F", {{"comm1", "Ezed@x.org"}, {"aok", "D"}}),  // deleted ones take part
      member("GGGGG1", "Gu G", {{"comm1", "Ezed@x.org"}}),
      member("HHHHH1", "Hu H", {{"comm1", "Ezed@x.org  home"}}),  // a remark makes another value
      member("IIIII1", "Io I", {{"comm1", "Ezed@x.org"}, {"aok", "y"}}),  // alias records do not
  };
  const std::vector<std::string> lines = duplicate_lines(rows_of(recs));
  ASSERT_EQ(lines.size(), 2u);
  // Status A is the first of the nine characters and S the last, so C and E land at the two ends
  // with seven dots between them.
  EXPECT_EQ(lines[0], e("ann@x.org") + "AAAAA1........." + "  BBBBB1" + "C.......E");
  EXPECT_EQ(lines[1], e("zed@x.org") + "FFFFF1........." + "  GGGGG1.........");
}

// Two guards are tested apart: email_rows drops the repeat within a record, and duplicate_lines
// ignores equal codes even when handed the same row twice.
TEST(DuplicateEmails, AMembersOwnLinesNeverMakeADuplicate) {
  const NaRecord twice = member("CCCCC1", "Cy C", {{"comm1", "Ecy@x.org"}, {"comm3", "ECY@X.ORG"}});
  EXPECT_EQ(email_rows(twice).size(), 1u);
  const EmailRow row{e("cy@x.org"), "CCCCC1", "........."};
  EXPECT_TRUE(duplicate_lines({row, row}).empty());
  // The repeated CCCCC1 row must not hide the true second holder that follows it.
  EXPECT_EQ(duplicate_lines({row, row, {e("cy@x.org"), "DDDDD1", "........."}}).size(), 1u);
}

TEST(DuplicateEmails, FiveMembersMakeALineThatPrintsCutAt130) {
  std::vector<NaRecord> recs;
  for (char c : std::string("ABCDE")) recs.push_back(member(std::string(5, c) + "1", "X Y", {{"comm1", "Eall@x.org"}}));
  const std::vector<std::string> lines = duplicate_lines(rows_of(recs));
  ASSERT_EQ(lines.size(), 1u);
  // The first member adds 15 characters and each of the four others 17 with its two blanks: 50 +
  // 15 + 68 = 133, three more than the printed width.
  EXPECT_EQ(lines[0].size(), 50u + 15u + 4 * 17u);
  // The fifth member starts at offset 118, so the cut at 130 leaves 12 characters of it.
  EXPECT_EQ(lines[0].substr(0, 130).substr(130 - 12), "EEEEE1......");  // its code and six statuses
}

TEST(DuplicateEmails, HeadingColumns) {
  EXPECT_EQ(email_column_heading(),
            "email" + std::string(45, ' ') + "mcode ABFLMNPRS  mcode ABFLMNPRS  mcode ABFLMNPRS  mcode ABFLMNPRS");
}

class EmailScreen : public testing::SampleFolder {};

TEST_F(EmailScreen, TheMenuTellsHowManyLinesTheReportHolds) {
  // The two spellings differ only in case, so this also shows that lower-casing takes effect when
  // the rows come from a stored table.
  members({member("AAAAA1", "An A", {{"comm1", "Eone@x.org"}}), member("BBBBB1", "Bo B", {{"comm1", "EONE@x.org"}})});
  s.keys("E");
  auto r = s.run([](ui::App& a) { krev35a(a); });
  // Only one key is supplied, so the run is expected to stop inside krev35a and not to return from
  // it.
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("Please go to \"MainMenu | F\" and review the"));
  EXPECT_TRUE(s.contains("\"Duplicate email addresses\" file."));
  EXPECT_TRUE(s.contains("It contains 1 line(s) of duplicates."));
}

TEST_F(EmailScreen, ThePrintFileHasItsHeadingAndDotsOnOddLines) {
  members({member("AAAAA1", "An A", {{"comm1", "Eone@x.org"}, {"comm2", "Etwo@x.org"}}),
           member("BBBBB1", "Bo B", {{"comm1", "Eone@x.org"}, {"comm2", "Etwo@x.org"}})});
  s.keys("E");
  s.run([](ui::App& a) { krev35a(a); });
  std::string prn;
  // The last .prn file met is the one examined, so the checks count on the run leaving a single
  // print file.
  for (const auto& f : fs::directory_iterator(folder))
    if (f.path().extension() == ".prn") prn = os::read_file(f.path());
  ASSERT_FALSE(prn.empty());
  EXPECT_NE(prn.find("Duplicate email addresses"), std::string::npos);
  EXPECT_NE(prn.find("Page 1"), std::string::npos);
  EXPECT_NE(prn.find(email_column_heading()), std::string::npos);
  // Line 4 of the page as it is; line 5 with the blanks of its address as dots.
  EXPECT_NE(prn.find(pad_right("one@x.org", 50) + "AAAAA1.........  BBBBB1........."), std::string::npos);
  // The address has 9 characters, so 41 dots fill its column up to 50; the two blanks between the
  // members stay, as they lie beyond it.
  EXPECT_NE(prn.find("two@x.org" + std::string(41, '.') + "AAAAA1.........  BBBBB1........."), std::string::npos);
  EXPECT_TRUE(s.contains("It contains 2 line(s) of duplicates."));
  EXPECT_FALSE(fs::exists(folder / "Temp1.dbf"));
}

TEST_F(EmailScreen, NoDuplicatesNoPrintFile) {
  members({member("AAAAA1", "An A", {{"comm1", "Eone@x.org"}, {"comm2", "Eone@x.org"}})});
  // Counted after the members are set up and before the run, so that only files added or removed
  // by the option can change the number.
  const auto before = std::distance(fs::directory_iterator(folder), fs::directory_iterator());
  s.keys("E");
  s.run([](ui::App& a) { krev35a(a); });
  EXPECT_TRUE(s.contains("No duplicate email addresses found."));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), before);
}

}  // namespace
}  // namespace krev::names
