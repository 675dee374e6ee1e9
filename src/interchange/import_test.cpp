/*
 * Checks the import on real table files in a temporary folder, and its row settling and field
 * checks on plain values. The folder tests share ImportTest, which builds fresh tables for each
 * test. They stage rows in the work files of an ImportWork, or let replace_target_categories do
 * so, and commit() carries them to the live tables, which are then read back and compared. The
 * SettleRepeats and ImportChecks tests need no folder.
 */
#include <gtest/gtest.h>

#include "interchange/import_work.h"
#include "interchange/importers.h"
#include "interchange/kr_imex1.h"
#include "interchange/replace.h"
#include "interchange/test_folder.h"
#include "platform/os/env.h"
#include "platform/os/fault_env.h"
#include "support/driver.h"

namespace krev::interchange {
namespace {

using namespace testing;

// Gives each test a folder of its own: the process id and the test name in the path keep tests
// running at the same time apart.
class ImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("krev-imp-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died before TearDown can leave a folder behind, and process ids are reused, so
    // the path is cleared first.
    fs::remove_all(root_);
    dir_ = root_ / "Parvane";
    make_tables(dir_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Snapshots the bytes of the four live tables by file name, so two equal maps mean that no byte
  // differs, headers and deletion marks included.
  std::map<std::string, std::string> live_tables() {
    std::map<std::string, std::string> out;
    for (LiveTable t : {LiveTable::na, LiveTable::notes, LiveTable::trans, LiveTable::lines})
      out[live_file(t)] = os::read_file(dir_ / live_file(t));
    return out;
  }
  // Files of the work set or the journal still in the folder.
  std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) {
      const std::string n = e.path().filename().string();
      // Searching backwards from position 0 can match only at the start of the name, so this is a
      // prefix test.
      if (n.rfind("kr_imw", 0) == 0) out.push_back(n);
    }
    return out;
  }

  fs::path root_, dir_;
};

// ---- All or nothing -----------------------------------------------------------------------

TEST_F(ImportTest, ACrashAtAnyStepOfTheCommitLeavesTheImportWholeOrUndone) {
  // Each live table gets a row that the staged tables do not simply repeat, so before and after
  // differ in every file and a half-done commit shows.
  add_na(dir_, "ADAMS1", "Y");
  add_note(dir_, "ADAMS1", "20140101", "a note");
  add_tran(dir_, "ADAMS1", "A");
  add_line(dir_, "ADAMS1", "A", "20140101", "12.00", "/", "Year");
  const auto before = live_tables();
  // Counts the runs that ended undone in [0] and those that ended whole in [1].
  int outcomes[2] = {0, 0};
  for (auto op : {os::FaultEnv::Op::write, os::FaultEnv::Op::sync, os::FaultEnv::Op::rename,
                  os::FaultEnv::Op::unlink, os::FaultEnv::Op::sync_dir}) {
    // The power goes at the n-th operation of one kind. Where the commit makes fewer than n of
    // them nothing strikes, and the run must then end with the whole import.
    for (int n = 1; n <= 12; ++n) {
      SCOPED_TRACE(std::to_string(static_cast<int>(op)) + " at " + std::to_string(n));
      std::map<std::string, std::string> after;
      os::FaultEnv env;
      {
        ImportWork work(dir_);
        add(dir_, work_file(LiveTable::na), {{"mcode", "BAKER1"}, {"aok", "Y"}});
        add(dir_, work_file(LiveTable::notes), {{"mcode", "BAKER1"}, {"note", "theirs"}});
        add(dir_, work_file(LiveTable::trans), {{"mcode", "BAKER1"}, {"cat", "A"}});
        add(dir_, work_file(LiveTable::lines), {{"mcode", "BAKER1"}, {"cat", "A"}, {"yymd", "20140101"}});
        // Taken from the staged tables before the commit but keyed by live file name, so it can be
        // compared directly with live_tables().
        for (LiveTable t : {LiveTable::na, LiveTable::notes, LiveTable::trans, LiveTable::lines})
          after[live_file(t)] = os::read_file(work.path(t));
        env.power_off_at(op, n);
        // Installed only after the rows are staged, so that the fault falls within commit() and
        // not within the preparation.
        os::ScopedEnv scoped(env);
        // A commit cut short may throw. That is ignored, because what counts is the state found in
        // the folder afterwards.
        try {
          work.commit();
        } catch (const Error&) {
        }
      }
      const bool struck = env.struck();
      // What was not synced is lost as in a real power cut. This must precede
      // finish_pending_import, which plays the next start and may rely only on what reached the
      // disk.
      env.drop_unsynced();
      env.heal();
      finish_pending_import(dir_);
      const auto now = live_tables();
      // All four tables must match the same snapshot: one new table beside three old ones fails
      // both comparisons.
      EXPECT_TRUE(now == before || now == after);
      EXPECT_TRUE(leftovers().empty());
      outcomes[now == after ? 1 : 0]++;
      if (!struck) {
        EXPECT_EQ(now, after);
      }
      // Back to the start for the next crash.
      for (const auto& [file, bytes] : before) os::write_atomic(dir_ / file, bytes);
    }
  }
  // Without these two checks the test would also pass if every crash ended the same way, and one
  // of the recovery paths would go unproved.
  EXPECT_GT(outcomes[0], 0);  // crashes before the journal was durable undo the import
  EXPECT_GT(outcomes[1], 0);  // crashes after it finish it
}

TEST_F(ImportTest, AnImportLeftWithoutAJournalIsUndoneAndABadJournalIsNotTrusted) {
  add_na(dir_, "ADAMS1", "Y");
  const auto before = live_tables();
  {
    // Goes out of scope without a commit, so the check after the block shows that its destructor
    // clears the work files away.
    ImportWork work(dir_);
    add(dir_, work_file(LiveTable::na), {{"mcode", "BAKER1"}, {"aok", "Y"}});
  }
  EXPECT_TRUE(leftovers().empty());
  // The empty string stands for no journal at all. The other text names a matching pair of files
  // and yet must not be accepted as a journal, so both cases expect undone.
  for (const std::string journal : {"", "kr_imw_na.dbf\tkrevN&A.dbf\n"}) {
    os::copy_file(dir_ / "krevN&A.dbf", dir_ / "kr_imw_na.dbf");
    // The extra row makes the work table differ from the live one, so an import finished by
    // mistake would show in live_tables().
    add(dir_, "kr_imw_na.dbf", {{"mcode", "BAKER1"}, {"aok", "Y"}});
    if (!journal.empty()) os::write_atomic(dir_ / kJournalFile, journal);
    EXPECT_EQ(finish_pending_import(dir_), Pending::undone);
    EXPECT_EQ(live_tables(), before);
    EXPECT_TRUE(leftovers().empty());
  }
  // Undoing leaves nothing pending, so a second call has nothing to do.
  EXPECT_EQ(finish_pending_import(dir_), Pending::none);
}

// ---- Replacing the target categories ------------------------------------------------------

TEST_F(ImportTest, ReplacementKeepsOurFieldsAndMarkedRowsAndFillsTheGaps) {
  add_na(dir_, "ADAMS1", "Y", {{"ccode", "GB"}, {"flags", ":X:"}});
  // CAROL1 has no TRAN of ours, so this record is the source of the country, centre and status
  // that her new TRAN is expected to carry.
  add_na(dir_, "CAROL1", "N", {{"ccode", "FR"}, {"pcode", "75001"}, {"cen", "PAR"}});
  add_na(dir_, "EVANS1", "Y");
  add_tran(dir_, "ADAMS1", "A", {{"cc_dd", "DD"}, {"ccode", "GB"}, {"flags", ":X:"}});
  add_tran(dir_, "ADAMS1", "M", {{"cc_dd", "CC"}});
  add_tran(dir_, "BAKER1", "M", {}, true);
  add_line(dir_, "ADAMS1", "A", "20120101", "3.00");                      // before the import-from date
  add_line(dir_, "ADAMS1", "A", "20130101", "12.00", "/", "Year");
  add_line(dir_, "ADAMS1", "A", "20140105", "12.00");                     // replaced
  add_line(dir_, "ADAMS1", "A", "20140106", "7.00", "R", "", true);       // replaced, marked
  add_line(dir_, "ADAMS1", "M", "20140101", "4.00", "R", "", true);       // other category, marked
  table::DbfFile::create(dir_ / "krevtri.dbf", package_structure(PackageTable::trans));
  // The country XX contradicts CAROL1's N&A record on purpose, to show which of the two wins.
  add(dir_, "krevtri.dbf", {{"mcode", "CAROL1"}, {"cat", "S"}, {"cc_dd", "CC"}, {"ccode", "XX"}});

  ImportWork work(dir_);
  ImportJob job{&work, dir_, {}, "20140310", "10mar14"};
  job.answers.prs = true;
  job.answers.from_yymd = "20130101";
  // The package's category S is brought into our category A, so only our A rows are up for
  // replacement and the M rows must survive.
  job.answers.cats = "S";
  job.answers.scats = "A";
  // ADAMS1 is our own row, now with 2 copies. CAROL1 and EVANS1 come from the package's category
  // S, but krevtri holds a record only for CAROL1.
  std::vector<TranRow> trans = {{"A", "ADAMS1", 2, "ADAMS1", ' ', 'O', ""},
                                {"A", "CAROL1", 1, "CAROL1", ' ', 'T', "S"},
                                {"A", "EVANS1", 1, "EVANS1", ' ', 'T', "S"}};
  // DAVID1 has a line but no TRAN, and EVANS1 above has a TRAN but no line: these are the two gaps
  // to be filled.
  std::vector<LineRow> lines = {
      {"ADAMS1", "A", 1200, "20130101", "01jan13", "/", "/", "Year ", "ADAMS1", ' ', 'O'},
      {"CAROL1", "A", 1000, "20140110", "10jan14", "R", "C", "     ", "CAROL1", ' ', 'T'},
      {"DAVID1", "A", 900, "20140110", "10jan14", "/", "/", "Month", "DAVID1", ' ', 'T'}};
  transactions::DuesSettings dues;
  dues.stat_yymd = "20140310";
  Vars vars = test::working_vars("20140310");
  const ReplaceSummary sum = replace_target_categories(job, trans, lines, dues, vars);
  // DAVID1 is given a TRAN and EVANS1 a rate line. CAROL1 has just a payment line, and that is
  // enough for no rate to be added.
  EXPECT_EQ(sum.added_trans, 1);
  EXPECT_EQ(sum.added_rates, 1);
  EXPECT_EQ(sum.dues_errors, 0);
  work.commit();

  const RawTable tr = read(dir_, "krevtr.dbf");
  // A leading "*" shows a row with the deletion mark. The rows outside category A come first, and
  // the rewritten A rows follow them.
  EXPECT_EQ(column(tr, "mcode"), (std::vector<std::string>{"ADAMS1", "*BAKER1", "ADAMS1", "CAROL1", "EVANS1", "DAVID1"}));
  EXPECT_EQ(column(tr, "cat"), (std::vector<std::string>{"M", "*M", "A", "A", "A", "A"}));
  // In category A, ADAMS1 keeps the DD of our replaced TRAN, CAROL1 takes CC from the package's
  // record, and the other two have no source and stay blank.
  EXPECT_EQ(column(tr, "cc_dd"), (std::vector<std::string>{"CC", "*", "DD", "CC", "", ""}));
  // CAROL1 gets FR from our N&A record and not the package's XX.
  EXPECT_EQ(column(tr, "ccode"), (std::vector<std::string>{"", "*", "GB", "FR", "", ""}));
  EXPECT_EQ(column(tr, "cen")[3], "PAR");
  EXPECT_EQ(column(tr, "aok")[3], "N");
  EXPECT_EQ(column(tr, "copies"), (std::vector<std::string>{"1", "*1", "2", "1", "1", "1"}));
  // The dues engine has computed the target categories' TRANs.
  EXPECT_EQ(column(tr, "rate")[2], "     12.00");
  // The Year line gives a period of 12, and DAVID1's Month line below gives 1.
  EXPECT_EQ(column(tr, "per")[2], "12");
  // This is the date of the line from before the import-from date, so the computed TRAN takes
  // account of lines that the replacement left alone.
  EXPECT_EQ(column(tr, "from_yymd")[2], "20120101");
  EXPECT_EQ(column(tr, "rate")[5], "      9.00");
  EXPECT_EQ(column(tr, "per")[5], " 1");
  EXPECT_FALSE(column(tr, "stat")[2].empty());

  const RawTable pa = read(dir_, "krevpa.dbf");
  // The 2012 line and the marked M line stay. The A lines of 5 and 6 January 2014 are gone, the
  // second although it was marked.
  EXPECT_EQ(column(pa, "yymd"),
            (std::vector<std::string>{"20120101", "*20140101", "20130101", "20140110", "20140110", "20140310"}));
  EXPECT_EQ(column(pa, "mcode"), (std::vector<std::string>{"ADAMS1", "*ADAMS1", "ADAMS1", "CAROL1", "DAVID1", "EVANS1"}));
  // Row 5 is the line added for EVANS1: a rate of zero, dated 20140310.
  EXPECT_EQ(column(pa, "sub")[5], "AdHoc");
  EXPECT_EQ(column(pa, "amt")[5], "      0.00");
  EXPECT_EQ(column(pa, "eff")[5], "/");
}

TEST_F(ImportTest, ThePackagesLinesAreRecodedGivenTheNewPayerAndLimitedByDate) {
  add_line(dir_, "ADAMS1", "A", "20140101", "12.00", "/", "Year");  // ours, a target category
  add_line(dir_, "ADAMS1", "M", "20140101", "5.00");                 // ours, not a target
  table::DbfFile::create(dir_ / "krevpai.dbf", package_structure(PackageTable::lines));
  auto theirs = [&](const std::string& cat, const std::string& yymd, const std::string& eff, bool marked = false) {
    // Only a rate line, with "/", carries a period; the others leave it blank.
    add_line(dir_, "BAKER1", cat, yymd, "6.00", eff, eff == "/" ? "Year" : "", marked, "", "krevpai.dbf");
  };
  theirs("A", "20140102", "/");        // a rate line keeps its payer
  theirs("A", "20140103", "R");        // a payment takes the new payer
  theirs("M", "20140104", "R");        // M becomes S
  theirs("M", "20120101", "R");        // before the import-from date
  theirs("M", "20140105", "R", true);  // marked
  theirs("F", "20140106", "R");        // not imported

  test::Session s;
  ImportWork work(dir_);
  ImportJob job{&work, dir_, {}, "20140310", "10mar14"};
  job.answers.prs = true;
  job.answers.from_yymd = "20130101";
  // The two strings pair up by position: A stays A and M becomes S. F is not among them, so its
  // line is dropped.
  job.answers.cats = "AM";
  job.answers.scats = "AS";
  job.answers.via = "CAROL1";
  std::vector<LineRow> rows;
  auto importers = merging_importers();
  ASSERT_EQ(importers->lines(s.app(), job, rows), StepEnd::done);
  std::vector<std::string> got;
  for (const LineRow& l : rows) got.push_back(l.mcode + " " + l.cat + " " + l.yymd + " " + l.via + " " + l.origin);
  // Four of the eight lines remain. Our M line goes because M is not a target, and the package
  // loses its 2012 line, the marked one and the F line. O marks our lines and T theirs.
  EXPECT_EQ(got, (std::vector<std::string>{"ADAMS1 A 20140101 ADAMS1 O", "BAKER1 A 20140102 BAKER1 T",
                                           "BAKER1 A 20140103 CAROL1 T", "BAKER1 S 20140104 CAROL1 T"}));
}

TEST_F(ImportTest, BlankImportCategoriesReplaceNothing) {
  add_tran(dir_, "ADAMS1", "A", {{"cc_dd", "DD"}});
  add_tran(dir_, "ADAMS1", "M", {}, true);
  add_line(dir_, "ADAMS1", "A", "20140101", "12.00", "/", "Year");
  add_line(dir_, "ADAMS1", "A", "20140102", "3.00", "R", "", true);
  // Read before the work begins. The raw records are compared later, so the marked rows count too.
  const RawTable tr = read(dir_, "krevtr.dbf"), pa = read(dir_, "krevpa.dbf");
  ImportWork work(dir_);
  ImportJob job{&work, dir_, {}, "20140310", "10mar14"};
  job.answers.prs = true;
  job.answers.cats = "  ";
  job.answers.scats = "  ";
  transactions::DuesSettings dues;
  dues.stat_yymd = "20140310";
  const ReplaceSummary sum = replace_target_categories(job, {}, {}, dues, test::working_vars("20140310"));
  EXPECT_EQ(sum.trans + sum.lines + sum.added_trans + sum.added_rates, 0);
  // Committed all the same, so that the comparison covers tables that have been through the whole
  // import.
  work.commit();
  // The A TRAN has a rate line it could be computed from, yet its record must stay identical, so
  // the dues engine may not touch it either.
  EXPECT_EQ(read(dir_, "krevtr.dbf").recs, tr.recs);
  EXPECT_EQ(read(dir_, "krevpa.dbf").recs, pa.recs);
}

TEST(SettleRepeats, RepeatsGoAndOnlyConflictsKeepTheirMark) {
  struct Case {
    const char* what;
    std::vector<TranRow> rows;
    // The number of rows still in conflict: a pair that disagrees counts as 2, a settled repeat as
    // 0.
    long left;
    // The marks of the rows that remain, in order; its length therefore also checks how many rows
    // were dropped.
    std::vector<char> from;
  };
  const std::vector<Case> cases = {
      {"the same TRAN on both sides", {{"A", "ADAMS1", 1, "ADAMS1", 'O', 'O', ""}, {"A", "ADAMS1", 1, "ADAMS1", 'T', 'T', "A"}}, 0, {' '}},
      {"copies differ", {{"A", "ADAMS1", 1, "ADAMS1", 'O', 'O', ""}, {"A", "ADAMS1", 2, "ADAMS1", 'T', 'T', "A"}}, 2, {'O', 'T'}},
      {"payer differs", {{"A", "ADAMS1", 1, "ADAMS1", 'T', 'T', "A"}, {"A", "ADAMS1", 1, "BAKER1", 'O', 'O', ""}}, 2, {'T', 'O'}},
      {"other categories", {{"M", "ADAMS1", 1, "ADAMS1", 'T', 'T', "M"}, {"A", "ADAMS1", 2, "ADAMS1", 'O', 'O', ""}}, 0, {' ', ' '}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // settle_repeats removes and changes rows in place, so it works on a copy of the constant
    // case.
    std::vector<TranRow> rows = c.rows;
    EXPECT_EQ(settle_repeats(rows), c.left);
    std::vector<char> from;
    for (const TranRow& r : rows) from.push_back(r.from);
    EXPECT_EQ(from, c.from);
  }
  // Of a repeat, ours stays.
  std::vector<TranRow> rows = {{"A", "ADAMS1", 1, "ADAMS1", 'O', 'O', ""}, {"A", "ADAMS1", 1, "ADAMS1", 'T', 'T', "S"}};
  settle_repeats(rows);
  EXPECT_EQ(rows.at(0).origin, 'O');

  std::vector<LineRow> lines = {
      {"ADAMS1", "A", 1200, "20140101", "01jan14", "R", "C", "     ", "ADAMS1", 'O', 'O'},
      {"ADAMS1", "A", 1200, "20140101", "01jan14", "R", "C", "     ", "ADAMS1", 'T', 'T'},
      {"ADAMS1", "A", 1500, "20140102", "02jan14", "R", "C", "     ", "ADAMS1", 'O', 'O'},
      {"ADAMS1", "A", 1250, "20140102", "02jan14", "R", "C", "     ", "ADAMS1", 'T', 'T'},
      {"ADAMS1", "A", 1250, "20140102", "02jan14", "R", "C", "     ", "BAKER1", 'T', 'T'}};
  // The two equal lines of 1 January become one without a mark. On 2 January ADAMS1's 15.00 and
  // 12.50 conflict and give the 2, while the line paid by BAKER1 has no counterpart and loses its
  // mark.
  EXPECT_EQ(settle_repeats(lines), 2);
  // Must hold before the rows are indexed below, so it ends the test if it fails.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].from, ' ');
  EXPECT_EQ(lines[1].amt, 1250);  // amounts in key order
  EXPECT_EQ(lines[1].from, 'T');
  EXPECT_EQ(lines[2].from, 'O');
  EXPECT_EQ(lines[3].from, ' ');
}

TEST(ImportChecks, CategoryAndViaFields) {
  struct Cats {
    const char* cats;
    const char* package;
    bool ok;
  };
  // Categories must stand in the package's order, without gaps, repeats or unknown letters: "MA "
  // fails against "AMS". Trailing blanks and a wholly blank field pass.
  for (const Cats& c : std::vector<Cats>{{"AM ", "AMS", true}, {"   ", "AMS", true}, {"MA ", "AMS", false},
                                         {"A M", "AMS", false}, {"AX ", "AMS", false}, {"AA ", "AMS", false},
                                         {"S", "AMS", true}})
    EXPECT_EQ(import_cats_ok(c.cats, c.package), c.ok) << c.cats;
  struct Targets {
    const char* scats;
    const char* cats;
    bool ok;
  };
  // Each import category needs a target in the same position. Two may share one, as "SS " does for
  // "AM ", but "S  " leaves M without a target and "AB" has one too many.
  for (const Targets& t : std::vector<Targets>{{"SS ", "AM ", true}, {"S  ", "AM ", false}, {"   ", "   ", true},
                                               {"X", "A", false}, {"AB", "A ", false}, {"ab", "AM", false}})
    EXPECT_EQ(target_cats_ok(t.scats, t.cats), t.ok) << t.scats << "|" << t.cats;
  // Only the spelling is judged, as no table is passed in. Six characters pass and five do not;
  // "&" and "'" are accepted inside a code but not at its start, where "." is allowed.
  for (const auto& [code, ok] : std::vector<std::pair<std::string, bool>>{
           {"ADAMS1", true}, {"AD&M'1", true}, {".ADAM-", true}, {"&DAMS1", false}, {"AD MS1", false},
           {"ADAMS", false}, {"'DAMS1", false}})
    EXPECT_EQ(via_code_form_ok(code), ok) << code;
}

}  // namespace
}  // namespace krev::interchange
