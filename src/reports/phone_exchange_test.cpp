#include "reports/phone_exchange.h"

#include <gtest/gtest.h>

#include "names/na_table.h"
#include "reports/output_menus.h"
#include "reports/sheet_user.h"
#include "ui/colours.h"

namespace krev::reports {
namespace {

using names::testing::alias_of;
using names::testing::member;
using testing::Cells;
using testing::row_where;

enum { kNew, kCcode, kPcode, kMcode, kAddr, kComm, kOld };

class PhoneExchangeTest : public testing::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    members({member("SMITJ1", "John SMITH",
                    {{"addr1", "1 Main Rd"}, {"addr2", "Carlton VIC @"}, {"pcode", "3053"},
                     {"comm1", "A9555 1111"}, {"comm2", "PAnn"}, {"comm3", "Ejs@x.com"}, {"comm4", "N9555 2222"}}),
             member("BROWP1", "Peter BROWN", {{"ccode", "NZ"}, {"addr1", "2 High St"}, {"comm1", "D04 333"},
                                              {"comm2", "F04 444"}}),
             member("GONEG1", "Gone GONE", {{"aok", "D"}, {"comm1", "A000"}}),
             alias_of("SMIJO1", "SMITJ1")});
    define(Kind::na, "TST", "All", "", "mcode&");
    ASSERT_EQ(extract(Kind::na, "TST"), 3);  // the alias record is no member
  }
  names::NaRecord na(const std::string& mcode) {
    table::Table t(folder / "krevN&A.dbf", false, "N");
    t.open_index({folder / "krevN&A1.idx"});
    EXPECT_TRUE(t.seek(Value(fit(mcode, 6))));
    return names::read_na(t);
  }
  // Runs the N&A output menu's G with KEYS, the user editing the sheet by EDIT.
  test::Session::Result run(const std::string& keys, std::function<void(Cells&)> edit) {
    testing::play_user(app(), "krevtel", std::move(edit));
    s.keys("G" + keys);
    return s.run(krevrp07);
  }
};

TEST_F(PhoneExchangeTest, TheSheetHoldsThePhoneFaxAndEmailLinesOfLiveMembersSortedByCountryAndLine) {
  Cells cells;
  auto r = run("1{NoKey}X", [&](Cells& c) { cells = c; });
  ASSERT_TRUE(r.finished) << s.dump();
  ASSERT_EQ(cells.size(), 6u);
  EXPECT_EQ(cells[0], (std::vector<std::string>{"NEW", "CCODE", "PCODE", "MCODE", "ADDR", "COMM", "OLD"}));
  // AU before NZ; within AU by the text after the kind letter: "555 1111" < "555 2222" < "js@x.com".
  EXPECT_EQ(cells[1], (std::vector<std::string>{"A9555 1111", "AU", "3053", "SMITJ1", "Carlton VIC @", "1",
                                                "A9555 1111"}));
  EXPECT_EQ(cells[2][kNew] + "/" + cells[2][kComm], "N9555 2222/4");
  EXPECT_EQ(cells[3][kNew] + "/" + cells[3][kComm], "Ejs@x.com/3");
  EXPECT_EQ(cells[4][kNew] + "/" + cells[4][kAddr] + "/" + cells[4][kComm], "D04 333/2 High St/1");
  EXPECT_EQ(cells[5][kOld], "F04 444");
  // The user saved the text; leaving the screen keeps both files for a later visit.
  EXPECT_TRUE(fs::exists(folder / "krevtel.xls"));
  EXPECT_TRUE(fs::exists(folder / "krevtel.csv"));
}

TEST_F(PhoneExchangeTest, ChangedLinesApplyAndEveryOtherChangeIsCountedAndListedWithItsReason) {
  auto r = run("1{NoKey}3{Esc}X", [&](Cells& c) {
    c[0][kNew] = "new";                                        // the header in lower case is no change
    row_where(c, kNew, "A9555 1111")[kNew] = "F9555 1111";      // a phone line becomes a fax line
    row_where(c, kNew, "Ejs@x.com")[kNew] = "Ejohn@smith.org";  // applied
    row_where(c, kNew, "N9555 2222")[kNew] = "";                // an emptied cell deletes nothing
    auto& brown = row_where(c, kNew, "D04 333");
    brown[kNew] = "d04 999";                                    // a kind letter in lower case
    auto& fax = row_where(c, kNew, "F04 444");
    fax[kNew] = "F04 555";
    c.push_back(fax);
    c.back()[kComm] = "8";                                      // no such position
    c.push_back({"A123", "AU", "", "SMIJO1", "", "1", "A9555 1111"});  // an alias record
    c.push_back({"A123", "AU", "", "NOONE1", "", "1", "A1"});          // no such member
    c.push_back({"E" + std::string(50, 'x') + "@x.com", "AU", "", "SMITJ1", "", "2", "PAnn"});  // too long
    // Meanwhile BROWP1's fax is changed on the N&A screen: the sheet's change no longer fits.
    table::Table t(folder / "krevN&A.dbf", false, "N");
    t.open_index({folder / "krevN&A1.idx"});
    t.seek(Value("BROWP1"));
    t.replace("comm2", Value("F04 4440"));
  });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("2 rows applied, 7 rows passed over, 0 rows without a change.")) << s.dump();
  // Each row passed over: its line in the text and what it is, then why.
  for (const char* line : {"3  SMITJ1 comm 4", "the new line is empty (no line is deleted through the sheet)",
                           "5  BROWP1 comm 1", "the new line does not begin with a kind letter A N D F E P G C",
                           "6  BROWP1 comm 2", "the N&A's line was changed after the sheet was written",
                           "7  BROWP1 comm 8", "the position \"8\" is not 1 to 7",
                           "8  SMIJO1 comm 1", "an alias record, not a member",
                           "9  NOONE1 comm 1", "no N&A of this member code",
                           "10  SMITJ1 comm 2", "the new line has 57 characters; a line holds at most 50"})
    EXPECT_TRUE(s.showed(line)) << line;
  const names::NaRecord smith = na("SMITJ1");
  EXPECT_EQ(rtrim(smith.comm[0]), "F9555 1111");
  EXPECT_EQ(rtrim(smith.comm[1]), "PAnn");
  EXPECT_EQ(rtrim(smith.comm[2]), "Ejohn@smith.org");
  EXPECT_EQ(rtrim(smith.comm[3]), "N9555 2222");
  EXPECT_EQ(smith.comms, "FPEN   ");
  EXPECT_EQ(smith.hit_yymd, "20140120");  // the working date, for the changes directory
  const names::NaRecord brown = na("BROWP1");
  EXPECT_EQ(rtrim(brown.comm[0]), "D04 333");
  EXPECT_EQ(rtrim(brown.comm[1]), "F04 4440");
  EXPECT_EQ(brown.hit_yymd, "20130101");
  // Applied: both files are gone, and step 3 is no longer offered.
  EXPECT_FALSE(fs::exists(folder / "krevtel.xls"));
  EXPECT_FALSE(fs::exists(folder / "krevtel.csv"));
}

TEST_F(PhoneExchangeTest, ATextWithoutChangesIsDeletedAndTheSheetKeptForAnotherEdit) {
  auto r = run("1{NoKey}3", [](Cells&) {});
  ASSERT_TRUE(r.script_ended);
  EXPECT_TRUE(s.contains("There were no changes to apply.")) << s.dump();
  EXPECT_EQ(s.bells(), 1);
  EXPECT_FALSE(fs::exists(folder / "krevtel.csv"));
  EXPECT_TRUE(fs::exists(folder / "krevtel.xls"));
  EXPECT_EQ(rtrim(na("SMITJ1").comm[0]), "A9555 1111");
}

TEST_F(PhoneExchangeTest, TheScreenNoticesTheSavedTextWithinASecondAndOffersStepThree) {
  // Before the user saves: step 3 is dimmed and its key refused.
  s.keys("G1");
  auto r = s.run(krevrp07);
  ASSERT_TRUE(r.script_ended);
  EXPECT_TRUE(s.contains("Bulk changes to N&As Phone/Fax/Email info")) << s.dump();
  EXPECT_TRUE(s.contains("1  From    krevnax.dbf"));
  EXPECT_TRUE(s.contains("2  Open    krevtel.xls with Excel"));
  EXPECT_TRUE(s.contains("4  Standardize N&As Phone/Fax numbers"));
  EXPECT_NE(s.row(6).find("created "), std::string::npos) << s.row(6);  // krevtel.xls was written
  EXPECT_EQ(s.row(15).find("created "), std::string::npos) << s.row(15);
  EXPECT_EQ(s.cell(15, 19).attr, ui::colours::hdg(app()));
  // The user saves; after one wait the date of the text and step 3 are there.
  testing::play_user(app(), "krevtel", [](Cells&) {});
  s.keys("G1{NoKey}");
  r = s.run(krevrp07);
  ASSERT_TRUE(r.script_ended);
  EXPECT_NE(s.row(15).find("created "), std::string::npos) << s.dump();
  EXPECT_EQ(s.cell(15, 19).attr, ui::colours::nor(app()));
}

TEST_F(PhoneExchangeTest, AnNaTableInUseChangesNothingAndKeepsTheText) {
  std::shared_ptr<table::Table> other;
  auto r = run("1{NoKey}3{Enter}X", [&](Cells& c) {
    c[1][kNew] = "F9555 1111";
    other = std::make_shared<table::Table>(folder / "krevN&A.dbf", true, "Other");  // another user
  });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Nothing was")) << s.dump();  // in the error pop-up
  other.reset();
  EXPECT_EQ(rtrim(na("SMITJ1").comm[0]), "A9555 1111");
  EXPECT_TRUE(fs::exists(folder / "krevtel.csv"));
  EXPECT_TRUE(fs::exists(folder / "krevtel.xls"));
}

TEST_F(PhoneExchangeTest, XSpaceEnterAndEscLeaveAndOtherKeysRingTheBell) {
  for (const char* keys : {"X", "x", "{Space}", "{Enter}", "{Esc}", "3Q9X"}) {
    extract(Kind::na, "TST");
    s.keys(std::string("G") + keys);
    const int bells = s.bells();
    auto r = s.run(krevrp07);
    ASSERT_TRUE(r.finished) << keys << s.dump();
    // 3 without the text, Q and 9 are refused.
    EXPECT_EQ(s.bells() - bells, std::string(keys) == "3Q9X" ? 3 : 0) << keys;
  }
}

TEST_F(PhoneExchangeTest, OptionFourLeavesForThePhoneStandardisingOfTheNaTable) {
  s.keys("G4");
  auto r = s.run(krevrp07);
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(app().vars.text("m_file"), "KREVN&A");
  std::string typed;
  while (app().kb.pending()) typed += static_cast<char>(app().kb.read(0, false)->code);
  EXPECT_EQ(typed, "XCP");
}

TEST(KrFdate, TimeAndDateOrTodayOfAFile) {
  test::Session s;
  s.app().vars = test::working_vars("20140120");
  s.app().vars.set("m_dmmy", std::string("20jan14"));
  EXPECT_EQ(kr_fdate(s.app(), "krevtel.csv"), "");
  os::write_atomic(s.home() / "Krevtel.CSV", "x");  // found in any letter case
  std::tm noon{};
  noon.tm_year = 114, noon.tm_mon = 0, noon.tm_mday = 20, noon.tm_hour = 9, noon.tm_min = 30, noon.tm_isdst = -1;
  fs::last_write_time(s.home() / "Krevtel.CSV", std::chrono::file_clock::from_sys(
                                                    std::chrono::system_clock::from_time_t(std::mktime(&noon))));
  EXPECT_EQ(kr_fdate(s.app(), "krevtel.csv"), "created 09:30 today");
  s.app().vars.set("m_dmmy", std::string("21jan14"));
  EXPECT_EQ(kr_fdate(s.app(), "krevtel.csv"), "created 09:30 20jan14");
}

}  // namespace
}  // namespace krev::reports
