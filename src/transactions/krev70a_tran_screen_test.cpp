#include "transactions/krev70a_tran_screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/keys/keys.h"
#include "transactions/testing.h"
#include "ui/quit.h"

namespace krev::transactions {
namespace {

using table::Table;

using testing::TranScreenTest;

// ---- Entry and leaving ----------------------------------------------------------------------

TEST_F(TranScreenTest, EntryFindsTheTranOfTheLastKeyAndChoosesTheFocus) {
  struct Case {
    const char* lkey;
    bool right_arrow;
    const char* shown;  // the member code on the TRAN panel
    bool pa;            // the P&R panel has the focus
    bool bell;
  } cases[] = {
      {"ADAMR1M", false, "ADAMR1", true, false},
      {"ADAMR1", false, "ADAMR1", true, false},      // a member code alone, as the N&A screen leaves it
      {"CHENL1M", false, "CHENL1", true, false},
      {"ADAMR1M", true, "ADAMR1", false, false},      // entered by the right arrow
      {"BAIRH1", false, "BAIRT1", false, true},       // no TRAN: a nearby one, the bell, the TRAN panel
      {"ZZZZZZ", false, ".BRU.1", false, true},       // nothing near: the first TRAN
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lkey);
    s_.app().kb.set_last_key(c.right_arrow ? keys::kRight : 0);
    const int bells = s_.bells();
    auto r = run(c.lkey, "");
    EXPECT_TRUE(r.script_ended);
    EXPECT_NE(s_.row(6).find(c.shown), std::string::npos) << s_.dump();
    EXPECT_EQ(pa_focus(), c.pa) << s_.dump();
    EXPECT_EQ(tran_focus(), !c.pa);
    EXPECT_EQ(s_.bells() > bells, c.bell);
  }
}

TEST_F(TranScreenTest, LeavingByTheArrowsHandsOverWithTheKeyOfTheTranShown) {
  // From the P&R panel the right arrow leaves; from the TRAN panel the left arrow does, after a
  // move to the next TRAN.
  auto r = run("ADAMR1M", "{Right}");
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(s_.app().kb.last_key(), keys::kRight);
  EXPECT_EQ(s_.app().vars.text("m_lkey"), "ADAMR1M");
  EXPECT_EQ(s_.app().tables.find("Tr"), nullptr);

  s_.app().kb.set_last_key(0);
  r = run("ADAMR1M", "{Left}{Down}{Left}");
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(s_.app().kb.last_key(), keys::kLeft);
  EXPECT_EQ(s_.app().vars.text("m_lkey"), "BAIRT1F");

  r = run("BAIRT1F", "x");
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(s_.app().vars.text("m_lkey"), "BAIRT1F");
}

TEST_F(TranScreenTest, NextAndPreviousWrapAround) {
  // The TRANs in index order begin with .BRU.1 N and end with YOUNC1 M.
  run("YOUNC1M", "{Left}{Down}");
  EXPECT_NE(s_.row(6).find(".BRU.1"), std::string::npos) << s_.dump();
  run(".BRU.1N", "{Left}{Up}");
  EXPECT_NE(s_.row(6).find("YOUNC1"), std::string::npos) << s_.dump();
}

TEST_F(TranScreenTest, FindTakesTheNearestKeyAndRingsWhenItIsNotTheOneTyped) {
  const int bells = s_.bells();
  run("ADAMR1M", "{Left}F{Ctrl-Y}KELLS1M");
  EXPECT_NE(s_.row(6).find("KELLS1"), std::string::npos) << s_.dump();
  EXPECT_TRUE(tran_focus());
  EXPECT_EQ(s_.bells(), bells);
  run("ADAMR1M", "{Left}F{Ctrl-Y}KELLZ{Enter}");
  EXPECT_NE(s_.row(6).find("KELLS1"), std::string::npos) << s_.dump();
  EXPECT_GT(s_.bells(), bells);
}

// ---- What the panels show -------------------------------------------------------------------

TEST_F(TranScreenTest, ThePanelsShowTheTranAndItsLines) {
  run("ADAMR1M", "");
  const std::string d = s_.dump();
  EXPECT_NE(s_.row(6).find("ADAMR1"), std::string::npos) << d;
  EXPECT_NE(s_.row(7).find("Mrs Rosa Adamo"), std::string::npos) << d;
  EXPECT_NE(s_.row(16).find("Year"), std::string::npos) << d;
  EXPECT_NE(s_.row(18).find("01jul14"), std::string::npos) << d;  // paid to
  EXPECT_NE(s_.row(21).find("+6"), std::string::npos) << d;
  EXPECT_NE(s_.row(21).find("01jan14"), std::string::npos) << d;
  EXPECT_EQ(date_on(5), "01jul12");
  EXPECT_NE(s_.row(5).find("45.00  /  /  Year"), std::string::npos) << d;
  EXPECT_EQ(date_on(7), "01jul13");
  // The last line is highlighted, and the legend names it.
  EXPECT_TRUE(inverse_at(7, 39));
  EXPECT_NE(s_.row(1).find("Regular, D-Debit Payment"), std::string::npos) << d;
}

TEST_F(TranScreenTest, TheStatusIsLabelledWithTheStatDateItWasComputedAt) {
  // A stat-date typed on the dates screen reaches the TRANs only by reindex and check.
  s_.app().vars.set("m_sta_dmmy", "15feb14");
  run("ADAMR1M", "");
  EXPECT_NE(s_.row(21).find("01jan14"), std::string::npos) << s_.dump();
  EXPECT_EQ(s_.row(21).find("15feb14"), std::string::npos);
}

TEST_F(TranScreenTest, TheLegendNamesTheCentreOfTheTextAndRateLinesAreRateAlone) {
  run("CHENL1B", "");
  EXPECT_NE(s_.row(1).find("Regular, banK, Melbourne dance centre Payment"), std::string::npos)
      << s_.dump();
  // Ending at column 76 with a description.
  EXPECT_EQ(rtrim(s_.raw_row(1)).size(), 77u);
  run("CHENL1B", "{Up}");
  EXPECT_EQ(trim(s_.row(1)), "Rate");
  EXPECT_EQ(rtrim(s_.raw_row(1)).size(), 72u);  // ending at column 71
}

TEST_F(TranScreenTest, LinesOfOneDateAreBracketedAndDeletionLinesAndLaterLinesStandOut) {
  append_line("KELLS1", "M", "20130801", "L", "C", 5);
  run("KELLS1M", "");
  EXPECT_EQ(s_.raw_row(5)[38], '\xDA') << s_.dump();
  EXPECT_EQ(s_.raw_row(6)[38], '\xB3');
  EXPECT_EQ(s_.raw_row(7)[38], '\xC0');
  EXPECT_EQ(s_.raw_row(8)[38], ' ');
  // The payment of 20jan14 lies after the stat-date: dim.
  EXPECT_EQ(date_on(8), "20jan14");
  run("VUKOM1M", "{Left}");
  // The deletion line "0.00/Year" in the warning colour.
  EXPECT_EQ(date_on(7), "01oct13");
  EXPECT_EQ(s_.cell(7, 39).attr, ui::colours::fls(s_.app()));
  EXPECT_NE(s_.row(18).find("DELETED"), std::string::npos) << s_.dump();
}

TEST(TranTexts, MonthsBehindAndAheadAndTheDeletedStates) {
  struct Case {
    const char* stat;
    Cents due;
    int per;
    const char* pd_to;
    const char* want;
  } cases[] = {
      {"-7", 100, 12, "20130601", "      7 MONTHS BEHIND"},
      {"-6", 100, 12, "20130701", ""},
      {"+9", 0, 12, "20150201", "     13 MONTHS AHEAD"},
      {"+9", 0, 12, "20150101", ""},
      {"-9", 100, 0, "20110101", ""},       // AdHoc: never
      {"-2", 100, 1, "20131101", "      2 MONTHS BEHIND"},
      {"  ", 3000, 12, "20130101", "DELETED owing"},
      {"  ", -3000, 12, "20130101", "DELETED overpaid"},
      {"  ", 0, 12, "20130101", "DELETED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stat) + " " + c.pd_to);
    EXPECT_EQ(months_text(c.stat, c.due, c.per, "20140101", c.pd_to), c.want);
  }
  EXPECT_EQ(amount_picture(4500, "99999,999.99"), "       45.00");
  EXPECT_EQ(amount_picture(123456789, "99999,999.99"), " 1234,567.89");
  EXPECT_EQ(amount_picture(-150, "99999,999.99"), "       -1.50");
  EXPECT_EQ(amount_picture(-12345678, "9,999,999.99"), " -123,456.78");
  EXPECT_EQ(amount_picture(999999999999, "9,999,999.99"), "************");
  EXPECT_EQ(group_glyph(false, false), ' ');
  EXPECT_EQ(group_glyph(true, true), '\xB3');
  EXPECT_EQ(group_glyph(false, true), '\xDA');
  EXPECT_EQ(group_glyph(true, false), '\xC0');
}

TEST_F(TranScreenTest, TheWindowScrollsAndPagesOverTwentyLines) {
  // HAWKJ1 M has two lines; 18 payments of the 1st of each month from Jan 2012 make twenty.
  for (int m = 0; m < 18; ++m) {
    int y = 2012 + m / 12, mo = 1 + m % 12;
    char d[9];
    std::snprintf(d, sizeof d, "%04d%02d01", y, mo);
    append_line("HAWKJ1", "M", d, "R", "C", 1);
  }
  // The last 15 lines, the most recent highlighted on row 19, the up-arrow scroll mark.
  run("HAWKJ1M", "");
  EXPECT_EQ(date_on(19), "01jun13") << s_.dump();
  EXPECT_TRUE(inverse_at(19, 39));
  EXPECT_EQ(s_.raw_row(5)[37], '\x18');
  EXPECT_EQ(s_.raw_row(19)[37], '\xB3');
  EXPECT_EQ(date_on(5), "01apr12");

  // PgUp on row 19 goes to row 5; PgUp on row 5 goes back 14 lines (to the first line here).
  run("HAWKJ1M", "{PgUp}{PgUp}");
  EXPECT_EQ(date_on(5), "01jul11") << s_.dump();
  EXPECT_TRUE(inverse_at(5, 39));
  EXPECT_EQ(s_.raw_row(5)[37], '\xB3');
  EXPECT_EQ(s_.raw_row(19)[37], '\x19');

  // From the top: PgDn to row 19, the down arrow scrolls by one, PgDn on row 19 makes the old
  // bottom line the new top line.
  run("HAWKJ1M", "{PgUp}{PgUp}{PgDn}");
  EXPECT_TRUE(inverse_at(19, 39)) << s_.dump();
  const std::string bottom = date_on(19);
  run("HAWKJ1M", "{PgUp}{PgUp}{PgDn}{Down}");
  EXPECT_EQ(date_on(5), "11jul11") << s_.dump();
  EXPECT_TRUE(inverse_at(19, 39));
  const std::string new_bottom = date_on(19);
  run("HAWKJ1M", "{PgUp}{PgUp}{PgDn}{Down}{PgDn}");
  EXPECT_EQ(date_on(5), new_bottom) << s_.dump();
  EXPECT_EQ(date_on(9), "01jun13");
  EXPECT_TRUE(inverse_at(9, 39));
  EXPECT_NE(bottom, new_bottom);

  // Bar-to-top with the highlight on row 12 redraws the window from the highlighted line.
  run("HAWKJ1M", "{Up}{Up}{Up}{Up}{Up}{Up}{Up}");
  EXPECT_TRUE(inverse_at(12, 39)) << s_.dump();
  const std::string at12 = date_on(12);
  run("HAWKJ1M", "{Up}{Up}{Up}{Up}{Up}{Up}{Up}B");
  EXPECT_EQ(date_on(5), at12) << s_.dump();
  EXPECT_TRUE(inverse_at(5, 39));
  EXPECT_EQ(date_on(12), "01jun13");
}

TEST_F(TranScreenTest, EachOperationOpensItsScreenAndComesBackToItsPanel) {
  struct Case {
    const char* keys;   // the operation's key and the key that leaves it
    const char* shown;  // what its screen shows
    bool pa;            // the panel it comes back to
  } cases[] = {
      {"SX", "Show-all P&Rs by", true},
      {"TX", "Trim Payments-&-Rates", true},
      {"{Left}BX", "Bulk Delete/Rerate TRANsactions", false},
      {"{Left}C{Esc}", "EScape", false},
      {"{Left}TX", "Trim TRANsactions", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    auto r = run("ADAMR1M", c.keys);
    EXPECT_TRUE(r.script_ended);
    EXPECT_TRUE(s_.showed(c.shown));
    EXPECT_EQ(pa_focus(), c.pa) << s_.dump();
    EXPECT_EQ(tran_focus(), !c.pa);
  }
  // Calculate is offered only on a No-Effect line: elsewhere C rings the bell.
  run("WALKE1N", "{Up}");
  EXPECT_TRUE(s_.row(1).find("No-Effect") != std::string::npos) << s_.dump();
  const int bells = s_.bells();
  run("WALKE1N", "C");
  EXPECT_GT(s_.bells(), bells);
  EXPECT_FALSE(s_.showed("Adding a calculated payment"));
}

TEST_F(TranScreenTest, ATranTableHeldElsewhereIsReportedAndNothingIsWritten) {
  Table held(folder_ / "krevtr.dbf", true, "Held");
  const auto before = lines("ADAMR1", "M");
  EXPECT_THROW(run("ADAMR1M", "{NoKey}{NoKey}{NoKey}{NoKey}{NoKey}{Esc}"), ui::ProgramEnd);
  EXPECT_TRUE(s_.showed("File krevtr index krevtr alias Tr busy/missing.  Any key to retry or Esc."));
  held.close();
  EXPECT_EQ(lines("ADAMR1", "M"), before);
}

}  // namespace
}  // namespace krev::transactions
