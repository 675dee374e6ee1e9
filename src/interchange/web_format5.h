// Format 5 of the website files: KR_W2K2.CSV, the e-mail list memberships that the website
// keeps, one line per member in the columns of the table written for it: unique id, member
// code, country, postcode, e-mail, first name, last name, lists 1 to 3 ("YES" or "NO") and the
// date of the last bounce. Each line is applied to the member it names (by member code, else
// by unique id): the flags "1", "2" and "3" follow the lists; a changed e-mail replaces the
// member's old one on its line (old_email in the report); a bounce date takes the e-mail off.
// Each line's outcome is in its errors column.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "interchange/kr_w0_website.h"
#include "ui/app.h"

namespace krev::interchange {

// The fields of one line of comma-separated text: values may stand in double quotes, in which
// a doubled quote is one quote.
std::vector<std::string> csv_fields(std::string_view line);

// FLAGS (stored form) with the list flags "1", "2" and "3" set as LISTS says ("YES" sets, "NO"
// clears, anything else leaves the flag as it was).
std::string list_flags(const std::string& flags, const std::string lists[3]);

void kr_w5_a(ui::App& app, WebRun& run);

}  // namespace krev::interchange
