// The N&A check krev35b: the member-code rule and other checks, with small repairs, over every
// real record of an N&A-structured table (the N&A table, the import table or the N&A extract),
// writing the suspects to the check log krev-na2.txt of the data folder and flagging them
// ":?:". It runs as option M of the C-menu and as the last step of reindex.
//
// Check log: a heading block before the first finding line, then one line per finding: the
// member code (6 characters), a blank, a 60-character column (the full name, the centre code, or
// centre code and flags), then the message, beginning " - ". check_ctr (a variable the caller
// sets to 0) counts the finding lines.
#pragma once
#include <string>
#include <string_view>

#include "ui/app.h"

namespace krev::names {

inline constexpr const char* kCheckLogName = "krev-na2.txt";

// The heading block of the check log for FILE_NAME (the file under check) at DDMMMYY and
// HHMMSS, each of its lines ended by CR LF.
std::string check_log_heading(std::string_view file_name, std::string_view ddmmmyy, std::string_view hhmmss);

// One finding line: MCODE, a blank, COLUMN padded or cut to 60, MESSAGE.
std::string check_log_line(std::string_view mcode, std::string_view column, std::string_view message);

// The check log being written: opened by krev35b (old log deleted), appended to by krev35c, and
// written to the data folder as one file when the check ends.
struct CheckLog {
  std::string file_name;  // shown in the heading
  std::string text;
};

// krev35c: writes CHECK_LINE to LOG, preceded by the heading block when check_ctr is 0, and
// adds one to check_ctr.
void krev35c(ui::App& app, CheckLog& log, const std::string& check_line);

// krev35b: checks the selected table (of the N&A layout, open with its index files); the caller
// has set check_ctr to 0. FILE_NAME is the name the heading gives the file under check ("KREVN&A"
// from reindex, m_file from option C). Writes krev-na2.txt (empty when nothing was found),
// registers it in the catalogue as "N&A suspect entries" when it holds a finding line, and
// leaves the table selected with the order it had. The records are visited in member-code order;
// the index files stay up to date with every change. Returns check_ctr.
long krev35b(ui::App& app, const std::string& file_name);

}  // namespace krev::names
