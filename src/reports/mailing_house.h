// "N&A+CITY for MailShops" (NA/<id>/TXT3, krevrp38 with its options screen krevrp39): the
// write file krevnmm for a mailing house, one row per label to be sent, so that a member gets as
// many rows as its copies call for; for the countries chosen, the town, state and postcode of the
// '@' line stand in columns of their own and that line's address column is left empty. Members
// whose split leaves the town, state or postcode empty are listed on a problem report printed
// while the file is written.
//
// The copies of a member (shared with the labels): for each of the two category letters of
// m_lab_sta, the copies of the member's TRAN of that category when it exists and its stat is not
// blank, else 0; option m_lab_cop "A" gives one row, "B" one when the copies add up to more than
// 0, "C" the larger, "D" the sum.
//
// An N&A extract built from another kind's extract holds stand-in rows for members whose N&A is
// deleted or missing ("Deleted N&A record", "No N&A record", country XX): they have no address,
// so they get no row and are listed on the problem report instead. N&As with aok "D" get no row.
#pragma once
#include <string>

#include "names/na_record.h"
#include "platform/table/table.h"
#include "ui/app.h"

namespace krev::reports {

// Whether REC is a stand-in row of an N&A extract of another kind's extract: country "XX", no
// address lines and the name "Deleted N&A record" or "No N&A record".
bool is_stand_in(const names::NaRecord& rec);

// The copies of MCODE's TRAN of category CAT in TR (the TRAN table in its order on mcode + cat;
// null when there is none): the TRAN's copies when it exists and its stat is not blank, else 0
// (also for a blank CAT).
int tran_copies(table::Table* tr, const std::string& mcode, char cat);

// The rows (or labels) of a member under copies option OPTION from the copies of its two
// categories.
int copies_rows(char option, int first, int second);

// Whether CCODE is split under M_CSP_CCS: "**" splits every country; otherwise the trimmed code
// must stand in the list as a whole code.
bool split_country(const std::string& csp_ccs, const std::string& ccode);

// The 19 fields of the mailing-house file.
table::Structure mailshop_layout();

// The options screen: the countries to split (m_csp_ccs, "*" or "**" for all), the categories
// (m_lab_sta) and the copies option (m_lab_cop). False after Esc, the three settings put back.
bool krevrp39(ui::App& app);

// Writes krevnmm from the N&A extract open in work area 1 (in its order) after the options screen,
// printing the problem report when any member is listed on it.
void krevrp38(ui::App& app);

}  // namespace krev::reports
