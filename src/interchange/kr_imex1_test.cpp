/*
 * Runs the import and export screen on scripted keys and checks what it showed, the settings and
 * tables it left, and the key it typed ahead for the main menu. The fixture's folder Parvane plays
 * the exporting side. Most import tests copy it to a second folder, change one or both sides,
 * write a package here, copy that across and point the app's cwd at the copy before running. The
 * order matters, because the copy must be taken before the changes that the import is meant to
 * bring in.
 */
#include "interchange/kr_imex1.h"

#include <gtest/gtest.h>

#include "interchange/export_package.h"
#include "interchange/test_folder.h"
#include "platform/archive/archive.h"
#include "platform/keycodes/key_codes.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "platform/os/env.h"
#include "platform/os/fault_env.h"
#include "support/driver.h"

namespace krev::interchange {
namespace {

using namespace testing;

class ImexScreen : public ::testing::Test {
 protected:
  // Leaves two N&As, one note, one TRAN of category A and one P&R line for it, with 10 March 2014
  // as the working date. The freeze date starts at 1 February, a value that differs from the
  // working date, so a test can tell whether an export rewrote it.
  void SetUp() override {
    dir_ = s_.enter_folder("Parvane");
    make_tables(dir_);
    add_na(dir_, "ADAMS1", "Y");
    add_na(dir_, "BAKER1", "Y");
    add_note(dir_, "ADAMS1", "20140101", "first note");
    add_tran(dir_, "ADAMS1", "A", {{"cc_dd", "DD"}});
    add_line(dir_, "ADAMS1", "A", "20140101", "12.00", "/", "Year");
    Vars& v = s_.app().vars;
    // This assignment replaces the whole set of variables, so the single settings have to follow
    // it.
    v = test::working_vars("20140310");
    v.set("m_dmmy", "10mar14");
    v.set("m_sta_yymd", "20140310");
    v.set("m_prvfldr", "Parvane");
    v.set("m_prf_dmmy", "01feb14");
    v.set("m_prf_yymd", "20140201");
  }
  Vars& vars() { return s_.app().vars; }
  // The screen with the importers that merge without a review, so that these tests follow
  // the frame alone (the reviews have tests of their own).
  test::Session::Result run() {
    return s_.run([](ui::App& app) {
      auto importers = merging_importers();
      kr_imex1(app, *importers);
    });
  }
  // The screen as the program runs it, with the reviews.
  test::Session::Result run_with_reviews() {
    return s_.run([](ui::App& app) { kr_imex1(app); });
  }
  // The key typed ahead for the main menu, if any.
  std::string typed_ahead() {
    // Reading takes the keys out of the buffer: a second call straight after the first gives an
    // empty string.
    std::string out;
    while (s_.app().kb.pending()) out += static_cast<char>(s_.app().kb.read(0, false)->code);
    return out;
  }
  // The bytes of the four live tables alone, for tests in which other files of the folder may
  // change.
  static std::map<std::string, std::string> live_tables_of(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const char* f : {"krevN&A.dbf", "krevnt.dbf", "krevtr.dbf", "krevpa.dbf"}) out[f] = os::read_file(dir / f);
    return out;
  }
  // A second folder, Other, with a copy of this one's tables as they are now.
  fs::path copy_folder() {
    // Call it once in a test, since copy_file throws when the target file is already there.
    const fs::path other = s_.home() / "Other";
    fs::create_directories(other);
    for (const auto& e : fs::directory_iterator(dir_)) fs::copy_file(e.path(), other / e.path().filename());
    return other;
  }

  test::Session s_;
  fs::path dir_;
};

TEST_F(ImexScreen, ExportAsksItsQuestionsAndSaysReadyToShip) {
  // No package lies in the folder yet, so the keys hold no E for the direction, unlike the failed
  // export further down. Y asks for the P&Rs, Ctrl-Y empties the freeze date and x answers the
  // closing message.
  s_.keys("{Enter}{Enter}Y{Enter}{Ctrl-Y}{Enter}x");
  const auto r = run();
  ASSERT_TRUE(r.finished) << s_.dump();
  EXPECT_TRUE(s_.showed("*Exporting") || s_.showed("Exporting"));
  EXPECT_TRUE(s_.showed("Export based on krevN&A"));
  EXPECT_TRUE(s_.showed("kr_im_ex.zip"));
  EXPECT_TRUE(s_.showed("ready to ship"));
  EXPECT_TRUE(fs::exists(dir_ / kPackageFile));
  EXPECT_EQ(vars().text("m_ex_pa"), "Y");
  EXPECT_EQ(vars().text("m_ex_p_bas"), "N&A");
  // The freeze date left empty becomes the working date.
  EXPECT_EQ(vars().text("m_prf_yymd"), "20140310");
  EXPECT_EQ(vars().text("m_prf_dmmy"), "10mar14");
  std::vector<std::string> names;
  for (const auto& e : archive::list(dir_ / kPackageFile)) names.push_back(e.name);
  // The order of the entries inside the archive is no part of the check, so the names are sorted
  // first.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"krevnai.dbf", "krevnti.dbf", "krevpai.dbf", "krevtri.dbf"}));
}

TEST_F(ImexScreen, TheFreezeDateMustBeAPossibleDateNotAfterTheWorkingDate) {
  // 11mar14 is one day after the working date and 31feb14 does not exist, so each costs a bell;
  // 01mar14 is taken. Home and Ctrl-Y clear the field before each new try.
  s_.keys("{Enter}{Enter}Y{Enter}{Home}{Ctrl-Y}11mar14{Enter}{Home}{Ctrl-Y}31feb14{Enter}{Home}{Ctrl-Y}01mar14{Enter}x");
  ASSERT_TRUE(run().finished) << s_.dump();
  EXPECT_GE(s_.bells(), 2);
  EXPECT_EQ(vars().text("m_prf_yymd"), "20140301");
}

TEST_F(ImexScreen, EscAtAQuestionWritesNoPackage) {
  // Esc comes at the first question, at the P&R question and at the freeze date. The freeze date
  // set up by the fixture must survive all three, because only a finished export may move it.
  for (const char* keys : {"{Esc}", "{Enter}{Enter}{Esc}", "{Enter}{Enter}Y{Enter}{Esc}"}) {
    SCOPED_TRACE(keys);
    s_.keys(keys);
    ASSERT_TRUE(run().finished);
    EXPECT_FALSE(fs::exists(dir_ / kPackageFile));
    EXPECT_EQ(vars().text("m_prf_yymd"), "20140201");
  }
}

TEST_F(ImexScreen, ABaseThatIsNotOfferedIsRefused) {
  // TRX is typed as the base and refused with a bell; the field is then cleared and N&A goes
  // through, so a refusal does not end the screen.
  s_.keys("{Home}TRX{Home}{Ctrl-Y}N&A{Enter}N{Enter}x");
  ASSERT_TRUE(run().finished) << s_.dump();
  EXPECT_GE(s_.bells(), 1);
  EXPECT_EQ(vars().text("m_ex_n_bas"), "N&A");
  EXPECT_TRUE(fs::exists(dir_ / kPackageFile));
}

TEST_F(ImexScreen, AFailedExportSaysSoAndKeepsTheEarlierPackage) {
  write_package(dir_, {"N&A", false, false, "N&A"});
  const std::string before = os::read_file(dir_ / kPackageFile);
  // With CLARK1 added, a new package would differ from the earlier one, which gives the comparison
  // of bytes at the end its meaning.
  add_na(dir_, "CLARK1", "Y");
  os::FaultEnv env;
  // The first rename that involves kr_im_ex.zip fails as on a full disk. The struck() check below
  // proves that the export really got as far as that step.
  env.fail(os::FaultEnv::Op::rename, 1, ENOSPC, true, "kr_im_ex.zip");
  s_.keys("E{Enter}{Enter}Nx");
  {
    // The faulty environment lasts for the run alone; the checks after this block read the files
    // through the normal one.
    os::ScopedEnv scoped(env);
    ASSERT_TRUE(run().finished) << s_.dump();
  }
  EXPECT_TRUE(env.struck());
  EXPECT_TRUE(s_.showed("The package could not be written:"));
  EXPECT_TRUE(s_.showed("The folder's earlier package is kept as it was."));
  EXPECT_FALSE(s_.showed("ready to ship"));
  EXPECT_EQ(os::read_file(dir_ / kPackageFile), before);
}

// The whole path: a package of this folder imported into a copy made before a few changes.
TEST_F(ImexScreen, ImportOfAPackageMergesAndHandsOverToReindex) {
  const fs::path other = copy_folder();
  // A member with status D has to travel too, so that a deletion made here is not lost on the
  // other side.
  add_na(dir_, "CLARK1", "D");
  add_na(dir_, "DAVIS1", "Y");
  add_note(dir_, "ADAMS1", "20140201", "second note");
  add_tran(dir_, "DAVIS1", "A");
  add_line(dir_, "DAVIS1", "A", "20140105", "20.00", "/", "Year");
  add_line(dir_, "ADAMS1", "A", "20140201", "12.00");
  write_package(dir_, {"N&A", true, true, "N&A"});
  fs::copy_file(dir_ / kPackageFile, other / kPackageFile);
  // Ours: a marked line of a category the import does not touch.
  add_line(other, "BAKER1", "M", "20140101", "3.00", "R", "", true);
  add_tran(other, "BAKER1", "M");

  s_.app().cwd = other;
  vars().set("m_prvfldr", "Other");
  // Import; backed up; checked; N&As, no centre codes, notes, P&Rs from any date, A as A.
  s_.keys("{Enter}{Enter}{Enter}YNYY{Enter}{Enter}{Enter}{Enter}xxx");
  const auto r = run();
  ASSERT_TRUE(r.finished) << s_.dump();
  EXPECT_TRUE(s_.showed("Do you want to Import or Export?"));
  EXPECT_TRUE(s_.showed("Have you backed up Other?"));
  EXPECT_TRUE(s_.showed("Import CATs (A)"));
  EXPECT_TRUE(s_.showed("N&As: 2 added; 2 on both sides kept as ours."));
  EXPECT_TRUE(s_.showed("run <R>eindex/check."));
  EXPECT_EQ(typed_ahead(), "R");
  // A completed import uses up its package.
  EXPECT_FALSE(fs::exists(other / kPackageFile));

  const RawTable na = read(other, "krevN&A.dbf");
  EXPECT_EQ(column(na, "mcode"), (std::vector<std::string>{"ADAMS1", "BAKER1", "CLARK1", "DAVIS1"}));
  EXPECT_EQ(column(na, "aok"), (std::vector<std::string>{"Y", "Y", "D", "Y"}));  // deleted stays deleted
  EXPECT_EQ(column(read(other, "krevnt.dbf"), "note"), (std::vector<std::string>{"first note", "second note"}));
  const RawTable tr = read(other, "krevtr.dbf");
  // BAKER1 of category M now leads although ADAMS1 was first in the file: the old rows of category
  // A were taken out and the package's rows put in behind what was left.
  EXPECT_EQ(column(tr, "mcode"), (std::vector<std::string>{"BAKER1", "ADAMS1", "DAVIS1"}));
  EXPECT_EQ(column(tr, "cc_dd"), (std::vector<std::string>{"", "DD", ""}));
  const RawTable pa = read(other, "krevpa.dbf");
  // The star stands for the deletion mark, so the marked M line came through the replacement with
  // its mark.
  EXPECT_EQ(column(pa, "mcode"), (std::vector<std::string>{"*BAKER1", "ADAMS1", "ADAMS1", "DAVIS1"}));
  for (const auto& e : fs::directory_iterator(other))
    EXPECT_EQ(e.path().filename().string().rfind("kr_imw", 0), std::string::npos) << e.path();
  EXPECT_EQ(vars().text("m_im_cat"), "A");
  // The date question was passed with Enter, which stands for lines of any date and is stored as
  // 19000101.
  EXPECT_EQ(vars().text("m_im_yymd"), "19000101");
}

TEST_F(ImexScreen, ACraftedPackageChangesNothing) {
  const fs::path craft = s_.home() / "craft";
  fs::create_directories(craft);
  write_package(dir_, {"N&A", false, false, "N&A"});
  // A genuine package is unpacked and zipped again with one table under a subfolder name, so the
  // entry's path is the one thing wrong with it.
  archive::extract(dir_ / kPackageFile, craft, archive::Paths::keep);
  archive::write_zip(dir_ / kPackageFile, {{craft / "krevnai.dbf", "krevnai.dbf"}, {craft / "krevnti.dbf", "notes/krevnti.dbf"}});
  // Taken after the package was rewritten, so the comparison shows what the run did and nothing
  // else.
  const auto before = snapshot(dir_);
  s_.keys("{Enter}x");
  ASSERT_TRUE(run().finished) << s_.dump();
  EXPECT_TRUE(s_.showed("\"notes/krevnti.dbf\" in the package is no package table.")) << s_.dump();
  EXPECT_TRUE(s_.showed("The package is refused: nothing is imported."));
  EXPECT_EQ(snapshot(dir_), before);
  // A refused package changes no table, so there is nothing to hand over to reindex.
  EXPECT_EQ(typed_ahead(), "");
}

TEST_F(ImexScreen, NotBackedUpGoesToTheFolderManagerAndNotCheckedToTheCMenu) {
  write_package(dir_, {"N&A", true, true, "N&A"});
  s_.keys("{Enter}N");
  ASSERT_TRUE(run().finished) << s_.dump();
  // This also empties the buffer, so the second run starts with its own keys only.
  EXPECT_EQ(typed_ahead(), "X");
  const auto before = live_tables_of(dir_);
  s_.keys("{Enter}{Enter}N");
  ASSERT_TRUE(run().finished) << s_.dump();
  EXPECT_EQ(typed_ahead(), "C");
  // The table to look at is named for the C menu: the package's N&As, not ours.
  EXPECT_EQ(vars().text("m_file"), "KREVNAI");
  EXPECT_EQ(live_tables_of(dir_), before);
}

TEST_F(ImexScreen, EscAtAnImportersMessageSkipsTheRestButStillHandsOver) {
  const fs::path other = copy_folder();
  add_na(dir_, "DAVIS1", "Y");
  add_tran(dir_, "DAVIS1", "A");
  write_package(dir_, {"N&A", true, true, "N&A"});
  fs::copy_file(dir_ / kPackageFile, other / kPackageFile);
  s_.app().cwd = other;
  const std::string tr_before = os::read_file(other / "krevtr.dbf");
  // The keys are those of the full import up to the first importer's message, where Esc comes. The
  // N&As are merged by then, so DAVIS1 stays, while the TRANs must keep their old bytes.
  s_.keys("{Enter}{Enter}{Enter}YNYY{Enter}{Enter}{Enter}{Enter}{Esc}x");
  ASSERT_TRUE(run().finished) << s_.dump();
  // The N&A table has changed even though the rest was skipped, so reindex still has to follow.
  EXPECT_EQ(typed_ahead(), "R");
  EXPECT_EQ(column(read(other, "krevN&A.dbf"), "mcode"), (std::vector<std::string>{"ADAMS1", "BAKER1", "DAVIS1"}));
  EXPECT_EQ(os::read_file(other / "krevtr.dbf"), tr_before);
}

TEST_F(ImexScreen, ConflictingTransAreNotReplaced) {
  const fs::path other = copy_folder();
  // Both sides hold a TRAN of BAKER1 in category A with the same patron, but ours says 1 copy and
  // theirs 2. The message counts 2 because there is one such row on each side.
  add(other, "krevtr.dbf", {{"mcode", "BAKER1"}, {"cat", "A"}, {"copies", "1"}, {"patron", "BAKER1"}});
  add(dir_, "krevtr.dbf", {{"mcode", "BAKER1"}, {"cat", "A"}, {"copies", "2"}, {"patron", "BAKER1"}});
  write_package(dir_, {"N&A", false, true, "N&A"});
  fs::copy_file(dir_ / kPackageFile, other / kPackageFile);
  s_.app().cwd = other;
  const std::string tr_before = os::read_file(other / "krevtr.dbf");
  const std::string pa_before = os::read_file(other / "krevpa.dbf");
  s_.keys("{Enter}{Enter}{Enter}NNY{Enter}{Enter}{Enter}{Enter}xx");
  ASSERT_TRUE(run().finished) << s_.dump();
  EXPECT_TRUE(s_.showed("2 TRANs conflict"));
  EXPECT_EQ(typed_ahead(), "R");
  EXPECT_EQ(os::read_file(other / "krevtr.dbf"), tr_before);
  // The P&R lines stay as well: they are replaced together with their TRANs or not at all.
  EXPECT_EQ(os::read_file(other / "krevpa.dbf"), pa_before);
}

TEST_F(ImexScreen, AnImportThroughTheReviewsMergesEachTable) {
  const fs::path other = copy_folder();
  // The exporting folder: BAKER1 has moved, DAVIS1 is new, ADAMS1 paid on 1 Feb.
  {
    table::Table na(dir_ / "krevN&A.dbf", true, "N");
    // Record 2 is BAKER1, the second N&A added by the fixture. The table is closed before the
    // package is written from it.
    na.go_to(2);
    na.replace({{"addr1", Value("9 New St")}, {"hit_yymd", Value("20140301")}});
    na.close();
  }
  add_na(dir_, "DAVIS1", "Y", {{"addr1", "4 Far St"}});
  add_line(dir_, "ADAMS1", "A", "20140201", "12.00");
  write_package(dir_, {"N&A", true, true, "N&A"});
  fs::copy_file(dir_ / kPackageFile, other / kPackageFile);
  // Ours recorded that payment as 15.00.
  add_line(other, "ADAMS1", "A", "20140201", "15.00");

  s_.app().cwd = other;
  vars().set("m_prvfldr", "Other");
  // The questions as before; the review stops at BAKER1 (Replace, then Skip); the payments
  // conflict: their 12.00, the first row (amounts in order), is deleted and the browse left;
  // the hand-over.
  s_.keys("{Enter}{Enter}{Enter}YNYY{Enter}{Enter}{Enter}{Enter}rs{#" +
          std::to_string(keys::ctrl_letter('D')) + "}{#" + std::to_string(keys::ctrl_letter('W')) + "}x");
  ASSERT_TRUE(run_with_reviews().finished) << s_.dump();
  EXPECT_TRUE(s_.showed("9 New St"));
  EXPECT_TRUE(s_.showed("\"Duplicate\" Payments-&-Rates"));
  EXPECT_EQ(typed_ahead(), "R");

  const RawTable na = read(other, "krevN&A.dbf");
  EXPECT_EQ(column(na, "mcode"), (std::vector<std::string>{"ADAMS1", "BAKER1", "DAVIS1"}));
  // DAVIS1 has no relative among ours, so it arrives without a stop and takes no key from the
  // script.
  EXPECT_EQ(column(na, "addr1"), (std::vector<std::string>{"", "9 New St", "4 Far St"}));
  EXPECT_EQ(column(read(other, "krevnt.dbf"), "note"), (std::vector<std::string>{"first note"}));
  EXPECT_EQ(column(read(other, "krevtr.dbf"), "mcode"), (std::vector<std::string>{"ADAMS1"}));
  const RawTable pa = read(other, "krevpa.dbf");
  std::vector<std::string> lines;
  // A deleted line may still stand in the file with its mark, so only the unmarked ones are
  // compared.
  for (const std::string& r : pa.recs)
    if (!marked(r)) lines.push_back(rtrim(pa.get(r, "mcode")) + " " + pa.get(r, "yymd") + " " + trim(pa.get(r, "amt")));
  EXPECT_EQ(lines, (std::vector<std::string>{"ADAMS1 20140101 12.00", "ADAMS1 20140201 15.00"}));
}

}  // namespace
}  // namespace krev::interchange
