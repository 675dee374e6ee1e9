#include "transactions/krev71b_calculate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "transactions/testing.h"

namespace krev::transactions {
namespace {

using table::Table;
using testing::TranScreenTest;

class CalculateTest : public TranScreenTest {
 protected:
  void SetUp() override {
    TranScreenTest::SetUp();
    rates({{"USD", 650000}, {"AUD", 1000000}, {"NZ ", 1250000}});
    // WALKE1 N: two live No-Effect lines on 05jan14 and one the user marked deleted.
    append_line("WALKE1", "N", "20140105", "N", "C", 130.0, "USD");
    append_line("WALKE1", "N", "20140105", "N", "C", 50.0, "XUSD");
    mark_last();
    append_line("WALKE1", "N", "20140105", "N", "O", 30.0, "NZD");
  }
  void rates(std::initializer_list<std::pair<const char*, long long>> entries) {
    RateTable t;
    size_t i = 0;
    for (const auto& [code, micros] : entries) t.entries[i++] = RateEntry{code, micros};
    save_rates(s_.home() / "krev-fac.mem", t);
  }
  void mark_last() {
    s_.app().tables.close_all();
    Table pa(folder_ / "krevpa.dbf", true, "Pa");
    pa.go_bottom();
    pa.delete_record();
  }
  std::string file_text() {
    std::ifstream in(s_.home() / "krev-fac.mem");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(CalculateTest, LiveNoEffectLinesBecomeOnePaymentInTheHomeCurrency) {
  // The last line (NZD, 05jan14) is highlighted. 130.00 USD at 0.65 is 200.00; 30.00 NZD finds
  // NZ at 1.25: 24.00. The marked 50.00 XUSD takes no part.
  auto r = run("WALKE1N", "C");
  EXPECT_TRUE(r.script_ended);
  EXPECT_NE(s_.row(0).find("Adding a calculated payment"), std::string::npos) << s_.dump();
  EXPECT_TRUE(s_.contains("Exchange-rates (home currency is AUD)"));
  EXPECT_NE(s_.row(5).find("05jan14      130.00  N   C   USD    USD        200.00"), std::string::npos)
      << s_.dump();
  EXPECT_NE(s_.row(6).find("NZD    NZ          24.00"), std::string::npos);
  EXPECT_EQ(s_.row(7).find("XUSD"), std::string::npos);
  EXPECT_NE(s_.row(11).find("new payment's calculated amount...........      224.00"),
            std::string::npos);
  EXPECT_NE(s_.row(3).find("AUD"), std::string::npos);  // above the converted amounts
  EXPECT_NE(s_.row(15).find("AUD     1.000000"), std::string::npos);  // sorted by code
  EXPECT_NE(s_.row(16).find("NZ      1.250000"), std::string::npos);
  EXPECT_NE(s_.row(17).find("USD     0.650000"), std::string::npos);

  // X: the entry line offers the payment on the lines' date, R, X and the home currency.
  r = run("WALKE1N", "CX");
  EXPECT_NE(s_.row(24).find("Adding a calculated payment"), std::string::npos) << s_.dump();
  EXPECT_NE(s_.raw_row(21).find("    224.00"), std::string::npos) << s_.dump();
  r = run("WALKE1N", "CX{Enter}{Enter}{Enter}{Enter}{Enter}");
  EXPECT_TRUE(pa_focus()) << s_.dump();
  const auto ls = lines("WALKE1", "N");
  EXPECT_NE(std::find(ls.begin(), ls.end(), "20140105 R X 224.00 AUD   WALKE1"), ls.end());
  EXPECT_NE(std::find(ls.begin(), ls.end(), "*20140105 N C 50.00 XUSD  WALKE1"), ls.end());
}

TEST_F(CalculateTest, EditedAmountsAndRatesAreSavedOnlyWithoutEsc) {
  const auto before = lines("WALKE1", "N");
  const std::string rates_before = file_text();
  // Esc after editing: nothing saved, no payment offered.
  auto r = run("WALKE1N", "CP{Ctrl-Y}260{Enter}{Enter}{Esc}{Esc}");
  EXPECT_TRUE(pa_focus()) << s_.dump();
  EXPECT_EQ(lines("WALKE1", "N"), before);
  EXPECT_EQ(file_text(), rates_before);
  EXPECT_EQ(s_.row(24).find("Adding a calculated payment"), std::string::npos);
  // The same without Esc: the amount is written back and the total follows it (400 + 24).
  r = run("WALKE1N", "CP{Ctrl-Y}260{Enter}{Enter}{Esc}");
  EXPECT_NE(s_.row(11).find("424.00"), std::string::npos) << s_.dump();
  EXPECT_NE(s_.row(5).find("400.00"), std::string::npos);
  r = run("WALKE1N", "CP{Ctrl-Y}260{Enter}{Enter}{Esc}X{Esc}");
  const auto after = lines("WALKE1", "N");
  EXPECT_NE(std::find(after.begin(), after.end(), "20140105 N C 260.00 USD   WALKE1"), after.end());
  // A new rate: USD at 0.5 gives 520.00 + 24.00.
  r = run("WALKE1N", "CE{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}0.5{Enter}{Esc}");
  EXPECT_NE(s_.row(11).find("544.00"), std::string::npos) << s_.dump();
  r = run("WALKE1N", "CE{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}0.5{Enter}{Esc}X{Esc}");
  EXPECT_EQ(load_rates(s_.home() / "krev-fac.mem").find("USD")->micros, 500000);
}

TEST_F(CalculateTest, RefusedValuesRingAndAreEditedAgain) {
  struct Case {
    const char* keys;  // after C
    const char* row;   // the row and text still shown for the entry
  } cases[] = {
      {"EUSD{Enter}", "AUD     1.000000"},               // AUD's code made USD: another has it
      {"E{Enter}{Ctrl-Y}0{Enter}", "AUD     1.000000"},    // a code with a rate of 0
      {"P{Ctrl-Y}0{Enter}{Enter}", "130.00"},             // an amount of 0
      {"P{Enter}U\"D{Enter}", "130.00"},                  // a double quote in the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const int bells = s_.bells();
    auto r = run("WALKE1N", std::string("C") + c.keys + "{Esc}");
    EXPECT_TRUE(r.script_ended);
    EXPECT_GT(s_.bells(), bells);
    EXPECT_TRUE(s_.contains(c.row)) << s_.dump();
    EXPECT_TRUE(s_.contains("Exchange-rates (home currency is AUD)"));
  }
}

TEST_F(CalculateTest, WithoutAHomeCurrencyOrWithTooManyLines) {
  // No entry at 1.000000: "unknown", and the payment's text is blank.
  rates({{"USD", 650000}, {"AUD", 1000001}});
  auto r = run("WALKE1N", "C");
  EXPECT_TRUE(s_.contains("Exchange-rates (home currency is unknown)")) << s_.dump();
  EXPECT_NE(s_.row(6).find("NZD                 0.00"), std::string::npos) << s_.dump();
  r = run("WALKE1N", "CX{Enter}{Enter}{Enter}{Enter}{Enter}");
  const auto ls = lines("WALKE1", "N");
  EXPECT_NE(std::find(ls.begin(), ls.end(), "20140105 R X 200.00       WALKE1"), ls.end());
  // Six live No-Effect lines: no Calculate screen; the entry line opens with 0.00.
  for (int i = 0; i < 4; ++i) append_line("WALKE1", "N", "20140105", "N", "C", 1.0 + i, "EUR" + std::to_string(i));
  r = run("WALKE1N", "{Up}C");  // the payment just added is the last line
  EXPECT_FALSE(s_.showed("Exchange-rates"));
  EXPECT_NE(s_.row(24).find("Adding a calculated payment"), std::string::npos) << s_.dump();
  EXPECT_NE(s_.raw_row(21).find("      0.00"), std::string::npos) << s_.dump();
}

}  // namespace
}  // namespace krev::transactions
