/*
 * Turns the snippet text into the table krevext. parse_snippets converts the text, checks it line
 * by line and has date_positions note where the date literals begin; write_krevext then builds
 * table and index in a scratch folder and moves them into place. The first bad row ends the parse
 * with an exception, so a partial list is never returned. The parser's length limits repeat the
 * field widths in krevext_structure, and the two have to change together.
 */
#include "reference/snippets.h"

#include <random>
#include <stdexcept>

#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/screen/cp437.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"

namespace krev::reference {

namespace fs = std::filesystem;

table::Structure krevext_structure() {
  return {{"FILE", 'C', 3, 0},    {"FIELD", 'C', 4, 0},  {"SEQ_NO", 'N', 3, 0}, {"SAMPLE", 'C', 80, 0},
          {"EXPLAN", 'C', 68, 0}, {"DATE1", 'N', 3, 0}, {"DATE2", 'N', 3, 0},  {"DATE3", 'N', 3, 0}};
}

namespace {

bool month_letters(std::string_view s) {
  static const char* kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const std::string u = ascii_upper(s);
  for (const char* m : kMonths)
    if (u == m) return true;
  return false;
}

// An empty text is refused, which keeps an empty seq_no column from reaching std::stoi.
bool digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

// Whether the inside of a bracketed literal is a date text the calendar can set.
bool calendar_text(std::string_view in) {
  // The length selects the possible shapes, so the substr calls stay in range: 01JAN24 has 7
  // characters, 01JAN and JAN24 have 5, JAN has 3 and 24 has 2.
  switch (in.size()) {
    case 7: return digits(in.substr(0, 2)) && month_letters(in.substr(2, 3)) && digits(in.substr(5, 2));
    case 5:
      return (digits(in.substr(0, 2)) && month_letters(in.substr(2, 3))) ||
             (month_letters(in.substr(0, 3)) && digits(in.substr(3, 2)));
    case 3: return month_letters(in);
    case 2: return digits(in);
    default: return false;
  }
}

// Empty columns are kept, also one after a closing bar, so the caller can insist on exactly five.
std::vector<std::string> split_pipes(const std::string& line) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t bar = line.find('|', start);
    out.push_back(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return out;
}

}  // namespace

std::vector<int> date_positions(std::string_view sample) {
  std::vector<int> out;
  const std::string s(sample);
  for (size_t at = s.find('['); at != std::string::npos && out.size() < 3; at = s.find('[', at + 1)) {
    size_t close = s.find(']', at + 1);
    if (close == std::string::npos) break;
    // Adds one to step past the bracket and one to count from 1: in [AB] [01JAN24] the first pair
    // is no date, the second opens at index 5, and the result is 7, 0, 0.
    if (calendar_text(std::string_view(s).substr(at + 1, close - at - 1))) out.push_back(static_cast<int>(at) + 2);
  }
  out.resize(3, 0);
  return out;
}

std::vector<SnippetRow> parse_snippets(std::string_view text) {
  std::vector<SnippetRow> rows;
  // Converted before anything is measured, so the limits count the bytes the table stores; an
  // accented letter takes two bytes in UTF-8 but one in code page 437.
  const std::string all = cp437::from_utf8(text);
  size_t start = 0;
  int line_no = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    std::string line = all.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? all.size() : end + 1;
    // Comment and blank lines count too, so the number in an error is the line's place in the
    // text.
    ++line_no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (trim(line).empty() || line[0] == '#') continue;
    auto bad = [&](const std::string& why) {
      return std::invalid_argument("krevext.txt line " + std::to_string(line_no) + ": " + why);
    };
    std::vector<std::string> cols = split_pipes(line);
    if (cols.size() != 5) throw bad("five columns separated by | expected");
    SnippetRow r;
    r.file = trim(cols[0]);
    r.field = trim(cols[1]);
    if (r.file != "N&A" && r.file != "TR" && r.file != "PA" && r.file != "NT") throw bad("unknown kind " + r.file);
    if (r.field != "MINC" && r.field != "MSEQ") throw bad("unknown field " + r.field);
    const std::string n = trim(cols[2]);
    // Three digits fit the field N3 and cannot overflow std::stoi.
    if (!digits(n) || n.size() > 3) throw bad("seq_no must be a number of at most 3 digits");
    r.seq_no = std::stoi(n);
    r.sample = rtrim(cols[3]);
    r.explan = rtrim(cols[4]);
    if (r.sample.empty()) throw bad("empty sample");
    if (r.sample.size() > 80) throw bad("sample longer than 80 characters");
    if (r.explan.size() > 68) throw bad("explanation longer than 68 characters");
    std::vector<int> d = date_positions(r.sample);
    for (int i = 0; i < 3; ++i) r.date[i] = d[static_cast<size_t>(i)];
    rows.push_back(std::move(r));
  }
  return rows;
}

void write_krevext(const fs::path& folder, const std::vector<SnippetRow>& rows) {
  std::random_device rd;
  // Lies inside the target folder, and so normally on the same file system, where a rename needs
  // no copying.
  const fs::path scratch = folder / (".krev-ext-" + std::to_string(rd()));
  fs::create_directories(scratch);
  // Removes the scratch folder on return and after an exception alike, without throwing from the
  // destructor.
  struct Gone {
    fs::path p;
    ~Gone() {
      std::error_code ec;
      fs::remove_all(p, ec);
    }
  } gone{scratch};
  const fs::path dbf = scratch / "krevext.dbf";
  table::DbfFile::create(dbf, krevext_structure());
  {
    table::Table t(dbf, true, "ext");
    for (const auto& r : rows)
      t.append({{"file", Value(r.file)},
                {"field", Value(r.field)},
                {"seq_no", Value(static_cast<double>(r.seq_no))},
                {"sample", Value(r.sample)},
                {"explan", Value(r.explan)},
                {"date1", Value(static_cast<double>(r.date[0]))},
                {"date2", Value(static_cast<double>(r.date[1]))},
                {"date3", Value(static_cast<double>(r.date[2]))}});
    t.index_on(kKrevextKey, scratch / "krevext.idx");
    // The table is closed before its files are renamed.
    t.close();
  }
  os::rename_durably(scratch / "krevext.idx", folder / "krevext.idx");
  os::rename_durably(dbf, folder / "krevext.dbf");
}

}  // namespace krev::reference
