/*
 * Checks the layouts, code tables and small rules of the records module against literal values,
 * with no fixture or shared state, so the tests can run in any order. Where two functions mirror
 * each other, as with periods or states, one table of cases drives them all, so a change to one
 * that is not matched in the others fails here. The values outside the tables cover the edges:
 * unknown letters, blanks, cut texts and limits.
 */
#include "transactions/records.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace krev::transactions {
namespace {

// Flattens a structure to one string so that a moved, renamed or resized field shows up in a
// single comparison. Decimals are written only when not 0, and each field ends in a comma, the
// last included: an amount of ten with two decimals reads "AMT N10.2,".
std::string layout(const table::Structure& s) {
  std::string out;
  for (const table::Field& f : s) {
    out += f.name + " " + f.type + std::to_string(f.len);
    if (f.dec) out += "." + std::to_string(f.dec);
    out += ",";
  }
  return out;
}

// Field order is part of what is compared, so inserting or swapping a field means changing these
// strings as well.
TEST(Records, LayoutsInFieldOrder) {
  EXPECT_EQ(layout(tran_structure()),
            "MCODE C6,CAT C1,COPIES N1,PATRON C6,RATE N10.2,PER N2,FROM_YYMD C8,PD_TO_YYMD C8,"
            "TOT_DUE N10.2,STAT C2,TOT_AMT N11.2,CC_DD C2,AOK C1,CCODE C2,STATE C3,PCODE C8,"
            "PDIV C4,COMMS C7,FLAGS C30,CEN C3,");
  EXPECT_EQ(layout(pa_structure()),
            "MCODE C6,CAT C1,AMT N10.2,YYMD C8,DMY C7,EFF C1,IND C1,SUB C5,VIA C6,");
}

TEST(Records, PeriodsBothWays) {
  struct Case {
    int months;
    char letter;
    const char* name;
  };
  const Case cases[] = {{0, 'A', "AdHoc"}, {1, 'M', "Month"}, {3, 'Q', "Qyear"},
                        {6, 'H', "Hyear"}, {12, 'Y', "Year "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(period_name(c.months), c.name);
    EXPECT_EQ(period_letter(c.months), c.letter);
    EXPECT_EQ(period_name(std::string(1, c.letter)), c.name);
    // The name goes back to its months by its first letter. For "AdHoc" the expected 0 is also
    // what an unknown letter gives, so this row cannot tell the two apart.
    EXPECT_EQ(period_months(c.name), c.months);
  }
  EXPECT_EQ(period_name(" q"), "Qyear");
  EXPECT_EQ(period_name("a"), "AdHoc");
  EXPECT_EQ(period_name("Zyear"), "     ");
  EXPECT_EQ(period_name(2), "     ");
  EXPECT_EQ(period_months("year"), 12);
  EXPECT_EQ(period_months("Zyear"), 0);
  EXPECT_EQ(period_months("."), 0);
  EXPECT_EQ(period_months(""), 0);
  EXPECT_EQ(period_letter(2), '.');
}

TEST(Records, CategoryNames) {
  const std::string cats = "*AAdults*BBooks and more*FFriends*";
  // The 13 characters include the category letter itself, which leaves 12 for the rest of the
  // name.
  EXPECT_EQ(category_name(cats, 'A'), "AAdults      ");
  EXPECT_EQ(category_name(cats, 'B'), "BBooks and mo");
  EXPECT_EQ(category_name(cats, 'F'), "FFriends     ");
  EXPECT_EQ(category_name(cats, 'L'), std::string(13, ' '));  // not named
  EXPECT_EQ(category_name(cats, ' '), std::string(13, ' '));
  EXPECT_EQ(category_name(cats, 'X'), std::string(13, ' '));  // not one of the nine
  EXPECT_EQ(category_name("*AAdults", 'A'), "AAdults      ");  // no closing star
  EXPECT_TRUE(is_category('S'));
  EXPECT_FALSE(is_category('C'));
}

TEST(Records, CodeNames) {
  EXPECT_EQ(effect_name('R'), "Regular");
  EXPECT_EQ(effect_name('L'), "Low-Effect");
  EXPECT_EQ(effect_name('N'), "No-Effect");
  EXPECT_EQ(effect_name('/'), "Rate");
  EXPECT_EQ(effect_name('Q'), "");
  EXPECT_EQ(kind_name('H'), "cHeque");
  EXPECT_EQ(kind_name('X'), "X-calc");
  EXPECT_EQ(kind_name('/'), "");
  EXPECT_EQ(kind_name('Z'), "Z");
}

TEST(Records, PaymentText) {
  // "HocMo" is no period name but spans the join of AdHoc and Month in the searched run, so it is
  // blanked too. The empty text matches nothing and comes out blank through padding alone.
  for (const char* typed : {"Month", "Year", "HocMo", "Year ", "  Month", "", "MONTH", "month",
                            "HOCMO", "qYeAr"}) {
    SCOPED_TRACE(typed);
    EXPECT_EQ(payment_text(typed), "     ");
  }
  EXPECT_EQ(payment_text("  AUD"), "AUD  ");
  EXPECT_EQ(payment_text("MNTH"), "MNTH ");  // not a run of the period names
  // The cut to five characters drops what follows the colon, so a centre code typed after a longer
  // word is lost in the stored text.
  EXPECT_EQ(payment_text("gift:XYZ"), "gift:");
  EXPECT_EQ(text_centre_code("g:12"), " 12");
  EXPECT_EQ(text_centre_code("ABCDE"), "CDE");
  // A colon rules out the last-three-characters reading even when only blanks follow it, so "AB"
  // is not taken as the code.
  EXPECT_EQ(text_centre_code("AB:  "), "   ");
  EXPECT_EQ(text_centre_code("x7:"), "   ");
}

TEST(Records, StatusAndStates) {
  EXPECT_EQ(status_text(0), "+0");
  EXPECT_EQ(status_text(-3), "-3");
  EXPECT_EQ(status_text(12), "+9");
  EXPECT_EQ(status_text(-40), "-9");
  struct Case {
    const char* stat;
    Cents due;
    TranState state;
    const char* text;
    bool live;
  };
  // The second row has a bill below 0 yet is not overpaid, because a non-blank status outranks the
  // bill. Only the last row, with blank status and zero bill, is not live.
  const Case cases[] = {
      {"-2", 0, TranState::Status, "", true},
      {"+0", -500, TranState::Status, "", true},
      {"  ", 100, TranState::DeletedOwing, "DELETED owing", true},
      {"  ", -100, TranState::DeletedOverpaid, "DELETED overpaid", true},
      {"  ", 0, TranState::Deleted, "DELETED", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stat) + " " + std::to_string(c.due));
    EXPECT_EQ(tran_state(c.stat, c.due), c.state);
    EXPECT_EQ(state_text(c.state), c.text);
    EXPECT_EQ(is_live(c.stat, c.due), c.live);
  }
}

TEST(Records, FreezeDate) {
  // The freeze date itself is frozen; the first free day is the one after it.
  EXPECT_TRUE(is_frozen("20240101", "20240101"));
  EXPECT_TRUE(is_frozen("20231231", "20240101"));
  EXPECT_FALSE(is_frozen("20240102", "20240101"));
  EXPECT_FALSE(is_frozen("20240102", "        "));
  EXPECT_FALSE(is_frozen("20240102", ""));
}

}  // namespace
}  // namespace krev::transactions
