/*
 * Turns the lines of a run into a table of text cells and hands it to the sheet writer. One column
 * list per format gives both the heading row and the order in which fields are picked from each
 * line, so the two cannot drift apart. Number columns are masked while the rows are built, before
 * anything reaches the workbook.
 */
#include "interchange/web_report.h"

#include "platform/sheet/sheet.h"
#include "platform/value/text.h"

namespace krev::interchange {

const std::vector<std::string>& web_report_columns(char format) {
  // Static, because the function returns a reference and must have something lasting to refer to
  // for an unknown format.
  static const std::vector<std::string> none;
  static const std::map<char, std::vector<std::string>> columns = {
      {'1', {"action", "mcode", "name", "email", "ccode", "state", "pcode", "phone", "errors"}},
      {'2', {"mcode", "name", "email", "ccode", "state", "pcode", "errors"}},
      {'3', {"mcode", "name", "email", "ccode", "state", "pcode", "addrs", "errors"}},
      {'4', {"unq_id", "mcode", "name", "orgz", "addr1", "addr2", "state", "pcode", "ccode",
             "phone", "email", "cat", "amt", "fqucy", "inv_dmy", "cc_dd_cq", "dd_ac_name",
             "dd_bsb", "dd_ac_num", "cc_type", "cc_name", "cc_num", "cc_exp_my", "errors"}},
      {'5', {"unq_id", "mcode", "ccode", "pcode", "email", "fname", "lname", "elist1", "elist2",
             "elist3", "bounce_ymd", "old_email", "errors"}},
      {'6', {"unq_id", "mcode", "cat", "amt", "dmy", "eff", "ind", "sub", "proc_ref", "errors"}},
  };
  auto it = columns.find(format);
  return it == columns.end() ? none : it->second;
}

std::string mask_number(const std::string& value) {
  std::string t = rtrim(value);
  // "12345" becomes "*2345". Trailing blanks go first, otherwise they would count among the four
  // characters left readable.
  if (t.size() > 4) t.replace(0, t.size() - 4, t.size() - 4, '*');
  return t;
}

bool is_secret_column(const std::string& column) {
  // Masking goes by these names alone: a new column with such a number has to be added here too.
  return column == "cc_num" || column == "dd_ac_num";
}

std::vector<std::vector<std::string>> web_report_rows(char format, const std::vector<WebLine>& lines) {
  const std::vector<std::string>& cols = web_report_columns(format);
  std::vector<std::vector<std::string>> rows;
  // The heading is there even without lines; an unknown format gives one empty row.
  rows.push_back(cols);
  for (const WebLine& line : lines) {
    std::vector<std::string> row;
    for (const std::string& c : cols) {
      auto it = line.find(c);
      // A field the line lacks becomes an empty cell, so later cells stay under their headings.
      std::string v = it == line.end() ? std::string() : it->second;
      row.push_back(is_secret_column(c) ? mask_number(v) : rtrim(v));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void write_web_report(const std::filesystem::path& folder, char format,
                      const std::vector<WebLine>& lines) {
  sheet::write_workbook(folder / kWebReportFile, "kr_web_rep", web_report_rows(format, lines));
}

}  // namespace krev::interchange
