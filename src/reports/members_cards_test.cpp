/*
 * Checks the membership cards at two levels: the expiry date and centring functions with fixed
 * values, then a whole krevrp26 run whose printed pages are read back through pdftotext.
 */
#include "reports/members_cards.h"

#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::member;

TEST(Cards, ExpiryDateOfATypedMonth) {
  Vars v = test::working_vars("20140120");
  v.set("m_dmmy", "20jan14");
  // A typed month stands for its last day, leap years included; blanks fall back to m_dmmy, and an
  // unknown month name gives nullopt.
  EXPECT_EQ(expiry_date(v, "jun05"), "30jun05");
  EXPECT_EQ(expiry_date(v, "feb12"), "29feb12");
  EXPECT_EQ(expiry_date(v, "     "), "20jan14");
  EXPECT_EQ(expiry_date(v, "xyz05"), std::nullopt);
}

TEST(Cards, LinesAreCentredInThirtyColumns) {
  EXPECT_EQ(card_lines("John Smith    ", std::nullopt, "30jun14"),
            (std::vector<std::string>{"John Smith", "", "30jun14"}));
  EXPECT_EQ(card_lines("John Smith", std::make_pair(std::string("Melbourne centre  "), std::string("Australia ")), "30jun14"),
            (std::vector<std::string>{"John Smith", "Melbourne centre", "Australia.  30jun14"}));
  EXPECT_EQ(card_lines("A", std::make_pair(std::string("Geelong"), std::string("   ")), "30jun14")[2], "30jun14");
  // The column is 11 plus half of what the trimmed text leaves of 30: 10 characters leave 20, so
  // 21; 3 leave 27, halved down to 13, so 24.
  EXPECT_EQ(card_column("John Smith    "), 21);
  EXPECT_EQ(card_column(std::string(30, 'x')), 11);
  EXPECT_EQ(card_column("odd"), 24);
}

struct CardsPrint : testing::ReportTest {};

TEST_F(CardsPrint, OneCardAPageAndADefinitionCard) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  members({member("SMITJ1", "John Smith", {{"cen", "ZZQ"}}), member("ADAMR1", "Rosa Adamo")});
  // The key puts ADAMR1 on the first card although SMITJ1 is stored first.
  define(Kind::na, "TST", "Two cards", "", "mcode&");
  extract(Kind::na, "TST");
  const auto pages = print_pages(krevrp26, "jun14C");
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[0], testing::expected({"Rosa Adamo", "30jun14"}));
  EXPECT_EQ(pages[1], testing::expected({"John Smith", "30jun14"}));
  EXPECT_EQ(pages[2], testing::expected({"Two cards", "mcode&", "count 2, on 20jan14, stat-date 01jan14"}));
  EXPECT_EQ(app().vars.text("m_crd_dmmy"), "30jun14");
}

}  // namespace
}  // namespace krev::reports
