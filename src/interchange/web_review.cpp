// The review of website lines: gathering a line's candidates, the automatic decisions, and the
// loop over the lines of formats 2 to 4. The window itself is in web_review_window.cpp.
#include "interchange/web_review.h"

#include <algorithm>

#include "interchange/web_format1_apply.h"
#include "interchange/web_review_tools.h"
#include "names/full_name.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "platform/keycodes/key_codes.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/tables.h"

namespace krev::interchange {

namespace {

// The N&A table, in member-code order.
table::Table& review_na(ui::App& app) {
  // Uses the table if it is already open and opens it otherwise. The order is set on each call
  // because the searches here stop at the first record with another code, which works only in code
  // order.
  table::Table* t = app.tables.find("Na");
  if (!t) {
    app.tables.select(0);
    t = &ui::open_direct(app, names::kNaOpenText, false);
  }
  app.tables.select("Na");
  t->set_order(1);
  return *t;
}

// Case matters in these tests: capitals are the statuses of members, while alias records carry
// small letters. live() leaves out deleted members, which member() accepts.
bool live(const names::NaRecord& r) {
  const std::string s = trim(r.aok);
  return s == "Y" || s == "N";
}
bool member(const names::NaRecord& r) {
  const std::string s = trim(r.aok);
  return s == "Y" || s == "N" || s == "D";
}

// The live or deleted member record of CODE (alias records are passed over).
std::optional<names::NaRecord> find_member(table::Table& na, const std::string& code) {
  // Starts at the first record of CODE and goes on while the code stays the same, since other
  // records can share it. This moves the table's position, so it must not be called in the middle
  // of a walk over the same table.
  if (trim(code).empty() || !na.seek(Value(code))) return std::nullopt;
  for (; !na.eof(); na.skip()) {
    if (na.deleted()) continue;
    names::NaRecord r = names::read_na(na);
    if (trim(r.mcode) != code) break;
    if (member(r)) return r;
  }
  return std::nullopt;
}

std::string domain_of(const std::string& email) {
  const size_t at = email.find('@');
  return at == std::string::npos ? std::string() : ascii_lower(trim(email.substr(at)));
}

// The phone of a candidate: the text of communication line 1 when it is of one of KINDS.
std::string phone_of(const names::NaRecord& r, const std::string& kinds) {
  const std::string l = trim(r.comm[0]);
  if (l.empty() || kinds.find(l[0]) == std::string::npos) return {};
  return trim(l.substr(1));
}

// Joins address parts in the review's one-line form and skips blank ones, so "", "1 George St" and
// "Sydney NSW @" give "1 George St_Sydney NSW @". Each part is cut to 30 characters.
std::string join_parts(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    const std::string t = trim(p);
    if (t.empty()) continue;
    out += (out.empty() ? "" : "_") + t.substr(0, 30);
  }
  return out;
}

}  // namespace

ReviewRow candidate_row(ui::App& app, const names::NaRecord& rec) {
  ReviewRow row;
  row.mcode = trim(rec.mcode);
  row.alias1 = trim(rec.alias1);
  row.ccode = trim(rec.ccode);
  row.state = trim(rec.state);
  row.pcode = trim(rec.pcode);
  const std::string full = names::kr_grt2(names::name_tables(app).noise, rec.mcode, rec.name, rec.addr1);
  std::vector<const std::string*> lines;
  if (!full.empty() && full.back() == ' ') {
    row.name = trim(full);
    lines = {&rec.addr2, &rec.addr3, &rec.addr4};
  } else {
    row.name = trim(rec.name);
    lines = {&rec.addr1, &rec.addr2, &rec.addr3, &rec.addr4};
  }
  // The first line, then each next one while none was empty.
  row.addrs = trim(*lines[0]);
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string l = trim(*lines[i]);
    if (l.empty()) break;
    row.addrs += "_" + l;
  }
  row.trans = rec.any_status() ? "Yes" : "";
  row.hit_dmy = trim(rec.hit_yymd).empty() ? "" : kr_dmmmy(app.vars, Value(trim(rec.hit_yymd)));
  return row;
}

// Puts the website's line first, then the members found by its exact e-mail, then those found by
// the start of its code. Later steps rely on row 0 being the line itself.
ReviewRows gather_candidates(ui::App& app, const WebRun& run, const ReviewRow& line, ReviewKind kind) {
  ReviewRows rows{line};
  // FIRST refers into ROWS and may be left dangling once a row is added, so it is used only before
  // the candidates.
  ReviewRow& first = rows[0];
  first.eml_pos = "1";
  first.deleted = false;
  if (kind != ReviewKind::format1) first.hit_dmy = kr_dmmmy(app.vars, app.vars.get("m_yymd"));
  table::Table& na = review_na(app);
  for (const EmailIndex::Row& hit : run.emails.find(line.email)) {
    std::optional<names::NaRecord> rec = find_member(na, hit.mcode);
    if (!rec) continue;
    // "_" joins the address lines in the review: the member's own ones show as "-", and
    // reach the N&A only if this row is applied.
    for (std::string* f : rec->name_block()) std::replace(f->begin(), f->end(), '_', '-');
    ReviewRow row = candidate_row(app, *rec);
    row.email = ascii_lower(trim(line.email));
    row.eml_pos = std::to_string(hit.line);
    row.phone = phone_of(*rec, "ANDF");
    rows.push_back(row);
  }
  // Comes after the e-mail matches, so a member found both ways keeps the row with the matching
  // address and its line number.
  add_stem_candidates(app, rows, kind);
  return rows;
}

// Adds the members whose codes share the line's first five characters, directly or through an
// alias, and notes the alias codes that a new member cannot take.
void add_stem_candidates(ui::App& app, ReviewRows& rows, ReviewKind kind) {
  const std::string stem = trim(rows[0].mcode.substr(0, std::min<size_t>(5, rows[0].mcode.size())));
  if (stem.size() < 5) return;
  table::Table& na = review_na(app);
  // The records are copied before any alias is followed, because find_member moves the same table
  // and would break the walk.
  std::vector<names::NaRecord> copied;
  if (!na.seek(Value(stem))) return;
  for (; !na.eof(); na.skip()) {
    names::NaRecord r = names::read_na(na);
    if (r.mcode.compare(0, 5, stem) != 0) break;
    if (!na.deleted()) copied.push_back(r);
  }
  // Refers into rows[0], so it is filled before the loop below can add rows and move them.
  std::vector<std::string>& held = rows[0].held_codes;
  held.clear();
  std::vector<names::NaRecord> kept;
  for (const names::NaRecord& r : copied) {
    const std::string s = trim(r.aok);
    if (member(r)) {
      kept.push_back(r);
      continue;
    }
    held.push_back(trim(r.mcode));  // an alias record's code is never a new member's
    if (s != "y" && s != "d") continue;  // obsolete aliases
    // An alias record holds its member's code in the first six characters of the name. A target
    // that was copied above is skipped here, as it is dealt with under its own record.
    const std::string target = trim(r.name.substr(0, std::min<size_t>(6, r.name.size())));
    const bool among = std::any_of(copied.begin(), copied.end(),
                                   [&](const names::NaRecord& c) { return trim(c.mcode) == target; });
    if (among) continue;
    std::optional<names::NaRecord> t = find_member(na, target);
    if (t && live(*t)) kept.push_back(*t);
  }
  const std::string domain = domain_of(rows[0].email);
  for (const names::NaRecord& r : kept) {
    const std::string code = trim(r.mcode);
    // Row 0 is left out of the comparison: its code is just a proposal and may equal a
    // candidate's.
    if (std::any_of(rows.begin() + 1, rows.end(), [&](const ReviewRow& x) { return x.mcode == code; })) continue;
    ReviewRow row = candidate_row(app, r);
    for (int i = 0; i < names::kCommLines; ++i) {
      const std::string l = trim(r.comm[static_cast<size_t>(i)]);
      if (l.empty() || l[0] != 'E') continue;
      const std::string e = ascii_lower(trim(l.substr(1)));
      if (row.eml_pos.empty() || (!domain.empty() && domain_of(e) == domain && domain_of(row.email) != domain)) {
        row.email = e;
        row.eml_pos = std::to_string(i + 1);
      }
    }
    if (kind == ReviewKind::format1) row.phone = phone_of(r, "AND");
    rows.push_back(row);
  }
}

// Gives row 0 a code that no candidate or alias holds. When none is left, the row keeps its code
// and the answer is false.
bool choose_sixth_character(ReviewRows& rows) {
  std::vector<std::string> taken = rows[0].held_codes;
  for (size_t i = 1; i < rows.size(); ++i) taken.push_back(rows[i].mcode);
  const std::string code = free_code(rows[0].mcode, taken);
  if (code.empty()) return false;
  rows[0].mcode = code;
  return true;
}

// Decides from the strongest match to the weakest, going through all candidates for one test
// before trying the next. A weak match high in the list therefore cannot win over a strong one
// further down.
AutoDecision decide_automatically(const ReviewRows& rows, ReviewKind kind) {
  std::vector<std::string> taken = rows[0].held_codes;
  for (size_t i = 1; i < rows.size(); ++i) taken.push_back(rows[i].mcode);
  const bool code_free = !free_code(rows[0].mcode, taken).empty();
  auto low = [](const std::string& s) { return ascii_lower(trim(s)); };
  const ReviewRow& e = rows[0];
  // Row 0 alone means no candidate was found, so the line is a new member if a code is free.
  if (rows.size() == 1) return {code_free ? AutoDecision::add : AutoDecision::no_code, 0};
  if (kind == ReviewKind::format1) {
    auto named = [&](const ReviewRow& c) { return name_matches(c.name, e.fname, e.lname); };
    const std::string place = low(e.ccode) + low(e.pcode) + low(e.state);
    // Format 1 asks for a matching name in each test: with place and e-mail nothing needs doing,
    // with place alone the e-mail has changed, with e-mail alone the address has.
    for (size_t i = 1; i < rows.size(); ++i)
      if (low(rows[i].ccode) + low(rows[i].pcode) + low(rows[i].state) + low(rows[i].email) == place + low(e.email) &&
          named(rows[i]))
        return {AutoDecision::already, i};
    for (size_t i = 1; i < rows.size(); ++i)
      if (low(rows[i].ccode) + low(rows[i].pcode) + low(rows[i].state) == place && named(rows[i]))
        return {AutoDecision::change_email, i};
    for (size_t i = 1; i < rows.size(); ++i)
      if (low(rows[i].email) == low(e.email) && named(rows[i])) return {AutoDecision::change_address, i};
  } else {
    // For the other formats the same name with either the same e-mail or the same place is taken
    // as the same member.
    for (size_t i = 1; i < rows.size(); ++i)
      if (low(rows[i].email) + low(rows[i].name) == low(e.email) + low(e.name)) return {AutoDecision::modify, i};
    const std::string place = low(e.ccode) + low(e.pcode) + low(e.state) + low(e.name);
    for (size_t i = 1; i < rows.size(); ++i)
      if (low(rows[i].ccode) + low(rows[i].pcode) + low(rows[i].state) + low(rows[i].name) == place)
        return {AutoDecision::modify, i};
  }
  return {code_free ? AutoDecision::review : AutoDecision::no_code, 0};
}

bool row_changed(const ReviewRows& rows, const ReviewRows& gathered, size_t i, ReviewKind kind) {
  // A row past the gathered ones has nothing to be compared with and counts as changed.
  if (i >= gathered.size()) return true;
  const ReviewRow& a = rows[i];
  const ReviewRow& b = gathered[i];
  auto diff = [](const std::string& x, const std::string& y) { return trim(x) != trim(y); };
  if (diff(a.alias1, b.alias1) || diff(a.ccode, b.ccode) || diff(a.pcode, b.pcode) || diff(a.name, b.name) ||
      diff(a.email, b.email) || diff(a.addrs, b.addrs))
    return true;
  // Phone and query count only for the format named here; a change to them in another format does
  // not cause a write.
  if (kind == ReviewKind::format1 && diff(a.phone, b.phone)) return true;
  if (kind == ReviewKind::format3 && diff(a.query, b.query)) return true;
  return false;
}

std::string review_outcome(const std::string& applied, const std::string& row1_code) {
  if (applied.empty()) return "OK. No action taken!";
  // The list equals row 1's code and a full stop when that row alone was applied: "SMITJ1." gives
  // "OK. Added.". Anything longer or different is reported as a change.
  if (applied == row1_code + ".") return "OK. Added.";
  return "OK. Changed " + applied;
}

std::string review_title(size_t rows) {
  return "Change any lines. I'll add line 1 to Krev unless you delete (^D) it, and apply any changes made to line" +
         (rows > 2 ? "s 2-" + std::to_string(rows) : std::string(" 2"));
}

// Takes one line from gathering to its report text. The clear cases are written at once, the rest
// go through the window, and a writer that answers false ends the line as abandoned.
ReviewEnd review_one(ui::App& app, WebRun& run, ReviewLine& line, const ApplyRow& apply, ReviewKind kind) {
  ReviewRow first = line.row;
  if (kind == ReviewKind::format4 && trim(first.addrs).empty()) {
    // The town line ends in the state and, with a postcode, the postcode marker "@".
    std::string town = trim(trim(first.city) + " " + trim(first.state)).substr(0, 28);
    // The town was cut to 28 characters so that " @" still fits: join_parts cuts at 30 and would
    // otherwise lose the marker.
    if (!trim(first.pcode).empty()) town = trim(town + " @");
    first.addrs = join_parts({first.orgz, first.addr1, first.addr2, town});
  }
  // Kept unchanged as the basis for row_changed and for a fresh start after Retry.
  const ReviewRows gathered = gather_candidates(app, run, first, kind);
  for (;;) {
    ReviewRows rows = gathered;
    // The answer can be ignored because decide_automatically tests for a free code itself and
    // reports no_code.
    choose_sixth_character(rows);
    line.row.mcode = rows[0].mcode;
    const AutoDecision d = decide_automatically(rows, kind);
    switch (d.kind) {
      case AutoDecision::no_code:
        line.errors = "Not processed. No member code is left for " + rows[0].mcode.substr(0, 5) + ".";
        return ReviewEnd::done;
      case AutoDecision::add:
        if (!apply(app, run, rows, 0)) return ReviewEnd::abandoned;
        line.row = rows[0];
        line.errors = "OK. Added automatically.";
        return ReviewEnd::done;
      case AutoDecision::modify:
        // Row 0 takes over the member's code, alias and e-mail position, so writing it updates
        // that member with the website's data instead of adding a new one.
        rows[0].mcode = rows[d.row].mcode;
        rows[0].alias1 = rows[d.row].alias1;
        rows[0].eml_pos = rows[d.row].eml_pos;
        line.row.mcode = rows[0].mcode;
        if (!apply(app, run, rows, 0)) return ReviewEnd::abandoned;
        line.errors = "OK. Modified.";
        return ReviewEnd::done;
      case AutoDecision::already:
        line.row.mcode = rows[d.row].mcode;
        line.errors = "OK. Already on Krev.";
        return ReviewEnd::done;
      case AutoDecision::change_email: {
        ReviewRow& c = rows[d.row];
        // Here the candidate's own row is written, with just the e-mail exchanged; the member's
        // name and address stay as gathered.
        c.email = ascii_lower(trim(rows[0].email));
        line.row.mcode = c.mcode;
        if (!apply(app, run, rows, d.row)) return ReviewEnd::abandoned;
        line.errors = "OK. Changed " + c.mcode + "'s email automatically.";
        return ReviewEnd::done;
      }
      case AutoDecision::change_address: {
        ReviewRow& c = rows[d.row];
        auto low = [](const std::string& s) { return ascii_lower(trim(s)); };
        // The address text is replaced along with the place, so that no old street is left with a
        // new postcode.
        if (low(c.pcode) != low(rows[0].pcode) || low(c.ccode) != low(rows[0].ccode) ||
            low(c.state) != low(rows[0].state))
          c.addrs = rows[0].addrs;
        c.ccode = rows[0].ccode;
        c.pcode = rows[0].pcode;
        c.state = rows[0].state;
        line.row.mcode = c.mcode;
        if (!apply(app, run, rows, d.row)) return ReviewEnd::abandoned;
        line.errors = "OK. Changed " + c.mcode + "'s address automatically.";
        return ReviewEnd::done;
      }
      case AutoDecision::review:
        break;
    }
    // Clears waiting keys so that they do not answer the window.
    app.kb.clear();
    if (!review_window(app, rows, kind)) {
      app.kb.clear();
      // Retry goes back to the top, where the rows are copied again and the user's edits are
      // dropped.
      if (ask_retry_or_cancel(app)) continue;
      return ReviewEnd::cancelled;
    }
    std::string applied;
    for (size_t i = 0; i < rows.size(); ++i) {
      // Row 1 is written unless the user deleted it; a candidate is written only if it was
      // changed.
      if (i == 0 ? rows[0].deleted : !row_changed(rows, gathered, i, kind)) continue;
      if (!apply(app, run, rows, i)) return ReviewEnd::abandoned;
      applied = kr_errst(applied, rows[i].mcode);
      // The caller's line takes the edited values only when row 1 was written, so a deleted row
      // leaves it as it came in, apart from the proposed code.
      if (i == 0) line.row = rows[0];
    }
    line.errors = review_outcome(applied, rows[0].mcode);
    return ReviewEnd::done;
  }
}

// Goes on until a line ends other than done. That line and those after it are marked as left and
// not processed, so each line has a report text.
ReviewEnd review_lines(ui::App& app, WebRun& run, ReviewLines& lines, const ApplyRow& apply, ReviewKind kind) {
  ReviewEnd end = ReviewEnd::done;
  for (ReviewLine& line : lines) {
    if (end == ReviewEnd::done) {
      end = review_one(app, run, line, apply, kind);
      if (end == ReviewEnd::done) continue;
      // Set once, for the line that stopped the run: '3' when the user cancelled, '4' when the
      // writer refused.
      run.outcome = end == ReviewEnd::cancelled ? '3' : '4';
    }
    line.errors = "Not processed.";
    line.left = true;
  }
  return end;
}

// The three entry points differ only in the kind they pass on. It decides, among other things,
// whether an address is built from its parts and whether a changed query counts.
ReviewEnd kr_w2_b(ui::App& app, WebRun& run, ReviewLines& lines, const ApplyRow& apply) {
  return review_lines(app, run, lines, apply, ReviewKind::format2);
}
ReviewEnd kr_w3_b(ui::App& app, WebRun& run, ReviewLines& lines, const ApplyRow& apply) {
  return review_lines(app, run, lines, apply, ReviewKind::format3);
}
ReviewEnd kr_w4_b(ui::App& app, WebRun& run, ReviewLines& lines, const ApplyRow& apply) {
  return review_lines(app, run, lines, apply, ReviewKind::format4);
}

}  // namespace krev::interchange
