/*
 * Runs the sub exchange through the P&R output menu with scripted keys, while a wait hook plays
 * the user who edits the sheet and saves the text. The fixture fills the P&R table with seven
 * known lines and makes an extract of them. A test then looks at the sheet's cells, the texts
 * shown on the screen and the subs left in the table. The last test checks the layout of the line
 * key by itself.
 */
#include "reports/sub_exchange.h"

#include <gtest/gtest.h>

#include "names/na_table.h"
#include "reports/output_menus.h"
#include "reports/sheet_user.h"
#include "transactions/tran_table.h"

namespace krev::reports {
namespace {

using names::testing::member;
using testing::Cells;

// Repeats the column order of the exchange, whose own enum is local to its source file.
enum { kNewSub, kMcode, kCat, kDmy, kAmt, kEff, kInd, kSub, kYymd, kCcode, kPdiv, kPcode };

struct Line {
  const char *mcode, *cat, *amt, *yymd, *eff, *ind, *sub;
};

class SubExchangeTest : public testing::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // JONEA1 has payments below but no N&A here, which covers a row with empty N&A columns.
    members({member("SMITJ1", "John SMITH", {{"pcode", "3053"}, {"pdiv", "MELB"}}),
             member("BROWP1", "Peter BROWN", {{"ccode", "NZ"}})});
    fresh();
  }
  // Puts table and extract back to the start, so a test can run the exchange several times on the
  // same lines.
  void fresh() {
    ui::kr_close(app());
    lines({{"SMITJ1", "M", "45.00", "20140105", "R", "C", ""},
           {"SMITJ1", "M", "45.00", "20140105", "R", "C", ""},
           {"SMITJ1", "M", "45.00", "20120701", "/", "/", "Year"},
           {"BROWP1", "A", "10.00", "20131215", "R", "Q", "OLD"},      // on or before the freeze date
           {"BROWP1", "A", "15.50", "20140110", "L", "C", "X"},
           {"JONEA1", "F", "20.00", "20140111", "R", "C", "Y"},
           {"JONEA1", "F", "-20.00", "20140112", "R", "C", "Z"}});
    define(Kind::pr, "TST", "All", "", "mcode&");
    // The extract takes all seven lines, the rate line "/" included; it is the sheet that drops
    // it.
    ASSERT_EQ(extract(Kind::pr, "TST"), 7);
  }
  void lines(const std::vector<Line>& rows) {
    table::Table t(folder / "krevpa.dbf", true, "Pa");
    t.open_index({folder / "krevpa.idx"});
    t.zap();
    for (const Line& l : rows)
      t.append({{"mcode", Value(l.mcode)}, {"cat", Value(l.cat)}, {"amt", Value(std::stod(l.amt))},
                {"yymd", Value(l.yymd)}, {"eff", Value(l.eff)}, {"ind", Value(l.ind)}, {"sub", Value(l.sub)},
                {"via", Value(l.mcode)}});
  }
  // Every line's sub in record order.
  std::vector<std::string> subs() {
    std::vector<std::string> out;
    // Opened without an index, so the walk follows the record numbers and subs()[0] is the first
    // line appended.
    table::Table t(folder / "krevpa.dbf", false, "Pa");
    for (t.go_top(); !t.eof(); t.skip()) out.push_back(t.get("sub").text());
    return out;
  }
  test::Session::Result run(const std::string& keys, std::function<void(Cells&)> edit) {
    testing::play_user(app(), "krevsub", std::move(edit));
    // The leading 6 picks this exchange from the menu; the keys after it work the exchange screen.
    // {NoKey} lets a wait pass, in which the hook saves krevsub.csv.
    s.keys("6" + keys);
    return s.run(krevrp87);
  }
  // Changes five of the six rows and leaves Z alone. Rows 5 and 6 are the identical payments,
  // since "MMember" sorts after "AAssociate" and "FFamily".
  static void edit(Cells& c) {
    // The two identical payments get one new value each.
    c[5][kNewSub] = "NEW1";
    c[6][kNewSub] = "NEW2";
    for (auto& r : c) {
      if (r[kSub] == "OLD") r[kNewSub] = "FRZ";        // a frozen line
      if (r[kSub] == "X") r[kNewSub] = "ABCDEFG";      // stored cut to five
      if (r[kSub] == "Y") r[kNewSub] = "YY", r[kAmt] = "21";  // the amount changed too: no line
    }
  }
};

TEST_F(SubExchangeTest, TheSheetHoldsThePaymentLinesSortedByCategoryNameSubDateAndMember) {
  Cells cells;
  auto r = run("1{NoKey}X", [&](Cells& c) { cells = c; });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("1  From    krevpax.dbf"));
  EXPECT_TRUE(s.showed("3  From    krevsub.csv"));
  ASSERT_EQ(cells.size(), 7u);  // the header and six payments: the rate line is left out
  EXPECT_EQ(cells[0], (std::vector<std::string>{"NEW_SUB", "MCODE", "CAT", "DMY", "AMT", "EFF", "IND", "SUB", "YYMD",
                                                "CCODE", "PDIV", "PCODE"}));
  // The amount reads "10" because the helper gives whole numbers without decimals.
  EXPECT_EQ(cells[1], (std::vector<std::string>{"OLD", "BROWP1", "AAssociate", "15dec13", "10", "R", "Q", "OLD",
                                                "20131215", "NZ", "", ""}));
  EXPECT_EQ(cells[2][kSub] + "/" + cells[2][kAmt], "X/15.5");
  EXPECT_EQ(cells[3][kCat] + "/" + cells[3][kSub] + "/" + cells[3][kCcode], "FFamily/Y/");  // no N&A
  EXPECT_EQ(cells[4][kAmt], "-20");
  EXPECT_EQ(cells[5][kCat] + "/" + cells[5][kPdiv] + "/" + cells[5][kPcode], "MMember/MELB/3053");
}

TEST_F(SubExchangeTest, ChangedSubsApplyToTheMatchingLinesAndFrozenLinesOnlyWhenTheUserSaysSo) {
  auto r = run("1{NoKey}3Y{Esc}X", edit);
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("1 P&R is frozen!  Do you want to proceed anyway?")) << s.dump();
  // Applied are NEW1, NEW2, FRZ and ABCDEFG; passed over is Y, whose amount of 21 matches no line;
  // unchanged is Z.
  EXPECT_TRUE(s.showed("4 rows applied, 1 row passed over, 1 row without a change.")) << s.dump();
  EXPECT_TRUE(s.showed("JONEA1 F 11jan14 21"));
  EXPECT_EQ(subs(), (std::vector<std::string>{"NEW1 ", "NEW2 ", "Year ", "FRZ  ", "ABCDE", "Y    ", "Z    "}));
  // The P&R index follows the new values.
  table::Table pa(folder / "krevpa.dbf", false, "Pa");
  pa.open_index({folder / "krevpa.idx"});
  // The index key ends in the sub, so finding NEW2 shows that the index was updated with the
  // record. Record 2 shows that the second of two identical rows took the second line.
  EXPECT_TRUE(pa.seek(Value("SMITJ1M20140105RCNEW2 ")));
  EXPECT_EQ(pa.recno(), 2);
  EXPECT_FALSE(fs::exists(folder / "krevsub.xls"));
  EXPECT_FALSE(fs::exists(folder / "krevsub.csv"));
}

TEST_F(SubExchangeTest, FrozenLinesRefusedAtThePromptArePassedOverAndListed) {
  // Three ways of not saying yes, all with the same result.
  for (const char* answer : {"N", "{Enter}", "{Esc}"}) {
    fresh();
    auto r = run(std::string("1{NoKey}3") + answer + "{Esc}X", edit);
    ASSERT_TRUE(r.finished) << s.dump();
    // Against the run answered Y, the FRZ row moves from applied to passed over, and OLD stays in
    // the table.
    EXPECT_TRUE(s.showed("3 rows applied, 2 rows passed over, 1 row without a change.")) << answer << s.dump();
    EXPECT_TRUE(s.showed("BROWP1 A 15dec13 10"));
    EXPECT_TRUE(s.showed("dated on or before the P&R-freeze date 31dec13"));
    EXPECT_EQ(subs(), (std::vector<std::string>{"NEW1 ", "NEW2 ", "Year ", "OLD  ", "ABCDE", "Y    ", "Z    "}));
  }
}

TEST_F(SubExchangeTest, WithoutFrozenLinesNothingIsAsked) {
  // Row 2 is the payment with sub X, dated 20140110 and so after the freeze date; it is the fifth
  // record, hence subs()[4].
  auto r = run("1{NoKey}3{Esc}X", [](Cells& c) { c[2][kNewSub] = "Q"; });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_FALSE(s.showed("frozen"));
  EXPECT_EQ(subs()[4], "Q    ");
}

TEST(PrLineKey, MemberCategoryDateAmountEffectKindAndSub) {
  EXPECT_EQ(pr_line_key("SMITJ1", 'M', "20140105", 4500, 'R', 'C', "AB"), "SMITJ1M20140105     45.00RCAB   ");
  // A short code is padded to six, a long sub cut to five, and an amount under one unit keeps its
  // minus sign and its zeros.
  EXPECT_EQ(pr_line_key("AB", 'A', "20140105", -5, 'L', 'Q', "ABCDEFG"), "AB    A20140105     -0.05LQABCDE");
}

}  // namespace
}  // namespace krev::reports
