/*
 * Checks the notes outputs at three depths: the line and count builders alone, the printed report
 * read back as text, and the write file reached through the notes menu. The fixture fills krevnt
 * and the N&A table; each test on it then defines an extract, runs it and checks its row count
 * before it looks at an output. That order matters, because the outputs read the extract and not
 * krevnt itself. The report tests skip when pdftotext is missing.
 */
#include "reports/notes_report.h"

#include <gtest/gtest.h>

#include <sstream>

#include "names/patron_notes.h"
#include "output/catalogue.h"
#include "platform/os/files.h"
#include "reports/output_menus.h"
#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::member;
using testing::expected;

const std::string kDashes(130, '-');

// The expected lines are built from parts so that the columns can be counted: code and status mark
// fill 0 to 7, the name 8 to 39, the deletion mark 40. For the deleted member, 8 characters and
// the 18 of "Deleted N&A record" make 26, so 14 blanks follow; "No N&A record" has 13 and takes
// 19.
TEST(NoteLine, NamesTheMemberByItsStatusAndMarksDeletedNotes) {
  const names::NaRecord y = member("ADAMR1", "Mrs Rosa Adamo");
  const names::NaRecord n = member("IVANS1", "Sofia Ivanova", {{"aok", "N"}});
  const names::NaRecord d = member("MORRK1", "Kath Morris", {{"aok", "D"}});
  const std::string text = "Reminder sent 2sep13; no reply yet!";
  EXPECT_EQ(note_line("ADAMR1", y, false, "01sep13", text),
            "ADAMR1  " + fit("Mrs Rosa Adamo", 32) + " 01sep13 " + text);
  EXPECT_EQ(note_line("IVANS1", n, true, "21oct13", "x"), "IVANS1 *" + fit("Sofia Ivanova", 32) + "*21oct13 x");
  // An empty date still takes its seven places, so the note's text stays at column 49.
  EXPECT_EQ(note_line("MORRK1", d, false, "", "x"), "MORRK1 *Deleted N&A record" + std::string(14, ' ') + " " +
                                                        std::string(7, ' ') + " x");
  EXPECT_EQ(note_line("GONEX1", std::nullopt, false, "01jan13", "x"),
            "GONEX1 *No N&A record" + std::string(19, ' ') + " 01jan13 x");
  // The columns: date at 41, note at 49.
  const std::string l = note_line("ADAMR1", y, true, "01sep13", text);
  EXPECT_EQ(l.substr(40, 1), "*");
  EXPECT_EQ(l.substr(41, 7), "01sep13");
  EXPECT_EQ(l.substr(49), text);
}

// Covers the blank fill, the comma and the overflow: 12345 needs six places and comes back wider
// than the picture, not cut.
TEST(NoteLine, CountsInThePicture9999) {
  EXPECT_EQ(count_9999(0), "    0");
  EXPECT_EQ(count_9999(7), "    7");
  EXPECT_EQ(count_9999(1234), "1,234");
  EXPECT_EQ(count_9999(12345), "12,345");
}

class NotesOutputs : public testing::ReportTest {
 protected:
  // Members of every kind and their notes: a note with the deletion mark, a "patron of" line, a
  // member missing from the N&A table, one known only as an alias and a deleted one.
  void SetUp() override {
    ReportTest::SetUp();
    // ROSSA1 keeps its surname in addr1 behind a "^", which tells the outputs apart: the report
    // prints "Alan", the write file "Alan Ross". WONGL1 gets an alias record only, so both outputs
    // find no N&A for it.
    members({member("ADAMR1", "Mrs Rosa Adamo", {{"addr1", "14 Wattle Street"}}),
             member("IVANS1", "Sofia Ivanova", {{"aok", "N"}}),
             member("MORRK1", "Kath Morris", {{"aok", "D"}}),
             member("ROSSA1", "Alan", {{"addr1", "^Ross"}, {"addr2", "3 Bay Road"}}),
             names::alias_record("WONGL1", "CHENL1", "20131201")});
    table::Table nt(folder / "krevnt.dbf", true, "Nt");
    nt.zap();
    auto note = [&](const char* mcode, const char* yymd, const char* dmy, const std::string& text) {
      nt.append({{"mcode", Value(mcode)}, {"yymd", Value(yymd)}, {"dmy", Value(dmy)}, {"note", Value(text)}});
    };
    note("ADAMR1", "20130701", "01jul13", "Runs the door roster.");
    note("ADAMR1", "20131105", "05nov13", "Old roster note.");
    // Marks the note just appended, which is still the current record. It must come straight after
    // that append, or another note would get the mark.
    nt.delete_record();
    // The date 11111111 sorts before the real ones, so this note heads the ADAMR1 group although
    // it was appended third.
    note("ADAMR1", "11111111", "", "patron of ROSSA1/R");
    note("GONEX1", "20120101", "01jan12", "Nobody by that code.");
    note("IVANS1", "20131021", "21oct13", "Newsletter returned \"not known\"!");
    note("MORRK1", "20120914", "14sep12", "Asked to be taken off all lists.");
    note("ROSSA1", "20111201", "01dec11", "Reciprocal membership.");
    note("WONGL1", "20110101", "01jan11", "Filed under the old name.");
  }
};

TEST_F(NotesOutputs, ReportPrintsEveryNoteWithGroupCountsTotalAndTrailer) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  // The filter is true for marked and unmarked rows alike, which brings the marked note in and the
  // count to 8; with an empty filter it is 7. In the key, the part before "&" makes the groups and
  // the part after it orders the notes within them.
  define(Kind::notes, "TST", "Every note", "deleted() .or. .not. deleted()", "mcode&yymd");
  ASSERT_EQ(extract(Kind::notes, "TST"), 8);
  const auto pages = print_pages(krevnt10);
  const std::string dots = std::string(24, '.');
  ASSERT_EQ(pages.size(), 1u);
  // The expected lines have single blanks between columns, so this compares content and sequence;
  // the exact columns are covered by the NoteLine tests. The sub-totals 3, 1, 1, 1, 1 and 1 add up
  // to 8.
  EXPECT_EQ(pages[0],
            expected({
                "Parvane Inc Every note Monday 20jan14 Page 1",
                kDashes,
                "mcode aok name count dmy note",
                kDashes,
                "ADAMR1 Mrs Rosa Adamo patron of ROSSA1/R",
                "ADAMR1 Mrs Rosa Adamo 01jul13 Runs the door roster.",
                "ADAMR1 Mrs Rosa Adamo *05nov13 Old roster note.",
                "sub-total ............ 3 " + dots,
                "GONEX1 *No N&A record 01jan12 Nobody by that code.",
                "sub-total ............ 1 " + dots,
                "IVANS1 *Sofia Ivanova 21oct13 Newsletter returned \"not known\"!",
                "sub-total ............ 1 " + dots,
                "MORRK1 *Deleted N&A record 14sep12 Asked to be taken off all lists.",
                "sub-total ............ 1 " + dots,
                "ROSSA1 Alan 01dec11 Reciprocal membership.",
                "sub-total ............ 1 " + dots,
                "WONGL1 *No N&A record 01jan11 Filed under the old name.",
                "sub-total ............ 1 " + dots,
                "TOTALS ............... 8 " + dots,
                kDashes,
                "report-id ....... NT/TST/REP1 - NOTEs report",
                "content ......... deleted() .or. .not. deleted()",
                "sub-tot & seq ... mcode&yymd",
                "count ........... 8",
                kDashes,
            }));
}

TEST_F(NotesOutputs, ReportWithoutASubtotalKeyPrintsOnlyTheTotal) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  // Nothing stands before the "&", so there is no group key and mcode only orders the notes. The
  // filter drops the three ADAMR1 notes of the eight, which leaves 5.
  define(Kind::notes, "TST", "Some notes", "mcode<>\"ADAMR1\"", "&mcode");
  ASSERT_EQ(extract(Kind::notes, "TST"), 5);
  const auto pages = print_pages(krevnt10);
  ASSERT_EQ(pages.size(), 1u);
  for (const std::string& l : pages[0]) EXPECT_EQ(l.find("sub-total"), std::string::npos) << l;
  EXPECT_NE(std::find(pages[0].begin(), pages[0].end(), "TOTALS ............... 5 " + std::string(24, '.')),
            pages[0].end());
  // No stat-date line in this trailer.
  for (const std::string& l : pages[0]) EXPECT_EQ(l.find("stat-date"), std::string::npos) << l;
}

TEST_F(NotesOutputs, LongReportsBreakPagesAndKeepTheTrailerWithAHead) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  {
    // The block ends the table's life before the extract reads krevnt.
    table::Table nt(folder / "krevnt.dbf", true, "Nt");
    for (int i = 0; i < 150; ++i)
      nt.append({{"mcode", Value("ADAMR1")}, {"yymd", Value("20130801")}, {"dmy", Value("01aug13")},
                 {"note", Value("Line " + std::to_string(i))}});
  }
  define(Kind::notes, "TST", "Many notes", "", "&mcode");
  // The 150 added notes and the fixture's 8 make 158; the empty filter leaves out the one with the
  // deletion mark.
  ASSERT_EQ(extract(Kind::notes, "TST"), 157);
  const auto pages = print_pages(krevnt10);
  const int lns = static_cast<int>(app().vars.number("m_pr_lns"));
  // Both end rows count, so rows 5 to lns - 10 are lns - 14 lines. With 66 lines, for example,
  // that is rows 5 to 56, or 52 notes.
  const int per_page = lns - 10 - 4;  // rows 5 .. lns - 10 of each page (m_pr_tmr 0)
  ASSERT_GE(pages.size(), 2u);
  long notes = 0;
  for (size_t p = 0; p < pages.size(); ++p) {
    EXPECT_EQ(pages[p][0], "Parvane Inc Many notes Monday 20jan14 Page " + std::to_string(p + 1));
    long here = 0;
    for (const std::string& l : pages[p])
      if (l.rfind("ADAMR1", 0) == 0 || l.rfind("IVANS1", 0) == 0 || l.rfind("MORRK1", 0) == 0 ||
          l.rfind("ROSSA1", 0) == 0 || l.rfind("GONEX1", 0) == 0 || l.rfind("WONGL1", 0) == 0)
        ++here;
    // The last page holds the remainder and the closing lines, so only the pages before it must be
    // full.
    if (p + 1 < pages.size()) {
      EXPECT_EQ(here, per_page) << p;
    }
    notes += here;
  }
  // The sum over the pages would show a note lost or repeated at a page break.
  EXPECT_EQ(notes, 157);
  EXPECT_EQ(pages.back().back(), kDashes);
}

TEST_F(NotesOutputs, WriteFileHasOneRowPerNoteWithTheFullNameAndDashedDate) {
  define(Kind::notes, "TST", "Every note", "deleted() .or. .not. deleted()", "mcode&yymd");
  ASSERT_EQ(extract(Kind::notes, "TST"), 8);
  // Key 2 is the write-file entry of the notes menu; X then leaves the offer to browse.
  s.keys("2X");
  auto r = s.run(krevnt07);
  ASSERT_TRUE(r.finished) << s.dump();
  std::istringstream in(os::read_file(folder / "krevntmm.txt"));
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Unlike the report, the file shows neither the deletion mark nor the member's status: MORRK1
  // appears with its name. A code without an N&A gets an empty name, and quotes inside a note are
  // doubled. Each line keeps its carriage return, as getline splits at the line feed only.
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "\"ADAMR1\",\"Mrs Rosa Adamo\",\"\",\"11111111\",\"patron of ROSSA1/R\"\r",
                       "\"ADAMR1\",\"Mrs Rosa Adamo\",\"01-Jul-13\",\"20130701\",\"Runs the door roster.\"\r",
                       "\"ADAMR1\",\"Mrs Rosa Adamo\",\"05-Nov-13\",\"20131105\",\"Old roster note.\"\r",
                       "\"GONEX1\",\"\",\"01-Jan-12\",\"20120101\",\"Nobody by that code.\"\r",
                       "\"IVANS1\",\"Sofia Ivanova\",\"21-Oct-13\",\"20131021\",\"Newsletter returned \"\"not known\"\"!\"\r",
                       "\"MORRK1\",\"Kath Morris\",\"14-Sep-12\",\"20120914\",\"Asked to be taken off all lists.\"\r",
                       "\"ROSSA1\",\"Alan Ross\",\"01-Dec-11\",\"20111201\",\"Reciprocal membership.\"\r",
                       "\"WONGL1\",\"\",\"01-Jan-11\",\"20110101\",\"Filed under the old name.\"\r",
                   }));
  EXPECT_TRUE(fs::exists(folder / "krevntmm.dbf"));
  EXPECT_TRUE(fs::exists(folder / "krevntmm.xls"));
  EXPECT_FALSE(fs::exists(folder / "temp1.dbf"));
  table::Table cat(output::catalogue_path(s.home()), false, "Tx");
  bool found = false;
  for (cat.go_top(); !cat.eof(); cat.skip())
    if (rtrim(cat.get("fname").text()) == "krevntmm") found = rtrim(cat.get("fdesc").text()) == "NOTEs text file";
  EXPECT_TRUE(found);
}

TEST_F(NotesOutputs, WriteFileEditsReachAllThreeFiles) {
  define(Kind::notes, "TST", "Every note", "", "mcode&yymd");
  ASSERT_EQ(extract(Kind::notes, "TST"), 7);
  // Type over the start of the first row's name in the browse, leave it with Ctrl+W, then eXit.
  s.keys("2E{Home}Ms {#23}X");
  auto r = s.run(krevnt07);
  ASSERT_TRUE(r.finished) << s.dump();
  const std::string text = os::read_file(folder / "krevntmm.txt");
  // Typing overwrites instead of inserting: "Ms " replaces the three letters of "Mrs" and the
  // blank after them stays, which gives two blanks before Rosa. The first row is the patron note,
  // because of its date 11111111.
  EXPECT_EQ(text.substr(0, text.find('\r')),
            "\"ADAMR1\",\"Ms  Rosa Adamo\",\"\",\"11111111\",\"patron of ROSSA1/R\"");
}

}  // namespace
}  // namespace krev::reports
