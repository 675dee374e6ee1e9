#include "transactions/krev7b_bulk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "transactions/testing.h"

namespace krev::transactions {
namespace {

using table::Table;
using testing::TranScreenTest;

class BulkTest : public TranScreenTest {
 protected:
  // Another copy of the sample organisation, made the current folder.
  void fresh_folder(const std::string& name) {
    s_.app().tables.close_all();
    folder_ = s_.enter_folder(name);
    shell::build_skeleton(fs::path(KREV_DATA_DIR) / "skeleton", folder_);
  }
  // A TRAN record of MCODE + CAT with the values a TRAN without walked lines has.
  void append_tran(const std::string& mcode, const std::string& cat) {
    s_.app().tables.close_all();
    Table tr(folder_ / "krevtr.dbf", true, "Tr");
    tr.open_index({folder_ / "krevtr.idx"});
    tr.append({{"mcode", Value(mcode)}, {"cat", Value(cat)}, {"copies", Value(1.0)},
               {"patron", Value(mcode)}, {"rate", Value(0.0)}, {"per", Value(12.0)}, {"aok", Value("Y")}});
    tr.close();
  }
};

TEST(BulkPairs, EachRateAndPeriodIsDescribedOrNot) {
  struct Case {
    Cents rate;
    int per;
    const char* text;
    int per_after;
  } cases[] = {
      {0, 0, "AdHoc", 0},          {0, 6, "Deleted", 12},     {0, 12, "Deleted", 12},
      {5000, 0, "", 0},            {10000, 12, "100.00 / Year ", 12},
      {123456789, 1, "1,234,567.89 / Month", 1},               {2250, 6, "22.50 / Hyear", 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    int per = c.per;
    EXPECT_EQ(describe_pair(c.rate, per), c.text);
    EXPECT_EQ(per, c.per_after);
  }
}

TEST_F(BulkTest, DeleteGivesOldTransAZeroRateLineButNeverInTheFrozenPeriod) {
  // Members of category M at 45.00/Year with paid-to dates on or before 20jan14: LEEH.1
  // (01jan14), and FARRP1, IVANS1, OBRIS1 (in 2013, on or before the freeze date 31dec13);
  // HAWKJ1 at 40.00 (01jul12). VUKOM1 is deleted already.
  const auto farrp = lines("FARRP1", "M"), kells = lines("KELLS1", "M"), vukom = lines("VUKOM1", "M"),
             hawk = lines("HAWKJ1", "M");
  auto r = run("LEEH.1M", "{Left}BDM{Enter}20jan14C");
  EXPECT_TRUE(r.script_ended);
  EXPECT_TRUE(s_.showed("\"MMember\" transactions with pd_to_dmy <= 20jan14,"));
  EXPECT_TRUE(s_.showed("and with a rate greater than or equal to 0.00,"));
  EXPECT_TRUE(s_.showed("Their rate will be set to 0.00/Year on ..."));
  EXPECT_TRUE(s_.showed("  o  20jan14 for AdHoc transactions."));
  // The frozen ones are named and left alone.
  EXPECT_TRUE(s_.showed("FARRP1/M  HAWKJ1/M  IVANS1/M  OBRIS1/M"));
  EXPECT_TRUE(tran_focus());
  EXPECT_EQ(lines("LEEH.1", "M").back(), "20140101 / / 0.00 Year        ");
  EXPECT_EQ(tran("LEEH.1", "M", "rate"), "0");
  EXPECT_EQ(tran("LEEH.1", "M", "stat"), "  ");
  EXPECT_EQ(lines("FARRP1", "M"), farrp);
  EXPECT_EQ(lines("HAWKJ1", "M"), hawk);
  EXPECT_EQ(lines("KELLS1", "M"), kells);
  EXPECT_EQ(lines("VUKOM1", "M"), vukom);
  // The screen comes back on the TRAN it showed.
  EXPECT_NE(s_.row(6).find("LEEH.1"), std::string::npos) << s_.dump();
}

TEST_F(BulkTest, DeleteWithARatePassesOverCheapTransAndThoseWithLaterLines) {
  // LEEH.1 is paid to 01jan14 at 45.00/Year. A live line after its paid-to date keeps it, and
  // so does a last live line on its paid-to date (No-Effect lines leave the paid-to date as it
  // is); a marked line counts for nothing. HAWKJ1 (40.00) is below the rate given.
  struct Case {
    const char* yymd;  // of an extra No-Effect line, "" for none
    bool marked;
    bool deleted;
  } cases[] = {
      {"", false, true}, {"20140105", false, false}, {"20140101", false, false}, {"20140105", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yymd);
    fresh_folder("Case" + std::to_string(&c - cases));
    if (*c.yymd) {
      append_line("LEEH.1", "M", c.yymd, "N", "C", 5.0, "USD");
      if (c.marked) {
        s_.app().tables.close_all();
        Table pa(folder_ / "krevpa.dbf", true, "Pa");
        pa.go_bottom();
        pa.delete_record();
        pa.close();
      }
    }
    const auto hawk = lines("HAWKJ1", "M");
    auto r = run("ADAMR1M", "{Left}BDM45{Enter}20jan14C");
    EXPECT_TRUE(r.script_ended);
    EXPECT_TRUE(s_.showed("Their rate will be set to 0.00/Year on their pd_to_dmy."));
    EXPECT_FALSE(s_.showed("HAWKJ1/M"));
    EXPECT_EQ(lines("HAWKJ1", "M"), hawk);
    const auto leeh = lines("LEEH.1", "M");
    EXPECT_EQ(std::count(leeh.begin(), leeh.end(), "20140101 / / 0.00 Year        "), c.deleted ? 1 : 0);
  }
}

TEST_F(BulkTest, DeleteTakesAdHocTransWithTheWorkingDate) {
  // Category L: MACDA1 and FORDW1 are AdHoc, their last lines long ago.
  auto r = run("MACDA1L", "{Left}BDL{Enter}20jan14C");
  EXPECT_TRUE(r.script_ended) << s_.dump();
  EXPECT_EQ(lines("MACDA1", "L").back(), "20140120 / / 0.00 Year        ");
  EXPECT_EQ(lines("FORDW1", "L").back(), "20140120 / / 0.00 Year        ");
  // The line lies after the stat-date: the TRANs stay AdHoc until the stat-date reaches it.
  EXPECT_EQ(tran("MACDA1", "L", "per"), "0");
}

TEST_F(BulkTest, FieldChecksRefuseDatesAndCategoriesAndNothingIsWrittenWithoutC) {
  struct Case {
    const char* keys;
    bool refused;
  } cases[] = {
      {"M{Enter}31dec13", true},   // the freeze date
      {"M{Enter}21jan14", true},   // after the working date
      {"M{Enter}30feb14", true},   // no such date
      {"M{Enter}00jan14", true},
      {"Q", true},                 // no such category
      {"M-1{Enter}", true},        // a negative rate
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const int bells = s_.bells();
    auto r = run("ADAMR1M", std::string("{Left}BD") + c.keys);
    EXPECT_TRUE(r.script_ended);
    EXPECT_EQ(s_.bells() > bells, c.refused);
    EXPECT_FALSE(s_.showed("If this is what you want to do"));
  }
  const auto before = lines("LEEH.1", "M");
  run("ADAMR1M", "{Left}BDM{Enter}20jan14X");
  EXPECT_TRUE(tran_focus());
  EXPECT_EQ(lines("LEEH.1", "M"), before);
}

TEST_F(BulkTest, RerateMovesACategoryToTheNewRateFromTheLaterDate) {
  const auto hawk = lines("HAWKJ1", "M"), vukom = lines("VUKOM1", "M");
  // A content filter leaving only ADAMR1 does not limit the run, and stays afterwards.
  s_.app().vars.set("m_par_tr", std::string("mcode = \"ADAMR1\""));
  s_.app().vars.set("m_par_tr_v", std::string("1 TRANs: mcode = \"ADAMR1\""));
  auto r = run("ADAMR1M", "{Left}BRM45{Enter}1250{Enter}1201feb14PC");
  EXPECT_TRUE(r.script_ended) << s_.dump();
  EXPECT_NE(s_.row(0).find("1 TRANs: mcode = \"ADAMR1\""), std::string::npos) << s_.dump();
  EXPECT_NE(s_.row(6).find("ADAMR1"), std::string::npos);
  s_.app().vars.set("m_par_tr", std::string());
  s_.app().vars.set("m_par_tr_v", std::string());
  EXPECT_TRUE(s_.showed("All current 45.00 / Year  \"MMember\" transactions"));
  EXPECT_TRUE(s_.showed("will become 50.00 / Year  as from 01feb14"));
  EXPECT_TRUE(s_.showed("or the transaction's pd_to_date - whichever is later."));
  // P: each TRAN's paid-to date when later than 01feb14, else 01feb14.
  EXPECT_EQ(lines("ADAMR1", "M").back(), "20140701 / / 50.00 Year        ");
  EXPECT_EQ(lines("LEEH.1", "M").back(), "20140201 / / 50.00 Year        ");
  EXPECT_EQ(lines("FARRP1", "M").back(), "20140201 / / 50.00 Year        ");
  EXPECT_EQ(lines("HAWKJ1", "M"), hawk);
  EXPECT_EQ(lines("VUKOM1", "M"), vukom);
  // N: the date given whatever the paid-to date; a rate line on that date is rewritten. The
  // engine works as at the stat-date (01jan14), so the TRANs are at 45.00 still.
  r = run("ADAMR1M", "{Left}BRM45{Enter}1260{Enter}1201feb14NC");
  EXPECT_TRUE(r.script_ended);
  EXPECT_TRUE(s_.showed("irrespective of the transaction's pd_to_date."));
  const auto leeh = lines("LEEH.1", "M");
  EXPECT_EQ(leeh.back(), "20140201 / / 60.00 Year        ");
  EXPECT_EQ(std::count_if(leeh.begin(), leeh.end(),
                          [](const std::string& l) { return l.rfind("20140201", 0) == 0; }),
            1);
  const auto adam = lines("ADAMR1", "M");
  ASSERT_GE(adam.size(), 2u);
  EXPECT_EQ(adam[adam.size() - 2], "20140201 / / 60.00 Year        ");
  EXPECT_EQ(adam.back(), "20140701 / / 50.00 Year        ");
}

TEST_F(BulkTest, RerateOfAdHocToDeletedAndFromDeletedNeverBeforeAFirstRateLine) {
  // 0 per 0 to 0 per 6: every AdHoc TRAN of L becomes deleted with a "0.00/Year" line.
  auto r = run("MACDA1L", "{Left}BRL{Enter}{Enter}{Enter}0601feb14NC");
  EXPECT_TRUE(r.script_ended) << s_.dump();
  EXPECT_TRUE(s_.showed("All current AdHoc \"LLife\" transactions"));
  EXPECT_TRUE(s_.showed("will become Deleted as from 01feb14"));
  EXPECT_EQ(lines("MACDA1", "L").back(), "20140201 / / 0.00 Year        ");
  EXPECT_EQ(lines("FORDW1", "L").back(), "20140201 / / 0.00 Year        ");
  // From Deleted: VUKOM1 (0.00/Year since 01oct13) is rerated; a TRAN whose first rate line
  // lies after the stat-date has not started, and gets no line before it.
  append_tran("ZEDDA1", "M");
  append_line("ZEDDA1", "M", "20140301", "/", "/", 45.0, "Year ");
  const auto zedda = lines("ZEDDA1", "M");
  r = run("VUKOM1M", "{Left}BRM{Enter}1230{Enter}1201feb14NC");
  EXPECT_TRUE(r.script_ended) << s_.dump();
  EXPECT_TRUE(s_.showed("All current Deleted \"MMember\" transactions"));
  EXPECT_EQ(lines("VUKOM1", "M").back(), "20140201 / / 30.00 Year        ");
  EXPECT_EQ(lines("ZEDDA1", "M"), zedda);
}

TEST_F(BulkTest, RerateRefusesWhatItCannotDescribe) {
  struct Case {
    const char* keys;
    bool sorry;  // the message; otherwise a field refuses with the bell
  } cases[] = {
      {"M50{Enter}{Enter}60{Enter}1201feb14P", true},    // 50.00 per 0
      {"M45{Enter}1245{Enter}1201feb14P", true},         // the same pair twice
      {"M{Enter}06{Enter}1201feb14P", true},             // Deleted to Deleted
      {"M45{Enter}1250{Enter}1229jan14", false},         // day 29
      {"M45{Enter}05", false},                           // no such period
      {"M45{Enter}1250{Enter}1201feb14Q", false},        // neither P nor N
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const auto before = lines("LEEH.1", "M");
    const int bells = s_.bells();
    auto r = run("ADAMR1M", std::string("{Left}BR") + c.keys);
    EXPECT_TRUE(r.script_ended);
    EXPECT_EQ(s_.showed("Sorry. I can't quite understand what you've entered."), c.sorry);
    EXPECT_GT(s_.bells(), bells);
    EXPECT_FALSE(s_.showed("If this is what you want to do"));
    EXPECT_EQ(lines("LEEH.1", "M"), before);
  }
  // X at the message returns to the TRAN panel; Retry goes back to the entry.
  run("ADAMR1M", "{Left}BRM50{Enter}{Enter}60{Enter}1201feb14PX");
  EXPECT_TRUE(tran_focus());
  run("ADAMR1M", "{Left}BRM50{Enter}{Enter}60{Enter}1201feb14PR");
  EXPECT_TRUE(s_.row(24).find("Please enter the information needed to do the rerating.") !=
              std::string::npos)
      << s_.dump();
}

}  // namespace
}  // namespace krev::transactions
