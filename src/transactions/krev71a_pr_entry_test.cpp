#include "transactions/krev71a_pr_entry.h"

#include <gtest/gtest.h>

#include "platform/os/env.h"
#include "platform/os/fault_env.h"
#include "platform/value/date_forms.h"
#include "transactions/testing.h"

namespace krev::transactions {
namespace {

using testing::TranScreenTest;

// ---- Adjustments and record checks ----------------------------------------------------------

PrContext context(const std::vector<PaLine>* lines = nullptr, bool add = true) {
  PrContext c;
  c.add = add;
  c.mcode = "ADAMR1";
  c.pd_to_yymd = "20140731";
  c.working_yymd = "20140120";
  c.prf_yymd = "20131231";
  c.lines = lines;
  return c;
}

TEST(PrEntry, AdjustmentsMakeRateLinesAndPaymentsOfWhatWasTyped) {
  Vars vars = test::working_vars("20140120");
  struct Case {
    const char* dmmy;
    Cents amt;
    const char* eff;
    const char* ind;
    const char* sub;
    const char* via;
    // what is stored
    const char* yymd;
    Cents s_amt;
    const char* s_eff;
    const char* s_sub;
    const char* s_via;
  } cases[] = {
      // A rate line of "q" and -25 is a Qyear of 25.00 with its day at most 28.
      {"31jan14", -2500, "/", " ", "q", "", "20140128", 2500, "/", "Qyear", "ADAMR1"},
      // A rate of 0 with a period is stored as Year: the TRAN is deleted.
      {"15jan14", 0, "/", "/", "M", "", "20140115", 0, "/", "Year ", "ADAMR1"},
      // AdHoc takes 0.00 whatever was typed.
      {"15jan14", 3000, "\\", "/", "Ad", "", "20140115", 0, "/", "AdHoc", "ADAMR1"},
      // "\" in the kind makes a rate line; a text that names no period gives Year; no payer.
      {"15jan14", 1000, "R", "\\", "zz", "SMITJ1", "20140115", 1000, "/", "Year ", "ADAMR1"},
      // A rate line without a date takes the paid-to date, its day made 28.
      {"       ", 1000, "/", "/", "H", "", "20140728", 1000, "/", "Hyear", "ADAMR1"},
      // A payment's period name is cleared, in any letter case.
      {"10jan14", 4500, "R", "C", "MONTH", "", "20140110", 4500, "R", "     ", "ADAMR1"},
      {"10jan14", 4500, "R", "C", " year", "", "20140110", 4500, "R", "     ", "ADAMR1"},
      {"10jan14", 4500, "R", "C", "  AUD", "FORDW1", "20140110", 4500, "R", "AUD  ", "FORDW1"},
      // A payment without a date takes the working date; a refund stays negative.
      {"       ", -500, "R", "C", "", "", "20140120", -500, "R", "     ", "ADAMR1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dmmy) + " " + c.eff + c.ind + " " + c.sub);
    PrEntry e{c.dmmy, c.amt, c.eff, c.ind, c.sub, fit(c.via, 6)};
    PrLine l = adjust_entry(vars, e, context());
    EXPECT_EQ(l.yymd, c.yymd);
    EXPECT_EQ(l.amt, c.s_amt);
    EXPECT_EQ(l.eff, c.s_eff);
    EXPECT_EQ(l.sub, c.s_sub);
    EXPECT_EQ(l.via, c.s_via);
  }
}

TEST(PrEntry, RecordChecksGiveTheirWordsInOrder) {
  std::vector<PaLine> lines = {
      {"ADAMR1", "M", "20140101", "/", "/", "Year ", "ADAMR1", 4500, true, 11},   // marked
      {"ADAMR1", "M", "20140105", "R", "C", "     ", "ADAMR1", 4500, false, 12},
  };
  struct Case {
    PrLine line;
    bool add;
    long modified;
    std::string want;  // the error list, "" for none
  } cases[] = {
      {{"20140121", "R", "C", "     ", "ADAMR1", 4500, false}, true, 0, "dmy."},
      {{"20140110", "R", "C", "     ", "ADAMR1", 0, false}, true, 0, "amt."},
      {{"20140110", "N", "C", "     ", "ADAMR1", 0, false}, true, 0, ""},
      // A rate line may lie up to five years ahead.
      {{"20190120", "/", "/", "Year ", "ADAMR1", 4500, true}, true, 0, ""},
      {{"20190121", "/", "/", "Year ", "ADAMR1", 4500, true}, true, 0, "dmy."},
      // A second rate line on a date with one, even a marked one, whatever its period.
      {{"20140101", "/", "/", "Month", "ADAMR1", 500, true}, true, 0, "duplicate."},
      // The same payment (a blank payer is the member's own code); on M the line itself does not
      // count.
      {{"20140105", "R", "C", "     ", "ADAMR1", 100, false}, true, 0, "duplicate."},
      {{"20140105", "R", "C", "     ", "ADAMR1", 100, false}, false, 12, ""},
      {{"20140105", "R", "C", "     ", "FORDW1", 100, false}, true, 0, ""},
      // A new line on or before the freeze date, however its date came; on M it is allowed.
      {{"20131231", "R", "C", "     ", "ADAMR1", 100, false}, true, 0, "frozen."},
      {{"20131231", "R", "C", "     ", "ADAMR1", 100, false}, false, 12, ""},
      // Two words; three are too many.
      {{"20140201", "/", "/", "Year ", "ADAMR1", 0, true}, true, 0, ""},
      {{"20140105", "R", "C", "     ", "ADAMR1", 0, false}, true, 0, "amt, duplicate."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.yymd + " " + c.line.eff + " " + std::to_string(c.line.amt));
    PrContext ctx = context(&lines, c.add);
    ctx.modified = c.modified;
    std::vector<std::string> words = entry_errors(c.line, ctx);
    EXPECT_EQ(words.empty() ? "" : error_list(words, 16), c.want);
  }
  EXPECT_EQ(error_list({"dmy", "duplicate"}, 16), "dmy, duplicate.");
  EXPECT_EQ(error_list({"dmy", "amt", "duplicate"}, 16), "too many to detail.");
  Cents c = 0;
  EXPECT_TRUE(parse_amount("  -999999.99", c));
  EXPECT_EQ(c, -99999999);
  EXPECT_TRUE(parse_amount("9999999.99", c));
  EXPECT_FALSE(parse_amount("9999999999", c));  // the whole field of digits: too wide
  EXPECT_FALSE(parse_amount("1.234", c));
  EXPECT_FALSE(parse_amount("1-2", c));
}

// ---- On the screen --------------------------------------------------------------------------

TEST_F(TranScreenTest, APaymentChangesTheStatusAndPaidToDateAsTheEngineGivesThem) {
  // ADAMR1 M: 45.00 a year from 01jul12, paid twice; paid to 01jul14, "+6" as at 01jan14.
  auto r = run("ADAMR1M", "A01jan14{Enter}{Enter}C{Enter}{Enter}");
  EXPECT_TRUE(r.script_ended);
  EXPECT_NE(s_.row(18).find("01jul15"), std::string::npos) << s_.dump();
  EXPECT_NE(s_.row(18).find("18 MONTHS AHEAD"), std::string::npos);
  EXPECT_NE(s_.row(21).find("+9"), std::string::npos);
  EXPECT_TRUE(pa_focus());
  EXPECT_EQ(date_on(8), "01jan14");  // the saved line, highlighted
  EXPECT_TRUE(inverse_at(8, 39));
  EXPECT_EQ(s_.app().vars.text("m_prv_ind"), "C");
  EXPECT_EQ(lines("ADAMR1", "M").back(), "20140101 R C 45.00       ADAMR1");
  EXPECT_EQ(tran("ADAMR1", "M", "pd_to_yymd"), "20150701");
  EXPECT_EQ(na("ADAMR1", "stat_m"), "+9");
}

TEST_F(TranScreenTest, ARateLineWithoutADateTakesThePaidToDateAndASecondOneIsADuplicate) {
  run("ADAMR1M", "A{Ctrl-Y}{Enter}-25{Enter}//q{Enter}");
  EXPECT_EQ(lines("ADAMR1", "M").back(), "20140701 / / 25.00 Qyear ADAMR1");
  EXPECT_EQ(s_.app().vars.text("m_prv_ind"), "");  // a rate line leaves the default kind
  const auto before = lines("ADAMR1", "M");
  auto r = run("ADAMR1M", "A01jul14{Enter}//Y{Enter}");
  EXPECT_TRUE(s_.contains("Errors: duplicate.  Retry   eXit")) << s_.dump();
  r = run("ADAMR1M", "A01jul14{Enter}//Y{Enter}x");
  EXPECT_EQ(lines("ADAMR1", "M"), before);
}

TEST_F(TranScreenTest, TheEntryRefusesFrozenAndFutureDatesAndEscWritesNothing) {
  const auto before = lines("ADAMR1", "M");
  const int bells = s_.bells();
  // The freeze date itself is refused as the field is left; Esc then leaves the entry.
  auto r = run("ADAMR1M", "A31dec13{Esc}x");
  EXPECT_TRUE(r.finished);
  EXPECT_GT(s_.bells(), bells);
  // A payment after the working date: the record error, and eXit.
  run("ADAMR1M", "A21jan14{Enter}{Enter}C{Enter}{Enter}");
  EXPECT_TRUE(s_.contains("Errors: dmy.")) << s_.dump();
  // Retry keeps the values and goes back to the entry.
  run("ADAMR1M", "A21jan14{Enter}{Enter}C{Enter}{Enter}R");
  EXPECT_TRUE(s_.showed("Retrying dmy."));
  EXPECT_NE(s_.row(21).find("21jan14"), std::string::npos) << s_.dump();
  run("ADAMR1M", "A21jan14{Enter}{Enter}C{Enter}{Enter}X");
  // An amount of 0 with effect R.
  run("ADAMR1M", "A{Enter}0{Enter}{Enter}C{Enter}{Enter}");
  EXPECT_TRUE(s_.contains("Errors: amt.")) << s_.dump();
  EXPECT_EQ(lines("ADAMR1", "M"), before);
}

TEST_F(TranScreenTest, AnEmptyDateTakenFromTheWorkingDateMeetsTheFreezeDateToo) {
  s_.app().vars.set("m_prf_yymd", "20140120");
  s_.app().vars.set("m_prf_dmmy", "20jan14");
  const auto before = lines("ADAMR1", "M");
  run("ADAMR1M", "A{Ctrl-Y}{Enter}{Enter}{Enter}C{Enter}{Enter}");
  EXPECT_TRUE(s_.contains("Errors: frozen.")) << s_.dump();
  run("ADAMR1M", "A{Ctrl-Y}{Enter}{Enter}{Enter}C{Enter}{Enter}x");
  EXPECT_EQ(lines("ADAMR1", "M"), before);
}

TEST_F(TranScreenTest, ModifyAndDeleteOfAFrozenLineAskFirst) {
  // The last line (01jul13) lies before the freeze date: No leaves it as it was.
  run("ADAMR1M", "MN");
  EXPECT_TRUE(s_.showed("P&R is frozen!  Do you want to proceed anyway?  Yes?  No?"));
  EXPECT_TRUE(s_.contains("Bar-to-top"));
  run("ADAMR1M", "MY{Enter}50{Enter}{Enter}{Enter}{Enter}{Enter}");
  EXPECT_TRUE(s_.showed("Modifying a payment"));
  EXPECT_EQ(lines("ADAMR1", "M").back(), "20130701 R D 50.00       ADAMR1");

  // D marks the line and the status follows; D again unmarks it.
  run("ADAMR1M", "DY");
  EXPECT_EQ(s_.raw_row(7)[38], '*') << s_.dump();
  EXPECT_NE(s_.row(21).find("-6"), std::string::npos);
  EXPECT_EQ(lines("ADAMR1", "M").back(), "*20130701 R D 50.00       ADAMR1");
  EXPECT_EQ(na("ADAMR1", "stat_m"), "-6");
  run("ADAMR1M", "DY");
  EXPECT_EQ(lines("ADAMR1", "M").back(), "20130701 R D 50.00       ADAMR1");
  EXPECT_EQ(s_.raw_row(7)[38], ' ');
}

TEST_F(TranScreenTest, TheLastLiveLineIsNeverMarked) {
  const int bells = s_.bells();
  run("ROSSA1R", "DY");
  EXPECT_GT(s_.bells(), bells);
  EXPECT_EQ(lines("ROSSA1", "R"), std::vector<std::string>{"20111201 / / 0.00 AdHoc ROSSA1"});
}

TEST_F(TranScreenTest, APaymentForADeletedMemberRevivesItAndTheTransCopyFollows) {
  set_na("ADAMR1", "aok", "D");
  run("ADAMR1M", "");
  EXPECT_NE(s_.row(7).find("DELETED N&A"), std::string::npos) << s_.dump();
  run("ADAMR1M", "A01jan14{Enter}{Enter}C{Enter}{Enter}");
  EXPECT_EQ(na("ADAMR1", "aok"), "N");
  EXPECT_EQ(tran("ADAMR1", "M", "aok"), "N");
}

TEST_F(TranScreenTest, EffectsThatNameNothingAndPayersThatFindNobodyAreRefused) {
  const auto before = lines("ADAMR1", "M");
  struct Case {
    const char* keys;
  } cases[] = {
      {"A{Enter}{Enter}Z"},                    // no effect code Z
      {"A{Enter}{Enter}{Enter}7"},             // a kind is a letter
      {"A{Enter}{Enter}{Enter}C\"\"{Enter}"},  // a text with a double quote
      {"A{Enter}{Enter}{Enter}C{Enter}NOBODY"},  // no N&A of that code
      {"A{Enter}{Enter}{Enter}C{Enter}MORRK1"},  // a deleted N&A pays nothing
      {"A{Enter}9999999999"},                  // an amount too wide for its field
      {"A31feb14"},                            // an impossible date
      {"A20xyz14"},                            // no month of that name
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const int bells = s_.bells();
    run("ADAMR1M", c.keys);
    EXPECT_GT(s_.bells(), bells);
  }
  run("ADAMR1M", "A{Esc}x");
  EXPECT_EQ(lines("ADAMR1", "M"), before);
  // Any other letter is a kind, shown as itself in the legend.
  run("ADAMR1M", "A01jan14{Enter}{Enter}Q{Enter}{Enter}");
  EXPECT_EQ(lines("ADAMR1", "M").back(), "20140101 R Q 45.00       ADAMR1");
  run("ADAMR1M", "");
  EXPECT_NE(s_.row(1).find("Regular, Q Payment"), std::string::npos) << s_.dump();
}

TEST_F(TranScreenTest, AFailedTranOrNaWriteUndoesThePaymentLineAndTheTransNewValues) {
  const auto before = lines("ADAMR1", "M");
  const std::string paid_to = tran("ADAMR1", "M", "pd_to_yymd");
  // The TRAN's write fails; then the N&A's, after the TRAN's new values were written.
  for (const char* file : {"krevtr.dbf", "krevN&A.dbf"}) {
    SCOPED_TRACE(file);
    {
      os::FaultEnv env;
      os::ScopedEnv use(env);
      env.fail(os::FaultEnv::Op::write, 1, EIO, false, file);
      run("ADAMR1M", "A01jan14{Enter}{Enter}C{Enter}{Enter}");
      EXPECT_TRUE(s_.contains("The change was not made")) << s_.dump();
      s_.app().tables.close_all();
    }
    EXPECT_EQ(lines("ADAMR1", "M"), before);
    EXPECT_EQ(tran("ADAMR1", "M", "pd_to_yymd"), paid_to);
    EXPECT_EQ(tran("ADAMR1", "M", "stat"), "+6");
    EXPECT_EQ(na("ADAMR1", "stat_m"), "+6");
  }
}

}  // namespace
}  // namespace krev::transactions
