// The exchange-rate table that Calculate converts No-Effect lines with: 21 entries of a currency
// code and the number of units of that currency that make one unit of the home currency, kept in
// the home folder's krev-fac.mem as the array exch_rate (21 rows of code and rate).
//
// Rates are held exactly, in millionths (the six decimals of "99999.999999"); a conversion
// divides cents by the rate in integers and rounds to the cent (halves away from zero) once, as
// the converted amount is written.
#pragma once
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "transactions/records.h"

namespace krev::transactions {

inline constexpr int kRateEntries = 21;
inline constexpr long long kRateOne = 1000000;            // 1.000000
inline constexpr long long kMaxRate = 99999999999LL;      // 99999.999999

struct RateEntry {
  std::string code = "   ";  // three characters; a two-letter code has a trailing blank
  long long micros = 0;      // the rate in millionths
  bool empty() const;        // blank code and rate 0
};

struct RateTable {
  std::array<RateEntry, kRateEntries> entries;

  // Empty codes sort last; the others by code, each rate staying with its code.
  void sort();
  // The code of the first entry (in table order) whose rate is exactly 1.000000; "" when none.
  std::string home() const;
  // The entry whose code a line's text names (see below); nullptr when none.
  const RateEntry* find(std::string_view sub) const;
};

// The currency a line's five-character text names: three-character pieces from positions 1, 2
// and 3, then two-character pieces followed by a blank from positions 1 to 4; the first piece
// equal to an entry's code wins. A piece of blanks matches nothing.
const RateEntry* find_currency(const RateTable& t, std::string_view sub);

// AMT (cents, foreign currency) divided by the rate, in cents, rounded halves away from zero.
// 0 for a rate of 0.
Cents convert(Cents amt, long long micros);

// The rate in the form "99999.999999" (12 characters).
std::string rate_text(long long micros);
// A rate typed into a "99999.999999" field: digits, at most one point and six decimals, blank is
// 0; false for anything else or a rate above the field.
bool parse_rate(std::string_view typed, long long& micros);

// Whether entry I of T may stand: empty, or a code without an inner blank, a rate above 0 and a
// code no other entry has.
bool entry_acceptable(const RateTable& t, int i);

// Reads FILE (krev-fac.mem); a missing file gives an empty table. Throws settings::MemFileError
// for a damaged file and std::runtime_error for an exch_rate that is not 21 rows of code and rate.
RateTable load_rates(const std::filesystem::path& file);
// Writes the table to FILE, keeping any other variable the file holds.
void save_rates(const std::filesystem::path& file, const RateTable& t);

}  // namespace krev::transactions
