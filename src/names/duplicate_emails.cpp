/*
 * Turns the kind-E lines of table records into rows of address, member code and statuses, sorts
 * them so that equal addresses stand together, and prints a line for each address shared by
 * different codes. Rows pass from email_rows into one combined list, then through duplicate_lines
 * to the printer. Fixed widths tie the steps together: the heading and the dot filling both count
 * on the address taking the first 50 columns. Printing starts only after the table has been read
 * to its end, since a second holder may stand on the last record.
 */
#include "names/duplicate_emails.h"

#include <algorithm>

#include "names/krev35a_option_c.h"
#include "names/na_table.h"
#include "output/print_files.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/draw.h"
#include "ui/scopes.h"

namespace krev::names {

using table::Table;

namespace {

constexpr size_t kEmailWidth = 50;
// Four members take 50 + 15 + 3 * 17 = 116 columns, so a fifth is printed only in part.
constexpr size_t kReportWidth = 130;

// The order of the pointers must match the letters ABFLMNPRS in email_column_heading, because
// position alone tells which status a character belongs to.
std::string stats_of(const NaRecord& r) {
  std::string out;
  for (const std::string* s : {&r.stat_a, &r.stat_b, &r.stat_f, &r.stat_l, &r.stat_m, &r.stat_n, &r.stat_p,
                               &r.stat_r, &r.stat_s})
    out += s->empty() || (*s)[0] == ' ' ? '.' : (*s)[0];
  return out;
}

}  // namespace

std::vector<EmailRow> email_rows(const NaRecord& rec) {
  std::vector<EmailRow> out;
  if (!is_real_status(rec.aok)) return out;
  for (const std::string& line : rec.comm) {
    if (line.empty() || line[0] != 'E') continue;
    // Padding before the cut gives exactly 50 characters, so values that differ only in case or
    // trailing blanks compare equal and the later columns line up. Longer addresses are compared
    // on their first 50 characters.
    const std::string value = pad_right(lower(line.substr(1)), kEmailWidth).substr(0, kEmailWidth);
    if (is_blank(value)) continue;
    const bool again = std::any_of(out.begin(), out.end(), [&](const EmailRow& r) { return r.email == value; });
    if (!again) out.push_back({value, pad_right(rec.mcode, 6).substr(0, 6), stats_of(rec)});
  }
  return out;
}

std::vector<std::string> duplicate_lines(std::vector<EmailRow> rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const EmailRow& a, const EmailRow& b) {
    // The member code as second key puts a member's repeated rows side by side, which the
    // comparison with row j - 1 below relies on.
    return a.email != b.email ? a.email < b.email : a.mcode < b.mcode;
  });
  std::vector<std::string> out;
  for (size_t i = 0; i < rows.size();) {
    size_t j = i;
    std::string line = rows[i].email + rows[i].mcode + rows[i].stats;
    int members = 1;
    for (++j; j < rows.size() && rows[j].email == rows[i].email; ++j) {
      if (rows[j].mcode == rows[j - 1].mcode) continue;  // one member, two of its own lines
      line += "  " + rows[j].mcode + rows[j].stats;
      ++members;
    }
    if (members > 1) out.push_back(line);
    i = j;
  }
  return out;
}

std::string email_column_heading() {
  std::string out = "email" + std::string(45, ' ');
  for (int i = 0; i < 4; ++i) out += (i ? "  " : "") + std::string("mcode ABFLMNPRS");
  return out;
}

long kr_emls(ui::App& app) {
  ui::ModuleScope scope(app, "kr_emls");
  // Set before the early returns, so that they leave 0 here and not the count of a former run.
  app.vars.set("check_ctr", Value(0.0));
  Table* t = app.tables.find("Nxi");
  if (!t) return 0;
  ui::kr_clrto(app, 11, 0, 16, 79);
  ui::kr_stit(app, 0, "Find and report on duplicate emails");
  std::vector<EmailRow> rows;
  long n = 0;
  for (; !t->eof(); t->skip()) {
    const NaRecord rec = read_na(*t);
    if (!is_real_status(rec.aok)) continue;
    ++n;
    // The kind letters in comms decide whether the lines are looked at, so an address is collected
    // only when comms holds an E.
    if (rec.comms.find('E') != std::string::npos) {
      std::vector<EmailRow> mine = email_rows(rec);
      rows.insert(rows.end(), mine.begin(), mine.end());
    }
    if (n % 50 == 1) show_at_record(app, 12, 20, n);
  }
  show_at_record(app, 12, 20, n);
  const std::vector<std::string> lines = duplicate_lines(std::move(rows));
  if (lines.empty()) return 0;

  output::kr_pr1(app, "C", kEmailReportTitle);
  const std::string dashes = app.vars.text("m_dashes");
  const int page_lines = static_cast<int>(app.vars.number("m_pr_lns", 66));
  int page = 0, row = 0;
  bool headed = false;
  for (const std::string& l : lines) {
    // With the default of 66 a new page starts once row 56 is filled: rows 4 to 56 hold 53 lines,
    // and the closing dashes fall on row 58 at the latest.
    if (!headed || row >= page_lines - 10) {
      ++page;
      output::pr_say(app, 0, 0, app.vars.text("m_coy"));
      output::pr_say(app, 0, 27, kEmailReportTitle);
      output::pr_say(app, 0, 93, rtrim(app.vars.text("m_dow")) + " " + app.vars.text("m_dmmy"));
      output::pr_say(app, 0, 122, "Page " + std::to_string(page));
      output::pr_say(app, 1, 0, dashes);
      output::pr_say(app, 2, 0, email_column_heading());
      output::pr_say(app, 3, 0, dashes);
      row = 3;
      headed = true;
    }
    ++row;
    std::string shown = l.substr(0, kReportWidth);
    // Dots lead the eye across the address columns on odd rows; the codes and statuses after
    // column 50 keep their blanks.
    if (row % 2 == 1)
      for (size_t i = 0; i < std::min(kEmailWidth, shown.size()); ++i)
        if (shown[i] == ' ') shown[i] = '.';
    output::pr_say(app, row, 0, shown);
  }
  output::pr_say(app, row + 2, 0, dashes);
  output::end_print_file(app);
  const long count = static_cast<long>(lines.size());
  app.vars.set("check_ctr", Value(static_cast<double>(count)));
  return count;
}

}  // namespace krev::names
