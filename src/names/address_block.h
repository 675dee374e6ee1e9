// The address block of a label (kr_n_a1): the contact persons first, then the name and address
// lines, then the country unless it is one of the organisation's home countries. Labels, the
// printing of one N&A and the greet window lay a member out through it.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "names/na_record.h"
#include "ui/app.h"

namespace krev::names {

// The rows of an address block, from the array's row 2 on.
struct AddressRow {
  char kind;         // 'P' contact person, 'N' name or address line, 'C' country
  std::string text;  // at most 30 characters for a P row that merged lines
};

struct AddressBlock {
  std::vector<AddressRow> rows;  // the P rows, then the N rows, then at most one C row
  int persons() const;           // the number of P rows
  int others() const;            // the number of N and C rows
};

// Lays out REC. Only comm1 .. comm5 are read for contact persons: each P line's text (after the
// kind letter, right-trimmed) joins the row before it after ", " when that row is a P row and
// both together hold 28 characters or less, otherwise it starts a row of its own. The name
// follows as typed, right-trimmed; then each address line that is not empty, "@" replaced by the
// right-trimmed postcode, every "^" removed, trimmed on both sides. A country row with CNAME
// (right-trimmed) closes the block unless the country code is one of HOMES (up to three codes
// separated by commas) or CNAME is nullopt (the code is not in the country table).
AddressBlock address_block(const NaRecord& rec, std::string_view homes,
                           const std::optional<std::string>& cname);

// The public array gn_a (15 rows by 2 columns): row 1 holds the number of P rows and the number
// of N and C rows, rows 2 on each kind letter and text, every other cell the empty text.
void store_address_block(Vars& vars, const AddressBlock& block);

// kr_n_a1: fills gn_a from the current record of the selected table (of the N&A layout), with
// m_homes and the country table (through the work area of alias Ctry when it is open, else the
// home folder's krevctry, read shared). The selected table stays selected and positioned.
AddressBlock kr_n_a1(ui::App& app);

}  // namespace krev::names
