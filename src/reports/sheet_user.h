// Test helper of the spreadsheet exchanges: plays the user of step 2. It reads the worksheet the
// system wrote with an independent reader (xlrd), lets the test edit the cells, and saves the
// rows as a spreadsheet program saves comma-delimited text (a value in quotes only when it holds
// a comma, a quote or a line end; whole numbers without decimals; CR LF line ends).
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/files.h"
#include "reports/sheet_exchange.h"
#include "reports/testing.h"

namespace krev::reports::testing {

using Cells = std::vector<std::vector<std::string>>;

// The cells of the worksheet at PATH, row by row (header row first).
inline Cells read_worksheet(const fs::path& path) {
  const std::string out = command_output(
      "/usr/bin/python3 -c '\n"
      "import sys, xlrd\n"
      "s = xlrd.open_workbook(sys.argv[1], encoding_override=\"latin-1\").sheet_by_index(0)\n"
      "def cell(v):\n"
      "  if isinstance(v, float): return str(int(v)) if v == int(v) else repr(v)\n"
      "  return v\n"
      "out = sys.stdout.buffer\n"
      "for r in range(s.nrows):\n"
      "  out.write(\"\\x1f\".join(cell(v) for v in s.row_values(r)).encode(\"latin-1\", \"replace\") + b\"\\x1e\")\n"
      "' '" + path.string() + "' 2>&1");
  Cells rows;
  size_t at = 0;
  for (size_t end; (end = out.find('\x1e', at)) != std::string::npos; at = end + 1) {
    rows.emplace_back();
    const std::string line = out.substr(at, end - at);
    size_t c = 0;
    for (size_t e; (e = line.find('\x1f', c)) != std::string::npos; c = e + 1) rows.back().push_back(line.substr(c, e - c));
    rows.back().push_back(line.substr(c));
  }
  if (rows.empty()) ADD_FAILURE() << "worksheet not read: " << out;
  return rows;
}

// CELLS as a spreadsheet program saves them as comma-delimited text.
inline std::string comma_delimited(const Cells& cells) {
  std::string text;
  for (const auto& row : cells) {
    for (size_t i = 0; i < row.size(); ++i) {
      if (i) text += ',';
      const std::string& v = row[i];
      if (v.find_first_of(",\"\r\n") == std::string::npos) {
        text += v;
        continue;
      }
      text += '"';
      for (char c : v) text += c == '"' ? std::string("\"\"") : std::string(1, c);
      text += '"';
    }
    text += "\r\n";
  }
  return text;
}

// The user of step 2 as the exchange screen's wait hook: at the first wait after NAME.xls is
// there, EDIT changes the cells read from it and the text is saved as NAME.csv.
inline void play_user(ui::App& app, const std::string& name, std::function<void(Cells&)> edit) {
  auto wait = std::make_shared<ExchangeWait>();
  wait->tick = [name, edit](ui::App& a) {
    const fs::path xls = a.cwd / (name + ".xls"), csv = a.cwd / (name + ".csv");
    if (!fs::exists(xls) || fs::exists(csv)) return;
    Cells cells = read_worksheet(xls);
    edit(cells);
    os::write_atomic(csv, comma_delimited(cells));
  };
  app.slots.set(wait);
}

// The row of CELLS whose column COL holds VALUE (the header row is row 0); fails when none does.
inline std::vector<std::string>& row_where(Cells& cells, size_t col, const std::string& value) {
  for (auto& r : cells)
    if (r.size() > col && r[col] == value) return r;
  ADD_FAILURE() << "no row with " << value;
  static std::vector<std::string> none(20);
  return none;
}

}  // namespace krev::reports::testing
