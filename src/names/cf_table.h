// The centre-and-flag table krevcf of a data folder and its tally over the current file of
// option C.
//
// Fields: CEN_FLG C3 (the code right-aligned: "  A", " AB", "ABC", a starred flag *X as " *X";
// blank in the header and separator rows), CF_LN1 C30 and CF_LN2 C20 (description lines; for a
// centre its organisation's name, and the end of it with the country), CF_CNT N6 (uses found by
// the last tally). Index file krevcf.idx on cen_flg: blank-coded rows first, then one-character
// codes, starred flags and two-character codes, then the "--" rows, then three-character codes.
//
// Special rows, written by the tally: "--D" counts records with status D, "--N" status N,
// "--C" records other than D with a blank centre code, "--F" those with blank flags, "  ?"
// those whose flags hold ":?:".
//
// The tally never takes away a row whose code is in use: a row that carries a deletion mark
// (left by the maintenance screen's D in a visit that never reached its end) loses the mark as
// soon as the tally counts a use of its code. A code longer than three characters is counted
// under its first three; the listing names every such code after the rows.
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "platform/table/field.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::names {

inline constexpr const char* kCfOpenText = "krevcf index krevcf alias Cf";
inline constexpr const char* kCfListing = "krev-cf1.txt";
inline constexpr const char* kCfListingTitle = "CENs and FLAGs";

table::Structure krevcf_structure();

// The special rows' codes and the first description lines the tally gives them.
struct CfSpecial {
  const char* code;
  const char* line1;
};
const std::vector<CfSpecial>& cf_special_rows();

// CODE (a centre code or a flag code without its colons) as the table stores it: its first three
// characters, right-aligned in three.
std::string cf_code(std::string_view code);

// The codes of one record: its centre code and flags as the tally reads them (the stored
// three-character codes, each once per use: a starred group *PQ gives " *P" and " *Q"). LONG,
// when given, receives each code longer than three characters with the stored code it was
// counted under.
std::vector<std::string> cf_codes_of(std::string_view cen, std::string_view flags,
                                     std::map<std::string, std::string>* long_codes = nullptr);

// Line 2 of a centre's row from the continuation of its name, the country's name and the country
// code: never more than 20 characters.
std::string cf_centre_line2(std::string_view continuation, std::string_view country,
                            std::string_view ccode);

// What a tally found.
struct CfTally {
  long records = 0;                             // real records walked
  std::map<std::string, std::string> cut_codes;  // code longer than 3 -> the row it counts in
};

// The tally (steps 1 to 7 of option 1): over the table of alias Nxi from its current record to
// its end into the table of alias Cf (with its index), centre names from the current file when
// m_file is "KREVN&A" (or empty), the header rows, the listing krev-cf1.txt and its catalogue
// row. The progress "At record number" shows on the screen. Throws the table store's errors.
CfTally cf_tally(ui::App& app);

// Writes krev-cf1.txt in the current folder from the table of alias Cf in code order (with the
// codes cut to three that TALLY names, when given) and registers it in the catalogue as "CENs and
// FLAGs".
void write_cf_listing(ui::App& app, const CfTally* tally = nullptr);

// Option 1 of option C (krev35a1): the tally, then the maintenance screen krev35d with Cf
// selected. Runs in option C's work areas: Nxi (the current file at its first record), Cf, Ctry.
void krev35a1(ui::App& app);

// Option 1 with its work areas made as option C's menu makes them: the current file FILE
// ("KREVN&A", "KREVNAI" or "KREVNAX"; the N&A table in order krevN&A1, the others in record
// order) opened directly as Nxi, krevcf with its index as Cf, the country table shared as Ctry;
// m_file set to FILE; all three closed afterwards. Throws the table store's errors when the
// current file or krevcf cannot be opened.
void cf_option(ui::App& app, const std::string& file = "KREVN&A");

}  // namespace krev::names
