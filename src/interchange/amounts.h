// Amounts of the P&R and TRAN tables as the import handles them: read exactly from their field
// text into cents, and written back as the field's text.
#pragma once
#include <string>
#include <string_view>

#include "transactions/records.h"

namespace krev::interchange {

// The amount of field text TEXT ("  -12.50", "3", blank) in cents; text that is no number of at
// most two decimals reads as 0.
transactions::Cents parse_cents(std::string_view text);
// The amount written right-aligned with two decimals in WIDTH characters ("   12.50").
std::string amount_text(transactions::Cents c, int width = 10);
// The amount as 13 characters with two decimals, for keys that order and compare amounts.
inline std::string amount_key(transactions::Cents c) { return amount_text(c, 13); }

}  // namespace krev::interchange
