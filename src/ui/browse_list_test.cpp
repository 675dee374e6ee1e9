/*
 * Checks parse_browse_list on text alone, with no table open: one long list that uses the column
 * and row clauses together, a blank list, and lists that must be refused.
 */
#include "ui/browse_list.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace krev::ui {
namespace {

TEST(BrowseList, TakesApartColumnsClausesAndRowClauses) {
  BrowseList l = parse_browse_list(
      "c_pat :H=[FORMAT]:15:F:V=kr_comm2(\"c_pat\"), TrunkAcc:H=[TRUNK]:6:F:V=kr_comm2(\"TrunkAcc\"),"
      " count:H=[count]:R:6, odd:H=[?]:R:2, pd = iif(via == mcode, space(6), via):H=[  payer, x:y]:P=[!!9999]"
      " Valid :F kr_comm2(\"Record\") when left(note, 1) # \"P\"");
  ASSERT_EQ(l.columns.size(), 5u);
  EXPECT_EQ(l.columns[0].name, "c_pat");
  EXPECT_EQ(l.columns[0].heading, "FORMAT");
  EXPECT_EQ(l.columns[0].width, 15);
  EXPECT_TRUE(l.columns[0].forced);
  EXPECT_EQ(l.columns[0].check, "kr_comm2(\"c_pat\")");
  EXPECT_TRUE(l.columns[2].read_only);
  EXPECT_EQ(l.columns[3].heading, "?");
  EXPECT_EQ(l.columns[4].name, "pd");
  EXPECT_EQ(l.columns[4].expression, "iif(via == mcode, space(6), via)");
  // The blanks, comma and colon inside the brackets belong to the heading and split nothing.
  EXPECT_EQ(l.columns[4].heading, "  payer, x:y");
  EXPECT_EQ(l.columns[4].picture, "!!9999");
  EXPECT_EQ(l.row_check, "kr_comm2(\"Record\")");
  EXPECT_TRUE(l.row_forced);
  EXPECT_EQ(l.when, "left(note, 1) # \"P\"");

  EXPECT_TRUE(parse_browse_list("  ").columns.empty());
  // In order: an unknown clause, an empty entry, a width below 1, a missing expression, a row
  // check without text, and a name starting with a digit.
  for (const char* bad : {"mcode:Q", "mcode,,note", "mcode:0", "x =", "mcode Valid", "1abc"})
    EXPECT_THROW(parse_browse_list(bad), std::invalid_argument) << bad;
}

}  // namespace
}  // namespace krev::ui
