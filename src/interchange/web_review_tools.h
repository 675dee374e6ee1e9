// The small tools shared by the readers of website files: plain letters from incoming text
// (kr_trans), the error-word list of an input line (kr_errst), and the rules that tidy an
// incoming line's names, member code, postcode, state and e-mail.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace krev::interchange {

// What kr_trans made of a text.
struct PlainText {
  std::string text;                  // code page 437, trimmed
  std::vector<std::string> unknown;  // each character it could not map, as "U+XXXX" (once each)
};

// The text of an incoming line (UTF-8, or Windows-1252 when it is not valid UTF-8) trimmed and
// in code page 437 with every accented Latin letter made its plain letter (capitals and
// lower case alike, Latin-1 and Latin Extended-A: Jos\u00e9 -> Jose, \u0141 -> L, \u00c6 -> AE,
// \u00df -> ss). Curly quotes become straight ones and dashes "-"; a byte-order mark, soft
// hyphens, zero-width characters and combining accents are dropped; signs stay signs (the pound
// sign is code page 437's, the copyright sign "(c)"). Anything else becomes "?" and is listed in
// `unknown`.
PlainText plain_text(std::string_view incoming);
std::string kr_trans(std::string_view incoming);

// LIST with WORD added as an error word unless it is already one of its entries. Entries are
// separated by PUNCT's first character and a blank and the list is closed by its last:
// kr_errst("", "name") is "name.", kr_errst("name.", "email") is "name, email.".
std::string kr_errst(std::string_view list, std::string_view word, std::string_view punct = ",.");

// Each blank-separated word with its first letter in upper case and the rest in lower case.
std::string capitalise_words(std::string_view text);

// The first and last name of a new subscriber tidied (format 1 of the website files): the
// first name capitalised, "and" between names made "&", dots made blanks and "_" made "-";
// the last name in upper case. An empty last name takes the first name in upper case.
struct Names {
  std::string first, last;
  std::string full() const;
};
Names tidy_names_format1(std::string_view first, std::string_view last);

// The first and last name of a line of member details or subscribers (formats 2 and 4): "and"
// between names (in any capitals) made "&", dots made blanks, "_" made "-" in the first names,
// which end capitalised; the last name in upper case, its underscores kept. An empty last name
// takes the first names in upper case.
Names tidy_names_format24(std::string_view first, std::string_view last);

// The member code proposed for a line without one: four letters of the last name, the initial
// of the first name (the word after a title such as Dr or Ms), "1"; blanks become ".".
std::string proposed_code(std::string_view first, std::string_view last);

// A postcode as typed: trimmed, letters O and I read as the digits 0 and 1.
std::string clean_postcode(std::string_view pcode);

// A state as typed: trimmed, upper case, digits 0 and 1 read as O and I, dots and blanks
// removed. With EMPTY_OTHER (format 1) a state beginning "OTHER" becomes empty.
std::string clean_state(std::string_view state, bool empty_other);

// An e-mail in lower case without blanks, and whether it has the form the readers accept:
// first and last characters a letter or a digit, exactly one "@".
std::string clean_email(std::string_view email);
bool email_form_ok(std::string_view email);

// The state that the postcode table gives for a country and a postcode ("" when none).
using StateLookup = std::function<std::string(const std::string& ccode, const std::string& pcode)>;

// The home-country rule: a line with a state and a postcode for which the home country's
// postcode table gives exactly that state, while its own country's does not, is in the home
// country. Returns the country the line ends up with.
std::string home_country_rule(const std::string& ccode, const std::string& state,
                              const std::string& pcode, const std::string& home,
                              const StateLookup& lookup);

// The Australian rule of format 1: the postcode filled on the left with zeros to four
// characters; the state the postcode table gives, else the line's own when it is one of the
// Australian states (or empty), else "???". A longer postcode is kept as it is.
void australian_rule_format1(std::string& state, std::string& pcode, const StateLookup& lookup);

// The Australian rule of formats 2 to 4: a three-character postcode beginning with 8 gets a
// leading zero, a shorter one is filled on the right with zeros to four characters and a
// longer one is cut to four; the state as in the rule of format 1.
void australian_rule_format24(std::string& state, std::string& pcode, const StateLookup& lookup);

// The country code for a country name found by FIND_BY_NAME (the first country whose upper-case
// name begins with the text, "" for none), with the usual spellings of a few countries.
std::string country_from_name(std::string_view name,
                              const std::function<std::string(const std::string&)>& find_by_name);

}  // namespace krev::interchange
