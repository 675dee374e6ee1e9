/*
 * Reads the rows of KR_W2K1.CSV, parts them by whether a member code came with them, and takes
 * each group down its own path. Rows without a code are tidied, checked and corrected; rows with
 * one keep their values and are compared with the N&A table. kr_w4_a drives both paths over one
 * list of lines, and the errors field carries the check findings or the outcome text of each line.
 * The lines reach run.lines only after the correction and the review.
 */
#include "interchange/web_format4.h"

#include "names/na_record.h"
#include "names/na_table.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/draw.h"

namespace krev::interchange {

namespace {

std::string cut(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  return s;
}

// The columns made plain letters (the others are codes, numbers and dates).
bool plain_column(const std::string& c) {
  for (const char* p : {"fname", "lname", "email", "orgz", "addr1", "addr2", "city", "state", "pcode", "phone",
                        "dd_ac_name", "cc_name"})
    if (c == p) return true;
  return false;
}

}  // namespace

// read_format4 takes value i of a record as column i of this list, so the order must be that of
// the file. A renamed column must also be renamed in the width table and wherever its value is
// fetched by name.
const std::vector<std::string>& format4_columns() {
  static const std::vector<std::string> cols = {
      "x01",      "unq_id",   "mcode",    "fname",      "lname",  "email",     "orgz",    "addr1",     "addr2",
      "city",     "state",    "pcode",    "ccode",      "phone",  "cat",       "biller",  "amt",       "fqucy",
      "x02",      "invd_ymd", "x03",      "x04",        "cc_dd_cq", "x05",     "x06",     "x07",       "dd_ac_name",
      "dd_bsb",   "dd_ac_num", "cc_type", "cc_name",    "cc_num", "x08",       "cc_exp_my", "x09",     "x10"};
  return cols;
}

std::vector<WebInLine> read_format4(std::string_view text, const WebInChecks& checks) {
  static const std::map<std::string, size_t> widths = {
      {"x01", 3},      {"unq_id", 5},      {"mcode", 6},      {"fname", 60},   {"lname", 60},   {"email", 60},
      {"orgz", 60},    {"addr1", 60},      {"addr2", 60},     {"city", 60},    {"state", 10},   {"pcode", 8},
      {"ccode", 2},    {"phone", 25},      {"cat", 1},        {"biller", 1},   {"amt", 13},     {"fqucy", 2},
      {"invd_ymd", 8}, {"cc_dd_cq", 2},    {"dd_ac_name", 60}, {"dd_bsb", 8},  {"dd_ac_num", 30}, {"cc_type", 10},
      {"cc_name", 60}, {"cc_num", 30},     {"cc_exp_my", 7}};
  const std::vector<std::string>& cols = format4_columns();
  std::vector<WebInLine> lines;
  bool first = true;
  for (const auto& rec : csv_records(text)) {
    std::map<std::string, std::string> v;
    for (size_t i = 0; i < cols.size(); ++i) {
      const std::string raw = i < rec.size() ? rec[i] : std::string();
      std::string val = plain_column(cols[i]) ? kr_trans(raw) : trim(raw);
      auto w = widths.find(cols[i]);
      // Columns without a width of their own, such as x02, are cut to 10.
      v[cols[i]] = cut(val, w == widths.end() ? 10 : w->second);
    }
    // Only the first record can be a heading, and only two of its names are compared, so other
    // heading names may differ from the column list. The size test guards rec[1] and rec[2].
    if (first && rec.size() > 2 && ascii_lower(trim(rec[1])) == "unq_id" && ascii_lower(trim(rec[2])) == "mcode") {
      first = false;
      continue;  // a heading row
    }
    first = false;
    WebInLine l;
    l.mcode = upper(v["mcode"]);
    // Settled from the code in the file, before a proposed one is filled in below; after that,
    // mcode no longer tells the two kinds of row apart.
    l.own = !l.mcode.empty();
    l.email = ascii_lower(trim(v["email"]));
    l.fname = v["fname"];
    l.lname = v["lname"];
    l.orgz = trim(v["orgz"]);
    l.phone = trim(v["phone"]);
    l.pcode = v["pcode"];
    l.state = v["state"];
    l.ccode = v["ccode"];
    for (const char* k : {"unq_id", "addr1", "addr2", "city", "cat", "biller", "amt", "fqucy", "invd_ymd", "cc_dd_cq",
                          "dd_ac_name", "dd_bsb", "dd_ac_num", "cc_type", "cc_name", "cc_num", "cc_exp_my"})
      l.more[k] = trim(v[k]);
    // Own rows skip the tidying, so they are compared as they came.
    if (!l.own) {
      const Names n = tidy_names_format24(l.fname, l.lname);
      l.fname = n.first;
      l.lname = n.last;
      l.mcode = proposed_code(l.fname, l.lname);
      l.ccode = upper(trim(l.ccode));
      if (checks.country_name(l.ccode).empty()) l.ccode = "XX";
      l.pcode = cut(clean_postcode(l.pcode), 8);
      l.state = cut(clean_state(l.state, false), 10);
      // The rule gets the cleaned state and postcode and may change the country, so it has to come
      // after the cleaning and before the test for AU.
      l.ccode = home_country_rule(l.ccode, l.state, l.pcode, checks.home, checks.state_of);
      if (l.ccode == "AU") australian_rule_format24(l.state, l.pcode, checks.state_of);
    }
    l.name = cut(trim(trim(l.fname) + " " + trim(l.lname)), 60);
    lines.push_back(l);
  }
  return lines;
}

// Joins the filled parts with "_": acme, 1 Main St, no second line, Darwin, NT and a postcode give
// "acme_1 Main St_Darwin NT @". The common check runs first, so that "orgz>30" is added to its
// findings.
void check_format4_line(WebInLine& l, const WebInChecks& checks) {
  check_web_in_common(l, checks);
  l.state = cut(l.state, 10);
  std::string a;
  for (const std::string& part : {trim(l.orgz), trim(l.more["addr1"]), trim(l.more["addr2"])})
    if (!part.empty()) a += part + "_";
  const std::string last = trim(trim(l.more["city"]) + " " + l.state + (l.pcode.empty() ? "" : " @"));
  a += last;
  a = trim(a);
  // With no town, state or postcode the last part leaves its "_" hanging.
  if (!a.empty() && a.back() == '_') a.pop_back();
  l.addrs = cut(a, 250);
  if (trim(l.orgz).size() > 30) l.errors = kr_errst(l.errors, "orgz>30");
  l.errors = cut(l.errors, 50);
}

namespace {

// Letters and digits only, in upper case.
std::string squashed(const std::string& text) {
  std::string out;
  for (char c : upper(text))
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) out += c;
  return out;
}

}  // namespace

// An empty e-mail or address part in the row is not compared, but an empty postcode is, and
// differs from a filled one. The address is named once, however many of its parts differ.
std::string own_row_outcome(const WebInLine& l, bool found, const std::vector<std::string>& emails,
                            const std::string& pcode, const std::string& address) {
  if (!found) return "Not processed. No member " + l.mcode + " on Krev.";
  std::vector<std::string> differ;
  const std::string email = ascii_lower(trim(l.email));
  if (!email.empty() && std::find(emails.begin(), emails.end(), email) == emails.end()) differ.push_back("email");
  if (upper(trim(l.pcode)) != upper(trim(pcode))) differ.push_back("pcode");
  const std::string theirs = squashed(address);
  for (const char* part : {"addr1", "addr2", "city"}) {
    auto it = l.more.find(part);
    const std::string ours = it == l.more.end() ? std::string() : squashed(it->second);
    if (!ours.empty() && theirs.find(ours) == std::string::npos) {
      differ.push_back("address");
      break;
    }
  }
  if (differ.empty()) return "OK. Member's own row, as on Krev.";
  std::string what;
  for (size_t i = 0; i < differ.size(); ++i)
    what += (i == 0 ? "" : i + 1 == differ.size() ? " and " : ", ") + differ[i];
  return "Not processed. Member's own row: " + what + " not as on Krev, check by hand.";
}

void kr_w4_a(ui::App& app, WebRun& run) {
  // When the file is not found the text is empty and the run goes on without lines.
  const auto file = os::find_nocase(app.cwd, "KR_W2K1.CSV");
  const std::string text = file ? os::read_file(*file) : std::string();
  const WebInChecks checks = web_in_checks(app);
  std::vector<WebInLine> lines = read_format4(text, checks);
  order_by_code(lines);
  for (WebInLine& l : lines) {
    l.more["inv_dmy"] = kr_dmmmy(app.vars, Value(l.more["invd_ymd"]));
    if (!l.own) check_format4_line(l, checks);
  }
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "*Website Add/Mod/Subscribe/Bounce/Payments");
  // A false result ends the run with outcome '2' before any N&A is read, and run.lines gets
  // nothing.
  if (!correct_web_in(app, lines, '4', checks)) {
    run.outcome = '2';
    return;
  }
  // Sorted again in case codes changed during the correction.
  order_by_code(lines);

  // The members' own rows against their N&As.
  table::Table& na = names::use_na_table(app);
  na.set_order(1);
  for (WebInLine& l : lines) {
    if (!l.own) continue;
    bool found = false;
    std::vector<std::string> emails;
    std::string pcode, address;
    na.seek(Value(fit(l.mcode, 6)), true);
    if (!na.eof()) {
      const names::NaRecord rec = names::read_na(na);
      const std::string aok = trim(rec.aok);
      // Not being at the end of the table does not prove a match, so the code is compared again. A
      // record that is deleted or whose aok is neither Y nor N counts as not found.
      if (trim(rec.mcode) == l.mcode && (aok == "Y" || aok == "N") && !na.deleted()) {
        found = true;
        pcode = trim(rec.pcode);
        address = rec.addr1 + " " + rec.addr2 + " " + rec.addr3 + " " + rec.addr4;
        // Entries starting with E hold an e-mail after that letter; it is put in lower case to
        // match the comparison in own_row_outcome.
        for (const std::string& c : rec.comm)
          if (!trim(c).empty() && c[0] == 'E') emails.push_back(ascii_lower(trim(c.substr(1))));
      }
    }
    l.errors = own_row_outcome(l, found, emails, pcode, address);
  }

  std::string kept;  // the file is not rewritten
  review_web_in(app, run, lines, '4', kept);
  for (WebInLine& l : lines) {
    // Replaces whatever finding the line still had, so the report gives the deletion as the
    // reason.
    if (l.deleted) l.errors = "Not processed. Deleted in the error review.";
    run.lines.push_back(l.report_line('4'));
  }
}

}  // namespace krev::interchange
