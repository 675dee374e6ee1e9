/*
 * Checks the box rules and the record changes with tables of cases, then runs the whole option
 * from scripted keys against tables in a sample folder. The screen tests store N&A records (some
 * also TRANs), feed the keys to krev35a and look at the tables, the screen or the variables
 * afterwards. Every script starts with "2", which picks the option from option C's menu. Where a
 * test expects finished to be false, the keys run out in mid-visit, so that the state at that
 * moment can be examined.
 */
#include "names/krev35a2_bulk_cf.h"

#include <gtest/gtest.h>

#include "names/krev35a_option_c.h"
#include "names/test_folder.h"

namespace krev::names {
namespace {

using testing::alias_of;
using testing::member;

// The arguments follow the member order of CfBoxes (off CEN, on CEN, off FLAGS, on FLAGS), since
// the braces fill the struct by position. Reordering the struct would swap boxes in every case
// below without a compile error.
CfBoxes boxes(const char* ocen, const char* ncen, const char* oflag, const char* nflag) {
  return {ocen, ncen, oflag, nflag};
}

// Each row runs all four checks, because a check may look beyond its own box. With "XY" in both
// "on" boxes, even the blank off FLAGS box is refused.
TEST(BulkCfBoxes, ChecksRefuseWhatBreaksTheRules) {
  struct Case {
    CfBoxes b;
    bool ocen, ncen, oflags, nflags;
  } cases[] = {
      {boxes("", "", "", ""), true, true, true, true},
      {boxes("***", "", "***", ""), true, true, true, true},
      {boxes("AB", "CD", "", ""), false, false, true, true},    // both CEN boxes filled
      {boxes("", "", "ABC", "ABC"), true, true, false, false},  // the same flag off and on
      {boxes("", "XY", "", "XY"), true, false, false, false},   // on CEN equals on FLAGS
      {boxes("", "", "*B", "*BC"), true, true, true, true},
      {boxes("", "", "*BB", ""), true, true, false, true},      // two letters must differ
      {boxes("", "", "**", "**X"), true, true, true, true},
      {boxes("", "", "", "***"), true, true, true, false},      // *** only takes away
      {boxes("A B", "", "a", ""), false, true, false, true},    // a blank inside, a small letter
      {boxes("", "", "*1", ""), true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b.old_cen + "|" + c.b.new_cen + "|" + c.b.old_flag + "|" + c.b.new_flag);
    EXPECT_EQ(vet_ocen(c.b), c.ocen);
    EXPECT_EQ(vet_ncen(c.b), c.ncen);
    EXPECT_EQ(vet_oflags(c.b), c.oflags);
    EXPECT_EQ(vet_nflags(c.b), c.nflags);
  }
}

// The whole change of one record when nothing needs fitting.
std::pair<std::string, std::string> changed(const CfBoxes& b, const std::string& cen, const std::string& flags) {
  // The centre comes first because both flag steps need the new code, not the old one. With the
  // off CEN box "KEW", centre "KEW" and flags ":KEW:A:", the centre becomes blank, the removal
  // leaves ":A:", nothing is added, and ":A:" is stored.
  const std::string c = cf_new_centre(b, cen);
  const std::string removed = cf_flags_removed(b, flags, c);
  const std::string added = cf_flag_added(b, removed, c);
  // EXPECT rather than ASSERT, as GoogleTest's ASSERT macros return without a value and so cannot
  // stand in a function that returns one.
  EXPECT_TRUE(cf_flags_fit(added)) << added;
  // The stored field is filled with blanks to 30 characters; cutting them lets the cases give the
  // bare text.
  return {c, rtrim(cf_flags_stored(removed, added, c))};
}

// The starred rows show that removal works on single letters: taking "*B" from "*BC" leaves "*C",
// while a flag that is just "*B" goes entirely. Adding "*Q" to a record that holds "*P" ends as
// the one flag "*PQ".
TEST(BulkCfChange, CentreAndFlagsAsTheBoxesSay) {
  struct Case {
    CfBoxes b;
    std::string cen, flags, new_cen, new_flags;
  } cases[] = {
      {boxes("", "ABC", "", ""), "", ":ABC:X:", "ABC", ":X:"},     // a new centre leaves the flags
      {boxes("***", "", "", ""), "KEW", ":A:", "", ":A:"},
      {boxes("", "", "***", ""), "KEW", ":A:B:", "KEW", ""},
      {boxes("", "", "*B", ""), "", ":A:*BC:", "", ":A:*C:"},
      {boxes("", "", "*B", ""), "", ":A:*B:", "", ":A:"},
      {boxes("", "", "", "X"), "", ":X:A:", "", ":X:A:"},          // held already: not re-sorted
      {boxes("", "", "", "X"), "", ":B:A:", "", ":A:B:X:"},        // added: the normal form
      {boxes("", "", "", "X"), "", "", "", ":X:"},
      {boxes("", "", "", "KEW"), "KEW", ":A:", "KEW", ":A:"},      // never the centre code
      {boxes("KEW", "", "", ""), "KEW", ":KEW:A:", "", ":A:"},     // the old centre leaves the flags
      {boxes("", "", "A", ""), "", ":A:", "", ""},                 // nothing left
      {boxes("", "", "", "*Q"), "", ":A:*P:", "", ":A:*PQ:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cen + " " + c.flags);
    const auto got = changed(c.b, c.cen, c.flags);
    EXPECT_EQ(got.first, c.new_cen);
    EXPECT_EQ(got.second, c.new_flags);
  }
}

// The field is already full, so adding "XYZ" must go past the limit of 30. ":A" is short enough
// but is refused for want of its closing colon.
TEST(BulkCfChange, AFlagThatDoesNotFitMustBeEdited) {
  const std::string flags = ":1:2:3:4:5:6:7:8:9:AB:CD:EF:G:";  // 30 characters
  const CfBoxes b = boxes("", "", "", "XYZ");
  const std::string added = cf_flag_added(b, cf_flags_removed(b, flags, ""), "");
  EXPECT_FALSE(cf_flags_fit(added));
  EXPECT_FALSE(cf_flags_fit(":A"));
  EXPECT_TRUE(cf_flags_fit(""));
}

// The helpers work on krevtr.dbf directly, each with a table object of its own that lasts no
// longer than the call, so nothing here still holds the file while krev35a is using it.
class BulkCfScreen : public testing::SampleFolder {
 protected:
  // A TRAN of MCODE with the copies given.
  void tran(const std::string& mcode, const std::string& cen, const std::string& flags) {
    table::Table t(folder / "krevtr.dbf", true, "tr");
    t.append({{"mcode", Value(mcode)}, {"cat", Value(std::string("A"))}, {"cen", Value(cen)},
              {"flags", Value(flags)}});
    t.close();
  }
  // Walks from the top and gives the field of the first TRAN with this code. "?" means that no
  // such TRAN exists, which keeps a missing record apart from a blank field.
  std::string tran_field(const std::string& mcode, const char* field) {
    table::Table t(folder / "krevtr.dbf", false, "tr_");
    for (t.go_top(); !t.eof(); t.skip())
      if (rtrim(t.get("mcode").text()) == mcode) return rtrim(t.get(field).text());
    return "?";
  }
  // Drops the sample TRANs, so that tran_field can only find records the test added itself.
  void zap_trans() {
    table::Table t(folder / "krevtr.dbf", true, "tr");
    t.zap();
    t.close();
  }
};

// AAAAA1 takes the centre ABC and therefore loses the flag of that name. The TRAN of BBBBB1 starts
// with values its N&A never had, so it proves that the copies are overwritten from the N&A and not
// merged with it.
TEST_F(BulkCfScreen, DontAskSetsEveryCentreAndTheTransFollow) {
  members({member("AAAAA1", "Ann Able", {{"flags", ":ABC:X:"}}), member("BBBBB1", "Bob Baker"),
           alias_of("CCCCC1", "AAAAA1")});
  zap_trans();
  tran("AAAAA1", "", ":ABC:X:");
  tran("BBBBB1", "OLD", ":Q:");
  tran("ZZZZZ1", "OLD", ":Q:");  // no N&A: its copies go blank
  // Option 2, continue with the empty condition, fill the on CEN box, don't ask, exit.
  s.keys("2CM{Enter}ABC{Enter}{Enter}DX");
  // The run enters through krev35a and not krev35a2, because option C opens the work areas and
  // sets last_rec, on which the bulk change relies.
  s.run([](ui::App& a) { krev35a(a); });
  EXPECT_EQ(rtrim(stored("AAAAA1").cen), "ABC");
  EXPECT_EQ(rtrim(stored("AAAAA1").flags), ":X:");
  EXPECT_EQ(rtrim(stored("BBBBB1").cen), "ABC");
  EXPECT_EQ(tran_field("AAAAA1", "cen"), "ABC");
  EXPECT_EQ(tran_field("AAAAA1", "flags"), ":X:");
  EXPECT_EQ(tran_field("BBBBB1", "cen"), "ABC");
  EXPECT_EQ(tran_field("BBBBB1", "flags"), "");
  EXPECT_EQ(tran_field("ZZZZZ1", "cen"), "");
}

// The boxes are blank at the exit, so only the fact that AAAAA1 was changed can set off the
// refresh. If it hung on the boxes, the TRAN would keep its blank flags. BBBBB1 fails the
// condition and must stay blank in both tables.
TEST_F(BulkCfScreen, TransFollowAlsoWhenTheBoxesWereClearedBeforeLeaving) {
  members({member("AAAAA1", "Ann Able", {{"state", "VIC"}}), member("BBBBB1", "Bob Baker", {{"state", "NSW"}})});
  zap_trans();
  tran("AAAAA1", "", "");
  tran("BBBBB1", "", "");
  // Condition state="VIC"; add flag Q with Accept; clear the box again; leave.
  s.keys("2Mstate=\"VIC\"{Enter}{Enter}{Enter}C"
         "M{Enter}{Enter}{Enter}Q{Enter}A"
         "M{Enter}{Enter}{Enter}{Ctrl-Y}{Enter}XX");
  s.run([](ui::App& a) { krev35a(a); });
  EXPECT_EQ(rtrim(stored("AAAAA1").flags), ":Q:");
  EXPECT_EQ(rtrim(stored("BBBBB1").flags), "");
  EXPECT_EQ(tran_field("AAAAA1", "flags"), ":Q:");
  EXPECT_EQ(tran_field("BBBBB1", "flags"), "");
}

// "name" is a valid expression but yields text, not true or false.
TEST_F(BulkCfScreen, AConditionThatIsNotLogicalIsRefusedAndNotSaved) {
  members({member("AAAAA1", "Ann Able")});
  s.keys("2Mname{Enter}{Enter}{Enter}");
  auto r = s.run([](ui::App& a) { krev35a(a); });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("Content wrong,"));
  EXPECT_TRUE(std::filesystem::exists(folder / "krevcf.mem"));
  // The file exists in any case, so the test has to read minc back to show that the refused text
  // never reached it.
  Vars v;
  mem_restore(folder / "krevcf.mem", v);
  EXPECT_TRUE(is_blank(v.text("minc")));
}

// Adding "XYZ:" to 28 characters makes 32, two over the limit, so Accept must ask for an edit. In
// the second case ":XYZ:2:1:" is typed and ":1:2:XYZ:" is stored: edited text is put into normal
// form too.
TEST_F(BulkCfScreen, FlagsThatCannotFitAreEditedOrKept) {
  const std::string full = ":1:2:3:4:5:6:7:8:9:AB:CD:EF:";  // 28 characters: XYZ: does not fit
  struct Case {
    const char* what;
    const char* fit_keys;
    const char* flags;
  } cases[] = {
      {"Esc keeps the flags", "{Esc}", ":1:2:3:4:5:6:7:8:9:AB:CD:EF:"},
      {"edited to fit", "{Ctrl-Y}:XYZ:2:1:{Enter}", ":1:2:XYZ:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    members({member("AAAAA1", "Ann Able", {{"flags", full}})});
    s.keys(std::string("2CM{Enter}{Enter}{Enter}XYZA") + c.fit_keys + "XX");
    s.run([](ui::App& a) { krev35a(a); });
    EXPECT_TRUE(s.showed("edit to fit"));
    EXPECT_EQ(rtrim(stored("AAAAA1").flags), c.flags);
  }
}

TEST_F(BulkCfScreen, TheArrowsWalkTheSelectedRecordsAndTheWalkEndsAfterTheLast) {
  members({member("AAAAA1", "Ann Able", {{"state", "VIC"}, {"addr1", "1 High St"}, {"addr2", "Kew @"},
                                          {"pcode", "3101"}}),
           member("BBBBB1", "Bob Baker", {{"state", "NSW"}}),
           member("CCCCC1", "Cy Cole", {{"state", "VIC"}, {"aok", "N"}})});
  struct Step {
    const char* keys;
    const char* shows;
  } steps[] = {
      {"2Mstate=\"VIC\"{Enter}{Enter}{Enter}C", "N&A record         1  of  2"},
      {"{Down}", "N&A record         2  of  2"},
      {"{Up}", "N&A record         1  of  2"},
      {"{Down}{Down}", "Mod-content"},  // past the last counted record: the content menu
  };
  std::string script;
  for (const Step& st : steps) {
    // The script grows, and each run replays it from option C's menu. The last one therefore
    // visits records 1, 2, 1 and 2 before it steps off the end.
    script += st.keys;
    s.keys(script);
    s.run([](ui::App& a) { krev35a(a); });
    EXPECT_TRUE(s.contains(st.shows)) << st.keys << "\n" << s.dump();
  }
  // No condition is typed here: the one saved in krevcf.mem by the runs above still selects the
  // two VIC records.
  s.keys("2C");
  s.run([](ui::App& a) { krev35a(a); });
  EXPECT_TRUE(s.contains("Ann Able"));
  EXPECT_TRUE(s.contains("Kew 3101"));  // "@" as the postcode
  EXPECT_TRUE(s.contains("Australia"));
  s.keys("2C{Down}");
  s.run([](ui::App& a) { krev35a(a); });
  EXPECT_EQ(s.row(10).substr(0, 10), " *Cy Cole ");  // status N: the mark before the name
}

TEST_F(BulkCfScreen, TheMaintainerSeesTheConditionRewrittenOncePerVisit) {
  members({member("AAAAA1", "Ann Able")});
  Vars global;
  // Loads the settings already there first, so that saving m_test does not drop the others.
  if (fs::exists(s.home() / "krev.mem")) mem_restore(s.home() / "krev.mem", global);
  global.set("m_test", Value(true));
  mem_save(s.home() / "krev.mem", global);
  s.keys("2Mhit_dmy = [01jan14]{Enter}{Enter}{Enter}M{F5}");  // F5 while the condition is edited
  auto r = s.run([](ui::App& a) { krev35a(a); });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("DMY-things transformed into YYMD-things"));
  EXPECT_TRUE(s.contains("20140101")) << s.dump();
}

TEST_F(BulkCfScreen, ABoxThatBreaksTheRulesKeepsTheCursorWithTheBell) {
  members({member("AAAAA1", "Ann Able", {{"cen", "KEW"}})});
  // Both CEN boxes filled: the on CEN box refuses; Esc leaves the read, then the walk ends.
  s.keys("2CMAB{Enter}CD{Enter}");
  auto r = s.run([](ui::App& a) { krev35a(a); });
  EXPECT_FALSE(r.finished);
  EXPECT_EQ(s.bells(), 1);
  EXPECT_EQ(app().field_name, "new_cen");
  s.keys("2CMAB{Enter}CD{Enter}{Esc}X");
  s.run([](ui::App& a) { krev35a(a); });
  // Had the refused boxes been applied, the on CEN box would have turned KEW into CD.
  EXPECT_EQ(rtrim(stored("AAAAA1").cen), "KEW");
}

TEST_F(BulkCfScreen, F2InTheConditionOffersTheCalendarAndCalculator) {
  members({member("AAAAA1", "Ann Able")});
  s.keys("2M{F2}");
  auto r = s.run([](ui::App& a) { krev35a(a); });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("F2 LookUp/Calculate")) << s.dump();
  EXPECT_TRUE(s.contains("Calendar"));
}

TEST_F(BulkCfScreen, NoRecordSelectedSaysSo) {
  members({member("AAAAA1", "Ann Able", {{"state", "VIC"}})});
  s.keys("2Mstate=\"QLD\"{Enter}{Enter}{Enter}C");
  s.run([](ui::App& a) { krev35a(a); });
  EXPECT_TRUE(s.contains("No records selected.")) << s.dump();
}

}  // namespace
}  // namespace krev::names
