// The country screen krevctry (housekeeping entry 1): the home folder's country table one
// country at a time. Everyone browses it in code or name order, finds, lists it and sees a
// country's phone and fax formats; in maintainer mode (m_test) it also adds, modifies, deletes,
// undeletes and trims countries.
//
// Screen: title row 0 ("Maintain COUNTRY file" / "View COUNTRY file"), the labels from column
// kCountryLabelCol and the values from kCountryValueCol on the rows of CountryRows, the key of
// the current order highlighted; the hot-key message on row 24.
#pragma once
#include "ui/app.h"

namespace krev::reference {

inline constexpr int kCountryLabelCol = 8;
inline constexpr int kCountryValueCol = 36;
struct CountryRows {
  static constexpr int ccode = 3, cname = 5, cname_tl = 6, intacc = 8, idd = 10, trunkacc = 12,
                       areacode = 14, localnum = 16;
};

// The table-open text of the country table.
inline constexpr const char* kCountryOpenText = "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry";

// Runs the country screen until X (or L, after the list is printed). It opens the country table
// shared through kr_use and, when the home folder has it, the phone and fax format table, and
// closes both when it returns.
void krevctry(ui::App& app);

// Prints the country table in the current order of the open table (alias Ctry) through kr_pr1
// and kr_pr2; the table's position is kept.
void print_country_list(ui::App& app);

}  // namespace krev::reference
