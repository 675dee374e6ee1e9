// The N&A step of the import: the normaliser, the alignment and merge rules, and the review
// driven with keys against package tables built here.
#include <gtest/gtest.h>

#include "interchange/kr_nai_2_review.h"
#include "interchange/kr_nai_3_normalise.h"
#include "interchange/review_modify.h"
#include "interchange/test_folder.h"
#include "platform/os/files.h"
#include "platform/value/text.h"
#include "support/driver.h"

namespace krev::interchange {
namespace {

using namespace testing;
using names::NaRecord;

// Builds a record without a table. The given fields are set last, so they can replace the default
// status and name, and fitted() then brings the values to field width.
NaRecord record(const std::string& mcode, std::initializer_list<std::pair<const char*, const char*>> fields = {}) {
  NaRecord r;
  // Starting with every field empty lets a test name just what it is about.
  for (const names::NaField& f : names::na_fields()) r.set(f.name, "");
  r.set("mcode", mcode);
  r.set("aok", "Y");
  r.set("name", "Name of " + mcode);
  for (const auto& [f, v] : fields) r.set(f, v);
  return r.fitted();
}

// Each test gets a folder with our tables and the package tables under the names the import looks
// for. Tests add rows, run the step with keys and then read the tables back from disk.
class NaiTest : public ::testing::Test {
 protected:
  // Also called by hand by a test that rebuilds the folder for each of its cases, so it has to
  // work on a folder that was removed.
  void SetUp() override {
    dir_ = s_.enter_folder("Parvane");
    make_tables(dir_);
    for (PackageTable t : {PackageTable::na, PackageTable::notes, PackageTable::trans, PackageTable::lines})
      table::DbfFile::create(dir_ / (std::string(table_name(t)) + ".dbf"), package_structure(t));
    // The same day as in the job of run_step, so that dates written by either route agree.
    s_.app().vars = test::working_vars("20140310");
    s_.app().vars.set("m_dmmy", "10mar14");
  }
  void theirs(const std::string& mcode, Fields more = {}) {
    // The defaults go in front of the fields given, so that a name or status named by the test
    // wins over them.
    more.insert(more.begin(), {{"mcode", mcode}, {"aok", "Y"}, {"name", "Name of " + rtrim(mcode)}});
    add(dir_, "krevnai.dbf", more);
  }
  // Runs the N&A step on the import's work tables with KEYS; answers how it ended and commits.
  StepEnd run_step(const std::string& keys, bool cf = false) {
    // The work tables are opened anew for each run, so a second run_step in a test starts from
    // what the first one committed.
    ImportWork work(dir_);
    ImportJob job{&work, dir_, {}, "20140310", "10mar14"};
    job.answers.na = true;
    job.answers.cf = cf;
    // The keys are queued before the run, as the step reads them while it is running.
    s_.keys(keys);
    StepEnd end = StepEnd::done;
    last_ = s_.run([&](ui::App& app) { end = kr_nai_1(app, job); });
    EXPECT_TRUE(last_.finished) << s_.dump();
    // Commits however the step ended. A test that expects our table unchanged therefore shows that
    // the step wrote nothing, not that the work was thrown away.
    work.commit();
    return end;
  }
  // Reads the table from disk at each call, so it shows the state after the latest commit.
  RawTable ours() { return read(dir_, "krevN&A.dbf"); }
  std::vector<std::string> ours_of(const char* field) { return column(ours(), field); }

  test::Session s_;
  fs::path dir_;
  test::Session::Result last_;
};

TEST_F(NaiTest, TheNormaliserMakesEveryRecordRealAndCarriesNewCodesIntoThePackage) {
  add_na(dir_, "SMIT.1", "Y");  // ours: the code that "SMIT  " would become
  // Carries several things to be mended at once: a code without its last character, status D, a
  // blank person-or-entity letter and a postcode with no "@" in the address.
  theirs("SMIT  ", {{"aok", "D"}, {"per_ent", " "}, {"pcode", "2000"}, {"addr1", "1 High St"}});
  theirs("JONES0", {{"pcode", "0"}, {"addr1", "Town  @  NSW"}});
  theirs("BROWN1", {{"addr1", "Sydney  @  NSW"}, {"notes", "x"}, {"per_ent", "E"}});
  // The rows that follow name the old code as member, as patron and as via, the last two also
  // under another member, to show that the new code reaches them all.
  add(dir_, "krevnti.dbf", {{"mcode", "SMIT  "}, {"yymd", "20140101"}, {"dmy", "01jan14"}, {"note", "theirs"}});
  add(dir_, "krevtri.dbf", {{"mcode", "SMIT  "}, {"cat", "A"}, {"copies", "1"}, {"patron", "SMIT  "}});
  add(dir_, "krevtri.dbf", {{"mcode", "BROWN1"}, {"cat", "A"}, {"copies", "1"}, {"patron", "SMIT  "}});
  add_line(dir_, "BROWN1", "A", "20140101", "5.00", "R", "", false, "SMIT  ", "krevpai.dbf");

  const NormaliseResult r = kr_nai_3(dir_ / "krevnai.dbf", "20140310");
  ASSERT_TRUE(r.ok);
  const RawTable t = read(dir_, "krevnai.dbf");
  // "SMIT  " would clash with our SMIT.1 and takes the next free last character.
  EXPECT_EQ(column(t, "mcode"), (std::vector<std::string>{"SMIT.2", "JONES1", "BROWN1"}));
  // The D of the first record has become Y.
  EXPECT_EQ(column(t, "aok"), (std::vector<std::string>{"Y", "Y", "Y"}));
  // A blank letter and one left out both become P; the E given stays.
  EXPECT_EQ(column(t, "per_ent"), (std::vector<std::string>{"P", "P", "E"}));
  EXPECT_EQ(column(t, "pcode"), (std::vector<std::string>{"", "", ""}));  // no "@"; "0"; none
    // "0" is blanked only after the "@" test, so that line keeps its "@".
  EXPECT_EQ(column(t, "addr1"), (std::vector<std::string>{"1 High St", "Town  @  NSW", "Sydney  NSW"}));
  // None of the three came with a date, so they take the date passed to the normaliser.
  EXPECT_EQ(column(t, "hit_yymd"), (std::vector<std::string>{"20140310", "20140310", "20140310"}));
  // The "x" of BROWN1 is replaced as well.
  EXPECT_EQ(column(t, "notes"), (std::vector<std::string>{"N", "N", "N"}));
  EXPECT_EQ(column(read(dir_, "krevnti.dbf"), "mcode"), (std::vector<std::string>{"SMIT.2"}));
  const RawTable tri = read(dir_, "krevtri.dbf");
  EXPECT_EQ(column(tri, "mcode"), (std::vector<std::string>{"SMIT.2", "BROWN1"}));
  // The second TRAN belongs to BROWN1, whose own code did not change, yet its patron follows the
  // recoded member.
  EXPECT_EQ(column(tri, "patron"), (std::vector<std::string>{"SMIT.2", "SMIT.2"}));
  EXPECT_EQ(column(read(dir_, "krevpai.dbf"), "via"), (std::vector<std::string>{"SMIT.2"}));

  // Another import record holding the plain code counts as taken too.
  fs::remove(dir_ / "krevnai.dbf");
  // A fresh table, so that the three records above play no part in the next case.
  table::DbfFile::create(dir_ / "krevnai.dbf", package_structure(PackageTable::na));
  theirs("KING  ");
  theirs("KING.1");
  ASSERT_TRUE(kr_nai_3(dir_ / "krevnai.dbf", "20140310", {}).ok);
  // KING.1 comes later in the table than the record being recoded, so the search for a free code
  // has to look at the whole table and not just at the records already passed.
  EXPECT_EQ(column(read(dir_, "krevnai.dbf"), "mcode"), (std::vector<std::string>{"KING.2", "KING.1"}));
}

TEST_F(NaiTest, TheNormaliserRefusesATableOfAnotherLayoutAndChangesNothing) {
  const fs::path odd = dir_ / "odd.dbf";
  // Has the columns of a notes table, so the layout is wrong although the file itself can be read.
  table::DbfFile::create(odd, package_structure(PackageTable::notes));
  add(dir_, "odd.dbf", {{"mcode", "SMIT  "}});
  const std::string before = os::read_file(odd);
  const NormaliseResult r = kr_nai_3(odd, "20140310", {});
  EXPECT_FALSE(r.ok);
  // The message gives the usual name of the table, not the name of the file passed in.
  EXPECT_EQ(r.message, "File krevnai.dbf is the wrong version.");
  // Comparing the bytes also covers the file header, which reading the rows back would not.
  EXPECT_EQ(os::read_file(odd), before);
}

TEST(NaiRules, AddressAlignmentLineParingAndCombine) {
  // Ours a, b, -, - against theirs x, a, b, -: a and b come side by side.
  std::array<std::string, 4> o = {"a", "b", "", ""}, t = {"x", "a", "b", ""};
  // Our lines move down by one, from a, b, -, - to -, a, b, -, so that a and b face their twins.
  align_addresses(o, t);
  EXPECT_EQ(rtrim(o[0]), "");
  EXPECT_EQ(rtrim(o[1]), "a");
  EXPECT_EQ(rtrim(o[2]), "b");
  EXPECT_EQ(rtrim(t[0]), "x");
  // The other way round: their side gives way.
  std::array<std::string, 4> o2 = {"x", "a", "b", ""}, t2 = {"a", "b", "", ""};
  align_addresses(o2, t2);
  EXPECT_EQ(rtrim(t2[1]), "a");
  EXPECT_EQ(rtrim(t2[2]), "b");

  NaRecord ours = record("ADAMS1", {{"addr1", "a"}, {"addr2", "b"}, {"alias1", "P....1"}});
  NaRecord theirs = record("ADAMS1", {{"addr1", "x"}, {"addr2", "a"}, {"addr3", "b"}, {"alias1", "Q....1"},
                                      {"alias2", "P....1"}, {"alias3", "R....1"}});
  // Aligning comes first: it leaves our first address line empty, and combining then fills it with
  // their x while a and b stay where they are.
  aligned_pair(ours, theirs);
  combine_records(ours, theirs, false);
  EXPECT_EQ(rtrim(ours.addr1), "x");
  EXPECT_EQ(rtrim(ours.addr2), "a");
  EXPECT_EQ(rtrim(ours.addr3), "b");
  // Our alias stays in front, theirs follow in their order, and P....1, held by both, appears
  // once.
  EXPECT_EQ(ours.alias1 + ours.alias2 + ours.alias3, "P....1Q....1R....1");

  // A phone line of ours and one of theirs that differ only in blanks and brackets are paired.
  NaRecord o3 = record("ADAMS1", {{"comm1", "E a@b.c"}, {"comm2", "A(02) 9999 1234"}});
  NaRecord t3 = record("ADAMS1", {{"comm1", "A02-9999-1234"}, {"comm2", "Ex@y.z"}});
  // Our phone line is second and theirs is first, so their two lines change places to face ours.
  pair_lines(o3, t3);
  EXPECT_EQ(rtrim(t3.comm[1]), "A02-9999-1234");
  EXPECT_EQ(rtrim(t3.comm[0]), "Ex@y.z");
  // The string of kind letters follows the new order of the lines.
  EXPECT_EQ(t3.comms, "EA     ");
}

// Each case sets the one field it is about and looks at that field alone after the combining.
TEST(NaiRules, CombineTakesWhatOursLacks) {
  struct Case {
    const char* what;
    NaRecord ours, theirs;
    const char* field;
    const char* want;
  };
  const std::vector<Case> cases = {
      {"an empty postcode of ours is filled", record("A....1"), record("A....1", {{"pcode", "2000"}}), "pcode", "2000"},
      {"our name stays", record("A....1", {{"name", "Ours"}}), record("A....1", {{"name", "Theirs"}}), "name", "Ours"},
      {"N becomes Y", record("A....1", {{"aok", "N"}}), record("A....1"), "aok", "Y"},
      {"D stays D", record("A....1", {{"aok", "D"}}), record("A....1"), "aok", "D"},
      {"the later date", record("A....1", {{"hit_yymd", "20130101"}}), record("A....1", {{"hit_yymd", "20140101"}}),
       "hit_yymd", "20140101"},
      {"lines of both, repeats once", record("A....1", {{"comm1", "Ea@b.c"}}),
       record("A....1", {{"comm1", "Ex@y.z"}, {"comm2", "Ea@b.c"}}), "comms", "EE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The combining writes into its first record, so it works on a copy of the constant case.
    NaRecord o = c.ours;
    combine_records(o, c.theirs, false);
    EXPECT_EQ(rtrim(o.field(c.field)), c.want);
  }
}

TEST_F(NaiTest, TheWalkAddsNewMembersPassesIdenticalOnesAndStopsAtChangedOnes) {
  add_na(dir_, "ADAMS1", "Y", {{"addr1", "1 Main St"}, {"hit_yymd", "20130101"}});
  add_na(dir_, "BAKER1", "Y", {{"addr1", "2 Side St"}, {"hit_yymd", "20130101"}});
  theirs("ADAMS1", {{"addr1", "1 Main St"}, {"hit_yymd", "20140101"}});  // identical but for the date
  theirs("BAKER1", {{"addr1", "9 New St"}, {"hit_yymd", "20140101"}});   // changed
  theirs("CLARK1", {{"addr1", "3 Far St"}, {"per_ent", "E"}});           // new
  // The review stops at BAKER1 only: its default is Replace (theirs is later).
  run_step("s");
  EXPECT_TRUE(s_.showed("9 New St"));
  EXPECT_TRUE(s_.showed("Replace")) << s_.dump();
  // A new member is added without being drawn, so its address must not have appeared on the
  // screen.
  EXPECT_FALSE(s_.showed("3 Far St"));
  EXPECT_EQ(ours_of("mcode"), (std::vector<std::string>{"ADAMS1", "BAKER1", "CLARK1"}));
  // BAKER1 keeps 2 Side St because the key was Skip.
  EXPECT_EQ(ours_of("addr1"), (std::vector<std::string>{"1 Main St", "2 Side St", "3 Far St"}));
  EXPECT_EQ(ours_of("per_ent").back(), "E");  // the walk keeps their letter
  EXPECT_EQ(ours_of("notes").back(), "N");
}

TEST_F(NaiTest, EachChoiceOfTheReviewWritesOurTable) {
  struct Case {
    const char* what;
    const char* keys;
    std::vector<std::string> mcodes, addr1, name;
  };
  // Ours: ADAMS1 with an old address; theirs: ADAMS1 moved, and ADAMS2 a namesake.
  const std::vector<Case> cases = {
      {"Skip passes both", "ss", {"ADAMS1"}, {"1 Old St"}, {"Ann Adams"}},
      {"Replace takes their data", "rx", {"ADAMS1"}, {"5 New St"}, {"Ann Adams"}},
      {"Combine keeps our lines", "cx", {"ADAMS1"}, {"1 Old St"}, {"Ann Adams"}},
      {"Add adds the namesake", "sax", {"ADAMS1", "ADAMS2"}, {"1 Old St", "7 Other St"}, {"Ann Adams", "Bob Adams"}},
      {"Esc ends at once", "{Esc}", {"ADAMS1"}, {"1 Old St"}, {"Ann Adams"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case writes to the tables, so the folder is removed and set up again before the next
    // one.
    fs::remove_all(dir_);
    SetUp();
    add_na(dir_, "ADAMS1", "Y", {{"name", "Ann Adams"}, {"addr1", "1 Old St"}, {"hit_yymd", "20130101"}});
    theirs("ADAMS1", {{"name", "Ann Adams"}, {"addr1", "5 New St"}, {"hit_yymd", "20140101"}});
    theirs("ADAMS2", {{"name", "Bob Adams"}, {"addr1", "7 Other St"}, {"hit_yymd", "20140101"}});
    const StepEnd end = run_step(c.keys);
    // Leaving with x counts as done; Esc is the one key here that cuts the step short.
    EXPECT_EQ(end, std::string(c.keys) == "{Esc}" ? StepEnd::cut_short : StepEnd::done);
    EXPECT_EQ(ours_of("mcode"), c.mcodes);
    EXPECT_EQ(ours_of("addr1"), c.addr1);
    EXPECT_EQ(ours_of("name"), c.name);
  }
}

TEST_F(NaiTest, AddGivesAPersonOrEntityLetterAndRefusesACodeWeHold) {
  add_na(dir_, "ADAMS1", "Y", {{"name", "Ann Adams"}});
  // An entity with a contact person, new in the family's sixth character.
  theirs("ADAMS2", {{"name", "Adams Pty Ltd"}, {"comm1", "PJohn Adams"}, {"per_ent", "E"}});
  // The walk stops there (same family); Add appends with a letter of the greeting rules.
  run_step("ax");
  EXPECT_EQ(ours_of("mcode"), (std::vector<std::string>{"ADAMS1", "ADAMS2"}));
  // Our own record was added without a letter and stays blank, so the E belongs to the added one.
  EXPECT_EQ(ours_of("per_ent"), (std::vector<std::string>{"", "E"}));

  // A second Add of the same code is refused with its message; nothing is added.
  fs::remove(dir_ / "krevnai.dbf");
  // Leaves ADAMS1 as their one record, while ours still holds both members from the first half.
  table::DbfFile::create(dir_ / "krevnai.dbf", package_structure(PackageTable::na));
  theirs("ADAMS1", {{"name", "Ann Adams"}, {"addr1", "changed"}});
  // The Add is refused, {Enter} answers the message and x leaves the review.
  run_step("a{Enter}x");
  EXPECT_TRUE(s_.showed("mcode already on OURS."));
  EXPECT_EQ(ours_of("mcode"), (std::vector<std::string>{"ADAMS1", "ADAMS2"}));
}

TEST_F(NaiTest, ReplaceAcrossCodesAsksFirstAndNamesBothMembers) {
  add_na(dir_, "ADAMS1", "Y", {{"name", "Ann Adams"}, {"addr1", "1 Old St"}});
  theirs("ADAMS2", {{"name", "Bob Adams"}, {"addr1", "7 Other St"}});
  // Answering n to the question leaves our record alone, so the second run below can start from
  // the same tables.
  run_step("rnx");
  EXPECT_TRUE(s_.showed("Replace OURS ADAMS1 (Ann Adams) by THEIRS ADAMS2?"));
  EXPECT_EQ(ours_of("name"), (std::vector<std::string>{"Ann Adams"}));
  run_step("ryx");
  // Our code stays; their data comes in.
  EXPECT_EQ(ours_of("mcode"), (std::vector<std::string>{"ADAMS1"}));
  EXPECT_EQ(ours_of("name"), (std::vector<std::string>{"Bob Adams"}));
}

TEST_F(NaiTest, DrawingAPairChangesNothingOnDisk) {
  // The pair is chosen so that drawing has to rearrange it: the addresses are one line apart, and
  // the same phone number stands on different lines with different punctuation.
  add_na(dir_, "ADAMS1", "Y", {{"addr1", "a"}, {"addr2", "b"}, {"comm2", "A02 9999 1234"}});
  theirs("ADAMS1", {{"addr1", "x"}, {"addr2", "a"}, {"addr3", "b"}, {"comm1", "A(02) 9999-1234"}});
  const std::string before = os::read_file(dir_ / "krevN&A.dbf");
  // Navigation only: down, up, PgDn, then leave.
  run_step("{Down}{Up}{PgDn}x");
  EXPECT_TRUE(s_.showed("x"));
  // The run was committed, so equal bytes mean that the rearranging was done on copies.
  EXPECT_EQ(os::read_file(dir_ / "krevN&A.dbf"), before);
  // Combine writes the aligned lines: our first line takes theirs.
  run_step("cx");
  // The same pair, now saved: x fills the line that the alignment had opened, and our a follows
  // it.
  EXPECT_EQ(ours_of("addr1"), (std::vector<std::string>{"x"}));
  EXPECT_EQ(ours_of("addr2"), (std::vector<std::string>{"a"}));
}

TEST_F(NaiTest, RecodingTheirRecordCarriesTheCodeIntoThePackageAndAvoidsOurCodes) {
  add_na(dir_, "ADAMS1", "Y", {{"name", "Ann Adams"}});
  // The small y marks it as an alias record; its code has to count as taken like that of a real
  // member.
  add_na(dir_, "ADAMS3", "y", {{"name", "ADAMS1"}});  // an alias record of ours
  theirs("ADAMS1", {{"name", "Bob Adams"}});
  add(dir_, "krevnti.dbf", {{"mcode", "ADAMS1"}, {"yymd", "20140101"}, {"dmy", "01jan14"}, {"note", "n"}});
  add(dir_, "krevtri.dbf", {{"mcode", "ADAMS1"}, {"cat", "A"}, {"copies", "1"}, {"patron", "ADAMS1"}});
  add_line(dir_, "ADAMS1", "A", "20140101", "5.00", "R", "", false, "ADAMS1", "krevpai.dbf");
  // ADAMS3 is an alias of ours: refused with the bell; then ADAMS2, then Add.
  const int bells = s_.bells();
  // {Ctrl-Y} empties the code field before the new code is typed, so the old one does not mix with
  // it.
  run_step("e{Ctrl-Y}ADAMS3e{Ctrl-Y}ADAMS2ax");
  EXPECT_GT(s_.bells(), bells);
  // The refused ADAMS3 has left no trace; the code accepted after it is the one in the table.
  EXPECT_EQ(column(read(dir_, "krevnai.dbf"), "mcode"), (std::vector<std::string>{"ADAMS2"}));
  EXPECT_EQ(column(read(dir_, "krevnti.dbf"), "mcode"), (std::vector<std::string>{"ADAMS2"}));
  EXPECT_EQ(column(read(dir_, "krevtri.dbf"), "patron"), (std::vector<std::string>{"ADAMS2"}));
  EXPECT_EQ(column(read(dir_, "krevpai.dbf"), "mcode"), (std::vector<std::string>{"ADAMS2"}));
  EXPECT_EQ(column(read(dir_, "krevpai.dbf"), "via"), (std::vector<std::string>{"ADAMS2"}));
  // The recoded member is added behind our two records, which keep their codes and places.
  EXPECT_EQ(ours_of("mcode"), (std::vector<std::string>{"ADAMS1", "ADAMS3", "ADAMS2"}));
}

TEST_F(NaiTest, CentreCodesAndFlagsOfAnIdenticalRecord) {
  add_na(dir_, "ADAMS1", "Y", {{"cen", "MEL"}, {"flags", ":NL:"}});
  theirs("ADAMS1", {{"cen", "   "}, {"flags", ":XM:"}});
  // Imported: their flags join ours without a review.
  run_step("", true);
  // No keys were queued, so getting this far shows that the review did not stop. The flags are
  // searched for the two words, not compared whole, so their order does not matter here.
  const std::string flags = ours_of("flags").at(0);
  EXPECT_NE(flags.find("NL"), std::string::npos) << flags;
  EXPECT_NE(flags.find("XM"), std::string::npos) << flags;
  EXPECT_EQ(ours_of("cen"), (std::vector<std::string>{"MEL"}));

  // Not imported: another centre code stops the walk, nothing shows as differing and the
  // default is Skip.
  fs::remove(dir_ / "krevnai.dbf");
  table::DbfFile::create(dir_ / "krevnai.dbf", package_structure(PackageTable::na));
  // Carries our merged flags, so the centre code is the one thing left that differs.
  theirs("ADAMS1", {{"cen", "SYD"}, {"flags", flags}});
  run_step("{Enter}");
  // The mark of the default choice is looked for in two spellings, as single bytes and as Unicode
  // characters.
  EXPECT_TRUE(s_.showed("\x11\xD9Skip") || s_.showed("\u25c4\u2518Skip")) << s_.dump();
  EXPECT_EQ(ours_of("flags"), (std::vector<std::string>{flags}));
}

TEST_F(NaiTest, ThePostalDivisionsOfTheImportFileComeFromTheRanges) {
  table::DbfFile::create(s_.home() / "krevpd.dbf",
                         table::checked_structure({{"PD_CCODE", 'C', 2, 0, 0}, {"PD_PC1", 'C', 8, 0, 0},
                                                   {"PD_PC2", 'C', 8, 0, 0}, {"PD_PDIV", 'C', 4, 0, 0},
                                                   {"PD_PDNAME", 'C', 30, 0, 0}},
                                                  "krevpd"));
  // The higher range goes in first, so the result cannot rest on the ranges lying in order in the
  // file.
  add(s_.home(), "krevpd.dbf", {{"pd_ccode", "AU"}, {"pd_pc1", "3100"}, {"pd_pc2", "3199"}, {"pd_pdiv", "V2"}});
  add(s_.home(), "krevpd.dbf", {{"pd_ccode", "AU"}, {"pd_pc1", "3000"}, {"pd_pc2", "3099"}, {"pd_pdiv", "V1"}});
  struct Case {
    const char* mcode;
    const char* ccode;
    const char* pcode;
    const char* pdiv;
  };
  // 3050 and 3150 lie inside a range and 3099 is the last code of one, which still counts. 2000
  // lies below both ranges, 3200 just above them, and NZ has none.
  const std::vector<Case> cases = {{"AAAAA1", "AU", "3050", "V1"}, {"BBBBB1", "AU", "3150", "V2"},
                                   {"CCCCC1", "AU", "2000", ""},   {"DDDDD1", "NZ", "1000", ""},
                                   {"EEEEE1", "AU", "3099", "V1"}, {"FFFFF1", "AU", "3200", ""}};
  for (const Case& c : cases)
    theirs(c.mcode, {{"ccode", c.ccode}, {"pcode", c.pcode}, {"addr1", "Town @"}, {"pdiv", "XX"}});
  run_step("");
  const RawTable t = read(dir_, "krevnai.dbf");
  // Rows are matched to cases by position, which holds because the step keeps the order of the
  // package table.
  for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(rtrim(t.get(t.recs[i], "pdiv")), cases[i].pdiv) << cases[i].mcode;
}

TEST(ModChecks, ErrorWordsOfTheRecordChecks) {
  // Stands for a table in which nobody else holds the code.
  auto never = [](const std::string&) { return false; };
  struct Case {
    const char* what;
    NaRecord edit;
    const char* words;
  };
  // The cases share its code, so the tests for a changed code stay out of the way until the record
  // below.
  const NaRecord ours = record("ADAMS1", {{"notes", "N"}});
  // Each case but the first breaks one rule, so exactly one word is expected and a stray second
  // one would fail the test.
  const std::vector<Case> cases = {
      {"a clean record", record("ADAMS1", {{"addr1", "Town @"}, {"pcode", "2000"}}), ""},
      {"status", record("ADAMS1", {{"aok", "X"}}), "aok, "},
      {"postcode without @", record("ADAMS1", {{"pcode", "2000"}}), "no @, "},
      {"@ without postcode", record("ADAMS1", {{"addr1", "Town @"}}), "too many @s, "},
      {"caret inside", record("ADAMS1", {{"addr1", "a^b"}}), "bad ^, "},
      {"two G lines", record("ADAMS1", {{"comm1", "GDear A"}, {"comm2", "GDear B"}}), ">1 G:line, "},
      {"a phone line of letters", record("ADAMS1", {{"comm1", "Aabc"}}), "comm1, "},
      {"quote in name", record("ADAMS1", {{"name", "A \"B\""}}), "punct, "},
      {"centre with colon", record("ADAMS1", {{"cen", "A:"}}), "cen, "},
      {"alias with blank inside", record("ADAMS1", {{"alias2", "AB CD1"}}), "alias2, "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NaRecord e = c.edit;
    EXPECT_EQ(modify_checks(e, ours, "ADAMS1", true, never), c.words);
  }
  // A new code for a member with notes, held by another member.
  NaRecord e = record("BAKER1");
  // Four tests fail together: the unknown country, the statistics in stat_a, the notes, and the
  // code held by another. The words come in the order in which the tests run.
  const NaRecord with_notes = record("ADAMS1", {{"notes", "Y"}, {"stat_a", "+1"}});
  EXPECT_EQ(modify_checks(e, with_notes, "ADAMS1", false, [](const std::string& c) { return c == "BAKER1"; }),
            "ccode, TRANs, notes, duplicate, ");
  // An address line repeating the name is blanked; blanks squeezed.
  NaRecord rep = record("ADAMS1", {{"name", "Ann  Adams"}, {"addr1", "Ann  Adams"}, {"addr2", "  2   Main St"}});
  EXPECT_EQ(modify_checks(rep, ours, "ADAMS1", true, never), "");
  EXPECT_EQ(rtrim(rep.addr1), "");
  EXPECT_EQ(rtrim(rep.addr2), "2 Main St");
  EXPECT_EQ(modify_error_message("aok, pcode, "), "*Errors: aok, pcode.   ~Retry   e^Xit");
  // The 60 letters and the full stop make 61 characters, above the limit of 50, so the list gives
  // way to the short text.
  EXPECT_EQ(modify_error_message(std::string(60, 'w') + ", "), "*Errors:  too many to detail.   ~Retry   e^Xit");
  EXPECT_EQ(kind_refusal('P', "P"), "P lines only allowed in ENTITIES");
  // The same letter passes for an entity, so the refusal above came from the person and not from
  // the P.
  EXPECT_EQ(kind_refusal('P', "E"), "");
  EXPECT_EQ(kind_refusal('Z', "E"), "Must be ANDFEPG or C");
}

TEST(ModSave, AChangeSetsTheDateAndClosesUpLines) {
  NaRecord ours = record("ADAMS1", {{"addr1", "1 Main St"}, {"hit_yymd", "20130101"}});
  NaRecord same = ours;
  // Saving an unedited copy answers false and leaves the date of 2013 in place.
  EXPECT_FALSE(save_modified(ours, same, "20140310"));
  EXPECT_EQ(ours.hit_yymd, "20130101");
  NaRecord longer = ours;
  longer.set("addr2", "");
  // Leaves a gap at the second address line, which saving has to close by moving Town up.
  longer.set("addr3", "Town");
  longer.set("alias1", "BAKER1");
  longer.set("alias2", "BAKER2");  // repeats the first five characters of the first alias
  EXPECT_TRUE(save_modified(ours, longer, "20140310"));
  EXPECT_EQ(ours.hit_yymd, "20140310");
  EXPECT_EQ(rtrim(ours.addr2), "Town");
  // The two aliases joined read BAKER1 alone, so the second one was emptied and not just moved.
  EXPECT_EQ(rtrim(ours.alias1 + ours.alias2), "BAKER1");
}

TEST_F(NaiTest, ModEditsOursInPlaceAndEscLeavesItAsItWas) {
  table::DbfFile::create(s_.home() / "krevctry.dbf",
                         table::checked_structure({{"CCODE", 'C', 2, 0, 0}, {"CNAME", 'C', 16, 0, 0},
                                                   {"CNAME_TL", 'C', 16, 0, 0}, {"IDD", 'C', 3, 0, 0}},
                                                  "krevctry"));
  // The one country in the table: AU passes the check at the end of the edit and ZZ below does
  // not.
  add(s_.home(), "krevctry.dbf", {{"ccode", "AU"}, {"cname", "Australia"}, {"idd", "61"}});
  add_na(dir_, "ADAMS1", "Y", {{"ccode", "AU"}, {"name", "Ann Adams"}, {"addr1", "1 Old St"}, {"per_ent", "P"}});
  theirs("ADAMS1", {{"ccode", "AU"}, {"name", "Ann Adams"}, {"addr1", "5 New St"}});
  const std::string before = os::read_file(dir_ / "krevN&A.dbf");
  // {Esc} leaves the editor and x the review behind it.
  run_step("m{Esc}x");
  EXPECT_TRUE(s_.showed("Modifying"));
  EXPECT_EQ(os::read_file(dir_ / "krevN&A.dbf"), before);
  // An unknown country is refused at the end; X leaves ours as it was.
  run_step("m{Ctrl-Y}ZZ{CtrlEnd}xx");
  EXPECT_TRUE(s_.showed("*Errors: ccode.") || s_.showed("Errors: ccode.")) << s_.dump();
  EXPECT_EQ(os::read_file(dir_ / "krevN&A.dbf"), before);
  // A P line for a person is refused at once.
  run_step("m{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}P{Esc}x");
  EXPECT_TRUE(s_.showed("P lines only allowed in ENTITIES"));
  // Down to address line 1 (country, postcode, status, three aliases, name), typed anew.
  run_step("m{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}9 Own St{CtrlEnd}x");
  EXPECT_EQ(ours_of("addr1"), (std::vector<std::string>{"9 Own St"}));
  // The new address counts as a change, so the record takes the date of the job.
  EXPECT_EQ(ours_of("hit_yymd"), (std::vector<std::string>{"20140310"}));
}

}  // namespace
}  // namespace krev::interchange
