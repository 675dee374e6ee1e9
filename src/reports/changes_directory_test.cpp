/*
 * Checks the directory from the inside out: the shortened code, the mark, the lines of one entry,
 * and finally a printed page with its sections in order. The first three tests call directory_code
 * and directory_entry on records built in memory. The last one goes through extract, dialogue and
 * print, and needs pdftotext to read the page back.
 */
#include "reports/changes_directory.h"

#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::member;

TEST(ChangesDirectory, CodesAndMarks) {
  EXPECT_EQ(directory_code("SMITJ1"), "SMITJ");
  EXPECT_EQ(directory_code(".BRU.1"), "BRU");
  EXPECT_EQ(directory_code("AB-C.2"), "AB C 2");
  // The chosen date itself counts as changed, the day before does not. The record that is not OK
  // shows X though its date is older than both.
  names::NaRecord on_the_day = member("SMITJ1", "John Smith", {{"hit_yymd", "20140101"}});
  EXPECT_EQ(directory_entry(on_the_day, "20140101", false, "", "")[0], "SMITJ *");
  names::NaRecord before = member("SMITJ1", "John Smith", {{"hit_yymd", "20131231"}});
  EXPECT_EQ(directory_entry(before, "20140101", false, "", "")[0], "SMITJ");
  names::NaRecord not_ok = member("SMITJ1", "John Smith", {{"aok", "N"}, {"hit_yymd", "20120101"}});
  EXPECT_EQ(directory_entry(not_ok, "20140101", false, "", "")[0], "SMITJ X");
}

TEST(ChangesDirectory, EntryLines) {
  // One record covers the joined "^" line, the "@" postcode and the comm kinds A, F, E and P; the
  // G line must not appear.
  names::NaRecord r = member("SMITJ1", "John Smith",
                             {{"addr1", "^Jr"}, {"addr2", "12 High St"}, {"addr3", "Soquel CA @"}, {"pcode", "95073"},
                              {"comm1", "A555 1234"}, {"comm2", "F555 9999"}, {"comm3", "Ej@x.com"}, {"comm4", "PMary"},
                              {"comm5", "GDear John"}});
  EXPECT_EQ(directory_entry(r, "20140101", false, "United States", "1"),
            (std::vector<std::string>{"SMITJ", "John Smith Jr", "12 High St", "Soquel CA 95073", "tel  555 1234",
                                      "tel&fax 555 9999", "eml j@x.com", "Mary"}));
  // In the flag's section the country follows the address and phones carry the calling code.
  EXPECT_EQ(directory_entry(r, "20140101", true, "United States   ", "1  "),
            (std::vector<std::string>{"SMITJ", "John Smith Jr", "12 High St", "Soquel CA 95073", "United States",
                                      "tel  +1555 1234", "tel&fax +1555 9999", "eml j@x.com", "Mary"}));
}

// The literal is split after \xE1 because the following "e" is a hex digit and would be read as
// part of the escape. "ller" and "ln" start with no hex digit and need no split.
TEST(ChangesDirectory, AccentedLettersStayInOneCharacterSet) {
  // The name, the first and the later address lines keep their code page 437 letters alike.
  names::NaRecord r = member("MULLE1", "Eva M\x81ller", {{"addr1", "Stra\xE1" "e 1"}, {"addr2", "K\x94ln"}});
  const auto lines = directory_entry(r, "20140101", false, "", "");
  EXPECT_EQ(lines[1], "Eva M\x81ller");
  EXPECT_EQ(lines[2], "Stra\xE1" "e 1");
  EXPECT_EQ(lines[3], "K\x94ln");
}

struct ChangesPrint : testing::ReportTest {};

TEST_F(ChangesPrint, SectionsByCountryWithTheFlagsSectionFirst) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  // KIM.J1 has the flag and so leads the page, with New Zealand inside its entry instead of as a
  // heading. Q9 is no known country and sorts by its code, between Australia and United States.
  members({member("SMITJ1", "John Smith", {{"ccode", "US"}, {"comm1", "A555 1234"}, {"hit_yymd", "20140105"}}),
           member("ADAMR1", "Rosa Adamo", {{"cen", "MEL"}}),
           member("ZEDQX1", "Quentin Zed", {{"ccode", "Q9"}, {"aok", "N"}}),
           member("KIM.J1", "Jae Kim", {{"ccode", "NZ"}, {"flags", ":IN:"}, {"comm1", "D09 555 0000"}})});
  define(Kind::na, "TST", "Four", "", "mcode&");
  extract(Kind::na, "TST");
  // Enter keeps the offered flag IN, then the date is typed.
  const auto pages = print_pages(krevrp36, "{Enter}01jan14");
  ASSERT_EQ(pages.size(), 1u);
  // "Q9 ++++" is the heading's own plus sign followed by the "+++" of an unknown country. ADAMR
  // has no mark, as its date of change lies before 2014.
  EXPECT_EQ(pages[0], testing::expected({"INTER-NAT-REG-IONAL", "KIM J", "Jae Kim", "New Zealand", "tel +6409 555 0000",
                                         "Australia +61", "ADAMR", "Rosa Adamo", "Q9 ++++", "ZEDQX X",
                                         "Quentin Zed", "United States +1", "SMITJ *", "John Smith", "tel 555 1234"}));
  // The typed 01jan14 is stored in the year, month, day form that the comparison uses.
  EXPECT_EQ(app().vars.text("m_chg_yymd"), "20140101");
  EXPECT_EQ(app().vars.text("m_in_flag"), "IN");
}

}  // namespace
}  // namespace krev::reports
