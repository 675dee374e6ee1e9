/*
 * Pins the layout of the check log, then runs the whole check over small sample tables and
 * compares both the finding lines and the records as stored afterwards. The fixture opens the
 * table, zeroes the counter, runs krev35b, closes the tables and only then reads the log back. The
 * expected lines are built with check_log_line itself, so the literal text of the first test is
 * what ties them to a fixed layout.
 */
#include "names/krev35b_na_check.h"

#include <gtest/gtest.h>

#include "names/na_table.h"
#include "names/test_folder.h"
#include "platform/os/files.h"

namespace krev::names {
namespace {

using table::Table;
using testing::alias_of;
using testing::member;

TEST(CheckLog, HeadingAndFindingLineLayout) {
  const std::string h = check_log_heading("KREVN&A", "01jun14", "09:05:01");
  EXPECT_EQ(h,
            "Checking MCODE, Greeting, Pcode, etc on KREVN&A       01jun14 at 09:05:01\r\n"
            "\r\n"
            "Use Krev to check/fix the following:-\r\n"
            "\r\n"
            "mcode  name                                                           suggested check/fix\r\n"
            "\r\n");
  const std::string l = check_log_line("SMITX1", "John SMITH", " - mcode(5)");
  // "John SMITH" is 10 characters, so 50 blanks fill the 60-character column.
  EXPECT_EQ(l, "SMITX1 John SMITH" + std::string(50, ' ') + " - mcode(5)");
  // The one-character code is padded to 6 and the 70-character name cut to 60, giving 71 in all.
  EXPECT_EQ(check_log_line("A", std::string(70, 'x'), " - m").size(), 6u + 1 + 60 + 4);
}

class NaCheck : public testing::SampleFolder {
 protected:
  void SetUp() override {
    SampleFolder::SetUp();
    // The day of the check: DAVID1 below has a blank hit_yymd and must come back with this value.
    app().vars.set("m_yymd", "20140601");
  }
  // Runs the check over the N&A table; answers the finding lines of the log.
  std::vector<std::string> check() {
    app().tables.select(0);
    open_na_table(app());
    // Must be 0 before the run: a count left over would suppress the heading, and the skip of six
    // lines below would then swallow findings.
    app().vars.set("check_ctr", Value(0.0));
    krev35b(app(), "KREVN&A");
    app().tables.close_all();
    std::vector<std::string> lines;
    const std::string text = os::read_file(folder / kCheckLogName);
    size_t at = 0;
    int n = 0;
    while (at < text.size()) {
      size_t end = text.find("\r\n", at);
      if (end == std::string::npos) end = text.size();
      if (++n > 6) lines.push_back(text.substr(at, end - at));  // after the heading block
      at = end + 2;
    }
    return lines;
  }
  std::string line(const std::string& mcode, const std::string& column, const std::string& message) {
    return check_log_line(mcode, column, message);
  }
};

TEST_F(NaCheck, FindingsRepairsAndTheDoubtMark) {
  members({member("SMITJ1", "John  SMITH", {{"ccode", "GB"}, {"flags", ":?:"}}),  // passes: loses :?:
           member("SMITX1", "John SMITH", {{"ccode", "GB"}}),                   // mcode(5): gains :?:
           member("ADAMR1", "Ruth ADAMS", {{"ccode", "GB"}, {"cen", "A:"}}),
           member("BROWB1", "Bob BROWN", {{"ccode", "GB"}, {"cen", "A"}, {"flags", ":A:B:"}}),
           member("COOKC1", "Cath COOK and Co", {{"ccode", "GB"}}),
           member("DAVID1", "Dai DAVIES %", {{"ccode", "GB"}, {"hit_yymd", "        "}}),
           member("HILLM1", "Mary HILL", {{"ccode", "GB"}, {"addr1", "^  & John"}}),
           member("FULLF1", "Fred JONES", {{"ccode", "GB"}, {"flags", ":AAAA:BBBB:CCCC:DDDD:EEEE:FF:"}}),
           alias_of("SMITHX", "SMITJ1")});
  const auto lines = check();
  // Lines are expected in member-code order, not in the order the members were given; SMITJ1,
  // HILLM1 and the alias SMITHX give none.
  const std::vector<std::string> want = {
      line("ADAMR1", "A: ", " - \":\" removed from CEN"),
      line("BROWB1", "A   :A:B:" + std::string(24, ' '), " - CEN removed from FLAGS"),
      line("COOKC1", "Cath COOK and Co", " - \"&\" is preferable to \"and\" "),
      line("DAVID1", "Dai DAVIES %", " - N&A contains \" $ or %  "),
      line("FULLF1", "Fred JONES", " - mcode(1-4)"),
      line("SMITX1", "John SMITH", " - mcode(5)"),
  };
  EXPECT_EQ(lines, want);
  EXPECT_EQ(rtrim(stored("SMITJ1").name), "John SMITH");
  EXPECT_EQ(rtrim(stored("SMITJ1").flags), "");
  EXPECT_EQ(rtrim(stored("SMITX1").flags), ":?:");
  EXPECT_EQ(rtrim(stored("ADAMR1").cen), "A");
  EXPECT_EQ(rtrim(stored("BROWB1").flags), ":B:");
  EXPECT_EQ(rtrim(stored("HILLM1").addr1), "^  & John");
  EXPECT_EQ(stored("DAVID1").hit_yymd, "20140601");
  EXPECT_EQ(rtrim(stored("FULLF1").flags), ":AAAA:BBBB:CCCC:DDDD:EEEE:FF:");  // no room for the mark
  EXPECT_EQ(app().vars.number("check_ctr"), 6);
}

TEST_F(NaCheck, NothingFoundLeavesAnEmptyLog) {
  members({member("SMITJ1", "John SMITH", {{"ccode", "GB"}})});
  EXPECT_TRUE(check().empty());
  // The file is read whole here because check() drops the first six lines and would not show a
  // heading written without findings.
  EXPECT_EQ(os::read_file(folder / kCheckLogName), "");
  EXPECT_EQ(app().vars.number("check_ctr"), 0);
}

}  // namespace
}  // namespace krev::names
