/*
 * Applies the website's mailing-list entries to the member table. kr_w1_a reads and sorts them and
 * has errors corrected, then apply_format1 handles each by its action: review_one writes new
 * subscribers through kr_w1_na, while unsubscribes and bounces go through take_off. Both writers
 * load the m-variables of app.vars from the current record, change them and call na_save, so the
 * table must be positioned first. The e-mail look-up in WebRun has to follow each save, because
 * later entries are searched in it. An entry's errors field starts as error words and ends as the
 * reported outcome.
 */
#include "interchange/web_format1_apply.h"

#include <cctype>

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

// Splits at blanks only, so a hyphenated name stays one word; runs of blanks give no empty words.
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

// Uses the table already open as "Na" when there is one, so its record pointer is shared with
// other users of that alias. Callers here set the order and seek before they read.
table::Table& na_table(ui::App& app) {
  if (table::Table* t = app.tables.find("Na")) {
    app.tables.select("Na");
    return *t;
  }
  app.tables.select(0);
  table::Table& t = ui::open_direct(app, names::kNaOpenText, false);
  return t;
}

// The note is dated from m_yymd and m_dmmy, which must be set. "Na" is selected again at the end,
// since callers go on working with the member table.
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
  // EMAIL must be in lower case, because only the stored line is lowered for the comparison. An
  // empty result means that nothing was cleared or that the save did not take; callers report both
  // as a failure.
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
  // Returns before the save, so a member without the address gets no flag, no note and no rewrite.
  if (cleared.empty()) return {};
  v.set("mflags", names::krevfl05(trim(v.text("mflags")) + ":" + run.mark + ":", trim(v.text("mcen"))));
  // The notes are appended after the save, so the record is marked here as having some.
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
  // The cleared address is removed by the line numbers it had before the save.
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

// Re-reads the e-mail lines of a member into the look-up after a save, which may have sorted them.
void reindex_member(WebRun& run, const std::string& mcode, const names::NaRecord& before, const names::NaRecord& after) {
  // The look-up is keyed by line number too, so removal needs the lines as they were. BEFORE must
  // be read ahead of the save; for a new member it is a default record.
  for (int i = 0; i < names::kCommLines; ++i) {
    const std::string l = trim(before.comm[static_cast<size_t>(i)]);
    if (!l.empty() && l[0] == 'E') run.emails.remove(l.substr(1), mcode, i + 1);
  }
  for (int i = 0; i < names::kCommLines; ++i) {
    const std::string l = trim(after.comm[static_cast<size_t>(i)]);
    if (!l.empty() && l[0] == 'E') run.emails.add(l.substr(1), mcode, i + 1);
  }
}

// The line of the buffer that is to hold a communication of KIND: PREFERRED when it is empty or
// of that kind, else line 7 on the same terms, else the first empty line; 0 when none is free.
int free_line(const Vars& v, int preferred, char kind) {
  auto text = [&](int n) { return trim(v.text("mcomm" + std::to_string(n))); };
  auto fits = [&](int n) { return n >= 1 && n <= names::kCommLines && (text(n).empty() || text(n)[0] == kind); };
  if (fits(preferred)) return preferred;
  if (fits(7)) return 7;
  for (int i = 1; i <= names::kCommLines; ++i)
    if (text(i).empty()) return i;
  return 0;
}

// The member record of CODE (alias records are never written as members).
bool seek_member(table::Table& na, const std::string& code) {
  // CODE must be trimmed and in its stored letter case, as it is compared exactly. Several records
  // can share a code and stand together in this order, so the search walks them past deleted and
  // alias records until the code changes. On true the table stands on the member's record, ready
  // to be read.
  na.set_order(1);
  if (!na.seek(Value(code))) return false;
  for (; !na.eof(); na.skip()) {
    if (na.deleted()) continue;
    const names::NaRecord r = names::read_na(na);
    if (trim(r.mcode) != code) return false;
    const std::string s = trim(r.aok);
    if (s == "Y" || s == "N" || s == "D") return true;
  }
  return false;
}

}  // namespace

bool kr_w1_na(ui::App& app, WebRun& run, const ReviewRows& rows, size_t i, std::string& trouble) {
  const ReviewRow& row = rows[i];
  table::Table& na = na_table(app);
  const std::string code = trim(row.mcode);
  const bool existing = seek_member(na, code);
  // Kept for reindex_member, which needs the lines as they were before the save.
  names::NaRecord before = names::NaRecord().fitted();
  if (existing) before = names::read_na(na);
  else na.go_past_end();
  names::buffer_from_table(app, na);
  Vars& v = app.vars;
  auto comm = [](int n) { return "mcomm" + std::to_string(n); };
  // The e-mail, and a phone, each on a line of its own kind: nothing else is overwritten.
  const std::string email = ascii_lower(trim(row.email));
  const int pos = trim(row.eml_pos).empty() ? 7 : std::stoi(trim(row.eml_pos));
  const std::string phone = trim(row.phone);
  // An empty phone counts as present, so it neither adds a line nor clears one. A number already
  // held on any line, whatever its kind letter, is not added again.
  bool phone_there = phone.empty();
  for (int n = 1; n <= names::kCommLines && !phone_there; ++n) {
    const std::string l = trim(v.text(comm(n)));
    phone_there = !l.empty() && trim(l.substr(1)) == phone;
  }
  if (!phone_there) {
    const std::string first = trim(v.text(comm(1)));
    int at = 0;
    if (first.empty() || std::string("AND").find(first[0]) != std::string::npos) at = 1;
    else at = free_line(v, 7, 'A');
    if (at == 0) {
      trouble = kr_errst(trouble, "no free line for the phone of " + code);
      return true;
    }
    v.set(comm(at), "A" + phone);
  }
  // An emptied e-mail clears the chosen line, but only if that line holds an e-mail.
  if (email.empty()) {
    const std::string l = trim(v.text(comm(pos)));
    if (pos >= 1 && pos <= names::kCommLines && !l.empty() && l[0] == 'E') v.set(comm(pos), "");
  } else {
    const int at = free_line(v, pos, 'E');
    if (at == 0) {
      trouble = kr_errst(trouble, "no free line for the email of " + code);
      return true;
    }
    v.set(comm(at), "E" + email);
  }
  v.set("mmcode", code);
  v.set("mccode", trim(row.ccode));
  v.set("mpcode", trim(row.pcode));
  v.set("malias1", trim(row.alias1));
  // Set for an existing member too, so one with status N or D becomes Y.
  v.set("maok", "Y");
  if (trim(v.text("mper_ent")).empty()) v.set("mper_ent", "P");
  v.set("mpdiv", names::krevpd2(app, trim(row.ccode), trim(row.pcode)));
  // The name and the address lines: a name longer than the name line goes on in address line 1
  // after "^" while the address leaves a line for it; otherwise the name is cut and the cut
  // reported, so that no address line is lost.
  std::vector<std::string> parts;
  {
    // "_" separates address lines: "Unit 1_5 High St" gives two parts. Empty parts between
    // separators are kept, so the later lines hold their places.
    std::string part;
    for (char c : row.addrs) {
      if (c == '_') { parts.push_back(trim(part)); part.clear(); }
      else part += c;
    }
    if (!trim(row.addrs).empty()) parts.push_back(trim(part));
  }
  std::string name = trim(row.name);
  if (name.size() > 30) {
    size_t cut = name.rfind(' ', 30);
    if (cut == std::string::npos || cut == 0) cut = 30;
    const std::string rest = ltrim(name.substr(cut));
    name = rtrim(name.substr(0, cut));
    // The remainder must be under 30 characters, so that with its "^" it takes at most 30.
    if (parts.size() < 4 && rest.size() < 30) parts.insert(parts.begin(), "^" + rest);
    else trouble = kr_errst(trouble, "name of " + code + " cut before \"" + rest + "\"");
  }
  v.set("mname", name);
  // All four lines are set, so lines left from a longer old address are cleared.
  for (size_t n = 0; n < 4; ++n) v.set("maddr" + std::to_string(n + 1), n < parts.size() ? parts[n] : "");
  if (parts.size() > 4) trouble = kr_errst(trouble, "address of " + code + " has more than four lines");
  v.set("mflags", names::krevfl05(trim(v.text("mflags")) + ":" + run.mark + ":", trim(v.text("mcen"))));
  if (trim(v.text("mnotes")).empty()) v.set("mnotes", "N");
  v.set("op1", existing ? "M" : "A");
  names::na_save(app);
  // The table is searched again, because the look-up must take the lines from the saved record and
  // not from the buffer.
  if (seek_member(na, code)) reindex_member(run, code, before, names::read_na(na));
  return true;
}

namespace {

// The row's e-mail line and alias are not set here and keep their defaults; the error words are
// not carried over.
ReviewRow review_row_of(const Format1Entry& e) {
  ReviewRow r;
  r.action = e.action;
  r.mcode = e.mcode;
  r.ccode = e.ccode;
  r.state = e.state;
  r.pcode = e.pcode;
  r.name = e.name;
  r.addrs = e.addrs;
  r.phone = e.phone;
  r.email = e.email;
  r.fname = e.fname;
  r.lname = e.lname;
  return r;
}

// A new subscriber: gathered, decided and written by the review. False when the user cancelled.
bool review_new(ui::App& app, WebRun& run, Format1Entry& e) {
  ReviewLine line{review_row_of(e), "", false};
  std::string trouble;
  std::string old_address;
  const ApplyRow apply = [&](ui::App& a, WebRun& r, const ReviewRows& rows, size_t i) {
    // Must run before kr_w1_na, which overwrites the address. A note is prepared only when the
    // country or postcode differs, for example "ADDRESS WAS: AU 2000 5 High St_Sydney"; a change
    // of street alone gives none.
    if (i > 0 && old_address.empty()) {
      // The address a member is moved from stays in a note.
      table::Table& na = na_table(a);
      if (seek_member(na, trim(rows[i].mcode))) {
        const names::NaRecord rec = names::read_na(na);
        std::string old;
        for (const std::string* l : {&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4})
          if (!trim(*l).empty()) old += (old.empty() ? "" : "_") + trim(*l);
        if (trim(rec.ccode) != trim(rows[i].ccode) || trim(rec.pcode) != trim(rows[i].pcode))
          old_address = "ADDRESS WAS: " + trim(rec.ccode) + " " + trim(rec.pcode) + " " + old;
      }
    }
    // TROUBLE gathers over all calls for this subscriber, so comparing it with its earlier text
    // shows whether this call added any. The old address is noted only when it did not.
    const std::string had = trouble;
    const bool ok = kr_w1_na(a, r, rows, i, trouble);
    if (i > 0 && !old_address.empty() && trouble == had) add_note(a, trim(rows[i].mcode), old_address);
    old_address.clear();
    return ok;
  };
  const ReviewEnd end = review_one(app, run, line, apply, ReviewKind::format1);
  // Set before the outcome is compared, because the "OK. Changed" texts contain the code the
  // review settled on.
  e.mcode = line.row.mcode;
  if (end != ReviewEnd::done) return false;
  // These texts must match the outcomes of the review letter for letter. With any other outcome
  // the entry keeps the details it came with.
  if (line.errors == "OK. Added automatically." || line.errors == "OK. Added." ||
      line.errors.rfind("OK. Changed " + e.mcode + ",", 0) == 0 || line.errors == "OK. Changed " + e.mcode + ".") {
    // What was written for the subscriber is what the report shows.
    e.ccode = line.row.ccode;
    e.state = line.row.state;
    e.pcode = line.row.pcode;
    e.name = line.row.name;
    e.addrs = line.row.addrs;
    e.phone = line.row.phone;
    e.email = line.row.email;
  }
  if (trouble.empty()) {
    e.errors = line.errors;
  } else {
    // Something could not be written as asked: the outcome says what, for the user to finish.
    std::string t = trouble;
    t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
    // An automatic outcome is replaced by the trouble text; any other outcome is kept after it.
    const bool automatic = line.errors.find("automatically") != std::string::npos;
    e.errors = "Not processed. " + t + (automatic ? "" : " " + line.errors);
  }
  return true;
}

// The first error review: the entries with error words in a browse where the user corrects
// them or marks them deleted (Ctrl+D), until none is left with errors. False when the user left
// with Esc: nothing is applied then.
bool error_review(ui::App& app, std::vector<Format1Entry>& entries, const Format1Checks& checks) {
  const fs::path path = app.cwd / "kr_w_1.dbf";
  struct Col { const char* name; int len; std::string Format1Entry::*field; };
  // The names serve both as table fields and as keys to the entry's members, so the table is
  // filled and read back through this one list.
  const Col cols[] = {{"action", 6, &Format1Entry::action}, {"mcode", 6, &Format1Entry::mcode},
                      {"fname", 60, &Format1Entry::fname}, {"lname", 60, &Format1Entry::lname},
                      {"email", 50, &Format1Entry::email}, {"ccode", 2, &Format1Entry::ccode},
                      {"state", 20, &Format1Entry::state}, {"pcode", 8, &Format1Entry::pcode},
                      {"phone", 30, &Format1Entry::phone}, {"errors", 50, &Format1Entry::errors}};
  // Each round shows only the entries that still have errors. Dropped entries stay in the vector,
  // so the row numbers remain valid indexes.
  for (;;) {
    std::vector<size_t> shown;
    for (size_t i = 0; i < entries.size(); ++i)
      if (!entries[i].dropped && !entries[i].email.empty() && !entries[i].errors.empty()) shown.push_back(i);
    if (shown.empty()) return true;
    table::Structure st;
    st.push_back({"ROWNO", 'C', 5});
    for (const Col& c : cols) st.push_back({upper(c.name), 'C', c.len});
    // The file from an earlier run is removed before a new one is made; one that is not there is
    // no error.
    try { os::remove_file(path); } catch (const os::FileError&) {}
    table::DbfFile::create(path, table::checked_structure(st, "kr_w_1"));
    app.tables.select(0);
    table::Table& t = app.tables.open(path, {}, "S1", true);
    for (size_t i : shown) {
      // The entry's index travels with the row, so that a corrected row finds its entry again.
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
      // Every entry shown is first marked as dropped, and each row still undeleted in the table
      // then takes its mark off. Deleted rows therefore need no handling of their own.
      for (size_t i : shown) entries[i].dropped = true;  // rows deleted in the window are gone
      table::Table* s1 = app.tables.find("S1");
      for (uint32_t r = 1; s1 && r <= s1->reccount(); ++r) {
        s1->go_to(r);
        if (s1->deleted()) continue;
        const size_t i = static_cast<size_t>(std::stoul(trim(s1->get("rowno").text())));
        if (i >= entries.size()) continue;
        Format1Entry& e = entries[i];
        e.dropped = false;
        // The action and the error words are not read back: both are read-only in the window, and
        // the check that follows rewrites the errors.
        for (const Col& c : cols)
          if (std::string(c.name) != "action" && std::string(c.name) != "errors")
            e.*c.field = trim(s1->get(c.name).text());
        check_format1_entry(e, checks);
      }
    }
    // Runs after Esc too, so the work table is closed and its file removed on both ways out.
    ui::kr_close(app, "S1");
    app.tables.select("Na");
    try { os::remove_file(path); } catch (const os::FileError&) {}
    if (esc) return false;
  }
}

}  // namespace

// True when the words of LAST, and those of FIRST if there are any, each stand together in NAME,
// in any letter case. "Dr Anna Maria Berg" matches first "anna" and last "BERG", but not first
// "Anna Berg", whose words are apart. Whole words are compared, so "Berg" does not match
// "Bergman". An empty last name never matches.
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

// The first code with the stem of PROPOSED that is not in TAKEN: for "SMITH1" with SMITH1 and
// SMITH3 taken, the result is "SMITH2". A short stem is filled with blanks to five characters, and
// "" is returned when all 33 are taken.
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
    // Guards the table against an entry that failed its check, whichever way it got here.
    if (!e.errors.empty()) {
      e.errors = "Not processed: " + e.errors;
      continue;
    }
    if (e.action == "NEW") {
      if (!review_new(app, run, e)) {
        // Cancel: this entry and every later one are left for another run.
        run.outcome = '3';
        // Entries already handled have an outcome in errors, so an empty one marks this entry and
        // those not yet reached.
        for (Format1Entry& rest : entries)
          if (!rest.dropped && !rest.email.empty() && rest.errors.empty()) rest.errors = "Not processed.";
        return;
      }
      continue;
    }
    // Looked up at its turn and not in advance: in the sorted list, an address just added for a
    // new subscriber is then found by an unsubscribe.
    const std::vector<EmailIndex::Row> rows = run.emails.find(e.email);
    if (rows.empty()) { e.errors = "No such email."; continue; }
    if (e.action == "UNSUB") {
      // An address on more than one line is left for the user to decide, and nothing is changed.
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
    // Each member is taken once, because take_off clears all of a member's lines in one call; a
    // second call would find none and be counted as a failure.
    std::vector<std::string> members;
    for (const auto& r : rows)
      if (std::find(members.begin(), members.end(), r.mcode) == members.end()) members.push_back(r.mcode);
    for (const std::string& m : members) {
      const std::vector<int> lines = take_off(app, run, m, e.email, "BOUNCED: ");
      if (lines.empty()) failed.push_back(m);
      // A member is named once per line cleared, in step with the notes that take_off writes.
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

// Runs the whole import. Leaving the error review with Esc sets outcome '2' and adds no report
// lines; a cancel during the applying sets '3' and still reports every entry that was not dropped.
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
    // The look-up by name uses lower_bound, which needs this order.
    std::sort(countries.begin(), countries.end());
  } catch (const std::exception&) {
  }
  // The first country whose name begins with N is taken, so "AUSTRAL" finds "AUSTRALIA". N must be
  // in capitals, like the list. If the table could not be opened, the list is empty and each new
  // subscriber gets the error "ccode".
  checks.country_by_name = [&](const std::string& n) {
    auto it = std::lower_bound(countries.begin(), countries.end(), std::make_pair(n, std::string()));
    return it != countries.end() && it->first.rfind(n, 0) == 0 ? it->second : std::string();
  };
  checks.country_exists = [&](const std::string& cc) {
    return std::any_of(countries.begin(), countries.end(), [&](const auto& p) { return p.second == cc; });
  };
  // These functions hold references to APP and to the local country list, so CHECKS must not
  // outlive this call.
  checks.state_of = [&](const std::string& cc, const std::string& pc) { return names::kr_st_lu(app, cc, pc); };
  checks.phone_format = [&](const std::string& cc, const std::string& p) { return trim(names::kr_comm1(app, cc, p)); };
  checks.code_findings = [&](const std::string& m, const std::string& n) {
    return names::findings_list(names::krev35b2(app, m, n, ""));
  };
  std::vector<std::string> unknown;
  std::vector<Format1Entry> entries = read_format1(text, checks, &unknown);
  // Sorted before the error review, so a member code corrected there does not move its entry.
  order_format1(entries);
  if (!error_review(app, entries, checks)) {
    run.outcome = '2';
    return;
  }
  apply_format1(app, run, entries);
  for (const Format1Entry& e : entries)
    if (!e.dropped) run.lines.push_back(e.report_line());
  // Goes in as a last report line of its own, since the unread characters are gathered over the
  // whole text and not by entry.
  if (!unknown.empty()) {
    std::string list;
    for (const std::string& u : unknown) list += (list.empty() ? "" : " ") + u;
    run.lines.push_back({{"action", "NOTE"}, {"errors", "Characters not read: " + list}});
  }
}

}  // namespace krev::interchange
