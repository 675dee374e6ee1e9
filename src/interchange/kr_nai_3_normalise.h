// The import file's normaliser (kr_nai_3) and the re-coding of a package member.
//
// The import file krevnai has the N&A layout. Normalising it makes every record a real one:
//  1. a member code whose last character is not 1-9 or A-Z gets "1" there, then every blank in
//     it becomes "."; when that code is already used (by another import record, or by a real
//     or an alias record of ours) the first free sixth character of 1-9, A-Z is taken instead,
//     and the package's notes, TRANs (member and payer) and P&R lines (member and payer) follow
//     the new code;
//  2. a postcode without an "@" in the address lines is blanked; an "@" without a postcode is
//     removed from the first line that holds one, whose double blanks become single;
//  3. name and address lines closed up, communication lines sorted (kr_shfl1, kr_sort1);
//  4. postcode left-trimmed ("0" alone becomes blank), person-or-entity P unless P or E, status
//     Y unless Y or N, an empty date of change the working date, notes indicator N unless
//     Y, N, P or !.
// No screen: the import step and the C-menu's upkeep both call it on the file.
#pragma once
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "interchange/raw_table.h"
#include "names/na_record.h"

namespace krev::interchange {

namespace fs = std::filesystem;

struct NormaliseResult {
  bool ok = false;
  std::string message;  // when not ok: "File krevnai.dbf is the wrong version."
  std::vector<std::pair<std::string, std::string>> recoded;  // old code, new code
};

// Normalises the N&A-layout table at TABLE in place, record by record (marked records too).
// OURS holds the member codes of our N&A table (real and alias records) that a re-coded member
// must not take. Leaves everything unchanged and answers not ok when the record size is not
// 616 bytes. Re-codings are carried into the package tables beside TABLE (recode_package).
NormaliseResult kr_nai_3(const fs::path& table, const std::string& working_yymd,
                         const std::set<std::string>& ours);
// The same with OURS read from the folder's own N&A table (krevN&A.dbf beside TABLE), or none
// when the folder has none.
NormaliseResult kr_nai_3(const fs::path& table, const std::string& working_yymd);

// Every member code of the N&A-layout table at PATH (real and alias records, marked ones left
// out); empty when there is no such table.
std::set<std::string> member_codes(const fs::path& path);

// In the package tables of FOLDER that are present: every krevnti note of FROM, every krevtri
// member and payer equal to FROM, every krevpai member and payer (via) equal to FROM take TO.
// Index files of the changed tables are removed (they are rebuilt from their keys when opened).
void recode_package(const fs::path& folder, const std::string& from, const std::string& to);

// The rule of a member code typed or re-coded here: six characters, no blank; the first a
// letter, a digit, "-" or "."; the others also "&" or "'".
bool code_form_ok(const std::string& code);

// An N&A-layout record of T as an NaRecord, and written back into REC.
names::NaRecord na_of(const RawTable& t, const std::string& rec);
void put_na(const RawTable& t, std::string& rec, const names::NaRecord& na);

}  // namespace krev::interchange
