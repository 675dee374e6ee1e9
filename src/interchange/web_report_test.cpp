/*
 * Checks the masking by itself and then through the rows of a format 4 report, which has both
 * number columns. The expected cells are found by heading, so the checks also prove that headings
 * and values line up.
 */
#include "interchange/web_report.h"

#include <gtest/gtest.h>

namespace krev::interchange {
namespace {

TEST(WebReport, NumbersAreMaskedButForTheirLastFour) {
  const struct { std::string in, out; } cases[] = {
      {"4111111111111111   ", "************1111"},
      {"12345", "*2345"},
      {"1234", "1234"},
      {"12", "12"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_number(c.in), c.out) << c.in;
}

TEST(WebReport, RowsFollowTheFormatsColumns) {
  const std::vector<WebLine> lines = {
      {{"unq_id", "AA001"}, {"mcode", "SMITJ1"}, {"cc_num", "4111111111111111"},
       {"dd_ac_num", "000123456789  "}, {"cc_name", "J SMITH   "}, {"errors", "OK. Added."}},
  };
  const auto rows = web_report_rows('4', lines);
  ASSERT_EQ(rows.size(), 2u);
  const auto& head = rows[0];
  // Looks a value up by its heading. "(no column)" keeps a missing column apart from an empty
  // cell, which the phone check below depends on.
  auto col = [&](const std::string& name) {
    for (size_t i = 0; i < head.size(); ++i)
      if (head[i] == name) return rows[1][i];
    return std::string("(no column)");
  };
  // Fails when a column is added to or dropped from format 4.
  EXPECT_EQ(head.size(), 24u);
  EXPECT_EQ(head.front(), "unq_id");
  EXPECT_EQ(head.back(), "errors");
  EXPECT_EQ(col("cc_num"), "************1111");
  EXPECT_EQ(col("dd_ac_num"), "********6789");
  EXPECT_EQ(col("cc_name"), "J SMITH");
  EXPECT_EQ(col("phone"), "");
  // No column of any format carries a card's security code.
  for (char f : std::string("123456"))
    for (const std::string& c : web_report_columns(f)) EXPECT_EQ(c.find("cvv"), std::string::npos);
  // A run without lines still gets its heading row.
  EXPECT_EQ(web_report_rows('1', {})[0],
            (std::vector<std::string>{"action", "mcode", "name", "email", "ccode", "state",
                                      "pcode", "phone", "errors"}));
  EXPECT_TRUE(web_report_columns('7').empty());
}

}  // namespace
}  // namespace krev::interchange
