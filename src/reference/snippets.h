// The condition snippets: the home folder's table krevext of ready-made pieces of conditions and
// sort orders, from which the snippet look-up (lu_ext1, krevlu.h) lets the user build the text
// of a content or a "sub-tot & seq", and the rules by which a selection is built from them.
//
// krevext fields: file C3 (the extract kind "N&A", "NT", "TR" or "PA"), field C4 ("MINC" content,
// "MSEQ" sub-tot & seq), seq_no N3 (the place in the list), sample C80 (the snippet as shown;
// from a blank followed by two underscores on, an example that is shown but never taken),
// explan C68 (the explanation), date1, date2, date3 N3 (where in sample the first, second and
// third date literal begins, from 1; 0 for none; a literal runs up to the character before the
// next "]"). The index krevext.idx orders by file, field, seq_no and the sample's length, so
// snippets with the same number stand shortest first. Rows marked deleted stay listed until the
// table is trimmed.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/field.h"

namespace krev::reference {

inline constexpr const char* kKrevextKey = "file+field+STR(seq_no,3)+STR(LEN(TRIM(sample)),3)";

table::Structure krevext_structure();

// One row of the snippet text data/reference/krevext.txt ("|"-separated columns
// file|field|seq_no|sample|explan, "#" comment lines), with the date positions worked out.
struct SnippetRow {
  std::string file, field;
  int seq_no = 0;
  std::string sample, explan;
  int date[3] = {0, 0, 0};
};
// Throws std::invalid_argument naming the line of a malformed row (a wrong kind or field, a
// number that is not one, a sample longer than 80 or an explanation longer than 68 characters).
std::vector<SnippetRow> parse_snippets(std::string_view text);

// The positions (from 1) of the first three date literals of SAMPLE: bracketed texts whose inside
// the calendar can set (ddmmmyy, ddmmm, mmmyy, mmm, yy); 0 for each one missing.
std::vector<int> date_positions(std::string_view sample);

// Writes HOME/krevext.dbf with krevext.idx from the rows.
void write_krevext(const std::filesystem::path& folder, const std::vector<SnippetRow>& rows);

namespace snippets {

// The snippet of a sample: the text before the first blank-and-two-underscores, trailing blanks
// removed.
std::string snippet_of(std::string_view sample);

// The text being built from snippets: it starts as the field's text (trailing blanks removed)
// and grows by the snippets selected, each after a blank unless the text is empty. The look-up
// remembers where each selected snippet stands, so that Unselect takes out one whole snippet:
// the last one selected that equals it (letters compared without case), with the blank before
// it; at the start of the text the blank after it stays. Only when no selected snippet equals
// it is the field's own text searched, and there only for the snippet standing whole (at the
// start or after a blank, and at the end or before a blank) and outside the selected ones, so
// that a piece of a longer snippet or of a typed word is never taken out.
class Selection {
 public:
  explicit Selection(std::string_view typed);
  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }

  // Whether SNIPPET may be selected for a field of SIZE characters: the text, a blank and the
  // snippet together fit (the blank counts even when the text is empty).
  bool can_select(const std::string& snippet, int size) const;
  void select(const std::string& snippet);
  // Whether Unselect applies to SNIPPET, and taking it out (nothing when it does not apply).
  bool can_unselect(const std::string& snippet) const;
  void unselect(const std::string& snippet);

 private:
  struct Span {
    size_t at, len;
  };
  // Where the snippet to take out stands: a selected one (by its index) or a whole occurrence in
  // the field's own text; npos when none.
  size_t find(const std::string& snippet, int* span) const;
  std::string text_;
  std::vector<Span> picked_;
};

// The date literal of SAMPLE at POSITION (from 1, at least 1): up to the character before the
// next "]", at least one character. START receives its index from 0.
std::string date_literal(std::string_view sample, int position, int* start = nullptr);

}  // namespace snippets

}  // namespace krev::reference
