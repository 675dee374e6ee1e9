// Format 4 of the website files: KR_W2K1.CSV, the subscribers file written for the website
// (krevK2W1) coming back with the same 36 columns. Rows with a member code are the members' own
// rows: they are compared with the member and reported, never changed here. Rows without one are
// people who subscribed on the website: tidied with the line rules of format 4, given a proposed
// member code, checked with the checks of format 3 and, while any is in error, shown in the
// correction browse (so that no N&A is ever added with the country "XX", an empty name or a bad
// e-mail), then reviewed one by one in member-code order and written through the writer of
// format 3 (web_na_write.h).
//
// The subscriber's address reaches the review as the address text of formats 2 and 3: the
// organisation, address lines 1 and 2 and a last line of the town, the state and "@" when there
// is a postcode, joined by "_". The billing columns (plan, amount, payments a year, invoice
// date, payment method, bank and card details) are carried into the report only.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "interchange/web_format2.h"

namespace krev::interchange {

// The 36 columns of the file, by their names in the work table.
const std::vector<std::string>& format4_columns();

// The rows of the file's text, tidied but not yet checked. A heading row (its second and
// third columns "unq_id" and "mcode") is passed over.
std::vector<WebInLine> read_format4(std::string_view text, const WebInChecks& checks);

// The check of a subscriber's row: the checks of format 3 over its e-mail, name, member code,
// country, postcode and state, and its address text.
void check_format4_line(WebInLine& line, const WebInChecks& checks);

// The outcome of a member's own row against the member's N&A (FOUND false when no live N&A has
// the code; EMAILS its e-mail lines in lower case, PCODE its postcode, ADDRESS its address lines
// joined): "OK. Member's own row, as on Krev." when its e-mail and postcode are the member's
// and its address lines and town stand in the member's address (letter case, blanks and
// punctuation aside), otherwise a "Not processed." text naming what differs, to be checked by
// hand.
std::string own_row_outcome(const WebInLine& line, bool found, const std::vector<std::string>& emails,
                            const std::string& pcode, const std::string& address = "");

// The reader of format 4 for the frame (kr_w4_a): reads KR_W2K1.CSV, checks and corrects the
// subscribers, reviews and writes them, and reports every row of the file: the subscribers with
// their outcomes, the members' own rows compared with their N&As, the rows dropped in the
// correction browse as such. KR_W2K1.CSV itself is never changed: after a cancelled run the same
// file can be run again, and the subscribers already written are then found as the members they
// now are.
void kr_w4_a(ui::App& app, WebRun& run);

}  // namespace krev::interchange
