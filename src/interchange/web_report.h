// The report worksheet of a website run, kr_web_rep.xls in the data folder: a heading row with
// the report columns of the run's format and one row per input line, in the reader's order.
// Card and bank account numbers are never written in full: every character but the last four
// is an asterisk.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace krev::interchange {

inline constexpr const char* kWebReportFile = "kr_web_rep.xls";

// The report columns of format FORMAT ('1' to '6'); empty for any other key.
const std::vector<std::string>& web_report_columns(char format);

// VALUE without trailing blanks with all but its last four characters made "*" (four
// characters or fewer are shown whole).
std::string mask_number(const std::string& value);

// Whether COLUMN holds a card or bank account number (masked in the report and on screens).
bool is_secret_column(const std::string& column);

// One input line of a run: its fields by column name.
using WebLine = std::map<std::string, std::string>;

// The rows of the report of FORMAT: the heading row, then one row per line.
std::vector<std::vector<std::string>> web_report_rows(char format, const std::vector<WebLine>& lines);

// Writes the report of FORMAT to FOLDER/kr_web_rep.xls.
void write_web_report(const std::filesystem::path& folder, char format,
                      const std::vector<WebLine>& lines);

}  // namespace krev::interchange
