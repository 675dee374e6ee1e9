/*
 * Parses readable text into two in-memory tables and answers lookups by key. Both parse functions
 * take one path: the text is cut into numbered lines, each line into columns, a malformed row
 * throws, and the constructor indexes the collected rows. Noise words are found through a map of
 * fixed-width keys, greeting patterns by binary search over sorted row numbers. The rows
 * themselves are not reordered, so a row number stays good for the table's life.
 */
#include "names/noise_words.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "names/text.h"
#include "platform/screen/cp437.h"

namespace krev::names {

namespace {

// Building and searching the index must both use this key; words alike in their first 16
// characters share one.
std::string key16(std::string_view word) { return fit(ltrim(word), kNoiseWordWidth); }

// The blank- or tab-separated columns of a line, comments cut off; empty for a blank line.
std::vector<std::string> columns(std::string line) {
  size_t hash = line.find('#');
  if (hash != std::string::npos) line.resize(hash);
  for (auto& c : line)
    if (c == '\t' || c == '\r') c = ' ';
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string col;
  while (in >> col) out.push_back(col);
  return out;
}

template <class F>
void for_lines(std::string_view text, F f) {
  int n = 0;
  size_t pos = 0;
  // With <=, empty text or text ending in a newline yields one last empty line, which the parsers
  // skip.
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    ++n;
    f(n, std::string(text.substr(pos, nl - pos)));
    pos = nl + 1;
  }
}

}  // namespace

NoiseWords::NoiseWords(std::vector<NoiseWord> rows) : rows_(std::move(rows)) {
  // emplace keeps the first row of a repeated key, so a deleted first row also hides later live
  // duplicates.
  for (size_t i = 0; i < rows_.size(); ++i) index_.emplace(key16(rows_[i].word), i);
}

NoiseWords NoiseWords::parse(std::string_view text) {
  std::vector<NoiseWord> rows;
  for_lines(text, [&](int n, const std::string& line) {
    auto cols = columns(line);
    if (cols.empty()) return;
    // "#" cannot start a word, so a word of its own is written "\#" (not used today).
    if (cols.size() != 3 || cols[1].size() != 1 || cols[2].size() != 1 ||
        (cols[1] != "P" && cols[1] != "E") || std::string("JPSW").find(cols[2]) == std::string::npos)
      throw std::invalid_argument("noise words, line " + std::to_string(n) + ": want 'word P|E J|P|S|W'");
    rows.push_back({cp437::from_utf8(cols[0]), cols[1][0], cols[2][0], false});
  });
  return NoiseWords(std::move(rows));
}

std::string NoiseWords::lookup(std::string_view word) const {
  auto it = index_.find(key16(word));
  if (it == index_.end()) return "";
  const NoiseWord& w = rows_[it->second];
  if (w.deleted) return "";
  // Braces make a two-character text; parentheses would mean a repeat count and a fill character.
  return std::string{w.per_ent, w.attr};
}

GreetingPatterns::GreetingPatterns(std::vector<GreetingPattern> rows) : rows_(std::move(rows)) {
  // Trimmed before sorting, since find_exact compares whole keys and trailing blanks would defeat
  // it.
  for (auto& r : rows_) r.attr = rtrim(r.attr);
  order_.resize(rows_.size());
  for (size_t i = 0; i < rows_.size(); ++i) order_[i] = static_cast<int>(i);
  std::stable_sort(order_.begin(), order_.end(),
                   [&](int a, int b) { return rows_[a].attr < rows_[b].attr; });
}

GreetingPatterns GreetingPatterns::parse(std::string_view text) {
  std::vector<GreetingPattern> rows;
  for_lines(text, [&](int n, const std::string& line) {
    auto cols = columns(line);
    if (cols.empty()) return;
    bool ok = (cols.size() == 2 || cols.size() == 3) && cols[0].size() >= 2 &&
              (starts_with(cols[0], "P/") || starts_with(cols[0], "E/"));
    double count = 0;
    if (ok && cols.size() == 3) {
      try {
        count = std::stod(cols[2]);
      } catch (...) {
        ok = false;
      }
    }
    if (!ok) throw std::invalid_argument("greeting patterns, line " + std::to_string(n) + ": want 'P/tags pattern [count]'");
    // A pattern of "-" stands for an empty one (the "E/" row, whose pattern is never read).
    rows.push_back({cols[0], cols[1] == "-" ? "" : cols[1], count});
  });
  return GreetingPatterns(std::move(rows));
}

int GreetingPatterns::find(std::string_view search) const {
  // Keys beginning with the search text sort together from this position, so one check suffices:
  // among "P/A", "P/AB" and "P/B", "P/A" lands on the first.
  auto it = std::lower_bound(order_.begin(), order_.end(), search,
                             [&](int r, std::string_view s) { return rows_[r].attr < s; });
  if (it == order_.end() || !starts_with(rows_[*it].attr, search)) return -1;
  return *it;
}

int GreetingPatterns::find_exact(std::string_view key) const {
  int r = find(key);
  return r >= 0 && rows_[r].attr == key ? r : -1;
}

void GreetingPatterns::count_use(int i) {
  // Ignores the -1 of a failed find.
  if (i < 0 || static_cast<size_t>(i) >= rows_.size()) return;
  rows_[i].count += 1;
  if (on_use_) on_use_(i, rows_[i].count);
}

}  // namespace krev::names
