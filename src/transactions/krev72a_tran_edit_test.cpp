#include "transactions/krev72a_tran_edit.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "transactions/testing.h"

namespace krev::transactions {
namespace {

using testing::TranScreenTest;

TEST(TranAdd, RateAdjustmentAndRecordChecks) {
  struct Case {
    bool duplicate;
    Cents rate;
    char period;
    Cents amt;
    const char* eff;
    Cents want_rate;
    std::string want;  // the error list, "" for none
  } cases[] = {
      {false, 0, 'Y', 6000, "R", 6000, ""},          // a rate of 0 takes the payment's amount
      {false, 3000, 'A', 3000, "R", 0, ""},          // AdHoc: 0.00 whatever was typed
      {false, 0, 'M', 0, "N", 0, "rate."},           // 0 with a period, and nothing to take
      {false, 0, 'M', 0, "R", 0, "rate, amt."},
      {false, 1000, 'Y', 10100, "R", 1000, "amt>10yrs."},
      {false, 1000, 'Y', 10000, "R", 1000, ""},
      {false, 1000, 'Y', 10100, "L", 1000, ""},      // not made for a Low-Effect payment
      {false, 100, 'M', 12001, "R", 100, "amt>10yrs."},  // ten years of 1.00 a month: 120.00
      {false, 100, 'M', 12000, "R", 100, ""},
      {true, 1000, 'Y', 1000, "R", 1000, "duplicate mcode+cat."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.rate) + c.period + std::to_string(c.amt) + c.eff);
    TranAddEntry e{c.duplicate, c.rate, c.period, c.amt, c.eff};
    std::vector<std::string> words = tran_add_errors(e);
    EXPECT_EQ(words.empty() ? "" : error_list(words, 50), c.want);
    EXPECT_EQ(e.rate, c.want_rate);
  }
}

TEST_F(TranScreenTest, AddingATranForADeletedMemberRevivesItAndKeepsTheCopyInStep) {
  // MORRK1 is a deleted N&A without TRANs: a TRAN in S of 20.00 a year, paid on 01jan14.
  auto r = run("ADAMR1M", "{Left}AMORRK1S20{Enter}Y{Enter}{Enter}{Enter}01jan14" "20{Enter}{Enter}C{Enter}{Enter}");
  EXPECT_TRUE(r.script_ended);
  EXPECT_TRUE(s_.showed("Adding a transaction"));
  EXPECT_TRUE(tran_focus()) << s_.dump();
  EXPECT_NE(s_.row(6).find("MORRK1"), std::string::npos);
  EXPECT_EQ(lines("MORRK1", "S"), (std::vector<std::string>{"20140101 / / 20.00 Year  MORRK1",
                                                            "20140101 R C 20.00       MORRK1"}));
  EXPECT_EQ(na("MORRK1", "aok"), "N");
  EXPECT_EQ(tran("MORRK1", "S", "aok"), "N");
  EXPECT_EQ(tran("MORRK1", "S", "stat"), "+9");
  EXPECT_EQ(tran("MORRK1", "S", "patron"), "MORRK1");
  EXPECT_EQ(na("MORRK1", "stat_s"), "+9");
  EXPECT_EQ(s_.app().vars.text("m_lkey"), "MORRK1S");
}

TEST_F(TranScreenTest, AddingATranOnThe31stDatesItsRateLineThe28th) {
  s_.app().vars.set("m_prf_yymd", "20131130");
  s_.app().vars.set("m_prf_dmmy", "30nov13");
  // Entered from the N&A screen on a member without TRANs: the TRAN panel, and that member as
  // the default.
  run("BAIRH1", "A{Enter}S20{Enter}Y{Enter}{Enter}{Enter}31dec13" "20{Enter}{Enter}C{Enter}{Enter}");
  EXPECT_EQ(lines("BAIRH1", "S"), (std::vector<std::string>{"20131228 / / 20.00 Year  BAIRH1",
                                                            "20131231 R C 20.00       BAIRH1"}));
}

TEST_F(TranScreenTest, TranAddRefusesWhatItsChecksRefuseAndWritesNothing) {
  const int bells = s_.bells();
  // A category in which the member has a TRAN is refused as the field is left.
  run("ADAMR1M", "{Left}A{Enter}M");
  EXPECT_GT(s_.bells(), bells);
  // The freeze date as the payment's date.
  const int bells2 = s_.bells();
  run("ADAMR1M", "{Left}A{Enter}S20{Enter}Y{Enter}{Enter}{Enter}31dec13");
  EXPECT_GT(s_.bells(), bells2);
  // A negative rate, or a negative payment, or a payment after the working date.
  for (const char* keys : {"{Left}A{Enter}S-5{Enter}",
                           "{Left}A{Enter}S20{Enter}Y{Enter}{Enter}{Enter}{Enter}-20{Enter}",
                           "{Left}A{Enter}S20{Enter}Y{Enter}{Enter}{Enter}21jan14"}) {
    SCOPED_TRACE(keys);
    const int before = s_.bells();
    run("ADAMR1M", keys);
    EXPECT_GT(s_.bells(), before);
  }
  // A rate of 0 with a period and a No-Effect payment of 0: the error, and eXit.
  run("ADAMR1M", "{Left}A{Enter}S0{Enter}M{Enter}{Enter}{Enter}{Enter}0{Enter}NC{Enter}{Enter}");
  EXPECT_TRUE(s_.contains("Errors: rate.   Retry   eXit")) << s_.dump();
  run("ADAMR1M", "{Left}A{Enter}S0{Enter}M{Enter}{Enter}{Enter}{Enter}0{Enter}NC{Enter}{Enter}x");
  EXPECT_FALSE(has_tran("ADAMR1", "S"));
  EXPECT_TRUE(lines("ADAMR1", "S").empty());
  // Esc leaves the add without a trace.
  run("ADAMR1M", "{Left}A{Enter}S{Esc}x");
  EXPECT_FALSE(has_tran("ADAMR1", "S"));
}

TEST_F(TranScreenTest, ModifyingTheCategoryReKeysEveryLineAndMovesTheStatus) {
  run("ADAMR1M", "{Left}M{Enter}S{Enter}{Enter}{Enter}");
  EXPECT_TRUE(s_.showed("Modifying a transaction"));
  EXPECT_TRUE(lines("ADAMR1", "M").empty());
  EXPECT_EQ(lines("ADAMR1", "S").size(), 3u);
  EXPECT_EQ(na("ADAMR1", "stat_m"), "  ");
  EXPECT_EQ(na("ADAMR1", "stat_s"), "+6");
  EXPECT_FALSE(has_tran("ADAMR1", "M"));
  EXPECT_EQ(tran("ADAMR1", "S", "pd_to_yymd"), "20140701");
  EXPECT_EQ(s_.app().vars.text("m_lkey"), "ADAMR1S");
}

TEST_F(TranScreenTest, ModifyingATranOntoADeletedMemberRevivesTheMember) {
  run("ADAMR1M", "{Left}MMORRK1{Enter}{Enter}{Enter}{Enter}");
  EXPECT_EQ(lines("MORRK1", "M").size(), 3u);
  EXPECT_EQ(lines("MORRK1", "M").back(), "20130701 R D 45.00       MORRK1");  // payer re-keyed
  EXPECT_EQ(na("MORRK1", "aok"), "N");
  EXPECT_EQ(tran("MORRK1", "M", "aok"), "N");
  EXPECT_EQ(na("MORRK1", "stat_m"), "+6");
  EXPECT_EQ(na("ADAMR1", "stat_m"), "  ");
  // Another member's TRAN in the category is a duplicate.
  const int bells = s_.bells();
  run("MORRK1M", "{Left}MBAIRT1F");
  EXPECT_GT(s_.bells(), bells);
}

TEST_F(TranScreenTest, DeletingAsAtThePaidToDateInTheFrozenPeriodAsksFirst) {
  // HAWKJ1 M is paid to 01jul12, before the freeze date.
  const auto before = lines("HAWKJ1", "M");
  run("HAWKJ1M", "{Left}DP");
  EXPECT_TRUE(s_.showed("Delete transaction as at"));
  EXPECT_TRUE(s_.contains("P&R is frozen!")) << s_.dump();
  run("HAWKJ1M", "{Left}DPN");
  EXPECT_EQ(lines("HAWKJ1", "M"), before);
  run("HAWKJ1M", "{Left}DPY");
  EXPECT_EQ(lines("HAWKJ1", "M").back(), "20120701 / / 0.00 Year  HAWKJ1");
  EXPECT_NE(s_.row(18).find("DELETED"), std::string::npos) << s_.dump();
  EXPECT_EQ(tran("HAWKJ1", "M", "stat"), "  ");
}

TEST_F(TranScreenTest, DeletingAsAtTodayLeavesWhatWasOwedToThatDate) {
  // ADAMR1 M is paid to 01jul14: asked, and deleted as at the working date. The line lies after
  // the stat-date, so the status stays until the stat-date reaches it.
  run("ADAMR1M", "{Left}DT");
  EXPECT_EQ(lines("ADAMR1", "M").back(), "20140120 / / 0.00 Year  ADAMR1");
  EXPECT_EQ(tran("ADAMR1", "M", "stat"), "+6");
  const auto before = lines("ADAMR1", "M");
  run("ADAMR1M", "{Left}D{Esc}");
  run("ADAMR1M", "{Left}DX");
  EXPECT_EQ(lines("ADAMR1", "M"), before);
}

TEST_F(TranScreenTest, DeletingOverARateLineNamesItAndAsks) {
  append_line("HAWKJ1", "M", "20120701", "/", "/", 40, "Year ");
  run("HAWKJ1M", "{Left}DPY");
  EXPECT_TRUE(s_.contains("Overwrite the rate line 01jul12 40.00/Year?")) << s_.dump();
  const auto before = lines("HAWKJ1", "M");
  run("HAWKJ1M", "{Left}DPYN");
  EXPECT_EQ(lines("HAWKJ1", "M"), before);
  run("HAWKJ1M", "{Left}DPYY");
  const auto after = lines("HAWKJ1", "M");
  EXPECT_EQ(after.size(), before.size());
  EXPECT_NE(std::find(after.begin(), after.end(), "20120701 / / 0.00 Year  HAWKJ1"), after.end());
}

TEST_F(TranScreenTest, DeletingAnAdHocTranAsksNothingAndAStatuslessTranIsNotOffered) {
  run(".CEL.1R", "{Left}D");
  EXPECT_EQ(lines(".CEL.1", "R").back(), "20140120 / / 0.00 Year  .CEL.1");
  // As at today: deleted, and dated after the stat-date, the line is dim.
  EXPECT_EQ(s_.cell(6, 39).attr, ui::colours::hdg(s_.app()));
  // VUKOM1 M is deleted already: Del is not offered and rings.
  const auto before = lines("VUKOM1", "M");
  const int bells = s_.bells();
  run("VUKOM1M", "{Left}D");
  EXPECT_GT(s_.bells(), bells);
  EXPECT_EQ(lines("VUKOM1", "M"), before);
}

}  // namespace
}  // namespace krev::transactions

namespace krev::transactions {
namespace {

TEST_F(TranScreenTest, ModifyMovesTheTranBetweenItsPayersNotes) {
  std::vector<std::string> calls;
  PatronNote note;
  note.remove = [&](const std::string& patron, const std::string& mcode, const std::string& cat) {
    calls.push_back("remove " + patron + " " + mcode + "/" + cat);
  };
  note.add = [&](const std::string& patron, const std::string& mcode, const std::string& cat,
                 Cents rate, int per) {
    calls.push_back("add " + patron + " " + mcode + "/" + cat + " " + std::to_string(rate) + "/" +
                    std::to_string(per));
  };
  set_patron_note(s_.app(), note);
  // QUINM1 N is paid by FORDW1; the patron field is blanked: the member pays for itself.
  run("QUINM1N", "{Left}M{Enter}{Enter}{Enter}{Ctrl-Y}{Enter}{Enter}");
  EXPECT_EQ(tran("QUINM1", "N", "patron"), "QUINM1");
  EXPECT_EQ(calls, (std::vector<std::string>{"remove FORDW1 QUINM1/N", "add QUINM1 QUINM1/N 1500/12"}));
  // A payment runs the engine, which takes the TRAN out of its payer's note and puts it back.
  calls.clear();
  run("QUINM1N", "A01jan14{Enter}{Enter}C{Enter}{Enter}");
  EXPECT_EQ(calls, (std::vector<std::string>{"remove QUINM1 QUINM1/N", "add QUINM1 QUINM1/N 1500/12"}));
}

}  // namespace
}  // namespace krev::transactions
