/*
 * Checks the text half of the exchange on literal strings, with no screen, table or file involved.
 * Comma-separated text is split into values, rows are laid over a column list, amounts become
 * cents and an outcome becomes its closing lines. These are the pieces step 3 relies on, so each
 * function is called directly and its result compared with a written-out answer. One test feeds
 * generated bytes instead and checks a bound on the size of the result.
 */
#include "reports/sheet_exchange.h"

#include <gtest/gtest.h>

#include <random>

namespace krev::reports {
namespace {

using Lines = std::vector<std::vector<std::string>>;

TEST(CommaSeparated, ValuesAsSpreadsheetProgramsSaveThem) {
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {
      {"a,b,c\r\n1,2,3\r\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
      {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},                               // LF, no last line end
      {"\"x, y\",\"say \"\"hi\"\"\",z\r\n", {{"x, y", "say \"hi\"", "z"}}},  // quotes and commas inside
      {"\"two\r\nlines\",b\r\n", {{"two\r\nlines", "b"}}},                  // a line end inside quotes
      {",,\r\n", {{"", "", ""}}},                                           // three empty values
      {"a\r\n\r\n\r\nb\r\n", {{"a"}, {"b"}}},                               // empty lines left out
      {"\xEF\xBB\xBFnew,old\r\n", {{"new", "old"}}},                        // byte-order mark
      {" lead , trail \r\n", {{" lead ", " trail "}}},                      // blanks kept
      {"\"unclosed,a\r\n", {{"unclosed,a\r\n"}}},                           // to the end, not lost
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_comma_separated(c.text), c.lines) << c.text;
}

TEST(CommaSeparated, AnyBytesAreReadWithoutFailing) {
  // The fixed seed gives the same 2000 texts on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  const std::string alphabet = "ab,\"\r\n \xEF\xBB\xBF\x82";
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    for (int n = static_cast<int>(rng() % 40); n > 0; --n) text += alphabet[rng() % alphabet.size()];
    size_t values = 0;
    for (const auto& l : parse_comma_separated(text)) values += l.size();
    // A further value needs a comma or a line end before it, so n bytes give at most n + 1 values:
    // ",," is two bytes and three values.
    EXPECT_LE(values, text.size() + 1);
  }
}

TEST(SheetText, TheHeaderRowIsLeftOutAndValuesAreCutToTheirColumns) {
  const std::vector<SheetColumn> cols = {{"new_sub", 7}, {"mcode", 6}, {"amt", 10, true}};
  // The header in any letter case, only as the first line.
  auto rows = read_sheet_text("NEW_SUB,MCODE,AMT\r\nABCDEFGH,SMITJ1,45\r\nnew_sub,X\r\n", cols);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].line, 2);
  EXPECT_EQ(rows[0].values, (std::vector<std::string>{"ABCDEFG", "SMITJ1", "45"}));
  EXPECT_EQ(rows[1].line, 3);  // a later line that looks like the header is a row
  // The text has two values for three columns; the missing amt is filled with an empty string so
  // that at() works for every column.
  EXPECT_EQ(rows[1].values, (std::vector<std::string>{"new_sub", "X", ""}));
  // A text saved without its header loses no row; trailing blanks go.
  rows = read_sheet_text("AB   ,SMITJ1,1\r\n", cols);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].line, 1);
  EXPECT_EQ(rows[0].values[0], "AB");
}

TEST(SheetText, AmountsAsSpreadsheetsWriteThem) {
  struct Case {
    const char* text;
    bool ok;
    // Compared only when ok is true; the 0 beside a refused text is a filler. "45.500" passes
    // because its third decimal adds nothing, "45.505" does not.
    long long cents;
  } cases[] = {{"45", true, 4500},      {"45.5", true, 4550},   {"45.50", true, 4550},   {"-3.25", true, -325},
               {"1,234.50", true, 123450}, {"$12.00", true, 1200}, {"(7.10)", true, -710}, {" 0 ", true, 0},
               {"45.500", true, 4550},  {"45.505", false, 0},   {"", false, 0},         {"abc", false, 0},
               {"1.2.3", false, 0},     {".", false, 0},        {".5", true, 50},        {"1e3", false, 0}};
  for (const Case& c : cases) {
    long long cents = 0;
    EXPECT_EQ(parse_amount_cents(c.text, cents), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(cents, c.cents) << c.text;
    }
  }
}

TEST(SheetText, TheOutcomeCountsAndListsEveryRowPassedOver) {
  ExchangeOutcome o;
  o.applied = 1;
  o.unchanged = 12;
  o.passed_over = {{14, "SMITJ1 comm 3", "the N&A's line was changed after the sheet was written"}};
  EXPECT_EQ(outcome_lines(o), (std::vector<std::string>{
                                  "1 row applied, 1 row passed over, 12 rows without a change.", "",
                                  "Rows passed over: the line of the text, the row and why",
                                  "    14  SMITJ1 comm 3",
                                  "          the N&A's line was changed after the sheet was written"}));
  // With nothing passed over the count line stands alone, without the blank line and the heading.
  EXPECT_EQ(outcome_lines(ExchangeOutcome{}).size(), 1u);
}

}  // namespace
}  // namespace krev::reports
