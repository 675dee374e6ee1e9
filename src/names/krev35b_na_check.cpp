/*
 * Checks the undeleted real records of the selected table, mends some faults at once and lists its
 * findings in a log. krev35b sorts the records by member code and writes its repairs before the
 * state check, which is handed no record and works through the app. Each finding goes through
 * krev35c, which adds a line to the log in memory and raises the variable check_ctr; the file is
 * written at the end. A record with an open problem gets the flag :?: if there is room, and one
 * without loses it.
 */
#include "names/krev35b_na_check.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "names/flags.h"
#include "names/full_name.h"
#include "names/greeting.h"
#include "names/member_code_rule.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "names/state_postcode.h"
#include "names/text.h"
#include "output/catalogue.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"

namespace krev::names {

namespace {

constexpr const char* kCrLf = "\r\n";

std::string system_hhmmss() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[12];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  return buf;
}

bool is_real_status(const std::string& aok) { return aok == "Y" || aok == "N" || aok == "D"; }

// Closes up double blanks in a name or address line, except in one that begins with a blank
// or "^".
bool close_line(std::string& line) {
  if (line.empty() || line[0] == ' ' || line[0] == '^') return false;
  // fit brings the shortened text back to the old width, so the field keeps its length and
  // trailing padding alone does not count as a change.
  const std::string closed = fit(close_blanks(rtrim(line)), line.size());
  if (closed == line) return false;
  line = closed;
  return true;
}

std::string number_with_commas(long n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234 gets one before the 2. N
    // must not be negative, as the minus sign would count as a digit.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return pad_left(out, 7);
}

}  // namespace

std::string check_log_heading(std::string_view file_name, std::string_view ddmmmyy, std::string_view hhmmss) {
  std::string h = "Checking MCODE, Greeting, Pcode, etc on " + std::string(file_name) + "      " + " " +
                  std::string(ddmmmyy) + " at " + std::string(hhmmss) + kCrLf;
  h += kCrLf;
  h += std::string("Use Krev to check/fix the following:-") + kCrLf;
  h += kCrLf;
  // Eleven characters and 59 blanks put the last heading at column 70. A log line has 6 + 1 + 60 =
  // 67 characters before its message, whose leading " - " brings the words to 70 too.
  h += "mcode  name" + std::string(59, ' ') + "suggested check/fix" + kCrLf;
  h += kCrLf;
  return h;
}

std::string check_log_line(std::string_view mcode, std::string_view column, std::string_view message) {
  return fit(mcode, 6) + " " + fit(column, 60) + std::string(message);
}

void krev35c(ui::App& app, CheckLog& log, const std::string& check_line) {
  const long n = static_cast<long>(app.vars.number("check_ctr"));
  // The heading is written only while the count is 0, so a caller that wants one must not leave an
  // older count in check_ctr.
  if (n == 0) log.text += check_log_heading(log.file_name, output::now_dmmmy(app), system_hhmmss());
  log.text += check_line + kCrLf;
  app.vars.set("check_ctr", Value(static_cast<double>(n + 1)));
}

long krev35b(ui::App& app, const std::string& file_name) {
  table::Table* tp = app.tables.current();
  if (!tp) return 0;
  table::Table& t = *tp;
  const int area = app.tables.selected();
  if (!app.vars.get("check_ctr").is_number()) app.vars.set("check_ctr", Value(0.0));

  ui::kr_clrto(app, 11, 0, 16, 79);
  ui::kr_stit(app, 0, "Checking Mcode, Greeting, Pcode, etc");

  const fs::path log_path = app.cwd / kCheckLogName;
  // Looked up whatever its letter case, so that an older log with its name written differently is
  // found too.
  if (auto old = os::find_nocase(app.cwd, kCheckLogName)) os::remove_file(*old);
  CheckLog log{file_name, {}};
  NameTables& names = name_tables(app);
  const std::string yymd = app.vars.text("m_yymd");

  // The real records in member-code order (record order within a code).
  std::vector<std::pair<std::string, uint32_t>> order;
  const int was_order = t.order();
  // Record numbers are gathered before anything is changed, so the repairs cannot disturb the
  // walk.
  t.set_order(0);
  for (uint32_t i = 1; i <= t.reccount(); ++i) {
    t.go_to(i);
    if (t.deleted()) continue;
    const NaRecord r = read_na(t);
    if (is_real_status(r.aok)) order.emplace_back(r.mcode, i);
  }
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

  long visited = 0;
  for (const auto& [code, recno] : order) {
    t.go_to(recno);
    NaRecord rec = read_na(t);
    bool problem = false, dirty = false;

    std::string joined = rtrim(rec.name);
    for (const std::string* a : {&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4}) joined += rtrim(*a);
    bool doubles = false;
    // Trailing blanks are cut first, or the padding of a short line would count as a double blank.
    for (std::string* l : rec.name_block()) doubles |= rtrim(*l).find("  ") != std::string::npos;
    if (doubles)
      for (std::string* l : rec.name_block()) dirty |= close_line(*l);
    if (rec.hit_yymd.find(' ') != std::string::npos) {
      rec.set("hit_yymd", yymd);
      dirty = true;
    }
    if (dirty) write_na(t, rec);

    const std::string full = kr_grt2(names.noise, rec.mcode, rec.name, rec.addr1);
    auto line = [&](const std::string& column, const std::string& message) {
      krev35c(app, log, check_log_line(rec.mcode, column, message));
    };
    if (joined.find_first_of("$%\"") != std::string::npos) {
      problem = true;
      line(full, " - N&A contains \" $ or %  ");
    }
    // The added blank lets "and" match at the very end of a full name field or at the start of a
    // continuation line.
    std::string and_text = upper(rec.name) + " ";
    if (!rec.addr1.empty() && (rec.addr1[0] == '^' || rec.addr1[0] == '&')) and_text += upper(rec.addr1.substr(1));
    if (and_text.find(" AND ") != std::string::npos) {
      problem = true;
      line(full, " - \"&\" is preferable to \"and\" ");
    }
    // This repair is logged and counted but is no problem, so it does not bring the :?: mark.
    if (rec.cen.find(':') != std::string::npos) {
      line(rec.cen, " - \":\" removed from CEN");
      std::string cen = rec.cen;
      cen.erase(cen.find(':'), 1);
      rec.set("cen", cen);
      write_na(t, rec);
    }
    const std::string centre = trim(rec.cen);
    if (!centre.empty()) {
      const std::string coded = ":" + centre + ":";
      const size_t at = rec.flags.find(coded);
      if (at != std::string::npos) {
        line(rec.cen + " " + rec.flags, " - CEN removed from FLAGS");
        std::string flags = rec.flags;
        // With centre KEW, :X:KEW:A: matches at 2, and erasing four characters from 3 gives :X:A:.
        // A lone colon means no flags are left.
        flags.erase(at + 1, centre.size() + 1);
        if (trim(flags) == ":") flags.clear();
        rec.set("flags", flags);
        write_na(t, rec);
      }
    }
    const std::string findings = member_code_findings(names.noise, rec.mcode, rec.name, rec.addr1);
    if (!findings.empty()) {
      problem = true;
      line(full, " - " + findings_list(findings));
    }
    const std::string per_ent = rec.per_ent;
    const std::string greeting = kr_grt6(names, rec);
    if (rec.per_ent != per_ent) write_na(t, rec);
    if (!greeting.empty()) {
      problem = true;
      line(full, " - greeting");
    }
    app.tables.select(area);
    if (!kr_st_ok(app)) {
      problem = true;
      line(full, " - state/pcode odd");
    }
    // The record is fetched afresh, so that writing the flags below does not put back older values
    // of fields changed in the meantime.
    app.tables.select(area);
    t.go_to(recno);
    rec = read_na(t);
    const bool marked = rec.flags.find(":?:") != std::string::npos;
    if (!problem && marked) {
      std::string flags = rec.flags;
      flags.replace(flags.find(":?:"), 3, ":");
      rec.set("flags", krevfl05(flags));
      write_na(t, rec);
    } else if (problem && !marked && trim(rec.flags).size() + 2 <= static_cast<size_t>(kFlagsWidth)) {
      // The mark shares a colon with its neighbour, so it needs two more characters. When they do
      // not fit, the record stays unmarked but its log line remains.
      rec.set("flags", krevfl05(rtrim(rec.flags) + ":?:"));
      write_na(t, rec);
    }
    ++visited;
    app.scr.say(6, 26, "At record number ........" + number_with_commas(visited), ui::colours::nor(app));
  }

  // Written even when nothing was found; only a count above 0 enters the file in the catalogue.
  os::write_atomic(log_path, log.text);
  const long n = static_cast<long>(app.vars.number("check_ctr"));
  if (n > 0) output::register_file(app, "krev-na2", "txt", "N&A suspect entries", "N", false);
  app.tables.select(area);
  t.set_order(was_order);
  return n;
}

}  // namespace krev::names
