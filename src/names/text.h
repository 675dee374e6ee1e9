// Small text helpers of the name logic. Texts are code page 437 bytes; letter case follows code
// page 437 (the accented letters included), so "MÜLLER" has no small letter and proper case
// turns it into "Müller".
#pragma once
#include <string>
#include <string_view>

namespace krev::names {

std::string trim(std::string_view s);
std::string ltrim(std::string_view s);
std::string rtrim(std::string_view s);

// S cut or blank-padded on the right to exactly WIDTH bytes: what a field of that width holds.
std::string fit(std::string_view s, size_t width);

// Every run of two or more blanks becomes one blank.
std::string close_blanks(std::string_view s);

bool is_lower(unsigned char c);
bool is_upper(unsigned char c);
bool is_letter(unsigned char c);
bool is_digit(unsigned char c);
unsigned char to_upper(unsigned char c);
unsigned char to_lower(unsigned char c);
std::string upper(std::string_view s);
std::string lower(std::string_view s);

bool has_lower(std::string_view s);

// Every letter that begins the text or follows a blank, a hyphen or an apostrophe in upper case,
// every other letter in lower case: "SMITH-JONES" gives "Smith-Jones", "O'BRIEN" "O'Brien".
std::string proper(std::string_view s);

bool starts_with(std::string_view s, std::string_view prefix);
bool ends_with(std::string_view s, std::string_view suffix);

}  // namespace krev::names
