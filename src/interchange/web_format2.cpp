/*
 * Takes a website file of people from raw text to reviewed lines. Text is split into records,
 * tidied into WebInLine values, checked into error words, corrected on screen and written back
 * before the review starts. The check functions overwrite the fields they tidy, so they can run
 * again after every correction. The lookups they need come bundled in WebInChecks, which keeps the
 * parsing and checking apart from the tables. The kept name passes by reference through reading
 * and review, so that one run saves its input only once. Format 4 shares the correction, checking
 * and review steps here.
 */
#include "interchange/web_format2.h"

#include <algorithm>

#include "interchange/web_format3.h"
#include "interchange/web_format4.h"
#include "interchange/web_na_write.h"
#include "interchange/web_review.h"
#include "names/na_record.h"
#include "names/na_table.h"
#include "names/member_code_rule.h"
#include "names/state_postcode.h"
#include "platform/keycodes/key_codes.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/browse.h"
#include "ui/draw.h"
#include "ui/tables.h"

namespace krev::interchange {

namespace fs = std::filesystem;

namespace {

constexpr size_t kValueWidth = 250;

std::string cut(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  return s;
}

// A value of the file: trimmed, made plain, read up to 250 characters.
std::string value_of(const std::vector<std::string>& rec, size_t i, size_t width = kValueWidth) {
  return i < rec.size() ? cut(kr_trans(rec[i]), width) : std::string();
}

// The match is exact and in capitals, so callers pass the state after clean_state has been over
// it.
std::string empty_other(const std::string& state) { return state == "OTHER" ? std::string() : state; }

// One column of the correction browse and of its work table.
struct Column {
  // Serves both as the work table's column name (upper-cased when the table is created) and as the
  // key for reading the edited value back, so it must agree with the first word of the browse
  // entry.
  const char* name;
  int width;  // in the work table
  std::string WebInLine::*field;
  const char* browse;  // the browse column list entry
};

// The lists are static because callers hold a reference to them. Widths differ by format: state
// has 25 characters in format 2 but 10 in formats 3 and 4. The errors column stands in each list
// for display only, and correct_web_in never takes it back.
const std::vector<Column>& correction_columns(char format) {
  static const std::vector<Column> four = {
      {"mcode", 6, &WebInLine::mcode, "mcode :H=[MCODE] :P=[!!!!!!] :8"},
      {"fname", 60, &WebInLine::fname, "fname :H=[FIRST-NAME] :16"},
      {"lname", 60, &WebInLine::lname, "lname :H=[LAST-NAME] :14"},
      {"email", 60, &WebInLine::email, "email :H=[EMAIL] :23"},
      {"ccode", 2, &WebInLine::ccode, "ccode :H=[CCODE] :P=[!!] :6"},
      {"state", 10, &WebInLine::state, "state :H=[STATE] :P=[!!!] :6"},
      {"pcode", 8, &WebInLine::pcode, "pcode :H=[PCODE] :6"},
      {"orgz", 60, &WebInLine::orgz, "orgz :H=[ORGZ] :14"},
      {"errors", 50, &WebInLine::errors, "errors :H=[errors] :R :30"}};
  // Formats are told apart by '4' and '3' alone; any other character falls through to the format 2
  // list, as it does in check_line.
  if (format == '4') return four;
  static const std::vector<Column> two = {
      {"mcode", 6, &WebInLine::mcode, "mcode :H=[MCODE] :P=[!!!!!!] :8"},
      {"fname", 60, &WebInLine::fname, "fname :H=[FIRST-NAME] :25"},
      {"lname", 60, &WebInLine::lname, "lname :H=[LAST-NAME] :25"},
      {"email", 50, &WebInLine::email, "email :H=[EMAIL] :30"},
      {"ccode", 2, &WebInLine::ccode, "ccode :H=[CCODE] :P=[!!] :6"},
      {"state", 25, &WebInLine::state, "state :H=[STATE] :P=[!!!] :6"},
      {"pcode", 8, &WebInLine::pcode, "pcode :H=[PCODE] :6"},
      {"errors", 50, &WebInLine::errors, "errors :H=[errors] :R :34"}};
  static const std::vector<Column> three = {
      {"mcode", 6, &WebInLine::mcode, "mcode :H=[MCODE] :P=[!!!!!!] :8"},
      {"fname", 40, &WebInLine::fname, "fname :H=[FIRST-NAME] :16"},
      {"lname", 40, &WebInLine::lname, "lname :H=[LAST-NAME] :14"},
      {"email", 50, &WebInLine::email, "email :H=[EMAIL] :23"},
      {"ccode", 2, &WebInLine::ccode, "ccode :H=[CCODE] :P=[!!] :6"},
      {"state", 10, &WebInLine::state, "state :H=[STATE] :P=[!!!] :6"},
      {"pcode", 8, &WebInLine::pcode, "pcode :H=[PCODE] :6"},
      {"job", 50, &WebInLine::job, "job :H=[JOB] :14"},
      {"orgz", 50, &WebInLine::orgz, "orgz :H=[ORGZ] :14"},
      {"errors", 50, &WebInLine::errors, "errors :H=[errors] :R :30"}};
  return format == '3' ? three : two;
}

void check_line(WebInLine& line, char format, const WebInChecks& checks) {
  if (format == '4') check_format4_line(line, checks);
  else if (format == '3') check_format3_line(line, checks);
  else check_format2_line(line, checks);
}

// Swallows only os::FileError, so that a work file that cannot be removed does not stop the run
// here; any other exception still passes through.
void remove_quietly(const fs::path& p) {
  try {
    os::remove_file(p);
  } catch (const os::FileError&) {
  }
}

}  // namespace

WebLine WebInLine::report_line(char format) const {
  WebLine l{{"mcode", mcode}, {"name", name},   {"email", email},  {"ccode", ccode},
            {"state", state}, {"pcode", pcode}, {"errors", errors}};
  if (format == '3') l["addrs"] = addrs;
  if (format == '4') {
    // The extra columns go in first and orgz and phone after them, so the line's own fields win
    // should the map hold the same keys.
    for (const auto& [k, val] : more) l[k] = val;
    l["orgz"] = orgz;
    l["phone"] = phone;
  }
  return l;
}

// The tables are read into shared lists that the returned functions hold on to, so copies of the
// checks share one set of data and no table stays open. Two of the functions capture app by
// reference, so the checks must not outlive it. If a table cannot be opened its list stays empty
// and lookups find nothing: without the country table, each line is then marked "ccode".
WebInChecks web_in_checks(ui::App& app) {
  WebInChecks c;
  c.home = trim(app.vars.text("m_cpcode"));
  auto names = std::make_shared<std::vector<std::pair<std::string, std::string>>>();  // upper name, code
  auto by_code = std::make_shared<std::map<std::string, std::string>>();
  try {
    table::Table t(app.home / "krevctry.dbf", false, "Ctry_w");
    for (uint32_t r = 1; r <= t.reccount(); ++r) {
      t.go_to(r);
      if (t.deleted()) continue;
      const std::string code = trim(t.get("ccode").text()), name = trim(t.get("cname").text());
      names->emplace_back(upper(name), code);
      // With emplace the first record of a code wins, and a later duplicate is ignored.
      by_code->emplace(code, name);
    }
    // The prefix search in country_by_name relies on this order.
    std::sort(names->begin(), names->end());
  } catch (const std::exception&) {
  }
  auto postcodes = std::make_shared<std::vector<std::string>>();
  try {
    if (auto pc = os::find_nocase(app.home, "krevpc.dbf")) {
      table::Table t(*pc, false, "Pc_w");
      for (uint32_t r = 1; r <= t.reccount(); ++r) {
        t.go_to(r);
        if (!t.deleted()) postcodes->push_back(upper(trim(t.get("pc_pcode").text())));
      }
      std::sort(postcodes->begin(), postcodes->end());
    }
  } catch (const std::exception&) {
  }
  c.country_by_name = [names](const std::string& n) {
    // Pairing the text with an empty code makes it sort before every entry of the same name, so
    // the search lands on the first name not less than the text. That name counts if it begins
    // with the text. With NEW CALEDONIA and NEW ZEALAND in the table, "NEW Z" finds the second,
    // while "NEW" takes the first in the alphabet.
    auto it = std::lower_bound(names->begin(), names->end(), std::make_pair(n, std::string()));
    return it != names->end() && it->first.rfind(n, 0) == 0 ? it->second : std::string();
  };
  c.country_name = [by_code](const std::string& code) {
    auto it = by_code->find(code);
    return it == by_code->end() ? std::string() : it->second;
  };
  c.state_of = [&app](const std::string& cc, const std::string& pc) { return names::kr_st_lu(app, cc, pc); };
  c.home_postcode_known = [postcodes](const std::string& pc) {
    const std::string key = upper(trim(pc));
    // Works by prefix like the country search: if the table holds 2000, both "2000" and "200" are
    // known, but "20001" is not.
    auto it = std::lower_bound(postcodes->begin(), postcodes->end(), key);
    return it != postcodes->end() && it->rfind(key, 0) == 0;
  };
  c.code_findings = [&app](const std::string& m, const std::string& n) {
    return names::findings_list(names::krev35b2(app, m, n, ""));
  };
  return c;
}

namespace {

// The records of TEXT from its start. A quoted value may run over line ends (an enquiry's
// message), but not when its quote is never closed properly: a quote still open at the end of
// the text, or one that runs over a line end and then meets a quote that no comma or line end
// follows (the opening quote of a later line's value), was a damaged line's stray quote. That
// line alone is then its record, its quote closed at the line end, and the lines after it are
// read as their own.
void read_csv_records(std::string_view text, std::vector<std::vector<std::string>>& out) {
  std::vector<std::string> rec(1);
  bool quoted = false, any = false;
  // rec_start is where the current record begins, and quote_line_end is the first line end met
  // inside the open quote, npos while there is none. Together they mark out the single line to
  // read again when a quote proves stray.
  size_t rec_start = 0, quote_line_end = std::string_view::npos;
  auto end_record = [&](size_t next) {
    // A quoted empty value or a comma is enough to make a record. The LF of a CR LF pair ends a
    // second, empty record, which this test drops.
    if (any || rec.size() > 1 || !rec[0].empty()) out.push_back(rec);
    rec.assign(1, std::string());
    any = false;
    rec_start = next;
  };
  bool stray = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Control characters are no part of any value (a damaged file): they are read as blanks.
    if (static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n') c = ' ';
    if (quoted) {
      // The doubled quote has to be tested before the closing one, or the first half of the pair
      // would end the value.
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        rec.back() += '"';
        ++i;
      } else if (c == '"') {
        // The end of the text counts as a comma, so a quote that is the very last character closes
        // its value normally.
        const char next = i + 1 < text.size() ? text[i + 1] : ',';
        // The character after a closing quote matters only once the value has crossed a line end.
        // Within one line the reader is lenient: "ab"c gives abc.
        if (quote_line_end != std::string_view::npos && next != ',' && next != '\r' && next != '\n') {
          stray = true;
          break;
        }
        quoted = false;
      } else {
        // Only the first line end is remembered, because that is where the damaged line is cut
        // off.
        if ((c == '\r' || c == '\n') && quote_line_end == std::string_view::npos) quote_line_end = i;
        rec.back() += c == '\r' || c == '\n' ? ' ' : c;
      }
    } else if (c == '"') {
      quoted = any = true;
      quote_line_end = std::string_view::npos;
    } else if (c == ',') {
      rec.emplace_back();
    } else if (c == '\r' || c == '\n') {
      end_record(i + 1);
    } else {
      rec.back() += c;
    }
  }
  // Two cases arrive here: a stray quote found in the loop, and a quote still open at the end of
  // the text after crossing a line end. A quote left open on the last line crosses none, so its
  // value simply runs to the end.
  if (stray || (quoted && quote_line_end != std::string_view::npos)) {
    // The unclosed quote: its own line once more, with the quote closed at the line end.
    std::string line(text.substr(rec_start, quote_line_end - rec_start));
    // The closing quote added here leaves no quote open across a line end, so the nested call
    // cannot come back to this branch.
    line += '"';
    const size_t before = out.size();
    read_csv_records(line, out);
    if (out.size() == before) out.emplace_back(1);
    // Reading resumes at the line end itself, which yields only an empty record and is dropped.
    // The remaining text is shorter each time, so the recursion ends.
    read_csv_records(text.substr(quote_line_end), out);
    return;
  }
  end_record(text.size());
}

}  // namespace

std::vector<std::vector<std::string>> csv_records(std::string_view text) {
  // The view is only moved forward, without copying; on a text shorter than three bytes substr
  // returns what there is and the test fails.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::vector<std::vector<std::string>> out;
  read_csv_records(text, out);
  return out;
}

// The counterpart of csv_records: a"b is written as "a""b" and reads back as a"b. Line ends inside
// a value become blanks, so a record always fills exactly one line.
std::string csv_record(const std::vector<std::string>& values) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (char c : values[i]) {
      if (c == '"') out += '"';
      out += c == '\r' || c == '\n' ? ' ' : c;
    }
    out += '"';
  }
  return out + "\r\n";
}

std::vector<WebInLine> read_format2(std::string_view text, const WebInChecks& checks) {
  std::vector<WebInLine> lines;
  for (const auto& rec : csv_records(text)) {
    WebInLine l;
    l.email = value_of(rec, 0);
    // Each record adds one line, so the list is empty for the first record alone. Leading bytes
    // above 'z' are removed there, and the cut to 50 comes afterwards so that such bytes do not
    // use up the address's room.
    if (lines.empty()) {  // what is left of a mark before the first e-mail
      size_t n = 0;
      while (n < l.email.size() && static_cast<unsigned char>(l.email[n]) > 'z') ++n;
      l.email.erase(0, n);
    }
    l.email = cut(l.email, 50);
    l.fname = value_of(rec, 1, 60);
    l.lname = value_of(rec, 2, 60);
    l.pcode = value_of(rec, 3, 8);
    l.ctry = value_of(rec, 4, 25);
    l.state = value_of(rec, 5, 25);
    l.mcode = upper(value_of(rec, 6, 6));
    if (upper(l.state) == "OTHER") l.state.clear();

    l.email = ascii_lower(trim(l.email));
    // The names are tidied before a code is proposed, since proposed_code works from them. A code
    // given in the file is kept.
    const Names n = tidy_names_format24(l.fname, l.lname);
    l.fname = cut(n.first, 60);
    l.lname = cut(n.last, 60);
    l.name = cut(n.full(), 60);
    if (l.mcode.empty()) l.mcode = proposed_code(l.fname, l.lname);
    // Only ccode is set here; ctry keeps the file's wording until the check replaces it with the
    // country table's name.
    l.ccode = country_from_name(l.ctry, checks.country_by_name);
    l.pcode = cut(clean_postcode(l.pcode), 8);
    l.state = empty_other(clean_state(l.state, false));
    // Needs the cleaned state and postcode, so it stays after both. The Australian rule below
    // tests the code this step returns, not the one found from the country name.
    l.ccode = home_country_rule(l.ccode, l.state, l.pcode, checks.home, checks.state_of);
    if (l.ccode == "AU") australian_rule_format24(l.state, l.pcode, checks.state_of);
    lines.push_back(l);
  }
  return lines;
}

// Steps of the check that formats 2 and 3 share: e-mail, name, member code, country, postcode
// and state.
void check_web_in_common(WebInLine& l, const WebInChecks& checks) {
  // Starting from no errors lets the check run again on a corrected line without old words staying
  // behind.
  l.errors.clear();
  l.email = cut(clean_email(trim(l.email)), 50);
  if (!email_form_ok(l.email)) l.errors = kr_errst(l.errors, "email");
  l.fname = trim(l.fname);
  l.lname = trim(l.lname);
  const std::string name = trim(l.fname + " " + l.lname);
  if (name.empty()) l.errors = kr_errst(l.errors, "name");
  // Measured before the cut to 60, so a longer name is reported and not silently shortened: 59
  // characters pass, 60 are flagged.
  if (name.size() > 59) l.errors = kr_errst(l.errors, "name>59");
  l.name = cut(name, 60);
  l.mcode = upper(trim(l.mcode));
  // This is the one lookup that may be left unset; country_name, state_of and home_postcode_known
  // are called without a test and must be filled in.
  if (checks.code_findings) l.errors = kr_errst(l.errors, checks.code_findings(l.mcode, l.name));
  // Only a code the country table holds, both letters of it: an empty or one-letter code
  // would reach an N&A as a country nobody has.
  l.ccode = upper(trim(l.ccode));
  const std::string country = l.ccode.size() == 2 ? checks.country_name(l.ccode) : std::string();
  if (country.empty()) l.errors = kr_errst(l.errors, "ccode");
  else l.ctry = cut(country, 25);
  l.pcode = cut(clean_postcode(l.pcode), 8);
  l.state = empty_other(clean_state(l.state, false));
  // Filled before the home-country test below, so a home line without a state passes when its
  // postcode gives one.
  if (l.state.empty()) l.state = checks.state_of(l.ccode, l.pcode);
  if (!l.ccode.empty() && l.ccode == checks.home) {
    if (!checks.home_postcode_known(l.pcode)) l.errors = kr_errst(l.errors, "pcode");
    const std::string st = checks.state_of(l.ccode, l.pcode);
    // A postcode for which no state is found is an error too, whatever state the line carries.
    if (st.empty() || st != l.state) l.errors = kr_errst(l.errors, "state/pcode");
  }
}

void check_format2_line(WebInLine& l, const WebInChecks& checks) {
  check_web_in_common(l, checks);
  l.state = cut(l.state, 25);
  // State "NSW" with a postcode gives "NSW @", and without one "NSW". The postcode itself stays in
  // its own field.
  l.addrs = trim(l.state + (l.pcode.empty() ? "" : " @"));
  // 50 is also the width of the errors column in the work table.
  l.errors = cut(l.errors, 50);
}

void check_format3_line(WebInLine& l, const WebInChecks& checks) {
  check_web_in_common(l, checks);
  l.state = cut(l.state, 10);
  l.job = trim(l.job);
  l.orgz = trim(l.orgz);
  // Job "Editor", organisation "Press", state "NSW" and a postcode give "Editor_Press_NSW @". With
  // neither state nor postcode the text would end in an underscore, which is taken off below.
  std::string a;
  if (!l.job.empty()) a += l.job + "_";
  if (!l.orgz.empty()) a += l.orgz + "_";
  a += l.state + (l.pcode.empty() ? "" : " @");
  a = trim(a);
  if (!a.empty() && a.back() == '_') a.pop_back();
  l.addrs = cut(a, 250);
  // Lengths over 30 are only reported; job and orgz keep their full text for the user to shorten.
  if (l.job.size() > 30) l.errors = kr_errst(l.errors, "job>30");
  if (l.orgz.size() > 30) l.errors = kr_errst(l.errors, "orgz>30");
  l.errors = cut(l.errors, 50);
}

void order_by_code(std::vector<WebInLine>& lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const WebInLine& a, const WebInLine& b) { return a.mcode < b.mcode; });
}

std::string write_web_in(const std::vector<WebInLine>& lines, char format) {
  std::string out;
  for (const WebInLine& l : lines) {
    if (l.deleted) continue;
    // The order of values must match the positions the readers take them from, since this text is
    // read again on a later run.
    if (format == '3')
      out += csv_record({l.email, l.query, l.name, l.orgz, l.job, l.pcode, l.ctry, l.phone, l.mcode});
    else
      out += csv_record({l.email, l.fname, l.lname, l.pcode, l.ctry, l.state, l.mcode});
  }
  return out;
}

std::string keep_original(const fs::path& folder, const std::string& file, const std::string& yymd,
                          std::string& kept) {
  if (!kept.empty()) return kept;
  const auto from = os::find_nocase(folder, file);
  if (!from) return "";
  const std::string stem = fs::path(file).stem().string(), ext = fs::path(file).extension().string();
  std::string day;
  // Only the digits of the date are used, so separators never reach the file name.
  for (char c : yymd)
    if (c >= '0' && c <= '9') day += c;
  const std::string original = os::read_file(*from);
  for (int n = 1;; ++n) {
    const std::string name = stem + "-" + day + (n > 1 ? "-" + std::to_string(n) : "") + ext;
    // The search ignores case, so a copy whose name differs only in case also counts as taken.
    if (auto there = os::find_nocase(folder, name)) {
      // The same file run again the same day: the copy already kept serves.
      if (os::read_file(*there) == original) {
        kept = there->filename().string();
        return kept;
      }
      continue;
    }
    // The copy is made under a new name only: an earlier copy is never overwritten.
    if (!os::create_exclusive(folder / name, original)) continue;
    kept = name;
    return kept;
  }
}

void rewrite_web_in(const fs::path& folder, const std::string& yymd, const std::string& text,
                    std::string& kept) {
  // Must come before the write, which replaces the very bytes to be kept.
  keep_original(folder, "KR_WEBIN.CSV", yymd, kept);
  // An existing file is replaced under its own spelling of the name; if there is none, a new one
  // is created.
  const auto at = os::find_nocase(folder, "KR_WEBIN.CSV");
  os::write_atomic(at ? *at : folder / "KR_WEBIN.CSV", text);
}

// Each pass puts the lines in error into a fresh work table, lets the user edit it, takes the rows
// back and checks them again. Lines that now pass drop out of the next pass, and the loop ends
// when none is left or Esc was pressed.
bool correct_web_in(ui::App& app, std::vector<WebInLine>& lines, char format, const WebInChecks& checks) {
  const fs::path path = app.cwd / "kr_w_1.dbf";
  const std::vector<Column>& cols = correction_columns(format);
  std::string list;
  for (const Column& c : cols) list += (list.empty() ? "" : ", ") + std::string(c.browse);
  for (;;) {
    std::vector<size_t> shown;
    for (size_t i = 0; i < lines.size(); ++i)
      if (!lines[i].deleted && !lines[i].errors.empty()) shown.push_back(i);
    if (shown.empty()) return true;
    table::Structure st;
    // Holds the line's index in lines, the only link from an edited row back to its line; five
    // characters reach up to 99999.
    st.push_back({"ROWNO", 'C', 5});
    for (const Column& c : cols) st.push_back({upper(c.name), 'C', c.width});
    remove_quietly(path);
    table::DbfFile::create(path, table::checked_structure(st, "kr_w_1"));
    app.tables.select(0);
    table::Table& t = app.tables.open(path, {}, "S1", true);
    for (size_t i : shown) {
      std::vector<std::pair<std::string, Value>> values{{"rowno", Value(std::to_string(i))}};
      // Values are cut to the column's width, and the cut value is what comes back into the line
      // after the browse.
      for (const Column& c : cols) values.emplace_back(c.name, Value(cut(lines[i].*c.field, static_cast<size_t>(c.width))));
      t.append(values);
    }
    t.go_top();
    ui::kr_clear(app);
    app.kb.clear();
    ui::BrowseOptions opt;
    opt.width = 150;
    opt.depth = 30;
    opt.keep_deletions = true;  // a line dropped stays dropped, also when the user gives up
    ui::kr_brow1(app, "Please correct data errors or delete (^D) the line.", list, "N", "Y", "Y", opt);
    // Taken straight after the browse, before any other call can change the last key. It is acted
    // on only at the end of the pass, so edits made before Esc are still taken over.
    const bool esc = app.kb.last_key() == keys::kEsc;
    for (size_t i : shown) lines[i].deleted = true;  // the rows left in the table come back below
    table::Table* s1 = app.tables.find("S1");
    for (uint32_t r = 1; s1 && r <= s1->reccount(); ++r) {
      s1->go_to(r);
      if (s1->deleted()) continue;
      const size_t i = static_cast<size_t>(std::stoul(trim(s1->get("rowno").text())));
      if (i >= lines.size()) continue;
      WebInLine& l = lines[i];
      l.deleted = false;
      for (const Column& c : cols)
        if (std::string(c.name) != "errors") l.*c.field = trim(s1->get(c.name).text());
      // Rebuilds the error words, name and address text from the edited fields, which decides
      // whether the line appears in the next pass.
      check_line(l, format, checks);
    }
    // The table is closed before its file is removed, and the next pass creates the file anew
    // under the same name.
    ui::kr_close(app, "S1");
    remove_quietly(path);
    if (esc) return false;
  }
}

std::vector<WebInLine> read_web_in(ui::App& app, WebRun& run, char format, std::string& kept) {
  const fs::path folder = app.cwd;
  const auto file = os::find_nocase(folder, "KR_WEBIN.CSV");
  const std::string text = file ? os::read_file(*file) : std::string();
  const WebInChecks checks = web_in_checks(app);
  std::vector<WebInLine> lines = format == '3' ? read_format3(text, checks) : read_format2(text, checks);
  order_by_code(lines);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "*Website Add/Mod/Subscribe/Bounce/Payments");
  for (WebInLine& l : lines) check_line(l, format, checks);
  // Giving up sets the outcome but does not skip the steps below: the file is still written back
  // with the corrections and drops made so far.
  if (!correct_web_in(app, lines, format, checks)) run.outcome = '2';
  // Sorted a second time because the user may have changed member codes in the browse.
  order_by_code(lines);
  rewrite_web_in(folder, app.vars.text("m_yymd"), write_web_in(lines, format), kept);
  return lines;
}

namespace {

// Whether the outcome of a reviewed line says that its row 1 was written under CODE.
bool row1_written(const std::string& outcome, const std::string& code) {
  // These texts are compared letter for letter with the outcome the review leaves, so a change of
  // wording there must be made here too.
  if (outcome == "OK. Added automatically." || outcome == "OK. Modified." || outcome == "OK. Added.") return true;
  const std::string changed = "OK. Changed ";
  if (outcome.rfind(changed, 0) != 0) return false;
  std::string list = outcome.substr(changed.size());
  for (char& c : list)
    if (c == ',' || c == '.') c = ' ';
  // Blanks on both sides make the code match as a whole word: "OK. Changed AB1234, CD5678." holds
  // AB1234 but not AB12.
  return (" " + list + " ").find(" " + code + " ") != std::string::npos;
}

}  // namespace

void review_web_in(ui::App& app, WebRun& run, std::vector<WebInLine>& lines, char format, std::string& kept) {
  ReviewLines review;
  // at[k] is the index in lines of review[k]; the two drift apart as soon as a line is skipped.
  std::vector<size_t> at;
  for (size_t i = 0; i < lines.size(); ++i) {
    const WebInLine& l = lines[i];
    if (l.deleted || l.own) continue;
    ReviewLine r;
    r.row.mcode = l.mcode;
    r.row.ccode = l.ccode;
    r.row.state = l.state;
    r.row.pcode = l.pcode;
    r.row.name = l.name;
    r.row.addrs = l.addrs;
    r.row.email = l.email;
    r.row.eml_pos = "1";
    if (format == '3') r.row.query = l.query;
    if (format == '3' || format == '4') r.row.phone = l.phone;
    if (format == '4') {
      // Works on a copy, because the line is const and operator[] adds an empty entry for a
      // missing key.
      auto more = l.more;
      r.row.unq_id = more["unq_id"];
      r.row.orgz = l.orgz;
      r.row.addr1 = more["addr1"];
      r.row.addr2 = more["addr2"];
      r.row.city = more["city"];
    }
    review.push_back(r);
    at.push_back(i);
  }
  // Format 2 has its own row writer, while formats 3 and 4 share kr_w3_na.
  const ApplyRow apply = format == '2' ? ApplyRow(kr_w2_na) : ApplyRow(kr_w3_na);
  const ReviewEnd end = format == '2'   ? kr_w2_b(app, run, review, apply)
                        : format == '3' ? kr_w3_b(app, run, review, apply)
                                        : kr_w4_b(app, run, review, apply);
  table::Table* na = nullptr;
  for (size_t k = 0; k < review.size(); ++k) {
    WebInLine& l = lines[at[k]];
    // From here on errors holds the review's outcome in place of the check's words, and the report
    // shows it.
    l.errors = review[k].errors;
    if (review[k].left) continue;
    const std::string code = trim(review[k].row.mcode);
    if (!row1_written(l.errors, code)) continue;
    // Row 1 as it was written, the user's changes in the review window included.
    l.mcode = code;
    l.name = trim(review[k].row.name);
    l.addrs = trim(review[k].row.addrs);
    l.email = trim(review[k].row.email);
    // Looked up once, at the first written line. Without the table, the country, state and
    // postcode stay as they were read.
    if (!na) na = app.tables.find("Na");
    if (!na) continue;
    na->set_order(1);
    // The code is fitted to six characters to match the key's width, and the record found is
    // compared again below before its values are taken.
    if (!na->seek(Value(fit(code, 6)), true)) continue;
    const names::NaRecord rec = names::read_na(*na);
    if (trim(rec.mcode) != code) continue;
    l.ccode = trim(rec.ccode);
    l.state = trim(rec.state);
    l.pcode = trim(rec.pcode);
  }
  // After a cancel only the lines still left go back to the file, so a new run does not repeat
  // those already handled. When the review is done, the file stays as read_web_in wrote it.
  if (end != ReviewEnd::done && format != '4') {
    std::vector<WebInLine> left;
    for (size_t k = 0; k < review.size(); ++k)
      if (review[k].left) left.push_back(lines[at[k]]);
    rewrite_web_in(app.cwd, app.vars.text("m_yymd"), write_web_in(left, format), kept);
  }
}

namespace {

void run_web_in(ui::App& app, WebRun& run, char format) {
  // Shared by both steps: once the first rewrite has set it, the rewrite after a cancel does not
  // save the tidied file as if it were the original.
  std::string kept;
  std::vector<WebInLine> lines = read_web_in(app, run, format, kept);
  // An outcome other than '0', such as giving up in the correction browse, ends the run with no
  // review and no report lines.
  if (run.outcome != '0') return;
  review_web_in(app, run, lines, format, kept);
  // Lines the review left unprocessed are reported too; only dropped ones are missing.
  for (const WebInLine& l : lines)
    if (!l.deleted) run.lines.push_back(l.report_line(format));
}

}  // namespace

void kr_w2_a(ui::App& app, WebRun& run) { run_web_in(app, run, '2'); }
void kr_w3_a(ui::App& app, WebRun& run) { run_web_in(app, run, '3'); }

}  // namespace krev::interchange
