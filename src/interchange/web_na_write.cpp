/*
 * Writes one reviewed website row into the member table, along with its e-mail index entries and,
 * on request, its query as notes. The three public writers all go through write_row, which loads
 * the member's record into the edit buffer in app.vars, lays the row's values over it, and has the
 * editor's own save store the result. The record is then read back, because index, notes indicator
 * and report must follow what the save really stored. When the website and the record disagree
 * about a member in the same place, the user picks a version in a browse. A writer returns false
 * just when the user cancels there, before anything is saved; a skipped row counts as done.
 */
#include "interchange/web_na_write.h"

#include <array>

#include "names/flags.h"
#include "names/full_name.h"
#include "names/greeting.h"
#include "names/na_record.h"
#include "names/na_save.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "names/phone_formats.h"
#include "names/state_postcode.h"
#include "platform/keycodes/key_codes.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "ui/browse.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::interchange {

namespace fs = std::filesystem;

namespace {

// Buffer variables are numbered from 1 (mcomm1, maddr1) but the record's arrays from 0, which is
// why the code below keeps adding or taking off one.
std::string var(int n) { return "mcomm" + std::to_string(n); }
std::string addr_var(int n) { return "maddr" + std::to_string(n); }

// Leaves Na selected whether or not it was open already; write_row calls it again after the save
// for that reason.
table::Table& na_table(ui::App& app) {
  if (table::Table* t = app.tables.find("Na")) {
    app.tables.select("Na");
    return *t;
  }
  app.tables.select(0);
  return ui::open_direct(app, names::kNaOpenText, false);
}

table::Table& notes_table(ui::App& app) {
  table::Table* nt = app.tables.find("nt");
  if (!nt) {
    // Unlike na_table, this puts the caller's work area back after opening, so fetching the notes
    // does not move the selection.
    const int area = app.tables.selected();
    app.tables.select(0);
    nt = &ui::open_direct(app, "krevnt index krevnt alias nt", false);
    app.tables.select(area);
  }
  return *nt;
}

// The postal division of a country and postcode, through the postal-division table of the
// home folder (opened under Pd when it is not open).
std::string postal_division(ui::App& app, const std::string& ccode, const std::string& pcode) {
  // Without the file in the home folder nothing is opened, and krevpd2 is asked all the same.
  if (!app.tables.find("Pd") && os::find_nocase(app.home, "krevpd.dbf")) {
    const int area = app.tables.selected();
    app.tables.select(0);
    ui::kr_use(app, "..\\krevpd index ..\\krevpd1 alias Pd", "");
    app.tables.select(area);
  }
  return names::krevpd2(app, ccode, pcode);
}

// The record of MCODE to update: its own record (not an alias record, not marked deleted);
// 0 when there is none. An alias record of the same code is never taken over: a new member
// gets a record of its own.
uint32_t member_record(table::Table& na, const std::string& mcode) {
  // The search needs order 1, where equal codes stand together, and a key padded to the six
  // characters of the field.
  na.set_order(1);
  const std::string key = fit(mcode, 6);
  na.seek(Value(key), true);
  for (; !na.eof(); na.skip(1)) {
    const names::NaRecord rec = names::read_na(na);
    // The first different code ends the search. Until then deleted and alias records are stepped
    // over, so a member's own record is found even behind them.
    if (rec.mcode != key) break;
    if (!na.deleted() && !names::is_alias(rec)) return static_cast<uint32_t>(na.recno());
  }
  return 0;
}

// The email lines of REC out of and into the index.
void unindex(EmailIndex& index, const names::NaRecord& rec) {
  // Every line can be handed over, because del_t1_eml ignores those that are not e-mail lines.
  for (int i = 0; i < names::kCommLines; ++i) del_t1_eml(index, trim(rec.comm[static_cast<size_t>(i)]), rec.mcode, i + 1);
}
void index_lines(EmailIndex& index, const names::NaRecord& rec) {
  for (int i = 0; i < names::kCommLines; ++i) {
    const std::string l = trim(rec.comm[static_cast<size_t>(i)]);
    // A bare "E" with no address after it is not indexed.
    if (l.size() > 1 && l[0] == 'E') index.add(l.substr(1), trim(rec.mcode), i + 1);
  }
}

// Parts are trimmed and joined without a separator, so two addresses compare equal even if one has
// a blank line between its parts.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += trim(p);
  return out;
}

// The message box of a refused value in the keep-one-version browse.
void refused(ui::App& app) {
  if (app.kb.last_key() == keys::ctrl_letter('W'))
    ui::kr_pop_m(app, 10, 20, "Restoring data error: I will now restore the \"error\" field to what is was before you changed it.");
  else
    ui::kr_pop_m(app, 10, 20, "Possible error: Oops! That looks wrong or too long to me, please try again!");
}

// Esc and the two function keys must get past the checks, or a bad value would hold the user in
// the field with no way to cancel.
bool passes_at_once(ui::App& app) {
  const int k = app.kb.last_key();
  return k == keys::kEsc || k == keys::kF1 || k == keys::kF2;
}

// The Retry or Cancel question; true for Retry. Cancel is the default.
bool retry(ui::App& app) {
  // Keys typed ahead are dropped first, so that they cannot answer the question by accident.
  app.kb.clear();
  ui::krevmsg(app, "*Retry or Cancel?  Do you want to ^Retry the last screen or ~Cancel altogether?");
  return app.vars.text("m_opt") == "R";
}

// One side of the choice. The browse lets the name and address be edited; country, postcode and
// hit-date are for show, and the caller takes back the name and address alone.
struct Version {
  std::string ccode, pcode, name;
  std::array<std::string, 4> addr;
  std::string hit_dmy;
};

// The keep-one-version browse over LINE (row 1) and MEMBER (row 2). False when the user
// cancelled; otherwise KEPT holds the version kept, as edited.
bool keep_one_version(ui::App& app, const Version& line, const Version& member, Version& kept) {
  const fs::path path = app.cwd / "temp5.dbf";
  // The name and address columns are wider than the 58 and 30 characters that the checks allow, so
  // a value that is too long can be seen and refused instead of being cut off silently.
  const table::Structure st = {{"CCODE", 'C', 2},  {"PCODE", 'C', 8},  {"NAME", 'C', 80}, {"ADDR1", 'C', 40},
                               {"ADDR2", 'C', 40}, {"ADDR3", 'C', 40}, {"ADDR4", 'C', 40}, {"HIT_DMY", 'C', 7}};
  std::vector<Version> rows{line, member};
  ui::BrowseOptions opt;
  opt.width = 150;
  opt.depth = 6;
  opt.functions["w_na_name"] = [&app](ui::App&, ui::BrowseRow&, const std::vector<Value>& a) {
    if (passes_at_once(app)) return Value(true);
    const std::string n = a.empty() || !a[0].is_text() ? std::string() : trim(a[0].text());
    const bool ok = !n.empty() && n.size() <= 58;
    if (!ok) refused(app);
    return Value(ok);
  };
  // All four address lines are checked together, whichever one was edited.
  opt.functions["w_na_addr"] = [&app](ui::App&, ui::BrowseRow&, const std::vector<Value>& a) {
    if (passes_at_once(app)) return Value(true);
    bool ok = true;
    for (const Value& v : a)
      if (v.is_text() && trim(v.text()).size() > 30) ok = false;
    if (!ok) refused(app);
    return Value(ok);
  };
  const std::string list =
      "ccode :H=[ccode] :R :6, pcode :H=[pcode] :R :6, name :H=[NAME] :V=w_na_name(name) :23, "
      "addr1 :H=[ADDR1] :V=w_na_addr(addr1, addr2, addr3, addr4) :20, "
      "addr2 :H=[ADDR2] :V=w_na_addr(addr1, addr2, addr3, addr4) :20, "
      "addr3 :H=[ADDR3] :V=w_na_addr(addr1, addr2, addr3, addr4) :20, "
      "addr4 :H=[ADDR4] :V=w_na_addr(addr1, addr2, addr3, addr4) :20, hit_dmy :H=[hit-date] :R :10";
  // Rebuilds the temporary table for each showing. T5 must be closed before its file is removed,
  // and a failed removal is ignored since the first time there may be no file.
  auto write_rows = [&](const std::vector<Version>& from) {
    ui::kr_close(app, "T5");
    try { os::remove_file(path); } catch (const os::FileError&) {}
    table::DbfFile::create(path, table::checked_structure(st, "temp5"));
    app.tables.select(0);
    table::Table& t = app.tables.open(path, {}, "T5", true);
    for (const Version& v : from)
      t.append({{"ccode", Value(v.ccode)}, {"pcode", Value(v.pcode)}, {"name", Value(v.name)},
                {"addr1", Value(v.addr[0])}, {"addr2", Value(v.addr[1])}, {"addr3", Value(v.addr[2])},
                {"addr4", Value(v.addr[3])}, {"hit_dmy", Value(v.hit_dmy)}});
    t.go_top();
  };
  // Ends on Na, the table the caller goes on working with.
  auto done = [&] {
    ui::kr_close(app, "T5");
    try { os::remove_file(path); } catch (const os::FileError&) {}
    app.tables.select("Na");
  };
  // SHOWN is what the next pass displays and may carry the user's edits; ROWS stays as it came.
  std::vector<Version> shown = rows;
  for (;;) {
    write_rows(shown);
    ui::kr_brow1(app, "Delete (^D) line 1 or 2 and CAREFULLY change the other to become the NEW Krev record.",
                 list, "N", "Y", "Y", opt);
    // The last key is noted before the keyboard is cleared.
    const bool esc = app.kb.last_key() == keys::kEsc;
    app.kb.clear();
    if (esc) {
      if (!retry(app)) {
        done();
        return false;
      }
      shown = rows;  // Retry: both versions as they first stood
      continue;
    }
    // Collects the lines not marked deleted, with their edits. If the table is no longer open the
    // list stays empty and the user is asked again.
    std::vector<Version> left;
    if (table::Table* t = app.tables.find("T5"))
      for (uint32_t r = 1; r <= t->reccount(); ++r) {
        t->go_to(r);
        if (t->deleted()) continue;
        Version v;
        v.ccode = trim(t->get("ccode").text());
        v.pcode = trim(t->get("pcode").text());
        v.name = trim(t->get("name").text());
        for (int i = 0; i < 4; ++i) v.addr[static_cast<size_t>(i)] = trim(t->get("addr" + std::to_string(i + 1)).text());
        v.hit_dmy = trim(t->get("hit_dmy").text());
        left.push_back(v);
      }
    // With nothing deleted, both lines come back as edited; with both deleted, the pair last shown
    // comes back.
    if (left.size() != 1) {
      ui::kr_pop_m(app, 10, 20, "Delete a line. You must delete (^D) ONE line.");
      if (!left.empty()) shown = left;
      continue;
    }
    // The "@" is counted over all four address lines. Postcode 3067 with "Abbotsford VIC @"
    // passes; without the "@", or with a second one, both versions return as they first stood and
    // the edits are dropped.
    int ats = 0;
    for (const std::string& a : left[0].addr) ats += static_cast<int>(std::count(a.begin(), a.end(), '@'));
    const bool pcode = !left[0].pcode.empty();
    if ((pcode && ats != 1) || (!pcode && ats != 0)) {
      ui::kr_pop_m(app, 10, 20, "Pcode/@ problem. You must have a pcode and one \"@\" or neither.");
      shown = rows;
      continue;
    }
    kept = left[0];
    done();
    return true;
  }
}

bool write_row(ui::App& app, WebRun& run, const ReviewRows& rows, size_t i, bool with_query,
               const Row1Written& on_row1) {
  // Row 0 is the website's own line; the version check, the phone and the report apply to it
  // alone. An index out of range throws.
  const ReviewRow& row = rows.at(i);
  Vars& v = app.vars;
  const std::string mcode = upper(trim(row.mcode));
  // A code with a blank in it is no member code: such a row is never written.
  if (mcode.size() != 6 || mcode.find(' ') != std::string::npos) return true;
  table::Table& na = na_table(app);

  // 1. The record.
  const uint32_t mrec = member_record(na, mcode);
  // Stays blank for a new member, so the later comparison and index removal have nothing to act
  // on.
  names::NaRecord before = names::NaRecord().fitted();
  if (mrec) {
    na.go_to(mrec);
    before = names::read_na(na);
  } else {
    na.go_past_end();
  }
  // The whole record goes into the buffer before any value of the row, so fields the website does
  // not supply keep what they had.
  names::buffer_from_table(app, na);
  v.set("mrec", Value(static_cast<double>(mrec)));

  // 2. The buffer.
  const std::string ccode = upper(trim(row.ccode)), pcode = upper(trim(row.pcode));
  v.set("mccode", ccode);
  v.set("mpcode", fit(pcode, 8));
  v.set("mmcode", mcode);
  const std::string alias = fit(upper(trim(row.alias1)), 6);
  if (trim(alias).empty()) {
    v.set("malias1", "");
  } else {
    // Takes the first of slots 1 and 2 that is empty or already holds this alias, otherwise slot
    // 3. With another code in slot 1 and slot 2 blank, the alias goes into 2; with other codes in
    // both, it replaces whatever is in 3.
    int slot = 3;
    for (int s = 1; s <= 2; ++s) {
      const std::string a = v.text("malias" + std::to_string(s));
      if (trim(a).empty() || fit(a, 6) == alias) {
        slot = s;
        break;
      }
    }
    v.set("malias" + std::to_string(slot), alias);
  }
  v.set("maok", "Y");
  std::string name = trim(row.name);
  std::array<std::string, 4> addr;
  {
    // "Sales Manager_Acme Trading_VIC @" fills three lines and leaves the fourth blank. An empty
    // part keeps its place, and parts after the fourth are not used. When no "_" is left, the end
    // becomes the text's length and the loop stops.
    size_t at = 0;
    const std::string& a = row.addrs;
    for (int n = 0; n < 4 && at <= a.size(); ++n) {
      const size_t end = std::min(a.find('_', at), a.size());
      addr[static_cast<size_t>(n)] = trim(a.substr(at, end - at));
      at = end + 1;
      if (end == a.size()) break;
    }
  }

  // 3. The website's own line of a member in the same country and postcode.
  if (i == 0 && mrec && !trim(before.name).empty() && trim(before.ccode) == ccode && trim(before.pcode) == pcode) {
    const std::string full = names::kr_grt2(names::name_tables(app).noise, before.mcode, before.name, before.addr1);
    const bool join = !full.empty() && full.back() == ' ';
    const std::string member_text = join ? joined({full, before.addr2, before.addr3, before.addr4})
                                         : joined({before.name, before.addr1, before.addr2, before.addr3, before.addr4});
    const std::string line_text = joined({name, addr[0], addr[1], addr[2], addr[3]});
    // A line with at most one address part, whose name begins the member's name, brings no real
    // address: "Jo SMITH" with just "VIC @" must not wipe out "1 Collins St", so the record's
    // address is used. If the line's text merely begins the member's text nothing is asked; any
    // other difference goes to the browse.
    if (trim(full).rfind(name, 0) == 0 && addr[1].empty() && addr[2].empty() && addr[3].empty()) {
      addr = join ? std::array<std::string, 4>{trim(before.addr2), trim(before.addr3), trim(before.addr4), ""}
                  : std::array<std::string, 4>{trim(before.addr1), trim(before.addr2), trim(before.addr3), trim(before.addr4)};
    } else if (member_text.rfind(line_text, 0) != 0) {
      Version line{ccode, pcode, name, addr, trim(v.text("m_dmmy"))};
      Version member{trim(before.ccode), trim(before.pcode), trim(full), {}, ""};
      const std::vector<std::string> lines = join
          ? std::vector<std::string>{before.addr2, before.addr3, before.addr4}
          : std::vector<std::string>{before.addr1, before.addr2, before.addr3, before.addr4};
      for (size_t k = 0; k < lines.size(); ++k) member.addr[k] = trim(lines[k]);
      member.hit_dmy = kr_dmmmy(v, Value(trim(before.hit_yymd)));
      Version kept;
      // Cancelling leaves here with the buffer changed but the record, index and notes untouched.
      if (!keep_one_version(app, line, member, kept)) return false;
      name = kept.name;
      addr = kept.addr;
    }
  }

  // 4, 5. Postal division, centre code, flags with the run's FLAG, notes indicator.
  v.set("mpdiv", postal_division(app, ccode, fit(pcode, 8)));
  // The mark is put between colons before krevfl05 gets the flags: ":" with mark W is passed on as
  // "::W:".
  v.set("mflags", names::krevfl05(trim(v.text("mflags")) + ":" + run.mark + ":", trim(v.text("mcen"))));
  if (trim(v.text("mnotes")).empty()) v.set("mnotes", "N");

  // 6. The e-mail on its line.
  int pos = 7;
  if (!trim(row.eml_pos).empty()) pos = std::clamp(std::atoi(trim(row.eml_pos).c_str()), 1, 7);
  const std::string email = ascii_lower(trim(row.email));
  const std::string at_pos = trim(v.text(var(pos)));
  if (!at_pos.empty() && at_pos[0] != 'E') pos = 7;
  // The old address has to leave the index while the buffer still holds it; the next line
  // overwrites it.
  del_t1_eml(run.emails, trim(v.text(var(pos))), mcode, pos);
  v.set(var(pos), "E" + email);

  // The phone of the website's line (formats 3 and 4) as an any-time phone line, unless the
  // member has a phone line of those digits already or no line is free.
  if (i == 0 && !trim(row.phone).empty()) {
    auto digits = [](const std::string& t) {
      std::string d;
      for (char c : t)
        if (c >= '0' && c <= '9') d += c;
      return d;
    };
    const std::string typed = trim(row.phone);
    std::string laid = trim(names::kr_comm1(app, ccode, typed));
    if (laid.empty()) laid = typed;
    const std::string want = digits(laid);
    // A phone without digits counts as present already, so no line is added for it.
    bool have = want.empty();
    int free_line = 0;
    for (int n = 1; n <= names::kCommLines; ++n) {
      const std::string l = trim(v.text(var(n)));
      if (l.empty()) {
        // The first free line is remembered but the scan goes on, since a later line may hold the
        // same phone. The e-mail is already in the buffer, so its line is not taken as free.
        if (!free_line) free_line = n;
        continue;
      }
      // Compares digits alone and accepts a longer number: "(3)9999-1111" gives 399991111, which
      // is found inside 0399991111.
      if (std::string("AND").find(l[0]) != std::string::npos && digits(l.substr(1)).find(want) != std::string::npos)
        have = true;
    }
    if (!have && free_line) {
      v.set(var(free_line), "A" + fit(laid, 49));
    }
  }

  // 11. A long name goes on in address line 1.
  const auto [line1, rest] = split_long_name(name);
  v.set("mname", line1);
  if (rest.empty()) {
    for (int n = 0; n < 4; ++n) v.set(addr_var(n + 1), addr[static_cast<size_t>(n)]);
  } else {
    v.set(addr_var(1), rest);
    for (int n = 0; n < 3; ++n) v.set(addr_var(n + 2), addr[static_cast<size_t>(n)]);
  }

  // 7 to 13: the editor's save (communication lines, aliases, record, state, TRAN copies).
  v.set("op1", mrec ? "M" : "A");
  names::na_save(app);
  table::Table& t = na_table(app);
  // Read back from the buffer because a new member's mrec was 0 until the save.
  const uint32_t rec_no = static_cast<uint32_t>(v.number("mrec"));
  t.go_to(rec_no);
  if (trim(t.get("per_ent").text()).empty()) t.replace("per_ent", Value("P"));
  names::NaRecord after = names::read_na(t);

  // 14. The e-mail index in step with the lines as the save left them.
  unindex(run.emails, before);
  index_lines(run.emails, after);

  // 16, 17. The query as notes.
  if (with_query && !trim(row.query).empty()) {
    table::Table& nt = notes_table(app);
    // Notes the member already has, so running the same query again adds nothing twice.
    std::vector<std::string> have;
    for (uint32_t r = 1; r <= nt.reccount(); ++r) {
      nt.go_to(r);
      if (!nt.deleted() && trim(nt.get("mcode").text()) == mcode) have.push_back(trim(nt.get("note").text()));
    }
    bool added = false;
    for (const std::string& piece : query_pieces(row.query)) {
      // Skipped only when the very same note is there: a note that merely begins the same way
      // is another piece of text.
      if (std::find(have.begin(), have.end(), trim(piece)) != have.end()) continue;
      nt.append({{"mcode", Value(mcode)}, {"dmy", Value(v.text("m_dmmy"))}, {"yymd", Value(v.text("m_yymd"))},
                 {"note", Value(piece)}});
      // Also stops a piece that occurs twice within one query from being stored twice.
      have.push_back(trim(piece));
      added = true;
    }
    app.tables.select("Na");
    // Back to the member's record, whose indicator is changed from blank or "N" alone; any other
    // value stays.
    t.go_to(rec_no);
    const std::string ind = trim(t.get("notes").text());
    if (added && (ind.empty() || ind == "N")) t.replace("notes", Value("Y"));
    after = names::read_na(t);
  }

  // 15. Row 1 as written, for the line's report.
  if (i == 0 && on_row1) {
    // Code, country, state and postcode come from the saved record, while the name stays the one
    // on the line even if the user kept another version.
    ReviewRow w = row;
    w.mcode = trim(after.mcode);
    w.ccode = trim(after.ccode);
    w.state = trim(after.state);
    w.pcode = trim(after.pcode);
    w.name = trim(row.name);
    w.email = email;
    on_row1(w);
  }
  app.tables.select("Na");
  return true;
}

}  // namespace

// N counts from 1 and, with the code, says which entry goes, so the same address on another line
// or member has an entry of its own.
void del_t1_eml(EmailIndex& index, const std::string& line, const std::string& mcode, int n) {
  const std::string l = trim(line);
  if (l.empty() || l[0] != 'E') return;
  index.remove(l.substr(1), trim(mcode), n);
}

std::vector<std::string> query_pieces(const std::string& query) {
  std::vector<std::string> out;
  std::string left = trim(query);
  while (!left.empty()) {
    size_t len = 80;
    // Long text is cut at 80 characters if a blank follows there. Otherwise the cut moves back to
    // the last blank or punctuation mark among characters 51 to 80, which stays in the piece: a
    // comma as character 73 gives a piece of 73. With no such mark the word is split at 80.
    if (left.size() > 80 && left[80] != ' ') {
      for (size_t p = 80; p >= 51; --p)
        if (std::string_view(" ,.;-").find(left[p - 1]) != std::string_view::npos) {
          len = p;
          break;
        }
    }
    len = std::min(len, left.size());
    const std::string piece = rtrim(ltrim(left.substr(0, len)));
    if (!piece.empty()) out.push_back(piece);
    // At least one character is taken each time round, so the loop ends.
    left = ltrim(left.substr(len));
  }
  return out;
}

std::pair<std::string, std::string> split_long_name(const std::string& name_in) {
  const std::string name = trim(name_in);
  if (name.size() <= 30) return {name, ""};
  // Looks for the last blank at or before index 30, so the first part has at most 30 characters.
  // "Christopher Alexander & Margaret THOMPSON" is cut at index 23 into "Christopher Alexander &"
  // and "^Margaret THOMPSON". With no blank to use, the cut falls at 30.
  size_t cut = name.rfind(' ', 30);
  if (cut == std::string::npos || cut == 0) cut = 30;
  std::string rest = "^" + ltrim(name.substr(cut));
  // The "^" counts towards the 30 characters of an address line.
  if (rest.size() > 30) rest.resize(30);
  return {rtrim(name.substr(0, cut)), rest};
}

ApplyRow na_writer(bool with_query, Row1Written on_row1) {
  // Both settings are captured by value, so the returned function can outlive this call. An empty
  // ON_ROW1 is allowed and means no report.
  return [with_query, on_row1](ui::App& app, WebRun& run, const ReviewRows& rows, size_t i) {
    return write_row(app, run, rows, i, with_query, on_row1);
  };
}

// Leaves the row's query unstored and reports nothing back.
bool kr_w2_na(ui::App& app, WebRun& run, const ReviewRows& rows, size_t i) {
  return write_row(app, run, rows, i, false, {});
}

// As kr_w2_na, but row.query is also stored as notes.
bool kr_w3_na(ui::App& app, WebRun& run, const ReviewRows& rows, size_t i) {
  return write_row(app, run, rows, i, true, {});
}

}  // namespace krev::interchange
