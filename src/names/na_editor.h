// The N&A editor krevna8: Add (a new N&A starting as a copy of the one shown, its lines pushed
// down), New (blank but for the country code) and Modify, run from the N&A screen on op1 "A",
// "N" or "M". It edits the record buffer in three reads (country code, postcode, then every
// other field), checks each field as it is left, runs the whole-record checks after the last
// read, which keep the user in the editor until they pass or the user gives up with X, and then
// saves (na_save.h). Esc in any read, or X at the error message, leaves everything as stored.
//
// Field checks and their messages: the member code and the aliases ("Invalid Input"; a duplicate
// member code offers the first free sixth character), the status letter (Y, N, D or blank; D
// refused for a member with notes or statuses, and for a new one), the comm kind letter ("P lines
// only allowed in ENTITIES", "Must be ANDFEPG or C") and the comm value (phone and fax numbers
// formatted by the country's formats, "Either modify/delete/<Esc> or <F2> to review Phone/Fax
// formats").
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "names/noise_words.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::names {

// The sixth characters a member code may take, in the order they are offered.
inline constexpr const char* kSuffixes = "123456789ABCDEFGHJKLMNPQRSTUVWXYZ";

// The proposed member code of Add and New: the trimmed key padded with "1" to six characters.
std::string proposed_code(std::string_view mkey);

// Whether CODE passes the character rule of a member code (MEMBER_CODE: no blank at all) or of
// an alias (blanks only after the last character; an empty alias passes).
bool code_characters_ok(std::string_view code, bool member_code);

// The first of kSuffixes not among TAKEN, or 0 when all 33 are taken.
char first_free_suffix(std::string_view taken);

// The duplicate message for member code CODE in T (an N&A-layout table with index 1 on
// mcode + aok), or "" when CODE is free: a real record of that code other than SELF (the record
// number of the N&A being modified; 0 for a new one) makes a duplicate. T's filter is set aside
// for the search and put back, and T goes back to SELF (or where it stood).
std::string duplicate_message(table::Table& t, std::string_view code, long self);

// Pushes the name block (name, addr1 .. addr4) towards the bottom: when MODIFYING, the name and
// an addr1 that continues it stay on top.
void push_lines_down(std::array<std::string, 5>& lines, bool modifying, const NoiseWords& noise);

// The editor's buffer as the whole-record checks see it.
struct EditLines {
  std::array<std::string, 5> name_block;  // name, addr1 .. addr4, 30 characters each
  std::string pcode;
  std::array<std::string, 7> kind;   // one letter each
  std::array<std::string, 7> value;  // 49 characters each
  std::string cen, flags;
};

// The whole-record checks: tidies LINES (repeated lines blanked, blanks closed up, empty comm
// lines cleared, e-mail values in lower case, an untouched area-code stub on line 1 emptied,
// flags left-aligned) and answers the error words in order. PHONE_OK tells whether a number of
// kind A, N, D or F is accepted by the country's formats.
std::vector<std::string> whole_record_errors(EditLines& lines,
                                             const std::function<bool(const std::string& value)>& phone_ok);

// The error list of the message: the words joined by ", ", or "too many to detail" when the words
// with their separators pass 50 characters; followed by ".".
std::string error_list(const std::vector<std::string>& words);

// The automatic postcode look-up step of the postcode check, run when m_pc_lu is not "N" and the
// postcode or country differs from lset_pc or lset_cc (variables the look-up sets when it
// settles). It may set mccode, mpcode, maddr4, mpdiv, mcname, lset_cc, lset_pc and other buffer
// variables; it answers false when left with Esc (the cursor then stays in the postcode). It runs
// app.postcode_lookup; without one it shows on row 24 that the look-up is not available, settles
// lset_cc and lset_pc on the present values and answers true, and the edit goes on.
bool krevna8_postcode_lookup(ui::App& app);

// krevna8: the editor (see above); ends by redrawing the N&A screen.
void krevna8(ui::App& app);

}  // namespace krev::names
