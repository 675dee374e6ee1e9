// Format 3 of the website files: the enquiries layout of KR_WEBIN.CSV (e-mail, query, the name
// in one piece, organisation, position, postcode, country name, phone, member code). Read with
// the steps of format 2 (web_format2.h), the name split into first names and surname, position
// and organisation made the first address lines of the line's address text.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "interchange/web_format2.h"

namespace krev::interchange {

// A name in one piece split into first names (capitalised) and surname (upper case): the
// surname is the last word written in capitals (more than one character), else the last word.
// "mary ANN SMITH" gives Mary Ann / SMITH, "SMITH, John" John / SMITH, "john smith" John / SMITH.
Names split_format3_name(std::string_view name);

// The lines of format 3 from the file's text, tidied but not yet checked. A query shorter than
// five characters is dropped; a longer one is kept whole, however long.
std::vector<WebInLine> read_format3(std::string_view text, const WebInChecks& checks);

// The check of a format-3 line: that of format 2, with the address text made of the position,
// the organisation and the state-and-postcode line, and the words "job>30" and "orgz>30".
void check_format3_line(WebInLine& line, const WebInChecks& checks);

}  // namespace krev::interchange
