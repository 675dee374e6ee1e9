// Small text helpers of the name logic, over the text core (platform/value/text.h). Texts are
// code page 437 bytes; letter case follows code page 437 (the accented letters included), so
// "MÜLLER" has no small letter and proper case turns it into "Müller".
#pragma once
#include <string>
#include <string_view>

#include "platform/value/text.h"

namespace krev::names {

// Every run of two or more blanks becomes one blank.
std::string close_blanks(std::string_view s);

// Every letter that begins the text or follows a blank, a hyphen or an apostrophe in upper case,
// every other letter in lower case: "SMITH-JONES" gives "Smith-Jones", "O'BRIEN" "O'Brien".
std::string proper(std::string_view s);

bool starts_with(std::string_view s, std::string_view prefix);
bool ends_with(std::string_view s, std::string_view suffix);

}  // namespace krev::names
