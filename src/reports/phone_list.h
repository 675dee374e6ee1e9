// The N&A phone list krevrp23 (NA REP5): a 55-column list of the current N&A extract in extract
// order, the surname first in capitals, the country with its calling code, and the phone, fax,
// e-mail and contact-person lines. Each page holds two numbered half pages on pages of fewer than
// 80 lines (one on longer pages), so that it can be cut or folded into a booklet. No options, no
// group lines, no trailer.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "names/na_record.h"
#include "ui/app.h"

namespace krev::reports {

// The name with the surname first: the word at the first occurrence of the member code's surname
// code (its first 4 characters, 3 when the 4th is a blank or full stop, 2 when the 3rd is one)
// in upper case, then the part of the name before it, then the rest after that word.
std::string surname_first(const std::string& mcode, const std::string& name);

// The entry text of REC (IDD nullopt when the country is not in the country table).
std::string phone_entry_text(const names::NaRecord& rec, const std::optional<std::string>& idd);

// The print lines of an entry: {column, text}.
std::vector<std::pair<int, std::string>> phone_entry_lines(const std::string& text);

// The rule of half page N: 55 horizontal box-drawing characters (code page 437) with " N "
// centred in it (N 0: the plain rule).
std::string half_page_rule(int n);

// Where the entries of a phone list go on its pages: rows of the print file, the half-page rules.
class HalfPages {
 public:
  HalfPages(int top_margin, int page_length) : tmr_(top_margin), lns_(page_length) {}
  // Moves to the row of the next entry; returns the rule to print first, if a half page begins
  // ({row, number}), or nullopt.
  std::optional<std::pair<int, int>> next_entry();
  int row() const { return row_; }
  void advance(int rows) { row_ += rows; }  // the entry took ROWS - 1 further rows
  int half() const { return half_; }

 private:
  int tmr_, lns_;
  int row_ = 999;
  int half_ = 1;
  bool first_ = true;
  bool split_ = false;  // the current page has begun its second half
};

void krevrp23(ui::App& app);

}  // namespace krev::reports
