/*
 * Checks the review of website lines at two levels: the deciding and text functions are called
 * directly on rows built in memory, while the gathering and the window run against a small N&A
 * table in a sample folder. In the window tests the members are put in the table first, then the
 * look-ups are built, the keystrokes are queued, and only then is the review run, since it reads
 * them in that order. A recording writer stands in for a format's own, so a test sees which rows
 * reach it, in what order and with what values, and the N&A stays as it was set up.
 */
#include "interchange/web_review.h"

#include <gtest/gtest.h>

#include "names/na_table.h"
#include "names/test_folder.h"
#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/tables.h"

namespace krev::interchange {
namespace {

// Gives the key by its number, as "{#n}", with the code that keys::ctrl_letter has for C. The
// named form "{Ctrl-W}" used near the end is a different code for the same key.
std::string ctrl(char c) { return "{#" + std::to_string(keys::ctrl_letter(c)) + "}"; }

// The defaults put each row in the same place (2000 NSW AU), so two rows differ in place only
// where a test passes another postcode and state. Fields not set here, addrs among them, stay
// empty.
ReviewRow row(const std::string& mcode, const std::string& name, const std::string& email,
              const std::string& pcode = "2000", const std::string& state = "NSW", const std::string& ccode = "AU") {
  ReviewRow r;
  r.mcode = mcode;
  r.name = name;
  r.email = email;
  r.pcode = pcode;
  r.state = state;
  r.ccode = ccode;
  return r;
}

TEST(ReviewSixthCharacter, SkipsTheCodesOfTheStemAndOfItsAliases) {
  // The search takes the first gap, not the number after the highest: with SMITJ1 and SMITJ3
  // taken, 1 is refused and 2 is free, so the code is SMITJ2.
  const struct { std::vector<std::string> candidates, held; std::string code; } cases[] = {
      {{}, {}, "SMITJ1"},
      {{"SMITJ1", "SMITJ2"}, {}, "SMITJ3"},
      {{"SMITJ1", "SMITJ3"}, {}, "SMITJ2"},
      {{"JONEM1"}, {}, "SMITJ1"},          // a candidate found by e-mail with another stem
      {{"SMITJ1"}, {"SMITJ2"}, "SMITJ3"},  // an alias record holds SMITJ2
  };
  for (const auto& c : cases) {
    ReviewRows rows{row("SMITJ1", "Jo SMITH", "jo@x.com")};
    // Codes of alias records have no candidate row of their own, so they can only reach the choice
    // through this list on row 1.
    rows[0].held_codes = c.held;
    for (const std::string& m : c.candidates) rows.push_back(row(m, "X", ""));
    EXPECT_TRUE(choose_sixth_character(rows));
    EXPECT_EQ(rows[0].mcode, c.code);
  }
  ReviewRows full{row("SMITJ1", "Jo SMITH", "jo@x.com")};
  for (char ch : std::string("123456789ABCDEFGHJKLMNPQRSTUVWXYZ")) full.push_back(row(std::string("SMITJ") + ch, "X", ""));
  EXPECT_FALSE(choose_sixth_character(full));
  EXPECT_EQ(full[0].mcode, "SMITJ1");
  // The decision is handed only the rows, not the false answer above, so it has to find for itself
  // that the stem is full.
  EXPECT_EQ(decide_automatically(full, ReviewKind::format2).kind, AutoDecision::no_code);
}

TEST(ReviewDecisions, EachFormatsAutomaticOutcomes) {
  using K = AutoDecision;
  struct Case {
    const char* what;
    ReviewKind kind;
    std::vector<ReviewRow> candidates;
    K::Kind kind_out;
    size_t row;
  };
  // Format 1 looks for the first and last name separately within the candidate's name, so its row
  // 1 needs both; the other formats compare the whole name and go without.
  ReviewRow f1 = row("SMITJ1", "Jo SMITH", "jo@x.com");
  f1.fname = "Jo";
  f1.lname = "SMITH";
  ReviewRow f2 = row("SMITJ1", "Jo SMITH", "jo@x.com");
  const std::vector<Case> cases = {
      {"no candidate", ReviewKind::format1, {}, K::add, 0},
      {"no candidate", ReviewKind::format2, {}, K::add, 0},
      {"same place, e-mail and name", ReviewKind::format1, {row("SMITJ1", "Dr Jo Smith", "JO@x.com")}, K::already, 1},
      {"same place and name", ReviewKind::format1, {row("SMITJ1", "Jo SMITH", "old@x.com")}, K::change_email, 1},
      {"same e-mail and name elsewhere", ReviewKind::format1, {row("SMITJ1", "Jo SMITH", "jo@x.com", "3000", "VIC")},
       K::change_address, 1},
      {"the name is a whole-word match only", ReviewKind::format1, {row("SMITJ1", "Majo SMITHSON", "jo@x.com")},
       K::review, 0},
      {"the first match wins", ReviewKind::format1,
       {row("SMITJ2", "Ann SMITH", "jo@x.com"), row("SMITJ1", "Jo SMITH", "jo@x.com")}, K::already, 2},
      {"same e-mail and name", ReviewKind::format2, {row("SMITJ4", "jo smith", "jo@x.com", "3000", "VIC")}, K::modify, 1},
      {"same place and name", ReviewKind::format3, {row("SMITJ4", "Jo SMITH", "other@x.com")}, K::modify, 1},
      {"format 2 compares the whole name", ReviewKind::format2, {row("SMITJ4", "Dr Jo SMITH", "jo@x.com", "3000")},
       K::review, 0},
      {"another member of the stem", ReviewKind::format4, {row("SMITJ1", "Joan SMITH", "joan@x.com")}, K::review, 0},
  };
  for (const Case& c : cases) {
    ReviewRows rows{c.kind == ReviewKind::format1 ? f1 : f2};
    rows.insert(rows.end(), c.candidates.begin(), c.candidates.end());
    // The decision expects row 1 to have its free code already. The answer is not checked because
    // no case here fills the stem.
    choose_sixth_character(rows);
    const AutoDecision d = decide_automatically(rows, c.kind);
    EXPECT_EQ(d.kind, c.kind_out) << c.what;
    // Row 0 is row 1 itself, so for an add or a review, where no candidate is chosen, the index
    // stays 0.
    EXPECT_EQ(d.row, c.row) << c.what;
  }
}

TEST(ReviewRows, ChangedRowsOutcomesAndAddressText) {
  ReviewRows gathered{row("SMITJ3", "Jo SMITH", "jo@x.com"), row("SMITJ1", "Joe SMITH", "joe@x.com")};
  gathered[1].phone = "02 9999 0000";
  gathered[1].query = "";
  // The comparison is between the edited rows and the copy kept from gathering. The copy is taken
  // afresh before each new field is tried, so that only one field differs at a time.
  ReviewRows now = gathered;
  EXPECT_FALSE(row_changed(now, gathered, 1, ReviewKind::format1));
  now[1].phone = "02 1111 0000";
  EXPECT_TRUE(row_changed(now, gathered, 1, ReviewKind::format1));   // format 1 has a phone column
  EXPECT_FALSE(row_changed(now, gathered, 1, ReviewKind::format2));  // format 2 has none
  now = gathered;
  now[1].query = "more";
  EXPECT_TRUE(row_changed(now, gathered, 1, ReviewKind::format3));
  now = gathered;
  now[1].email = "";
  EXPECT_TRUE(row_changed(now, gathered, 1, ReviewKind::format4));

  // Row 1's code alone in the list means a plain add. As soon as another code is there, or row 1's
  // is absent, the whole list is given, with its own full stop closing the sentence.
  EXPECT_EQ(review_outcome("", "SMITJ3"), "OK. No action taken!");
  EXPECT_EQ(review_outcome("SMITJ3.", "SMITJ3"), "OK. Added.");
  EXPECT_EQ(review_outcome("SMITJ3, SMITJ1.", "SMITJ3"), "OK. Changed SMITJ3, SMITJ1.");
  EXPECT_EQ(review_outcome("SMITJ1.", "SMITJ3"), "OK. Changed SMITJ1.");

  EXPECT_EQ(review_title(2), "Change any lines. I'll add line 1 to Krev unless you delete (^D) it, and apply any "
                             "changes made to line 2");
  EXPECT_EQ(review_title(4).substr(review_title(4).size() - 9), "lines 2-4");

  // Cleaning only tidies and never shortens: the 31 letters come out unchanged and it is the check
  // that refuses them. In the second case the blanks around "_" go and the three inside "George
  // St" become one, leaving two parts and one "@".
  const struct { std::string in, out; bool ok; } addrs[] = {
      {"", "", true},
      {"  1 George   St _  Sydney NSW @ ", "1 George St_Sydney NSW @", true},
      {"a___b__c", "a_b_c", true},
      {"a_b_c_d_e", "a_b_c_d_e", false},
      {"a@b_c@d", "a@b_c@d", false},
      {std::string(31, 'x'), std::string(31, 'x'), false},
  };
  for (const auto& a : addrs) {
    EXPECT_EQ(clean_address_text(a.in), a.out) << a.in;
    // The check is given the cleaned text, so blanks and repeated "_" do not count towards the
    // limits on parts and length.
    EXPECT_EQ(address_text_ok(clean_address_text(a.in)), a.ok) << a.in;
  }
}

TEST(ReviewWriting, AFreeLineNeverOverwritesAnotherKind) {
  using L = std::array<std::string, 7>;
  const struct { L lines; int preferred; char kind; int line; } cases[] = {
      {{"", "", "", "", "", "", ""}, 1, 'E', 1},
      {{"Eold@x.com", "", "", "", "", "", ""}, 1, 'E', 1},    // the e-mail's own line
      {{"A02 1", "", "", "", "", "", ""}, 1, 'E', 7},         // line 1 is a phone: line 7
      {{"A02 1", "", "", "", "", "", "F02 2"}, 1, 'E', 2},    // line 7 is a fax: the first empty one
      {{"A1", "N2", "F3", "F4", "F5", "F6", "F7"}, 1, 'E', 0},  // none free
      {{"A1", "N2", "F3", "F4", "F5", "F6", "Ex@y.z"}, 3, 'E', 7},
      {{"F1", "", "", "", "", "", "A7"}, 7, 'A', 7},
  };
  for (const auto& c : cases) EXPECT_EQ(free_comm_line(c.lines, c.preferred, c.kind), c.line) << c.lines[0];
}

// Shared ground for the tests that need a table: it makes member and alias records, builds a run
// over them and supplies the recording writer.
class ReviewRun : public names::testing::SampleFolder {
 protected:
  // Each member has the place that row() gives by default, so in these tests name and e-mail
  // decide whether a line matches. The change date 20130405 is what a review row shows as
  // "05apr13".
  names::NaRecord member(const std::string& mcode, const std::string& name, const std::string& email,
                         const std::string& aok = "Y") {
    names::NaRecord r;
    r.mcode = mcode;
    r.aok = aok;
    r.name = name;
    r.ccode = "AU";
    r.pcode = "2000";
    r.state = "NSW";
    r.addr1 = "1 George St";
    r.addr2 = "Sydney NSW @";
    r.hit_yymd = "20130405";
    // The kind letter "E" goes before the address in the first communication line and also into
    // comms, so the two agree. Without an e-mail both stay empty.
    if (!email.empty()) {
      r.comm[0] = "E" + email;
      r.comms = "E";
    }
    r.flags = ":";
    return r.fitted();
  }
  // An alias keeps the code of its member in the name field. The small "y" marks it as live; the
  // gathering test passes "n" for an obsolete one.
  names::NaRecord alias(const std::string& code, const std::string& target, const std::string& aok = "y") {
    names::NaRecord r;
    r.mcode = code;
    r.aok = aok;
    r.name = target;
    return r.fitted();
  }
  // Call this after members(), because the look-ups are built from the table as it stands at that
  // moment. The format stays '2' even for the format 3 and 4 reviews, which take their kind from
  // the function called.
  WebRun run_over_table() {
    WebRun run;
    run.format = '2';
    build_web_lookups(app(), run);
    return run;
  }
  // An ApplyRow that only records what it was asked to write.
  struct Recorder {
    std::vector<ReviewRow> applied;
    bool answer = true;
    ApplyRow fn() {
      // The function holds a pointer to this recorder, so the recorder has to outlive the review
      // that calls it.
      return [this](ui::App&, WebRun&, const ReviewRows& rows, size_t i) {
        // The row is copied before the answer is given, so a row that the writer refuses is
        // recorded as well.
        applied.push_back(rows[i]);
        return answer;
      };
    }
  };
};

TEST_F(ReviewRun, GatheringReadsOnlyAndReplacesAliasesByTheirMembers) {
  names::NaRecord under = member("JONEM1", "Mary_Ann JONES", "jo@x.com");
  under.addr1 = "Flat_2";
  // SMITJ2 is a member of status "D", and SMITK1 differs in the fifth character, so it is outside
  // the stem SMITJ.
  members({member("SMITJ1", "Jo SMITH", "js@other.com"), member("SMITJ2", "Joan SMITH", "", "D"), under,
           alias("SMITJ4", "BROWB1"), alias("SMITJ5", "SMITJ1"), alias("SMITJ6", "GONEG1", "n"),
           member("BROWB1", "Bob BROWN", ""), member("SMITK1", "Kim SMITH", "")});
  WebRun run = run_over_table();
  // Read after the look-ups are built, so that the comparison at the end covers the gathering
  // alone.
  const std::string before = os::read_file(folder / "krevN&A.dbf");
  ReviewRow line = row("SMITJ1", "Jo SMITH", "jo@x.com", "3000", "VIC");
  const ReviewRows rows = gather_candidates(app(), run, line, ReviewKind::format2);
  std::vector<std::string> codes;
  for (const ReviewRow& r : rows) codes.push_back(r.mcode);
  // The e-mail candidate first, then the stem: the live alias target stands in for SMITJ4, the
  // alias of a member already there and the obsolete alias are left out, the deleted member stays.
  EXPECT_EQ(codes, (std::vector<std::string>{"SMITJ1", "JONEM1", "SMITJ1", "SMITJ2", "BROWB1"}));
  EXPECT_EQ(rows[1].name, "Mary-Ann JONES");
  // The "_" of "Flat_2" has to give way to "-", or the joined text would read as three address
  // lines where the member has two.
  EXPECT_EQ(rows[1].addrs, "Flat-2_Sydney NSW @");
  EXPECT_EQ(rows[1].eml_pos, "1");
  EXPECT_EQ(rows[1].hit_dmy, "05apr13");
  // No e-mail line of this member is at x.com, the domain of the website's e-mail, so its first
  // one is shown.
  EXPECT_EQ(rows[2].email, "js@other.com");
  // An alias that gave no candidate row still holds its code. Here 1 and 2 are taken by members
  // and 4, 5 and 6 by aliases, which would leave SMITJ3 as the free code.
  EXPECT_EQ(rows[0].held_codes, (std::vector<std::string>{"SMITJ4", "SMITJ5", "SMITJ6"}));
  // Nothing was written: the "_" stays in the N&A until a row is applied.
  EXPECT_EQ(os::read_file(folder / "krevN&A.dbf"), before);
}

TEST_F(ReviewRun, ReviewWindowAppliesTheChangedRowsAndRowOneUnlessDeleted) {
  members({member("SMITJ1", "Joe SMITH", "joe@x.com"), member("SMITJ2", "Jon SMITH", "jon@x.com")});
  struct Case {
    const char* what;
    std::string keys;
    std::string outcome;
    std::vector<std::string> applied;
  };
  // Five tabs reach the e-mail column and six the address column, so these scripts depend on the
  // order of the columns. Ctrl-Y empties the cell before anything is typed. Row 1 is SMITJ3
  // throughout, as SMITJ1 and SMITJ2 are members.
  const std::vector<Case> cases = {
      {"kept and unchanged", ctrl('W'), "OK. Added.", {"SMITJ3"}},
      {"row 1 deleted, nothing changed", ctrl('D') + ctrl('W'), "OK. No action taken!", {}},
      {"row 1 deleted, candidate's address changed",
       ctrl('D') + "{Down}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Ctrl-Y}2 Pitt St_Sydney NSW @{Enter}" + ctrl('W'),
       "OK. Changed SMITJ1.", {"SMITJ1"}},
      {"row 1 kept, second candidate's e-mail emptied",
       "{Down}{Down}{Tab}{Tab}{Tab}{Tab}{Tab}{Ctrl-Y}{Enter}" + ctrl('M'), "OK. Changed SMITJ3, SMITJ2.", {"SMITJ3", "SMITJ2"}},
  };
  for (const Case& c : cases) {
    WebRun run = run_over_table();
    // The line shares its place with both members, but neither their names nor their e-mails
    // match, so nothing is decided automatically and the window opens.
    ReviewLines lines{{row("SMITJ1", "Jo SMITH", "jo@y.com", "2000", "NSW"), "", false}};
    // Row 1 has a postcode, which the window accepts only with an "@" in the address text; row()
    // leaves that text empty.
    lines[0].row.addrs = "NSW @";
    Recorder rec;
    // The whole script is queued before the run starts, as the window reads its keys from it. The
    // recorder writes nothing to the table, so each case starts from the same members.
    s.keys(c.keys);
    ReviewEnd end = ReviewEnd::done;
    auto r = s.run([&](ui::App& a) { end = kr_w2_b(a, run, lines, rec.fn()); });
    ASSERT_TRUE(r.finished) << c.what << "\n" << s.dump();
    EXPECT_EQ(end, ReviewEnd::done) << c.what;
    EXPECT_EQ(lines[0].errors, c.outcome) << c.what;
    std::vector<std::string> applied;
    for (const ReviewRow& a : rec.applied) applied.push_back(a.mcode);
    EXPECT_EQ(applied, c.applied) << c.what;
    if (std::string(c.what).find("address") != std::string::npos) {
      // With row 1 deleted the candidate is the first row applied.
      EXPECT_EQ(rec.applied.at(0).addrs, "2 Pitt St_Sydney NSW @");
    }
    if (std::string(c.what).find("emptied") != std::string::npos) {
      // Row 1 is kept and applied first, so the changed candidate comes second.
      EXPECT_EQ(rec.applied.at(1).email, "");
    }
  }
  EXPECT_TRUE(s.showed("Change any lines. I'll add line 1 to Krev")) << s.dump();
}

TEST_F(ReviewRun, OnlyLineOneMayBeDeletedAndChecksRefuseBadValues) {
  members({member("SMITJ1", "Joe SMITH", "joe@x.com")});
  WebRun run = run_over_table();
  ReviewLines lines{{row("SMITJ1", "Jo SMITH", "jo@y.com"), "", false}};
  lines[0].row.addrs = "NSW @";
  Recorder rec;
  // Ctrl+D on line 2 is refused; a bad country is refused in the cell; a postcode without "@"
  // in the address text is refused when the row is left; then row 1 is deleted and we leave.
  s.keys("{Down}" + ctrl('D') + "{Enter}" + "{Tab}{Tab}ZZ{Enter}{Home}{Ctrl-Y}AU" +
         "{Tab}{Tab}{Tab}{Ctrl-Y}Nowhere{Up}{Enter}" + "{Ctrl-Y}Sydney @{Up}" + ctrl('D') + ctrl('W'));
  auto r = s.run([&](ui::App& a) { kr_w2_b(a, run, lines, rec.fn()); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("You can only delete line 1.")) << s.dump();
  EXPECT_TRUE(s.showed("Oops! That looks wrong to me, please try again!"));
  EXPECT_TRUE(s.showed("You must have a PCODE and an \"@\" in ADDRS1_2_3_4, or"));
  // Country ZZ was refused and AU typed back, so the address is the only lasting change to the
  // candidate. Row 1 was deleted and is not applied.
  ASSERT_EQ(rec.applied.size(), 1u);
  EXPECT_EQ(rec.applied[0].mcode, "SMITJ1");
  EXPECT_EQ(rec.applied[0].addrs, "Sydney @");
  EXPECT_EQ(lines[0].errors, "OK. Changed SMITJ1.");
}

TEST_F(ReviewRun, EscAsksRetryOrCancelAndCancelLeavesTheRest) {
  members({member("SMITJ1", "Joe SMITH", "joe@x.com")});
  WebRun run = run_over_table();
  // The three lines meet three fates: the first has no candidate and is added without a window,
  // the second opens the window that is cancelled, and the third is never reached, though it too
  // would have had no candidate.
  ReviewLines lines{{row("ADAMA1", "Al ADAMS", "al@y.com"), "", false},
                    {row("SMITJ1", "Jo SMITH", "jo@y.com"), "", false},
                    {row("SMITK1", "Kim SMITH", "kim@y.com"), "", false}};
  for (ReviewLine& l : lines) l.row.addrs = "NSW @";
  Recorder rec;
  // Esc, Retry: the changes typed are gone; Esc again, Cancel.
  s.keys("{Down}{Tab}{Tab}{Tab}{Ctrl-Y}Changed{Esc}R" "{Esc}{Enter}");
  ReviewEnd end = ReviewEnd::done;
  auto r = s.run([&](ui::App& a) { end = kr_w2_b(a, run, lines, rec.fn()); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Retry or Cancel?"));
  EXPECT_TRUE(s.showed("Do you want to Retry the last screen"));
  EXPECT_EQ(end, ReviewEnd::cancelled);
  EXPECT_EQ(run.outcome, '3');
  // Cancelling does not undo earlier lines: the first keeps its outcome and is not handed back
  // with the rest.
  EXPECT_EQ(lines[0].errors, "OK. Added automatically.");
  EXPECT_FALSE(lines[0].left);
  EXPECT_EQ(lines[1].errors, "Not processed.");
  EXPECT_TRUE(lines[1].left);
  EXPECT_TRUE(lines[2].left);
  // The name typed before Retry never reached the writer.
  ASSERT_EQ(rec.applied.size(), 1u);  // only the first line's add
  EXPECT_EQ(rec.applied[0].mcode, "ADAMA1");
}

TEST_F(ReviewRun, AWriterThatIsCancelledAbandonsTheRun) {
  members({member("SMITJ1", "Jo SMITH", "jo@y.com")});
  WebRun run = run_over_table();
  // The same name and e-mail in another place make this an automatic change in format 3, so no
  // window opens and no keys are queued.
  ReviewLines lines{{row("SMITJ1", "Jo SMITH", "jo@y.com", "3000", "VIC"), "", false},
                    {row("ADAMA1", "Al ADAMS", "al@y.com"), "", false}};
  Recorder rec;
  rec.answer = false;
  ReviewEnd end = ReviewEnd::done;
  auto r = s.run([&](ui::App& a) { end = kr_w3_b(a, run, lines, rec.fn()); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(end, ReviewEnd::abandoned);
  EXPECT_EQ(run.outcome, '4');
  ASSERT_EQ(rec.applied.size(), 1u);
  EXPECT_EQ(rec.applied[0].mcode, "SMITJ1");  // the same e-mail and name: row 1 takes the member's code
  // The line whose writer was cancelled counts as not processed too, so it is handed back together
  // with those after it.
  EXPECT_TRUE(lines[0].left);
  EXPECT_TRUE(lines[1].left);
  EXPECT_EQ(lines[1].errors, "Not processed.");
}

TEST_F(ReviewRun, FormatFourMakesItsAddressTextFromItsColumns) {
  // An empty table gives no candidates, so the line is added without a window and the recorded row
  // shows the address text just as the review made it.
  members({});
  WebRun run = run_over_table();
  ReviewLine l{row("ADAMA1", "Al ADAMS", "al@y.com"), "", false};
  l.row.orgz = "Acme Pty Ltd";
  l.row.addr1 = "1 Long Rd";
  // The empty part is skipped, so it leaves no doubled "_" in the joined text.
  l.row.addr2 = "";
  l.row.city = "Sydney";
  ReviewLines lines{l};
  Recorder rec;
  auto r = s.run([&](ui::App& a) { kr_w4_b(a, run, lines, rec.fn()); });
  ASSERT_TRUE(r.finished) << s.dump();
  ASSERT_EQ(rec.applied.size(), 1u);
  // The last part is built from the city Sydney, the state NSW and "@", which is there because
  // row() gave the postcode 2000.
  EXPECT_EQ(rec.applied[0].addrs, "Acme Pty Ltd_1 Long Rd_Sydney NSW @");
  EXPECT_EQ(lines[0].errors, "OK. Added automatically.");
}


TEST_F(ReviewRun, TheDeletableLineRuleOfTheReviewWindow) {
  // Three lines; the keys mark line 1 and line 3, then leave with Ctrl+W (the marked lines are
  // removed) or with Esc (every mark is taken off).
  const struct { std::string rule, leave, left, message; } cases[] = {
      {"Y", ctrl('W'), "2", ""},
      {"1", ctrl('W'), "2 3", "You can only delete line 1."},
      {"x", ctrl('W'), "2 3", "You can only delete line 1."},
      {"N", ctrl('W'), "1 2 3", "You cannot delete a line."},
      {"Y", "{Esc}", "1 2 3", ""},
  };
  for (const auto& c : cases) {
    const fs::path path = folder / "kr_w_9.dbf";
    table::DbfFile::create(path, table::checked_structure({{"NAME", 'C', 10}}, "kr_w_9"));
    // The Enter answers the refusal box, so it is queued only where a refusal is expected.
    s.keys(ctrl('D') + "{Down}{Down}" + ctrl('T') + (c.message.empty() ? "" : "{Enter}") + c.leave);
    auto r = s.run([&](ui::App& a) {
      a.tables.select(0);
      table::Table& t = a.tables.open(path, {}, "W9", true);
      for (const char* n : {"1", "2", "3"}) t.append({{"name", Value(n)}});
      // DEL is "N", which only takes ^D out of the title: the marking keys still work, under the
      // rule alone.
      kr_brow2(a, "Lines", "name :H=[NAME] :10", "N", "N", "Y", c.rule);
      ui::kr_close(a, "W9");
    });
    ASSERT_TRUE(r.finished) << c.rule << c.leave << "\n" << s.dump();
    if (!c.message.empty()) {
      EXPECT_TRUE(s.showed(c.message)) << c.rule;
    }
    // The file is opened again after the window's table is closed, so the result is read from what
    // was stored.
    table::Table t(path, false, "W9r");
    std::string left;
    for (uint32_t i = 1; i <= t.reccount(); ++i) {
      t.go_to(i);
      // Leaving out marked records makes a packed line and one merely marked look alike. In the
      // Esc case a mark left on would therefore show up as a missing line.
      if (!t.deleted()) left += (left.empty() ? "" : " ") + trim(t.get("name").text());
    }
    t.close();
    EXPECT_EQ(left, c.left) << c.rule << " " << c.leave;
    // The next case creates a table of the same name.
    fs::remove(path);
  }
  EXPECT_TRUE(s.showed("Lines      F1 ^M  Esc"));
}

// A bad value in the review window, and the window left at once with CTRL_W.
class BadValueLeft : public ReviewRun {
 protected:
  // Takes the leaving key as a parameter, so that both codes of Ctrl+W go through the same script
  // and the same checks. The last Enter answers the message about the restored value.
  void leave_with(const std::string& ctrl_w) {
    members({member("SMITJ1", "Joe SMITH", "joe@x.com")});
    WebRun run = run_over_table();
    ReviewLines lines{{row("SMITJ1", "Jo SMITH", "jo@y.com"), "", false}};
    lines[0].row.addrs = "NSW @";
    Recorder rec;
    // The candidate's e-mail made "bad" and the window left at once: the e-mail comes back, so
    // the row is unchanged and only row 1 is applied.
    s.keys("{Down}{Tab}{Tab}{Tab}{Tab}{Tab}{Ctrl-Y}bad" + ctrl_w + "{Enter}");
    auto r = s.run([&](ui::App& a) { kr_w2_b(a, run, lines, rec.fn()); });
    ASSERT_TRUE(r.finished) << s.dump();
    EXPECT_TRUE(s.showed("Restoring data error"));
    // Had "bad" stayed in the cell, the candidate would count as changed and be applied as a
    // second row. Row 1 is SMITJ2 because the member holds SMITJ1.
    ASSERT_EQ(rec.applied.size(), 1u);
    EXPECT_EQ(rec.applied[0].mcode, "SMITJ2");
    EXPECT_EQ(lines[0].errors, "OK. Added.");
  }
};

TEST_F(BadValueLeft, WithCtrlWIsRestored) { leave_with(ctrl('W')); }

// A terminal sends Ctrl+W as key code 23, the code it shares with Ctrl+End.
TEST_F(BadValueLeft, WithCtrlWFromATerminalIsRestored) { leave_with("{Ctrl-W}"); }

// A terminal gives Ctrl+W the code of Ctrl+End (0x17), not a control-letter code of its own: the
// window is left by it all the same, so the refused value is restored with the same message.
TEST_F(ReviewRun, ABadValueLeftWithCtrlWFromATerminalIsRestored) {
  members({member("SMITJ1", "Joe SMITH", "joe@x.com")});
  WebRun run = run_over_table();
  ReviewLines lines{{row("SMITJ1", "Jo SMITH", "jo@y.com"), "", false}};
  lines[0].row.addrs = "NSW @";
  Recorder rec;
  // The key is given by its number here, so the test does not depend on how the script reads the
  // name "{Ctrl-W}".
  s.keys("{Down}{Tab}{Tab}{Tab}{Tab}{Tab}{Ctrl-Y}bad{#" + std::to_string(keys::kCtrlEnd) + "}{Enter}");
  auto r = s.run([&](ui::App& a) { kr_w2_b(a, run, lines, rec.fn()); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Restoring data error"));
  EXPECT_FALSE(s.showed("Possible error"));
  ASSERT_EQ(rec.applied.size(), 1u);
  EXPECT_EQ(rec.applied[0].mcode, "SMITJ2");
  EXPECT_EQ(lines[0].errors, "OK. Added.");
}

}  // namespace
}  // namespace krev::interchange
