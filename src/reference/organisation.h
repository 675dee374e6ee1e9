// The organisation name, the category names and the options of a data folder, and the screen
// krev92a on which they are set (all three are settings of the folder's settings file, saved by
// the main-menu loop when the housekeeping menu returns):
//   m_coy    the organisation name, at most 18 characters, without trailing blanks; shown at the
//            left of the main-style title lines and at the top of printed reports
//   m_cats   the nine category names: "*", then for each letter A B F L M N P R S the letter, the
//            rest of its name (0 to 12 characters, never beginning with a blank, never holding
//            "*" or a double quote) and "*"; with every rest empty "*A*B*F*L*M*N*P*R*S*"
//   m_pc_lu  "Y" or "N": unless "N", the N&A editor opens the postcode look-up by itself when
//            the country or the postcode has changed
#pragma once
#include <array>
#include <string>

#include "ui/app.h"

namespace krev::reference {

// The category letters in their stored order.
inline constexpr char kCategoryLetters[] = "ABFLMNPRS";

// The nine editable rests of M_CATS as the screen takes them, each padded to 13 characters:
// from the second character, each slot takes the next 14 characters, its text being what lies
// between the first character (the letter) and the first "*"; the next slot starts after that
// "*". Slots after the end of the text are blank. The letters themselves are not read.
std::array<std::string, 9> category_rests(const std::string& m_cats);

// Whether a rest may be stored: empty, or not beginning with a blank and holding no "*" or
// double quote (trailing blanks do not count).
bool category_rest_valid(const std::string& rest);

// M_CATS built from nine rests: "*", then each letter, its rest without trailing blanks, "*".
std::string build_categories(const std::array<std::string, 9>& rests);

// The name of category LETTER: the letter and its rest in M_CATS, padded to 13 characters; 13
// blanks when the letter is not in M_CATS.
std::string category_name(const std::string& m_cats, char letter);

// The user name, category names and options screen.
void krev92a(ui::App& app);

}  // namespace krev::reference
