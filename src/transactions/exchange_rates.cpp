/*
 * Keeps a fixed table of currency rates and converts amounts with it in whole-number arithmetic. A
 * line's text is matched to an entry, whose rate in millionths then divides the amount in cents.
 * Typed rates are parsed straight into millionths without passing through floating point; only the
 * settings file holds them as doubles, rounded back on loading.
 */
#include "transactions/exchange_rates.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/settings/mem_file.h"
#include "platform/value/text.h"

namespace krev::transactions {

bool RateEntry::empty() const { return is_blank(code) && micros == 0; }

void RateTable::sort() {
  std::stable_sort(entries.begin(), entries.end(), [](const RateEntry& a, const RateEntry& b) {
    const bool ea = is_blank(a.code), eb = is_blank(b.code);
    // Plain text order would put blank codes first, so blankness is decided before the codes are
    // compared.
    if (ea != eb) return eb;
    return a.code < b.code;
  });
}

// With several rates of exactly one the first entry wins, so the answer depends on the table
// having been sorted.
std::string RateTable::home() const {
  for (const RateEntry& e : entries)
    if (e.micros == kRateOne && !is_blank(e.code)) return e.code;
  return "";
}

const RateEntry* RateTable::find(std::string_view sub) const { return find_currency(*this, sub); }

const RateEntry* find_currency(const RateTable& t, std::string_view sub) {
  // Padding to five characters keeps every piece below inside the text.
  const std::string s = fit(std::string(sub), 5);
  auto match = [&](const std::string& piece) -> const RateEntry* {
    if (is_blank(piece)) return nullptr;
    for (const RateEntry& e : t.entries)
      if (!is_blank(e.code) && fit(e.code, 3) == piece) return &e;
    return nullptr;
  };
  for (size_t i = 0; i < 3; ++i)
    if (const RateEntry* e = match(s.substr(i, 3))) return e;
  // Tried only after all three-character pieces fail. The blank is added here and need not be in
  // the text, so "NZD" finds "NZ " when no NZD entry exists.
  for (size_t i = 0; i < 4; ++i)
    if (const RateEntry* e = match(s.substr(i, 2) + " ")) return e;
  return nullptr;
}

Cents convert(Cents amt, long long micros) {
  if (micros <= 0) return 0;
  // cents x 10^6 / micros, rounded halves away from zero.
  const bool negative = amt < 0;
  // Working on the size and restoring the sign last makes negative halves round away from zero
  // too. One cent at 0.6 gives 1000000 / 600000 = 1, remainder 400000; twice that reaches 600000,
  // so the result is 2.
  const long long num = (negative ? -amt : amt) * kRateOne;
  long long q = num / micros;
  if ((num % micros) * 2 >= micros) ++q;
  return negative ? -q : q;
}

std::string rate_text(long long micros) {
  std::string frac = std::to_string(micros % kRateOne);
  // Restores the leading zeros of the decimals: 1050000 leaves 50000, which becomes "050000" and
  // gives 1.050000.
  frac.insert(0, 6 - frac.size(), '0');
  return pad_left(std::to_string(micros / kRateOne) + "." + frac, 12);
}

bool parse_rate(std::string_view typed, long long& micros) {
  const std::string s = trim(typed);
  if (s.empty()) {
    micros = 0;
    return true;
  }
  long long whole = 0, frac = 0;
  int digits = 0, places = 0;
  bool point = false;
  for (char c : s) {
    if (c == '.' && !point) {
      point = true;
    } else if (c >= '0' && c <= '9') {
      if (point) {
        if (++places > 6) return false;
        frac = frac * 10 + (c - '0');
      } else {
        if (++digits > 5) return false;
        whole = whole * 10 + (c - '0');
      }
    } else {
      return false;
    }
  }
  // Refuses a lone point. MICROS is untouched on each false return.
  if (digits == 0 && places == 0) return false;
  // Scales the decimals to millionths: "0.65" has 65 in two places and becomes 650000.
  for (; places < 6; ++places) frac *= 10;
  micros = whole * kRateOne + frac;
  return true;
}

bool entry_acceptable(const RateTable& t, int i) {
  const RateEntry& e = t.entries[static_cast<size_t>(i)];
  if (e.empty()) return true;
  const std::string code = trim(e.code);
  // A rate without a code fails here too. Trimmed codes are compared below, so " NZ" and "NZ "
  // count as the same.
  if (code.empty() || code.find(' ') != std::string::npos || e.micros <= 0) return false;
  for (int j = 0; j < kRateEntries; ++j)
    if (j != i && trim(t.entries[static_cast<size_t>(j)].code) == code) return false;
  return true;
}

RateTable load_rates(const std::filesystem::path& file) {
  RateTable t;
  if (!std::filesystem::exists(file)) return t;
  Vars v;
  mem_restore(file, v);
  const Value& a = v.get("exch_rate");
  if (!a.is_array()) return t;
  const Array& arr = a.array();
  if (arr.rows != kRateEntries || arr.cols != 2)
    throw std::runtime_error(file.filename().string() + ": exch_rate is not 21 rows of code and rate");
  for (int i = 1; i <= kRateEntries; ++i) {
    RateEntry& e = t.entries[static_cast<size_t>(i - 1)];
    const Value& c = arr.at(i, 1);
    const Value& r = arr.at(i, 2);
    e.code = fit(c.is_text() ? upper(c.text()) : std::string(), 3);
    const double d = r.is_number() ? r.number() : 0.0;
    // Rounding recovers the exact millionths from the stored double. Negative or non-numeric rates
    // become 0.
    e.micros = d > 0 ? std::llround(d * 1e6) : 0;
  }
  return t;
}

void save_rates(const std::filesystem::path& file, const RateTable& t) {
  Vars v;
  // The existing variables are read first so that saving writes them back. If the read throws, the
  // file is not rewritten.
  if (std::filesystem::exists(file)) mem_restore(file, v);
  Array arr = Array::two(kRateEntries, 2);
  for (int i = 1; i <= kRateEntries; ++i) {
    const RateEntry& e = t.entries[static_cast<size_t>(i - 1)];
    arr.at(i, 1) = Value(fit(e.code, 3));
    arr.at(i, 2) = Value(static_cast<double>(e.micros) / 1e6);
  }
  v.set("exch_rate", Value(std::move(arr)));
  mem_save(file, v);
}

}  // namespace krev::transactions
