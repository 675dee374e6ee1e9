// The N&A sub-total report krevrp25 (NA REP4): one line per group of the extract's sub-total key
// (taken in sub-total mode: a sequence that begins with "&" groups by all of it) with its count,
// groups under a chosen minimum left out, and a total. 132 columns in the small font.
#pragma once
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
