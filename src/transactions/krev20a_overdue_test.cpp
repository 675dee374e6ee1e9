/*
 * Checks the overdue report at three levels: groups and totals from hand-made TRANs, text lines
 * measured against their heads, and a keyboard run through the screen that ends in a PDF. The last
 * test adds up the TRAN table itself before the run and compares its sums with the printed TOTALS
 * line, so the report is not measured by its own grouping code. It needs pdftotext and is skipped
 * without it.
 */
#include "transactions/krev20a_overdue.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "output/print_files.h"
#include "transactions/testing.h"

namespace krev::transactions {
namespace {

using table::Table;
using testing::TranScreenTest;

// Each entry is an asterisk, the category letter and the name. The expected lines show the letter
// kept in front, as in "MMember".
const char* kCats = "*AAssociate*BBenefactor*FFamily*LLife*MMember*NNewsletter*PPatron*RReciprocal*SStudent*";

TEST(OverdueGroups, EachCategoryRateAndPeriodIsOneLine) {
  std::vector<OverdueTran> trans;
  // Three of the 25 owe 120.00 each, which gives the group's owing of 3 and due of 360.00.
  for (int i = 0; i < 25; ++i) trans.push_back({'M', 12000, 12, i < 3 ? 12000 : 0});
  trans.push_back({'M', 0, 12, 0});        // without a rate line
  trans.push_back({'M', 0, 12, 4500});     // deleted, owing
  trans.push_back({'L', 0, 0, -3000});     // AdHoc with a credit
  trans.push_back({'L', 0, 0, 5000});      // and a debt
  trans.push_back({'F', 7000, 12, 0});     // paid up
  trans.push_back({'M', 400, 1, 0});
  const std::vector<OverdueGroup> g = overdue_groups(trans);
  // Nine kinds of input would be wrong here: the two M records at rate 0 share a group, and so do
  // the two L records. Stopping on another size also keeps the loop below inside want.
  ASSERT_EQ(g.size(), 5u);
  struct Want {
    char cat;
    Cents rate;
    int per;
    long trans;
    Cents monthly;
    long owing;
    Cents due;
  } want[] = {
      {'F', 7000, 12, 1, 583, 0, 0},          // 70.00 / 12 = 5.833 -> 5.83
      {'L', 0, 0, 2, 0, 1, 2000},             // AdHoc: -30.00 and 50.00
      {'M', 0, 12, 2, 0, 1, 4500},            // "deleted"
      {'M', 400, 1, 1, 400, 0, 0},            // the rate as right-aligned text: 4.00 before 120.00
      {'M', 12000, 12, 25, 25000, 3, 36000},  // 120.00 x 25 / 12 = 250.00
  };
  for (size_t i = 0; i < g.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g[i].cat, want[i].cat);
    EXPECT_EQ(g[i].rate, want[i].rate);
    EXPECT_EQ(g[i].per, want[i].per);
    EXPECT_EQ(g[i].trans, want[i].trans);
    EXPECT_EQ(g[i].monthly, want[i].monthly);
    EXPECT_EQ(g[i].owing, want[i].owing);
    EXPECT_EQ(g[i].due, want[i].due);
  }
  const OverdueGroup t = overdue_totals(g);
  EXPECT_EQ(t.trans, 31);
  // Adds the rounded group figures; the two groups at rate 0 add nothing.
  EXPECT_EQ(t.monthly, 583 + 400 + 25000);
  EXPECT_EQ(t.owing, 5);
  EXPECT_EQ(t.due, 2000 + 4500 + 36000);
}

TEST(OverdueGroups, LinesStandUnderTheirHeads) {
  const std::string heads = overdue_heads();
  // Each figure ends where its head ends.
  auto end_of = [&](const std::string& head, size_t from = 0) { return heads.find(head, from) + head.size(); };
  const std::string line = overdue_line(kCats, {'M', 12000, 12, 25, 25000, 3, 36000});
  EXPECT_EQ(line, "MMember             120.00  Year 12m      25       250.00       3       360.00");
  // Adding the text's length gives the position just past its last character, which is what end_of
  // returns for a head.
  EXPECT_EQ(line.find("120.00") + 6, end_of("Rate"));
  EXPECT_EQ(line.find("Year"), heads.find("Per"));
  EXPECT_EQ(line.find("    25 ") + 6, end_of("Num"));
  EXPECT_EQ(line.find("250.00") + 6, end_of("Mthly_Tot"));
  // "Num" occurs twice in the heads, so the search for the second starts after Mthly_Tot.
  EXPECT_EQ(line.find("      3 ") + 7, end_of("Num", end_of("Mthly_Tot")));
  EXPECT_EQ(line.find("360.00") + 6, end_of("Overdues"));
  EXPECT_EQ(overdue_line(kCats, {'L', 0, 0, 2, 0, 1, 2000}),
            "LLife                 0.00  AdHoc 0m       2         0.00       1        20.00");
  // Column 26 follows the 13-wide name and the 13-wide rate; the ten characters are the two-blank
  // gap and the eight-wide period text.
  EXPECT_EQ(overdue_line(kCats, {'M', 0, 12, 2, 0, 1, 4500}).substr(26, 10), "  deleted ");
  EXPECT_EQ(overdue_totals_line({' ', 0, 0, 31, 25983, 5, 42500}),
            "TOTALS                                    31       259.83       5       425.00");
  // The rule lies under the heads.
  const std::string rule = overdue_rules();
  EXPECT_EQ(rule[heads.find("Category")], '\xC4');
  EXPECT_EQ(rule[heads.find("Category") + 8], ' ');
}

// Returns what the command writes to standard output, or an empty string when it cannot be
// started.
std::string run_output(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

std::string money(Cents c) {
  return trim(amount_picture(c, "99,999,999.99"));
}

TEST_F(TranScreenTest, TheOverdueReportPrintsToAPdfWhoseTotalsAreTheTables) {
  if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "no pdftotext";
  const std::string sock = (s_.home().parent_path() / "nobody.sock").string();
  // Points the CUPS client at this socket path for the run; passing nullptr afterwards returns it
  // to its default server.
  cupsSetServer(sock.c_str());
  Array font = Array::one(9);
  const Value f[] = {"DejaVu Sans Mono", "B", 12.0, "DejaVu Sans Mono", "N", 9.0,
                     "DejaVu Sans Mono", "N", 8.0};
  // The array counts from 1, the C++ list from 0.
  for (int i = 0; i < 9; ++i) font.at(i + 1) = f[i];
  s_.app().vars.set("m_font", Value(font));
  s_.app().vars.set("m_pr_grf", Value(output::kScreenGlyphs));

  // The sums straight from the TRAN table.
  long n = 0, owing = 0;
  Cents due = 0, monthly = 0;
  {
    // The inner block closes this handle before the run opens the same table.
    Table tr(folder_ / "krevtr.dbf", false, "Tr");
    std::map<std::tuple<std::string, Cents, int>, long> groups;
    for (tr.go_top(); !tr.eof(); tr.skip(1)) {
      ++n;
      const Cents d = field_cents(tr, "tot_due");
      due += d;
      owing += d > 0;
      // Grouped by values rather than by the report's text key, which keeps the expectation
      // independent of group_key.
      ++groups[{tr.get("cat").text(), field_cents(tr, "rate"), static_cast<int>(tr.get("per").number())}];
    }
    for (const auto& [k, count] : groups) {
      const int per = std::get<2>(k) == 0 ? 1 : std::get<2>(k);
      const long long x = std::get<1>(k) * count;
      // Adding half the divisor rounds as monthly_total does for these amounts: (7000 + 6) / 12 is
      // 583.
      monthly += (x + per / 2) / per;  // amounts are not negative: halves up
    }
  }
  // Set before the run because open() takes its filter from m_par_tr; m_par_tr_v is the caption
  // drawn on row 0.
  s_.app().vars.set("m_par_tr", std::string("cat = \"M\""));
  s_.app().vars.set("m_par_tr_v", std::string("14 TRANs: cat = \"M\""));
  // Left goes from the P&R panel to the TRAN panel, where O starts the report; the remaining keys
  // answer the printing steps.
  auto r = run("KELLS1M", "{Left}OP{Enter}{Enter}");
  cupsSetServer(nullptr);
  EXPECT_TRUE(r.script_ended);
  // Back on the TRAN shown, with its filter.
  EXPECT_TRUE(tran_focus()) << s_.dump();
  EXPECT_NE(s_.row(6).find("KELLS1"), std::string::npos);
  EXPECT_NE(s_.row(0).find("14 TRANs: cat = \"M\""), std::string::npos);
  const fs::path pdf = folder_ / (s_.app().vars.text("m_pr_file") + ".pdf");
  ASSERT_TRUE(fs::exists(pdf)) << s_.dump();
  const std::string text = run_output("pdftotext -layout '" + pdf.string() + "' -");
  EXPECT_NE(text.find("Overdue TRANsactions"), std::string::npos) << text;
  EXPECT_NE(text.find("Mthly_Tot"), std::string::npos);
  EXPECT_NE(text.find("Parvane Inc"), std::string::npos);
  // The TOTALS line: every TRAN, not only those of the filter.
  const size_t at = text.find("TOTALS");
  ASSERT_NE(at, std::string::npos) << text;
  std::string totals = text.substr(at, text.find('\n', at) - at);
  char want[128];
  std::snprintf(want, sizeof want, "TOTALS %ld %s %ld %s", n, money(monthly).c_str(), owing,
                money(due).c_str());
  // Drops blanks at the start and after a newline and shortens other runs to one, so the
  // comparison does not depend on the column spacing of the extracted text.
  auto squeeze = [](const std::string& t) {
    std::string out;
    for (char c : t)
      if (c != ' ' || (!out.empty() && out.back() != ' ' && out.back() != '\n')) out += c;
    return out;
  };
  std::string squeezed = squeeze(totals);
  while (!squeezed.empty() && squeezed.back() == ' ') squeezed.pop_back();
  EXPECT_EQ(squeezed, want) << text;
  // The ten members at 45.00 a year make one line; VUKOM1 falls into the category's "deleted".
  EXPECT_NE(squeeze(text).find("MMember 45.00 Year 12m 10 37.50"), std::string::npos) << text;
  // One record at rate 0 that still owes 26.25: the monthly total is 0.00 while the owing count is
  // 1.
  EXPECT_NE(squeeze(text).find("MMember 0.00 deleted 1 0.00 1 26.25"), std::string::npos) << text;
}

}  // namespace
}  // namespace krev::transactions
