// The postal-division screen krevpd1 (housekeeping entry 3): the ranges of postcodes of the home
// folder's table krevpd, one range at a time, with find, add, modify, delete and undelete, trim,
// list, and the Update-N&A-file pass that rewrites the pdiv of every N&A from the ranges (the
// TRANs' copies follow when the screen is left).
//
// Screen: title "Maintain PDIV file" on row 0; the labels from column kPdivLabelCol and the values
// from kPdivValueCol on the rows of PdivRows, the country's name after its code in the heading
// colour; a "*" in the warning colour before the code marks a row marked for deletion; the menu
// line on row 24.
//
// Ranges never overlap within a country: a new or changed range is refused ("duplicate") when
// either end lies in another range of the country, or when it encloses one; rows marked for
// deletion count until a trim removes them.
#pragma once
#include <functional>
#include <string>

#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::reference {

inline constexpr int kPdivLabelCol = 10;
inline constexpr int kPdivValueCol = 30;
struct PdivRows {
  static constexpr int ccode = 4, pc1 = 6, pc2 = 8, pdiv = 10, pdname = 12;
};

// The values of one range as edited.
struct PdivValues {
  std::string ccode, pc1, pc2, pdiv, pdname;
};

// Checks VALUES as Add or Modify leave them, normalising them (leading blanks off; an empty
// name takes the division's name where it has one), and returns the error words in order, each
// followed by ", " ("" when they pass). PD is krevpd with krevpd1 and krevpd2 open; EXCEPT is the
// record being modified (0 for Add); KNOWN_COUNTRY says whether a code is in the country table.
// The table's position moves.
std::string check_pdiv(PdivValues& values, table::Table& pd, long except,
                       const std::function<bool(const std::string&)>& known_country);

// "Finding the range" of a country code and postcode in PD (order 1): the table stands on the
// range reached; true when that range holds the key.
bool seek_range(table::Table& pd, const std::string& ccode, const std::string& pcode);

// The Update-N&A-file pass: every N&A (read in order krevN&A2, every record) gets the pdiv of the
// range holding its country and postcode (ranges in order 1, marked ones included), blank when
// none does. ON_RECORD is told each record number reached. Returns the number of N&As read.
long update_na_pdivs(table::Table& na, table::Table& pd, const std::function<void(long)>& on_record = {});

// The TRAN refresh: every TRAN in record order gets the pdiv of the N&A of its member code (NA
// in order krevN&A1) when that N&A's status is Y, N or D, else a blank pdiv. ON_READ is told the
// count of TRANs read so far.
void refresh_tran_pdivs(table::Table& tr, table::Table& na, const std::function<void(long)>& on_read = {});

// Runs the screen until X, Enter or Esc. It opens the TRAN table (alias tr), the N&A table (alias
// Na, krevN&A1 and krevN&A2), the postcode table (alias pc, krevpcn) and krevpd (alias pd,
// krevpd1 and krevpd2) directly and exclusively, and the country table shared through kr_use;
// tables of the folder that are not there are left out. It closes them all when it returns.
void krevpd1(ui::App& app);

// Prints the ranges in order 1 (BY_PDIV false) or 2 through kr_pr1 and kr_pr2.
void print_pdiv_list(ui::App& app, bool by_pdiv);

}  // namespace krev::reference
