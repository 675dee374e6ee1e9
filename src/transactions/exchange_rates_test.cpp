#include "transactions/exchange_rates.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/settings/mem_file.h"

namespace krev::transactions {
namespace {

namespace fs = std::filesystem;

RateTable table_of(std::initializer_list<std::pair<const char*, long long>> entries) {
  RateTable t;
  size_t i = 0;
  for (const auto& [code, micros] : entries) {
    t.entries[i].code = code;
    t.entries[i].micros = micros;
    ++i;
  }
  return t;
}

TEST(ExchangeRates, ALineFindsItsCurrencyAndConvertsExactly) {
  // Empty entries (blank code, rate 0) stay in the table: a text of blanks must not match them.
  const RateTable t = table_of({{"   ", 0}, {"USD", 650000}, {"AUD", 1000000}, {"NZ ", 1250000},
                                {"GBP", 333333}, {"EUR", 600000}});
  struct Case {
    const char* sub;
    const char* code;  // "" for none
    Cents amt, converted;
  } cases[] = {
      {"USD  ", "USD", 13000, 20000},   // 130.00 at 0.65 is 200.00
      {"XUSD ", "USD", 13000, 20000},   // found from position 2
      {"  USD", "USD", 6500, 10000},    // from position 3
      {"NZ   ", "NZ ", 12500, 10000},   // a two-letter code stored with a trailing blank
      {"ANZ  ", "NZ ", 2500, 2000},     // two letters followed by a blank from position 2
      {"NZD  ", "NZ ", 3000, 2400},     // no NZD entry: the piece NZ with a blank added finds NZ
      {"     ", "", 3000, 0},           // blanks match no empty entry
      {"CHF  ", "", 3000, 0},
      {"GBP  ", "GBP", 100, 300},       // 1.00 / 0.333333 = 3.00000300... -> 3.00
      {"GBP  ", "GBP", 5, 15},          // 0.05 / 0.333333 = 0.150000150 -> 0.15
      {"EUR  ", "EUR", 9, 15},          // 0.09 / 0.6 = 0.15 exactly
      {"EUR  ", "EUR", 3, 5},           // 0.03 / 0.6 = 0.05
      {"EUR  ", "EUR", 1, 2},           // 0.01 / 0.6 = 0.01666... -> 0.02
      {"USD  ", "USD", 13, 20},         // 0.13 / 0.65 = 0.20
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sub);
    const RateEntry* e = find_currency(t, c.sub);
    EXPECT_EQ(e ? e->code : std::string(), std::string(c.code));
    EXPECT_EQ(e ? convert(c.amt, e->micros) : 0, c.converted);
  }
  // Halves go away from zero, and nothing is lost to binary fractions on the way.
  EXPECT_EQ(convert(1, 2000000), 1);        // 0.005 -> 0.01
  EXPECT_EQ(convert(-1, 2000000), -1);
  EXPECT_EQ(convert(999999999, 1), 999999999000000LL);
  EXPECT_EQ(convert(100, 0), 0);
}

TEST(ExchangeRates, SortingPutsEmptyEntriesLastAndFindsTheHomeCurrency) {
  RateTable t = table_of({{"   ", 0}, {"USD", 650000}, {"EUR", 1000000}, {"AUD", 1000000}, {"   ", 0},
                          {"NZ ", 1250000}});
  t.sort();
  EXPECT_EQ(t.entries[0].code, "AUD");
  EXPECT_EQ(t.entries[1].code, "EUR");
  EXPECT_EQ(t.entries[2].code, "NZ ");
  EXPECT_EQ(t.entries[3].code, "USD");
  EXPECT_EQ(t.entries[3].micros, 650000);  // the rate stays with its code
  EXPECT_TRUE(t.entries[4].empty());
  EXPECT_TRUE(t.entries[20].empty());
  EXPECT_EQ(t.home(), "AUD");  // the first at exactly 1.000000 in code order
  t.entries[0].micros = 1000001;
  t.entries[1].micros = 999999;
  EXPECT_EQ(t.home(), "");
}

TEST(ExchangeRates, AnEntryStandsOnlyWhenEmptyOrUniqueWithARate) {
  RateTable t = table_of({{"USD", 650000}, {"AUD", 1000000}});
  struct Case {
    const char* code;
    long long micros;
    bool ok;
  } cases[] = {
      {"   ", 0, true},          // empty
      {"EUR", 600000, true},
      {"USD", 700000, false},    // another entry has the code
      {"EUR", 0, false},         // a code with a rate of 0
      {"   ", 500000, false},    // a rate without a code
      {"E R", 600000, false},    // a blank inside the code
      {" NZ", 600000, true},     // left-trimmed it is NZ
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    t.entries[5].code = c.code;
    t.entries[5].micros = c.micros;
    EXPECT_EQ(entry_acceptable(t, 5), c.ok);
  }
}

TEST(ExchangeRates, RatesReadAndWriteInTheirFieldForm) {
  struct Case {
    const char* typed;
    bool ok;
    long long micros;
  } cases[] = {{"0.65", true, 650000},        {"  1.000000", true, 1000000}, {"", true, 0},
               {"99999.999999", true, 99999999999LL}, {"0.0000001", false, 0},  {"123456", false, 0},
               {"1.2.3", false, 0},           {"-1", false, 0},             {"abc", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    long long m = -7;
    EXPECT_EQ(parse_rate(c.typed, m), c.ok);
    if (c.ok) {
      EXPECT_EQ(m, c.micros);
    }
  }
  EXPECT_EQ(rate_text(650000), "    0.650000");
  EXPECT_EQ(rate_text(12345678901LL), "12345.678901");
}

TEST(ExchangeRates, TheTableLivesInItsSettingsFileBesideOtherValues) {
  const fs::path dir = fs::temp_directory_path() / ("krev-fac-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "krev-fac.mem";
  // Missing: an empty table.
  EXPECT_TRUE(load_rates(file).entries[0].empty());
  Vars other;
  other.set("m_rate", 1.25);
  mem_save(file, other);
  RateTable t = table_of({{"USD", 650000}, {"AUD", 1000000}, {"GBP", 333333}});
  save_rates(file, t);
  const RateTable back = load_rates(file);
  for (int i = 0; i < kRateEntries; ++i) {
    EXPECT_EQ(back.entries[static_cast<size_t>(i)].code, t.entries[static_cast<size_t>(i)].code);
    EXPECT_EQ(back.entries[static_cast<size_t>(i)].micros, t.entries[static_cast<size_t>(i)].micros);
  }
  Vars v;
  mem_restore(file, v);
  EXPECT_EQ(v.number("m_rate"), 1.25);
  // A damaged file is reported, not replaced.
  { std::ofstream(file) << "garbage\n"; }
  EXPECT_THROW(load_rates(file), MemFileError);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace krev::transactions
