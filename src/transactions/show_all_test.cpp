#include "transactions/show_all.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "transactions/testing.h"

namespace krev::transactions {
namespace {

using table::Table;
using testing::TranScreenTest;

PaLine line(const char* cat, const char* yymd, const char* eff, const char* ind, Cents amt,
            const char* sub = "     ", const char* via = "      ") {
  PaLine l;
  l.mcode = "ADAMR1";
  l.cat = cat;
  l.yymd = yymd;
  l.eff = eff;
  l.ind = ind;
  l.amt = amt;
  l.sub = sub;
  l.via = via;
  return l;
}

std::vector<Cents> amounts(const std::vector<PaLine>& ls) {
  std::vector<Cents> out;
  for (const PaLine& l : ls) out.push_back(l.amt);
  return out;
}

TEST(ShowAllOrder, AmountsSortAsNumbersAndEachOrderTakesItsFields) {
  std::vector<PaLine> ls = {line("M", "20130101", "R", "C", 1000), line("M", "20130102", "R", "C", -300),
                            line("B", "20130103", "R", "C", -3000), line("M", "20130104", "R", "C", 500),
                            line("M", "20120101", "/", "/", 4500, "Year ")};
  auto by = [&](char k) {
    std::vector<PaLine> c = ls;
    show_all_order(c, k);
    return amounts(c);
  };
  EXPECT_EQ(by('A'), (std::vector<Cents>{-3000, -300, 500, 1000, 4500}));
  EXPECT_EQ(by('C'), (std::vector<Cents>{-3000, 4500, 1000, -300, 500}));   // B first, then by date
  EXPECT_EQ(by('D'), (std::vector<Cents>{4500, 1000, -300, -3000, 500}));
  EXPECT_EQ(by('E'), (std::vector<Cents>{4500, -3000, -300, 500, 1000}));   // "/" before "R", then amount
  // Via: the member's own lines (blank payer) first, then by payer.
  ls[1].via = "TAYLJ1";
  ls[0].via = "FORDW1";
  EXPECT_EQ(by('V'), (std::vector<Cents>{4500, -3000, 500, 1000, -300}));
  EXPECT_EQ(show_all_heading('V'), "via + dmy + ind + str(amt,12,2)");
  EXPECT_EQ(show_all_heading('Q'), "");
}

TEST_F(TranScreenTest, ShowAllListsEveryCategoryOfTheMemberAndTotalsTheTags) {
  // CHENL1 has three M lines and two B lines; sorted by category the B lines come first.
  auto r = run("CHENL1M", "SC");
  EXPECT_TRUE(r.script_ended);
  EXPECT_NE(s_.row(0).find("P&Rs SEQUENCED ON cat + dmy + eff + ind + sub + str(amt,12,2)"),
            std::string::npos)
      << s_.dump();
  EXPECT_NE(s_.row(4).find("BBenefactor   01jun13       100.00  /   /  Year"), std::string::npos)
      << s_.dump();
  EXPECT_NE(s_.row(4).find("1 of 5"), std::string::npos);
  EXPECT_NE(s_.row(8).find("MMember       01oct13        45.00  R   P"), std::string::npos);
  EXPECT_EQ(s_.row(9).substr(0, 20), std::string(20, ' '));
  EXPECT_TRUE(inverse_at(4, 10));  // the top line of the window is highlighted
  EXPECT_NE(s_.row(21).find("Tagged Total"), std::string::npos);
  // The legend names the centre that a payment's text gives, ending at column 58.
  r = run("CHENL1M", "SC{Down}");
  EXPECT_NE(s_.row(1).find("Melbourne dance centre Payment"), std::string::npos) << s_.dump();
  EXPECT_EQ(s_.row(1).find_last_not_of(' '), 58u);

  // Tagging 10.00 and -3.00 gives 7.00; untagging the first leaves -3.00.
  append_line("ADAMR1", "M", "20131201", "R", "C", 10.0);
  append_line("ADAMR1", "M", "20131202", "R", "C", -3.0);
  r = run("ADAMR1M", "SD{Down}{Down}{Down}T{Down}T");
  EXPECT_NE(s_.row(21).find("           7.00"), std::string::npos) << s_.dump();
  EXPECT_NE(s_.row(7).find(" T "), std::string::npos);
  EXPECT_NE(s_.row(8).find(" T "), std::string::npos);
  EXPECT_NE(s_.row(1).find("Regular, Cash Refund"), std::string::npos) << s_.dump();
  r = run("ADAMR1M", "SD{Down}{Down}{Down}T{Down}T{Up}T");
  EXPECT_NE(s_.row(21).find("          -3.00"), std::string::npos) << s_.dump();
  EXPECT_EQ(s_.row(7).substr(0, 3), "   ");
  // X ends the list with the P&R focus.
  r = run("ADAMR1M", "SD{Down}TX");
  EXPECT_TRUE(pa_focus()) << s_.dump();
  EXPECT_NE(s_.row(0).find("TRANs and P&Rs"), std::string::npos);
}

TEST_F(TranScreenTest, ShowAllScrollsSixteenRowsAndLeavesOutMarkedLines) {
  for (int d = 1; d <= 20; ++d) {
    char yymd[9];
    std::snprintf(yymd, sizeof yymd, "201311%02d", d);
    append_line("KELLS1", "M", yymd, "N", "C", d);
  }
  // Mark one: it is not listed.
  s_.app().tables.close_all();
  {
    Table pa(folder_ / "krevpa.dbf", true, "Pa");
    pa.go_bottom();
    pa.delete_record();
  }
  // 3 lines of KELLS1 + 19 live ones = 22; the window starts with the last 16 (7 to 22).
  auto r = run("KELLS1M", "SA");
  EXPECT_NE(s_.row(4).find("7 of 22"), std::string::npos) << s_.dump();
  EXPECT_NE(s_.row(19).find("22 of 22"), std::string::npos);
  r = run("KELLS1M", "SA{PgUp}");
  EXPECT_NE(s_.row(4).find("1 of 22"), std::string::npos) << s_.dump();
  r = run("KELLS1M", "SA{PgUp}{PgDn}{PgDn}");
  EXPECT_NE(s_.row(4).find("16 of 22"), std::string::npos) << s_.dump();
  EXPECT_EQ(s_.row(11).substr(0, 10), std::string(10, ' '));  // rows below the last are cleared
}

}  // namespace
}  // namespace krev::transactions
