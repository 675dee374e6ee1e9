// The text core. Texts are code page 437 bytes, as the screen, the tables and the settings hold
// them; fields and settings are padded with blanks.
//
// Letter case follows code page 437: the accented letters that it has in both cases change case
// with their plain neighbours (é and É, ñ and Ñ, ä and Ä, ö and Ö, ü and Ü, å and Å, æ and Æ,
// ç and Ç); small letters without a capital in it (à, ê, ß...) stay as they are. Names that the
// file system, the key expressions, the settings or the dBase field names compare take the ASCII
// helpers instead, which change only A-Z and a-z.
#pragma once
#include <string>
#include <string_view>

namespace krev {

// TEXT without the leading and trailing characters that are in BLANKS (the blank by default).
std::string trim(std::string_view text, std::string_view blanks = " ");
std::string ltrim(std::string_view text, std::string_view blanks = " ");
std::string rtrim(std::string_view text, std::string_view blanks = " ");

// Whether TEXT holds nothing but blanks (or nothing at all).
bool is_blank(std::string_view text);

// TEXT with blanks added on the right (pad_right) or the left (pad_left) up to WIDTH bytes; a
// longer text is left whole.
std::string pad_right(std::string_view text, size_t width);
std::string pad_left(std::string_view text, size_t width);

// TEXT cut or blank-padded on the right to exactly WIDTH bytes: what a field of that width holds.
std::string fit(std::string_view text, size_t width);

// Code page 437 letters and digits.
bool is_lower(unsigned char c);
bool is_upper(unsigned char c);
bool is_letter(unsigned char c);
bool is_digit(unsigned char c);

// Code page 437 case: C in the other case when code page 437 has it there, otherwise C.
unsigned char to_upper(unsigned char c);
unsigned char to_lower(unsigned char c);
std::string upper(std::string_view text);
std::string lower(std::string_view text);

// Whether TEXT holds a small letter (code page 437).
bool has_lower(std::string_view text);

// ASCII case: only A-Z and a-z change; every other byte stays.
constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
std::string ascii_upper(std::string_view text);
std::string ascii_lower(std::string_view text);
bool equals_ascii_nocase(std::string_view a, std::string_view b);

}  // namespace krev
