#include "interchange/web_format1_apply.h"

#include <algorithm>

#include "names/flags.h"
#include "names/member_code_rule.h"
#include "names/na_record.h"
#include "names/na_save.h"
#include "names/na_table.h"
#include "names/phone_formats.h"
#include "names/state_postcode.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "platform/keycodes/key_codes.h"
#include "platform/table/dbf.h"
#include "ui/browse.h"
#include "ui/draw.h"
#include "ui/tables.h"

namespace krev::interchange {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSixth = "123456789ABCDEFGHJKLMNPQRSTUVWXYZ";

std::vector<std::string> words_of(const std::string& text) {
  std::vector<std::string> out;
  std::string w;
  for (char c : ascii_lower(text)) {
    if (c == ' ') { if (!w.empty()) out.push_back(w); w.clear(); }
    else w += c;
  }
  if (!w.empty()) out.push_back(w);
  return out;
}

table::Table& na_table(ui::App& app) {
  if (table::Table* t = app.tables.find("Na")) {
    app.tables.select("Na");
    return *t;
  }
  app.tables.select(0);
  table::Table& t = ui::open_direct(app, names::kNaOpenText, false);
  return t;
}

void add_note(ui::App& app, const std::string& mcode, const std::string& text) {
  table::Table* nt = app.tables.find("nt");
  if (!nt) {
    app.tables.select(0);
    nt = &ui::open_direct(app, "krevnt index krevnt alias nt", false);
  }
  nt->append({{"mcode", Value(mcode)}, {"yymd", Value(app.vars.text("m_yymd"))},
              {"dmy", Value(app.vars.text("m_dmmy"))}, {"note", Value(text)}});
  app.tables.select("Na");
}

// Takes EMAIL off member MCODE's lines (any letter case); the lines that held it.
std::vector<int> take_off(ui::App& app, WebRun& run, const std::string& mcode, const std::string& email,
                          const std::string& what) {
  table::Table& na = na_table(app);
  na.set_order(1);
  if (!na.seek(Value(mcode))) return {};
  names::buffer_from_table(app, na);
  Vars& v = app.vars;
  std::vector<int> cleared;
  for (int i = 1; i <= names::kCommLines; ++i) {
    const std::string var = "mcomm" + std::to_string(i);
    if (ascii_lower(trim(v.text(var))) == "e" + email) {
      v.set(var, "");
      cleared.push_back(i);
    }
  }
  if (cleared.empty()) return {};
  v.set("mflags", names::krevfl05(trim(v.text("mflags")) + ":" + run.mark + ":", trim(v.text("mcen"))));
  const std::string notes = trim(v.text("mnotes"));
  if (notes.empty() || notes == "N") v.set("mnotes", "Y");
  v.set("op1", "M");
  names::na_save(app);
  // What the record now holds: the clearing is reported only when it really took.
  na.set_order(1);
  if (!na.seek(Value(mcode))) return {};
  const names::NaRecord rec = names::read_na(na);
  for (const std::string& line : rec.comm)
    if (ascii_lower(trim(line)) == "e" + email) return {};
  for (int line : cleared) run.emails.remove(email, mcode, line);
  // The save may have moved the other lines: the look-up follows the record as it now is.
  for (int i = 0; i < names::kCommLines; ++i) {
    const std::string line = trim(rec.comm[i]);
    for (int j = 1; j <= names::kCommLines; ++j)
      if (!line.empty() && line[0] == 'E') run.emails.remove(line.substr(1), mcode, j);
  }
  for (int i = 0; i < names::kCommLines; ++i) {
    const std::string line = trim(rec.comm[i]);
    if (!line.empty() && line[0] == 'E') run.emails.add(line.substr(1), mcode, i + 1);
  }
  for (size_t k = 0; k < cleared.size(); ++k) add_note(app, mcode, what + email);  // one per line
  return cleared;
}

std::vector<std::string> stem_codes(table::Table& na, const std::string& stem) {
  std::vector<std::string> out;
  for (uint32_t r = 1; r <= na.reccount(); ++r) {
    na.go_to(r);
    if (na.deleted()) continue;
    const std::string code = na.get("mcode").text();
    if (code.compare(0, stem.size(), stem) == 0) out.push_back(trim(code));
  }
  return out;
}

void add_member(ui::App& app, WebRun& run, Format1Entry& e) {
  table::Table& na = na_table(app);
  na.go_past_end();
  names::buffer_from_table(app, na);
  Vars& v = app.vars;
  v.set("mmcode", e.mcode);
  v.set("mccode", e.ccode);
  v.set("mpcode", e.pcode);
  v.set("maok", "Y");
  v.set("mper_ent", "P");
  std::string name = e.name, rest;
  // A name longer than the name line goes on in address line 1, after "^".
  if (name.size() > 30) {
    size_t cut = name.rfind(' ', 30);
    if (cut == std::string::npos || cut == 0) cut = 30;
    rest = "^" + ltrim(name.substr(cut));
    name = rtrim(name.substr(0, cut));
  }
  v.set("mname", name);
  std::vector<std::string> parts;
  if (!rest.empty()) parts.push_back(rest);
  parts.push_back(e.addrs);
  for (int i = 0; i < 4; ++i) v.set("maddr" + std::to_string(i + 1), i < static_cast<int>(parts.size()) ? parts[i] : "");
  int line = 1;
  if (!e.phone.empty()) v.set("mcomm" + std::to_string(line++), "A" + e.phone);
  v.set("mcomm" + std::to_string(line), "E" + e.email);
  v.set("mflags", names::krevfl05(":" + run.mark + ":"));
  v.set("mnotes", "N");
  v.set("op1", "A");
  names::na_save(app);
  na.set_order(1);
  if (na.seek(Value(e.mcode))) {
    const names::NaRecord rec = names::read_na(na);
    for (int i = 0; i < names::kCommLines; ++i) {
      const std::string l = trim(rec.comm[i]);
      if (!l.empty() && l[0] == 'E') run.emails.add(l.substr(1), e.mcode, i + 1);
    }
  }
}

struct Candidate {
  names::NaRecord rec;
  std::string email;
  int line = 0;  // the line that holds it, 0 for none
};

// Re-reads the e-mail lines of MCODE into the look-up after a save, which may have sorted them.
void reindex_member(WebRun& run, const names::NaRecord& before, const names::NaRecord& after) {
  const std::string mcode = trim(after.mcode);
  for (int i = 0; i < names::kCommLines; ++i) {
    const std::string l = trim(before.comm[static_cast<size_t>(i)]);
    if (!l.empty() && l[0] == 'E') run.emails.remove(l.substr(1), mcode, i + 1);
  }
  for (int i = 0; i < names::kCommLines; ++i) {
    const std::string l = trim(after.comm[static_cast<size_t>(i)]);
    if (!l.empty() && l[0] == 'E') run.emails.add(l.substr(1), mcode, i + 1);
  }
}

// Gives member C the e-mail EMAIL: on the line that held its e-mail; without one, on line 7
// when that is empty or an e-mail, else on the first empty line. False (nothing written) when
// every line holds something else.
bool change_email(ui::App& app, WebRun& run, const Candidate& c, const std::string& email) {
  table::Table& na = na_table(app);
  na.set_order(1);
  if (!na.seek(Value(trim(c.rec.mcode)))) return false;
  const names::NaRecord before = names::read_na(na);
  names::buffer_from_table(app, na);
  Vars& v = app.vars;
  auto var = [](int n) { return "mcomm" + std::to_string(n); };
  int target = c.line;
  if (target == 0) {
    const std::string seventh = trim(v.text(var(7)));
    if (seventh.empty() || seventh[0] == 'E') target = 7;
    for (int i = 1; i <= names::kCommLines && target == 0; ++i)
      if (trim(v.text(var(i))).empty()) target = i;
  }
  if (target == 0) return false;
  v.set(var(target), "E" + email);
  v.set("mflags", names::krevfl05(trim(v.text("mflags")) + ":" + run.mark + ":", trim(v.text("mcen"))));
  v.set("maok", "Y");
  v.set("op1", "M");
  names::na_save(app);
  na.set_order(1);
  if (!na.seek(Value(trim(c.rec.mcode)))) return false;
  reindex_member(run, before, names::read_na(na));
  return true;
}

void change_address(ui::App& app, WebRun& run, const Candidate& c, const Format1Entry& e);

void decide_new(ui::App& app, WebRun& run, Format1Entry& e) {
  table::Table& na = na_table(app);
  std::vector<Candidate> found;
  auto have = [&](const std::string& code) {
    return std::any_of(found.begin(), found.end(), [&](const Candidate& c) { return trim(c.rec.mcode) == code; });
  };
  na.set_order(1);
  for (const EmailIndex::Row& row : run.emails.find(e.email))
    if (!have(row.mcode) && na.seek(Value(row.mcode))) found.push_back({names::read_na(na), e.email, row.line});
  const std::string stem = e.mcode.substr(0, 5);
  const std::vector<std::string> codes = stem_codes(na, stem);
  for (const std::string& code : codes) {
    if (have(code)) continue;
    na.set_order(1);
    if (!na.seek(Value(code))) continue;
    names::NaRecord rec = names::read_na(na);
    if (trim(rec.aok) != "Y" && trim(rec.aok) != "N") continue;  // aliases and deleted members
    // Its first e-mail, or a later one of the entry's domain.
    std::string email;
    int at = 0;
    const std::string domain = e.email.substr(e.email.find('@'));
    for (int i = 0; i < names::kCommLines; ++i) {
      const std::string l = trim(rec.comm[static_cast<size_t>(i)]);
      if (l.empty() || l[0] != 'E') continue;
      const std::string m = ascii_lower(l.substr(1));
      const size_t a = m.find('@');
      const size_t had = email.find('@');
      const bool had_domain = had != std::string::npos && email.substr(had) == domain;
      if (at == 0 || (a != std::string::npos && m.substr(a) == domain && !had_domain)) {
        email = m;
        at = i + 1;
      }
    }
    found.push_back({rec, email, at});
  }
  const std::string code = free_code(e.mcode, codes);
  if (code.empty()) { e.errors = "Not processed. No free member code for " + stem + "."; return; }
  e.mcode = code;
  if (found.empty()) {
    add_member(app, run, e);
    e.errors = "OK. Added automatically.";
    return;
  }
  const std::string where = ascii_lower(e.ccode + e.pcode + e.state + e.email);
  for (const Candidate& c : found) {
    const std::string theirs = ascii_lower(trim(c.rec.ccode) + trim(c.rec.pcode) + trim(c.rec.state) + c.email);
    if (theirs == where && name_matches(trim(c.rec.name), e.fname, e.lname)) {
      e.mcode = trim(c.rec.mcode);  // the report names the member it is
      e.errors = "OK. Already on Krev.";
      return;
    }
  }
  const std::string place = ascii_lower(e.ccode + e.pcode + e.state);
  for (const Candidate& c : found) {
    const std::string theirs = ascii_lower(trim(c.rec.ccode) + trim(c.rec.pcode) + trim(c.rec.state));
    if (theirs != place || !name_matches(trim(c.rec.name), e.fname, e.lname)) continue;
    const std::string code = trim(c.rec.mcode);
    e.mcode = code;
    if (change_email(app, run, c, e.email)) {
      e.errors = "OK. Changed " + code + "'s email automatically.";
    } else {
      e.errors = "Not processed. No free line for the email of " + code + ".";
    }
    return;
  }
  for (const Candidate& c : found) {
    if (ascii_lower(c.email) != e.email || !name_matches(trim(c.rec.name), e.fname, e.lname)) continue;
    const std::string code = trim(c.rec.mcode);
    e.mcode = code;
    change_address(app, run, c, e);
    e.errors = "OK. Changed " + code + "'s address automatically.";
    return;
  }
  std::string list = "Not processed. Check by hand against";
  for (const Candidate& c : found) list += " " + trim(c.rec.mcode);
  e.errors = list + ".";
}

// Moves member C to the entry's country, postcode and state: its address lines become the
// entry's state and postcode marker (a continuation of the name on address line 1 stays), and a
// note keeps the old address.
void change_address(ui::App& app, WebRun& run, const Candidate& c, const Format1Entry& e) {
  table::Table& na = na_table(app);
  const std::string code = trim(c.rec.mcode);
  na.set_order(1);
  if (!na.seek(Value(code))) return;
  const names::NaRecord before = names::read_na(na);
  names::buffer_from_table(app, na);
  Vars& v = app.vars;
  std::string old;
  for (const std::string* l : {&before.addr1, &before.addr2, &before.addr3, &before.addr4})
    if (!trim(*l).empty()) old += (old.empty() ? "" : "_") + trim(*l);
  const bool continues = trim(before.addr1).rfind("^", 0) == 0;
  int n = 1;
  if (continues) n = 2;
  for (int i = n; i <= 4; ++i) v.set("maddr" + std::to_string(i), i == n ? e.addrs : "");
  v.set("mccode", e.ccode);
  v.set("mpcode", e.pcode);
  v.set("mflags", names::krevfl05(trim(v.text("mflags")) + ":" + run.mark + ":", trim(v.text("mcen"))));
  const std::string notes = trim(v.text("mnotes"));
  if (notes.empty() || notes == "N") v.set("mnotes", "Y");
  v.set("maok", "Y");
  v.set("op1", "M");
  names::na_save(app);
  na.set_order(1);
  if (na.seek(Value(code))) reindex_member(run, before, names::read_na(na));
  add_note(app, code, "ADDRESS WAS: " + trim(before.ccode) + " " + trim(before.pcode) + " " + old);
}

// The first error review: the entries with error words in a browse where the user corrects
// them or marks them deleted (Ctrl+D), until none is left with errors. False when the user left
// with Esc: nothing is applied then.
bool error_review(ui::App& app, std::vector<Format1Entry>& entries, const Format1Checks& checks) {
  const fs::path path = app.cwd / "kr_w_1.dbf";
  struct Col { const char* name; int len; std::string Format1Entry::*field; };
  const Col cols[] = {{"action", 6, &Format1Entry::action}, {"mcode", 6, &Format1Entry::mcode},
                      {"fname", 60, &Format1Entry::fname}, {"lname", 60, &Format1Entry::lname},
                      {"email", 50, &Format1Entry::email}, {"ccode", 2, &Format1Entry::ccode},
                      {"state", 20, &Format1Entry::state}, {"pcode", 8, &Format1Entry::pcode},
                      {"phone", 30, &Format1Entry::phone}, {"errors", 50, &Format1Entry::errors}};
  for (;;) {
    std::vector<size_t> shown;
    for (size_t i = 0; i < entries.size(); ++i)
      if (!entries[i].dropped && !entries[i].email.empty() && !entries[i].errors.empty()) shown.push_back(i);
    if (shown.empty()) return true;
    table::Structure st;
    st.push_back({"ROWNO", 'C', 5});
    for (const Col& c : cols) st.push_back({upper(c.name), 'C', c.len});
    try { os::remove_file(path); } catch (const os::FileError&) {}
    table::DbfFile::create(path, table::checked_structure(st, "kr_w_1"));
    app.tables.select(0);
    table::Table& t = app.tables.open(path, {}, "S1", true);
    for (size_t i : shown) {
      std::vector<std::pair<std::string, Value>> values{{"rowno", Value(std::to_string(i))}};
      for (const Col& c : cols) values.emplace_back(c.name, Value(entries[i].*c.field));
      t.append(values);
    }
    t.go_top();
    ui::kr_clear(app);
    ui::BrowseOptions opt;
    opt.width = 150;
    opt.depth = 30;
    ui::kr_brow1(app, "Please correct data errors or delete (^D) the line.",
                 "action :H=[action] :R :8, mcode :H=[MCODE] :P=[!!!!!!] :8, fname :H=[FIRST-NAME] :15, "
                 "lname :H=[LAST-NAME] :15, email :H=[EMAIL] :25, ccode :H=[CCODE] :P=[!!] :6, "
                 "state :H=[STATE] :6, pcode :H=[PCODE] :6, phone :H=[PHONE] :14, errors :H=[errors] :R :30",
                 "N", "Y", "Y", opt);
    const bool esc = app.kb.last_key() == keys::kEsc;
    if (!esc) {
      for (size_t i : shown) entries[i].dropped = true;  // rows deleted in the window are gone
      table::Table* s1 = app.tables.find("S1");
      for (uint32_t r = 1; s1 && r <= s1->reccount(); ++r) {
        s1->go_to(r);
        if (s1->deleted()) continue;
        const size_t i = static_cast<size_t>(std::stoul(trim(s1->get("rowno").text())));
        if (i >= entries.size()) continue;
        Format1Entry& e = entries[i];
        e.dropped = false;
        for (const Col& c : cols)
          if (std::string(c.name) != "action" && std::string(c.name) != "errors")
            e.*c.field = trim(s1->get(c.name).text());
        check_format1_entry(e, checks);
      }
    }
    ui::kr_close(app, "S1");
    app.tables.select("Na");
    try { os::remove_file(path); } catch (const os::FileError&) {}
    if (esc) return false;
  }
}

}  // namespace

bool name_matches(const std::string& name, const std::string& first, const std::string& last) {
  const std::vector<std::string> words = words_of(name), f = words_of(first), l = words_of(last);
  auto holds = [&](const std::vector<std::string>& seq) {
    if (seq.empty()) return true;
    for (size_t i = 0; i + seq.size() <= words.size(); ++i)
      if (std::equal(seq.begin(), seq.end(), words.begin() + static_cast<long>(i))) return true;
    return false;
  };
  return !l.empty() && holds(f) && holds(l);
}

std::string free_code(const std::string& proposed, const std::vector<std::string>& taken) {
  const std::string stem = pad_right(proposed.substr(0, 5), 5).substr(0, 5);
  std::string left(kSixth);
  for (const std::string& t : taken)
    if (t.size() >= 6 && t.compare(0, 5, stem) == 0) {
      const size_t at = left.find(t[5]);
      if (at != std::string::npos) left.erase(at, 1);
    }
  return left.empty() ? std::string() : stem + left[0];
}

void apply_format1(ui::App& app, WebRun& run, std::vector<Format1Entry>& entries) {
  for (Format1Entry& e : entries) {
    if (e.dropped || e.email.empty()) continue;
    if (!e.errors.empty()) {
      e.errors = "Not processed: " + e.errors;
      continue;
    }
    if (e.action == "NEW") {
      decide_new(app, run, e);
      continue;
    }
    const std::vector<EmailIndex::Row> rows = run.emails.find(e.email);
    if (rows.empty()) { e.errors = "No such email."; continue; }
    if (e.action == "UNSUB") {
      if (rows.size() > 1) {
        std::string which = "Which of";
        for (const auto& r : rows) which += " " + r.mcode;
        e.errors = which + "?";
        continue;
      }
      const bool done = !take_off(app, run, rows[0].mcode, e.email, "UNSUBSCRIBED: ").empty();
      e.errors = done ? "OK. Unsubscribed for " + rows[0].mcode + "."
                      : "Not processed. Could not clear the email of " + rows[0].mcode + ".";
      continue;
    }
    // A bounce: off every N&A that holds it.
    std::vector<std::string> done_codes, failed;
    std::vector<std::string> members;
    for (const auto& r : rows)
      if (std::find(members.begin(), members.end(), r.mcode) == members.end()) members.push_back(r.mcode);
    for (const std::string& m : members) {
      const std::vector<int> lines = take_off(app, run, m, e.email, "BOUNCED: ");
      if (lines.empty()) failed.push_back(m);
      for (size_t k = 0; k < lines.size(); ++k) done_codes.push_back(m);
    }
    std::string out;
    for (const std::string& m : done_codes) out = out.empty() ? "OK. Bounced for " + m + "." : kr_errst(out, m);
    if (!failed.empty()) {
      std::string f = "Not cleared for";
      for (const std::string& m : failed) f += " " + m;
      out = out.empty() ? f + "." : out + " " + f + ".";
    }
    e.errors = out;
  }
}

void kr_w1_a(ui::App& app, WebRun& run) {
  const fs::path folder = app.cwd;
  const auto file = os::find_nocase(folder, "KR_WEBIN.TXT");
  const std::string text = file ? os::read_file(*file) : std::string();
  Format1Checks checks;
  checks.home = trim(app.vars.text("m_cpcode"));
  // The home folder's country table, read once.
  std::vector<std::pair<std::string, std::string>> countries;  // upper-case name, code
  try {
    table::Table c(app.home / "krevctry.dbf", false, "Ctry_w");
    for (uint32_t r = 1; r <= c.reccount(); ++r) {
      c.go_to(r);
      if (!c.deleted()) countries.emplace_back(upper(trim(c.get("cname").text())), trim(c.get("ccode").text()));
    }
    std::sort(countries.begin(), countries.end());
  } catch (const std::exception&) {
  }
  checks.country_by_name = [&](const std::string& n) {
    auto it = std::lower_bound(countries.begin(), countries.end(), std::make_pair(n, std::string()));
    return it != countries.end() && it->first.rfind(n, 0) == 0 ? it->second : std::string();
  };
  checks.country_exists = [&](const std::string& cc) {
    return std::any_of(countries.begin(), countries.end(), [&](const auto& p) { return p.second == cc; });
  };
  checks.state_of = [&](const std::string& cc, const std::string& pc) { return names::kr_st_lu(app, cc, pc); };
  checks.phone_format = [&](const std::string& cc, const std::string& p) { return trim(names::kr_comm1(app, cc, p)); };
  checks.code_findings = [&](const std::string& m, const std::string& n) {
    return names::findings_list(names::krev35b2(app, m, n, ""));
  };
  std::vector<std::string> unknown;
  std::vector<Format1Entry> entries = read_format1(text, checks, &unknown);
  order_format1(entries);
  if (!error_review(app, entries, checks)) {
    run.outcome = '2';
    return;
  }
  apply_format1(app, run, entries);
  for (const Format1Entry& e : entries)
    if (!e.dropped) run.lines.push_back(e.report_line());
  if (!unknown.empty()) {
    std::string list;
    for (const std::string& u : unknown) list += (list.empty() ? "" : " ") + u;
    run.lines.push_back({{"action", "NOTE"}, {"errors", "Characters not read: " + list}});
  }
}

}  // namespace krev::interchange
