/*
 * Plays the bulk change of notes from the menu to the stored tables. SetUp fills the N&A and notes
 * tables and makes an extract; run registers an edit of the sheet's cells, which stands in for the
 * user at the spreadsheet, and then types the menu keys. The tests check the messages on the
 * screen, and read the tables back through notes_now and na. The seeded notes are chosen so that
 * one apply meets changed, unchanged, refused, deleted and duplicate notes together.
 */
#include "reports/notes_exchange.h"

#include <gtest/gtest.h>

#include "names/na_table.h"
#include "names/patron_notes.h"
#include "reports/output_menus.h"
#include "reports/sheet_user.h"

namespace krev::reports {
namespace {

using names::testing::member;
using testing::Cells;

// The sheet's column positions again, since those in notes_exchange.cpp are private to it. Both
// lists must keep the same order.
enum { kNewDmy, kNewNote, kMcode, kName, kDmy, kYymd, kNote };

// One row of the notes table, with trailing blanks removed when it comes from notes_now. Equality
// lets whole tables be compared at once, and the output operator makes a failed comparison
// readable.
struct Note {
  std::string mcode, dmy, yymd, note;
  bool operator==(const Note& o) const {
    return mcode == o.mcode && dmy == o.dmy && yymd == o.yymd && note == o.note;
  }
};
std::ostream& operator<<(std::ostream& os, const Note& n) {
  return os << n.mcode << "|" << n.dmy << "|" << n.yymd << "|" << n.note;
}

class NotesExchangeTest : public testing::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // The indicators are set beforehand so that the apply has something to correct: LONEL1 loses
    // its one note, and GONEG1 has status D, so its note is removed.
    members({member("SMITJ1", "John SMITH", {{"notes", "P"}}), member("BROWP1", "Peter BROWN", {{"notes", "Y"}}),
             member("JONEA1", "Ann JONES", {{"notes", "Y"}}), member("LONEL1", "Lone LONE", {{"notes", "Y"}}),
             member("GONEG1", "Gone GONE", {{"aok", "D"}, {"notes", "Y"}})});
    // SMITJ1 has a note with double quotes and a patron line, JONEA1 has two identical notes, and
    // NOMEM1 has no N&A record at all.
    notes({{"SMITJ1", "01Jan13", "20130101", "Likes tangos"},
           {"SMITJ1", "01feb13", "20130201", "Second note"},
           {"SMITJ1", "01mar13", "20130301", "Call about \"the hall\""},
           {"SMITJ1", "", "11111111", "patron of BROWP1/M"},
           {"BROWP1", "05may13", "20130505", "Only note"},
           {"JONEA1", "07jul13", "20130707", "Duplicate"},
           {"JONEA1", "07jul13", "20130707", "Duplicate"},
           {"JONEA1", "08jul13", "20130708", "Edited meanwhile"},
           {"LONEL1", "09sep13", "20130909", "Alone"},
           {"GONEG1", "10oct13", "20131010", "Stale"},
           {"NOMEM1", "11nov13", "20131111", "No member"}});
    define(Kind::notes, "TST", "All", "", "mcode&");
    ASSERT_EQ(extract(Kind::notes, "TST"), 11);
  }
  // Replaces the whole notes table. The index is opened before zap and append so that it follows
  // both.
  void notes(const std::vector<Note>& rows) {
    table::Table t(folder / "krevnt.dbf", true, "Nt");
    t.open_index({folder / "krevnt.idx"});
    t.zap();
    for (const Note& n : rows)
      t.append({{"mcode", Value(n.mcode)}, {"dmy", Value(n.dmy)}, {"yymd", Value(n.yymd)}, {"note", Value(n.note)}});
  }
  // The notes in index order, without those carrying the deletion mark. The expected lists in the
  // tests rely on that order.
  std::vector<Note> notes_now() {
    std::vector<Note> out;
    table::Table t(folder / "krevnt.dbf", false, "Nt");
    t.open_index({folder / "krevnt.idx"});
    for (t.go_top(); !t.eof(); t.skip())
      if (!t.deleted())
        out.push_back({rtrim(t.get("mcode").text()), rtrim(t.get("dmy").text()), rtrim(t.get("yymd").text()),
                       rtrim(t.get("note").text())});
    return out;
  }
  names::NaRecord na(const std::string& mcode) {
    table::Table t(folder / "krevN&A.dbf", false, "N");
    t.open_index({folder / "krevN&A1.idx"});
    EXPECT_TRUE(t.seek(Value(fit(mcode, 6))));
    return names::read_na(t);
  }
  // The edit is registered before the keys are queued, because it takes place while the menu runs.
  // The leading 3 picks the bulk change on the notes output menu, and KEYS go on from there.
  test::Session::Result run(const std::string& keys, std::function<void(Cells&)> edit) {
    testing::play_user(app(), "krevntx", std::move(edit));
    s.keys("3" + keys);
    return s.run(krevnt07);
  }
  // Finds the row by its old text, so earlier edits to new_note do not hide it. The count goes
  // down on matching rows alone: with nth 2 the first "Duplicate" lowers it to 1 and the second to
  // 0. If there is no such row, the test fails but goes on, and the caller gets a spare row of
  // seven cells to write into.
  static std::vector<std::string>& row_of(Cells& c, const std::string& note, int nth = 1) {
    for (auto& r : c)
      if (r.size() > kNote && r[kNote] == note && --nth == 0) return r;
    ADD_FAILURE() << "no row " << note;
    static std::vector<std::string> none(7);
    return none;
  }
};

TEST_F(NotesExchangeTest, TheSheetHoldsEveryNoteButThePatronLinesWithoutDoubleQuotes) {
  Cells cells;
  auto r = run("1{NoKey}X", [&](Cells& c) { cells = c; });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("change  columns 1 & 2 only"));
  EXPECT_FALSE(s.showed("Standardize"));
  // One heading and ten notes: the extract has eleven, and the patron line stays out.
  ASSERT_EQ(cells.size(), 11u);
  EXPECT_EQ(cells[0], (std::vector<std::string>{"NEW_DMY", "NEW_NOTE", "MCODE", "NAME_A", "DMY", "YYMD", "NOTE"}));
  // By member code and date key; the quotes of a note left out.
  EXPECT_EQ(cells[1], (std::vector<std::string>{"05may13", "Only note", "BROWP1", "Peter BROWN", "05may13",
                                                "20130505", "Only note"}));
  // Rows 1 to 6 belong to BROWP1, GONEG1, JONEA1 (three) and LONEL1, so NOMEM1 is row 7 and the
  // quoted note of SMITJ1 is row 10.
  EXPECT_EQ(cells[7][kMcode] + "/" + cells[7][kName], "NOMEM1/");  // no N&A: no name
  EXPECT_EQ(cells[10][kNote], "Call about the hall");
  EXPECT_EQ(cells[10][kNewNote], "Call about the hall");
  for (const auto& row : cells) EXPECT_EQ(row[kNote].find("patron"), std::string::npos);
}

TEST_F(NotesExchangeTest, ChangedRowsApplyAndTheRestAreCountedAndListed) {
  auto r = run("1{NoKey}3{Esc}X", [&](Cells& c) {
    row_of(c, "Likes tangos")[kNewDmy] = "01JAN13";                 // case only: no change
    auto& second = row_of(c, "Second note");
    second[kNewDmy] = "15Mar14";                                    // a new date, stored in lower case
    row_of(c, "Call about the hall")[kNewNote] = "Call about the hall!";  // the note holds a quote
    row_of(c, "Only note")[kNewNote] = "";                          // emptied text, date kept
    row_of(c, "Duplicate", 1)[kNewNote] = "First copy";
    row_of(c, "Duplicate", 2)[kNewNote] = "Second copy!";
    row_of(c, "Edited meanwhile")[kNewNote] = "Too late";
    auto& alone = row_of(c, "Alone");
    alone[kNewDmy] = "";
    alone[kNewNote] = "";                                           // both emptied: deleted
    row_of(c, "Stale")[kNewDmy] = "15/03/2014";                     // reformatted by the spreadsheet
    row_of(c, "No member")[kNewNote] = "patron of SMITJ1/A";
    // Meanwhile a note is changed on the notes screen.
    table::Table t(folder / "krevnt.dbf", true, "Nt");
    // The sheet has been written by now, so its row still carries the old text and no longer finds
    // this note.
    for (t.go_top(); !t.eof(); t.skip())
      if (rtrim(t.get("note").text()) == "Edited meanwhile") t.replace("note", Value("Edited on the screen"));
  });
  ASSERT_TRUE(r.finished) << s.dump();
  // Applied are "Second note", "Only note", both duplicates and "Alone". Passed over are the
  // quoted note, the one edited meanwhile, "Stale" and "No member". "Likes tangos" differs in case
  // alone.
  EXPECT_TRUE(s.showed("5 rows applied, 4 rows passed over, 1 row without a change.")) << s.dump();
  for (const char* line :
       {"JONEA1 08jul13", "no such note now (changed or deleted after the sheet was written)", "GONEG1 10oct13",
        "\"15/03/2014\" is no date (type it as ddmmmyy, like 15mar14)", "NOMEM1 11nov13",
        "a note may not begin with \"patron\"", "SMITJ1 01mar13",
        "the note holds a double quote, which the sheet leaves out:", "text on the notes screen"})
    EXPECT_TRUE(s.showed(line)) << line;
  // The changes; the notes of the deleted member and of the missing code are gone.
  EXPECT_EQ(notes_now(), (std::vector<Note>{{"BROWP1", "05may13", "20130505", ""},
                                            {"JONEA1", "07jul13", "20130707", "First copy"},
                                            {"JONEA1", "07jul13", "20130707", "Second copy!"},
                                            {"JONEA1", "08jul13", "20130708", "Edited on the screen"},
                                            {"SMITJ1", "", "11111111", "patron of BROWP1/M"},
                                            {"SMITJ1", "01Jan13", "20130101", "Likes tangos"},
                                            {"SMITJ1", "01mar13", "20130301", "Call about \"the hall\""},
                                            {"SMITJ1", "15mar14", "20140315", "Second note"}}));
  // JONEA1 gets ! from "Second copy!", and SMITJ1 keeps P through its patron line. BROWP1 stays Y
  // because a note with an empty text still counts. GONEG1 loses its indicator with its note, but
  // keeps its old date since its row was refused.
  struct Flag {
    const char* mcode;
    const char* notes;
    const char* hit;
  } flags[] = {{"SMITJ1", "P", "20140120"}, {"BROWP1", "Y", "20140120"}, {"JONEA1", "!", "20140120"},
               {"LONEL1", "N", "20140120"}, {"GONEG1", "N", "20130101"}};
  for (const Flag& f : flags) {
    const names::NaRecord rec = na(f.mcode);
    EXPECT_EQ(rec.notes, f.notes) << f.mcode;
    EXPECT_EQ(rec.hit_yymd, f.hit) << f.mcode;
  }
  EXPECT_FALSE(fs::exists(folder / "krevntx.xls"));
  EXPECT_FALSE(fs::exists(folder / "krevntx.csv"));
  EXPECT_TRUE(fs::exists(folder / "krevntx.dbf"));  // the extract itself stays
}

TEST_F(NotesExchangeTest, ANoteLongerThanItsFieldIsPassedOverRatherThanStoredCut) {
  auto r = run("1{NoKey}3{Esc}X", [&](Cells& c) {
    // "Second note, " has 13 characters, and with the 70 that follow makes 83, three more than the
    // column holds.
    row_of(c, "Second note")[kNewNote] = "Second note, " + std::string(70, 'x');
  });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("0 rows applied, 1 row passed over,")) << s.dump();
  EXPECT_TRUE(s.showed("the note has 83 characters; a note holds at most 80")) << s.dump();
  bool kept = false;
  for (const Note& n : notes_now()) kept = kept || n.note == "Second note";
  EXPECT_TRUE(kept) << ::testing::PrintToString(notes_now());
}

TEST_F(NotesExchangeTest, ASheetWithoutChangesRemovesNothing) {
  // The date differs in case alone, which is no change. The notes of GONEG1 and NOMEM1, which an
  // apply would remove, must therefore still be there.
  auto r = run("1{NoKey}3{Enter}X", [](Cells& c) { row_of(c, "Alone")[kNewDmy] = "09SEP13"; });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("There were no changes to apply."));
  EXPECT_EQ(notes_now().size(), 11u);
  EXPECT_TRUE(fs::exists(folder / "krevntx.xls"));
}

TEST_F(NotesExchangeTest, AnApplyThatLeavesNoNoteWritesThePlaceholderRow) {
  notes({{"LONEL1", "09sep13", "20130909", "Alone"}});
  // Extracted again, because the extract from SetUp still holds the eleven earlier notes.
  ASSERT_EQ(extract(Kind::notes, "TST"), 1);
  // Row 0 is the heading, so row 1 is the single note. Emptying both cells deletes it.
  auto r = run("1{NoKey}3{Esc}X", [](Cells& c) { c[1][kNewDmy] = c[1][kNewNote] = ""; });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(notes_now(), (std::vector<Note>{{names::kFreeNoteCode, "", "", ""}}));
  EXPECT_EQ(na("LONEL1").notes, "N");
}

}  // namespace
}  // namespace krev::reports
