// The vocabulary of names: the noise words of kr_nse and the greeting patterns of kr_attrs, held
// in memory for the name routines. Both are loaded once (from the home folder's tables, or from
// the readable text they are built from) and then looked up by key, never reopened per word.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace krev::names {

constexpr int kNoiseWordWidth = 16;

// A row of kr_nse: WORD (case-sensitive), PER_ENT "P" or "E" (more often found in a person's or
// an entity's N&A), ATTR "J" joiner, "P" prefix, "S" suffix, "W" word.
struct NoiseWord {
  std::string word;
  char per_ent = 'P';
  char attr = 'W';
  bool deleted = false;  // marked for deletion: kept, but never found
};

class NoiseWords {
 public:
  NoiseWords() = default;
  explicit NoiseWords(std::vector<NoiseWord> rows);

  // The readable text form: one word a line, "word per_ent attr" separated by blanks or tabs;
  // "#" starts a comment; text is UTF-8 and is kept in code page 437. Throws
  // std::invalid_argument naming the line of a malformed row.
  static NoiseWords parse(std::string_view utf8_text);

  // The noise class of WORD: per_ent followed by attr ("PJ", "EW", ...), or the empty text when
  // the word is not a row or its row is marked deleted. The word is left-trimmed and cut or
  // padded to 16 characters and compared exactly, letter case included.
  std::string lookup(std::string_view word) const;

  const std::vector<NoiseWord>& rows() const { return rows_; }
  size_t size() const { return rows_.size(); }

 private:
  std::vector<NoiseWord> rows_;
  std::map<std::string, size_t> index_;  // 16-character key -> first row of that key
};

// A row of kr_attrs: ATTR the key ("P/" and word tags, or "E/"), PATT the pattern (digits 1-9
// naming words, "M" for "Messrs ", "S" for "Mr/s "), COUNT how often it has built a greeting.
struct GreetingPattern {
  std::string attr;
  std::string patt;
  double count = 0;
};

class GreetingPatterns {
 public:
  GreetingPatterns() = default;
  explicit GreetingPatterns(std::vector<GreetingPattern> rows);

  // The readable text form: one row a line, "attr patt" separated by blanks or tabs, an
  // optional third column with the count; "#" starts a comment. Throws std::invalid_argument
  // naming the line of a malformed row.
  static GreetingPatterns parse(std::string_view text);

  // The first row in key order whose key begins with SEARCH (an exact key wins over longer
  // ones); -1 when no key begins with it.
  int find(std::string_view search) const;
  // The row whose key is exactly KEY; -1 when none.
  int find_exact(std::string_view key) const;
  const GreetingPattern& row(int i) const { return rows_[static_cast<size_t>(i)]; }
  const std::vector<GreetingPattern>& rows() const { return rows_; }

  // Raises row I's count by one and tells the observer (which writes it to the table).
  void count_use(int i);
  void on_use(std::function<void(int row, double count)> f) { on_use_ = std::move(f); }

 private:
  std::vector<GreetingPattern> rows_;
  std::vector<int> order_;  // row numbers in key order (equal keys in row order)
  std::function<void(int, double)> on_use_;
};

}  // namespace krev::names
