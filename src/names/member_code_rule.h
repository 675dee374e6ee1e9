// The member-code rule: characters 1 to 4 of a member code are the surname code (the first
// letters of the surname, "." filling out a short one, a leading "." for an entity), character 5
// the initial of the first given name or ".", character 6 a suffix that tells members apart.
// krev35b2 tests a code against a name and returns what it finds wrong; it changes nothing.
//
// Findings: a text of these items, each followed by ", ", in this order (empty when none):
//   "mcode"             a character outside A-Z 0-9 . ' & -, a first character ' & or -, or a
//                       code shorter than six characters
//   "mcode(1-4)"        the surname code begins no word of the full name (codes beginning with
//                       "." are exempt)
//   mcode is "noise"    the word the surname code points at is a joiner, prefix or suffix and
//                       not the name's last word
//   "mcode(5)"          character 5 is neither the first given name's initial (nor a second
//                       given name's after "&") nor "."
// A name whose first five characters (".....") spell the code's first five is accepted without
// the name tests, but the character and length test still applies to it.
#pragma once
#include <string>
#include <string_view>

#include "names/noise_words.h"
#include "ui/app.h"

namespace krev::names {

inline constexpr const char* kNoiseFinding = "mcode is \"noise\"";

// The findings of MCODE (taken as typed, trailing blanks included) for NAME and ADDR1.
std::string member_code_findings(const NoiseWords& noise, std::string_view mcode, std::string_view name,
                                 std::string_view addr1);

// krev35b2: the same with the running program's noise words.
std::string krev35b2(ui::App& app, std::string_view mcode, std::string_view name, std::string_view addr1);

// The findings as a list for messages: without the last ", " (empty stays empty).
std::string findings_list(std::string_view findings);

}  // namespace krev::names
