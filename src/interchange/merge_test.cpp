// The notes, TRAN and P&R importers: what is merged, what is dropped as a repeat, and the
// browses that settle what is left, driven with keys.
#include <gtest/gtest.h>

#include "interchange/amounts.h"
#include "interchange/kr_nti_1_notes.h"
#include "interchange/kr_pai_1_prs.h"
#include "interchange/kr_tri_1_trans.h"
#include "interchange/test_folder.h"
#include "platform/keycodes/key_codes.h"
#include "platform/value/text.h"
#include "support/driver.h"

namespace krev::interchange {
namespace {

using namespace testing;

// A control letter as the browse reads it.
std::string ctrl(char c) { return "{#" + std::to_string(keys::ctrl_letter(c)) + "}"; }

class MergeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = s_.enter_folder("Parvane");
    make_tables(dir_);
    for (PackageTable t : {PackageTable::na, PackageTable::notes, PackageTable::trans, PackageTable::lines})
      table::DbfFile::create(dir_ / (std::string(table_name(t)) + ".dbf"), package_structure(t));
    s_.app().vars = test::working_vars("20140310");
    s_.app().vars.set("m_dmmy", "10mar14");
  }
  void their_note(const std::string& mcode, const std::string& yymd, const std::string& text) {
    add(dir_, "krevnti.dbf", {{"mcode", mcode}, {"yymd", yymd}, {"dmy", "01jan14"}, {"note", text}});
  }
  ImportJob job(ImportWork& work) {
    ImportJob j{&work, dir_, {}, "20140310", "10mar14"};
    j.answers.notes = j.answers.prs = true;
    j.answers.cats = "A";
    j.answers.scats = "A";
    return j;
  }
  template <class Step>
  StepEnd run(const std::string& keys, Step step) {
    ImportWork work(dir_);
    ImportJob j = job(work);
    StepEnd end = StepEnd::done;
    s_.keys(keys);
    const auto r = s_.run([&](ui::App& app) { end = step(app, j); });
    EXPECT_TRUE(r.finished) << s_.dump();
    work.commit();
    return end;
  }

  test::Session s_;
  fs::path dir_;
};

TEST(NotesMerge, WhichMembersAreMergedAndHow) {
  const MemberNote a{"01jan14", "20140101", "same", ' '}, b{"02jan14", "20140102", "ours only", ' '},
      c{"03jan14", "20140103", "theirs only", ' '}, a_later{"05jan14", "20140105", "same", ' '};
  struct Case {
    const char* what;
    std::vector<MemberNote> ours, theirs;
    NotesVerdict verdict;
    std::string froms;
  };
  const std::vector<Case> cases = {
      {"no notes on either side", {}, {}, NotesVerdict::keep_ours, ""},
      {"all on both sides", {a}, {a}, NotesVerdict::keep_ours, " "},
      {"all ours", {a, b}, {}, NotesVerdict::keep_ours, "OO"},
      {"none of ours: theirs come in", {}, {a, c}, NotesVerdict::take_theirs, "TT"},
      {"both sides differ", {a, b}, {a, c}, NotesVerdict::review, " OT"},
      {"the same text on another date shows twice", {a}, {a_later}, NotesVerdict::review, "OT"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::vector<MemberNote> rows = merge_member_notes(k.ours, k.theirs);
    EXPECT_EQ(notes_verdict(rows), k.verdict);
    std::string froms;
    for (const MemberNote& n : rows) froms += n.from;
    EXPECT_EQ(froms, k.froms);
  }
  // Tidying: trailing empty rows go, an undated row takes the working date and sorts by it.
  std::vector<MemberNote> rows = {{"", "", "undated", 'T'}, {"01jan14", "20140101", "dated", 'O'}, {"", "", "", 'T'}};
  tidy_member_notes(rows, "10mar14", "20140310");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].note, "undated");
  EXPECT_EQ(rows[1].yymd, "20140310");
}

TEST_F(MergeTest, AMemberWithoutNotesOfOursReceivesTheirsAndAMixedOneIsBrowsed) {
  add_na(dir_, "ADAMS1", "Y");
  add_na(dir_, "BAKER1", "Y");
  add_na(dir_, "CLARK1", "D");
  for (const char* code : {"ADAMS1", "BAKER1", "CLARK1"}) add(dir_, "krevnai.dbf", {{"mcode", code}, {"aok", "Y"}, {"name", "Name"}});
  add_note(dir_, "ADAMS1", "20140101", "ours");
  add_note(dir_, "OTHER1", "20140101", "someone else's");
  add_note(dir_, "ADAMS1", "11111111", "patron of X");  // a patron row is not shown
  their_note("ADAMS1", "20140101", "ours");
  their_note("ADAMS1", "20140201", "theirs");
  their_note("BAKER1", "20140201", "new to us");
  their_note("CLARK1", "20140201", "deleted here");
  // ADAMS1 is browsed: left without a change (Ctrl-W), the merge is accepted.
  EXPECT_EQ(run(ctrl('W'), kr_nti_1), StepEnd::done);
  EXPECT_TRUE(s_.showed("Importing Notes - ADAMS1"));
  const RawTable nt = read(dir_, "krevnt.dbf");
  std::vector<std::string> got;
  for (const std::string& r : nt.recs)
    if (!marked(r)) got.push_back(rtrim(nt.get(r, "mcode")) + " " + rtrim(nt.get(r, "note")));
  EXPECT_EQ(got, (std::vector<std::string>{"OTHER1 someone else's", "ADAMS1 ours", "ADAMS1 theirs",
                                           "BAKER1 new to us"}));
}

TEST_F(MergeTest, EscInTheNotesBrowseKeepsThatMembersNotesAndCutsTheImportShort) {
  add_na(dir_, "ADAMS1", "Y");
  add(dir_, "krevnai.dbf", {{"mcode", "ADAMS1"}, {"aok", "Y"}, {"name", "Name"}});
  add_note(dir_, "ADAMS1", "20140101", "ours");
  their_note("ADAMS1", "20140201", "theirs");
  const std::string before = column(read(dir_, "krevnt.dbf"), "note").at(0);
  EXPECT_EQ(run("{Esc}", kr_nti_1), StepEnd::cut_short);
  EXPECT_EQ(column(read(dir_, "krevnt.dbf"), "note"), (std::vector<std::string>{before}));
}

TEST(LineRepeats, OnlyALineOfTheirsThatRepeatsOneOfOursGoes) {
  auto line = [](const char* via, transactions::Cents amt, char origin) {
    return LineRow{"ADAMS1", "A", amt, "20140101", "01jan14", "R", "C", "     ", via, origin, origin};
  };
  struct Case {
    const char* what;
    std::vector<LineRow> rows;
    long left;
    std::string origins;
  };
  const std::vector<Case> cases = {
      {"two equal payments of ours on one day stay two", {line("ADAMS1", 500, 'O'), line("ADAMS1", 500, 'O')}, 0, "OO"},
      {"theirs repeating ours goes", {line("ADAMS1", 500, 'O'), line("ADAMS1", 500, 'T')}, 0, "O"},
      {"one of ours takes away one of theirs", {line("ADAMS1", 500, 'O'), line("ADAMS1", 500, 'T'), line("ADAMS1", 500, 'T')}, 0, "OT"},
      {"another amount is a conflict", {line("ADAMS1", 500, 'O'), line("ADAMS1", 600, 'T')}, 2, "OT"},
      {"another payer is no conflict", {line("ADAMS1", 500, 'O'), line("CAROL1", 600, 'T')}, 0, "OT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LineRow> rows = c.rows;
    EXPECT_EQ(settle_lines(rows), c.left);
    std::string origins;
    for (const LineRow& r : rows) origins += r.origin;
    EXPECT_EQ(origins, c.origins);
  }
}

TEST(LineText, RateLinesTakeAFittingPeriodLetter) {
  struct Case {
    const char* ind;
    transactions::Cents amt;
    const char* typed;
    bool ok;
    const char* becomes;
  };
  for (const Case& c : std::vector<Case>{{"/", 950, "m", true, "Month"}, {"/", 950, "a", false, ""},
                                         {"/", 0, "q", false, ""}, {"/", 0, "y", true, "Year"},
                                         {"/", 0, "x", false, ""}, {"C", 950, "anything", true, "anything"}}) {
    std::string text = c.typed;
    EXPECT_EQ(vet_sub(c.ind, c.amt, text), c.ok) << c.typed;
    if (c.ok) {
      EXPECT_EQ(rtrim(text), c.becomes);
    }
  }
}

TEST_F(MergeTest, ConflictingPaymentsAreBrowsedUntilSettled) {
  add_line(dir_, "ADAMS1", "A", "20140101", "5.00");
  add_line(dir_, "ADAMS1", "A", "20140101", "5.00");  // two equal payments of ours
  add_line(dir_, "ADAMS1", "A", "20140201", "7.00");
  add_line(dir_, "ADAMS1", "A", "20140101", "5.00", "R", "", false, "", "krevpai.dbf");  // repeats ours
  add_line(dir_, "ADAMS1", "A", "20140201", "8.00", "R", "", false, "", "krevpai.dbf");  // conflicts
  std::vector<LineRow> rows;
  // The browse shows the two lines of 01feb; the second row (theirs, 8.00) is deleted.
  const StepEnd end = run("{Down}" + ctrl('D') + ctrl('W'), [&](ui::App& app, const ImportJob& j) { return kr_pai_1(app, j, rows); });
  EXPECT_EQ(end, StepEnd::done);
  EXPECT_TRUE(s_.showed("\"Duplicate\" Payments-&-Rates")) << s_.dump();
  std::vector<std::string> got;
  for (const LineRow& l : rows) got.push_back(l.yymd + " " + amount_text(l.amt, 5) + " " + l.origin);
  EXPECT_EQ(got, (std::vector<std::string>{"20140101  5.00 O", "20140101  5.00 O", "20140201  7.00 O"}));

  // Esc in the browse leaves the conflict and cuts the import short.
  EXPECT_EQ(run("{Esc}", [&](ui::App& app, const ImportJob& j) { return kr_pai_1(app, j, rows); }), StepEnd::cut_short);
}

TEST_F(MergeTest, TransDifferingInCopiesAreSettledByGivingThemTheSameCopies) {
  add_tran(dir_, "ADAMS1", "A");
  add(dir_, "krevtri.dbf", {{"mcode", "ADAMS1"}, {"cat", "A"}, {"copies", "2"}, {"patron", "ADAMS1"}});
  add(dir_, "krevtri.dbf", {{"mcode", "BAKER1"}, {"cat", "A"}, {"copies", "1"}, {"patron", "BAKER1"}});
  std::vector<TranRow> rows;
  // Rows: ours copies 1, theirs copies 2. Theirs is set to 1, after which the repeat goes.
  const StepEnd end = run("{Down}{Right}{Right}1" + ctrl('W'),
                          [&](ui::App& app, const ImportJob& j) { return kr_tri_1(app, j, rows); });
  EXPECT_EQ(end, StepEnd::done);
  EXPECT_TRUE(s_.showed("\"Duplicate\" TRANsactions"));
  std::vector<std::string> got;
  for (const TranRow& t : rows) got.push_back(t.mcode + " " + std::to_string(t.copies) + " " + t.origin);
  EXPECT_EQ(got, (std::vector<std::string>{"ADAMS1 1 O", "BAKER1 1 T"}));
}

}  // namespace
}  // namespace krev::interchange
