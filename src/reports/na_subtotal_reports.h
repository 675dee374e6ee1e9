// The N&A sub-total report krevrp25 (NA REP4): one line per group of the extract's sub-total key
// (taken in sub-total mode: a sequence that begins with "&" groups by all of it) with its count,
// groups under a chosen minimum left out, and a total. 132 columns in the small font.
#pragma once
#include <optional>
#include <string>

#include "platform/value/value.h"
#include "platform/value/vars.h"
#include "ui/app.h"

namespace krev::reports {

// The expression the report groups by when the key gives a text: the typed key with "  " joined
// in after every "+" that is not its last character (ccode+pdiv reads as ccode+"  "+pdiv).
std::string spaced_key(const std::string& typed_key);

// A key value as the group line prints it: texts as they are, numbers without trailing zeros,
// dates as ddmmmyy, logicals as T or F.
std::string key_text(const Vars& vars, const Value& v);

// One group line: the count right-aligned in 5 columns, 4 blanks, the first 113 characters of
// the value.
std::string subtotal_line(long count, const std::string& value);

void krevrp25(ui::App& app);

}  // namespace krev::reports

namespace krev::reports {

// The Labels/COPIES/N&A PDIV report krevrp21 (NA REP6): how many N&As and how many labels or
// copies go to each country, postal division and "home" postcode of the extract, the copies of
// each N&A worked out from its TRANs in up to two categories. Small font, 132 columns.

// The copies of one N&A for option OPTION ("A" one each; "B" one when the CATs give any; "C" the
// larger of the two CATs' copies; "D" their sum), from the copies of its first and second CAT
// (0 for a missing or unrated TRAN).
int pdiv_copies(char option, int first, int second);

// The check of the CATs field: each letter one of ABFLMNPRS, none twice; on success the letters
// closed up to the left and padded to 2. nullopt when refused.
std::optional<std::string> checked_cats(const std::string& cats);

// The check of the home postcodes: leading blanks removed (kept at WIDTH); refused (nullopt) when
// the list begins with a comma or holds two commas in a row.
std::optional<std::string> checked_pcodes(const std::string& pcodes, size_t width = 35);

// The option's text in the heading and trailer: "A=1", "B=0/1", "C=MAX", "D=SUM".
std::string copies_option_text(char option);

void krevrp21(ui::App& app);

}  // namespace krev::reports
