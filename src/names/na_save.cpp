/*
 * Writes the edit buffer in app.vars to its N&A row and carries the new values to the rows that
 * copy or name them. na_save opens the tables, reads the stored row, has keep_rows put the
 * affected rows in the journal, and only then lets save_rows write; it commits at the end or rolls
 * back on an exception. keep_rows and save_rows must agree: a row written by the second but not
 * kept by the first could not be put back. The tables' current record is shared state that helpers
 * move, so the code goes back to a row by number before using it.
 */
#include "names/na_save.h"

#include <set>

#include "names/comm_lines.h"
#include "names/flags.h"
#include "names/greeting.h"
#include "names/krevna0_na_screen.h"
#include "names/member_code_rule.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "names/patron_notes.h"
#include "names/row_journal.h"
#include "names/state_postcode.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "platform/value/text.h"
#include "ui/menu.h"

namespace krev::names {

using table::Table;

namespace {


// A value that is not text reads as an empty string, so callers can compare without a type check.
std::string text(const Table& t, const char* field) {
  const Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

bool has_field(const Table& t, const char* field) { return t.field_index(field) >= 0; }

// An amount field of the current row in cents, read from its digits (blank is 0).
long long cents(const Table& t, const char* field) {
  const int i = t.field_index(field);
  if (i < 0) return 0;
  const table::Field& f = t.fields().at(static_cast<size_t>(i));
  const std::string raw = t.raw();
  // A row too short to hold the field counts as zero, which keeps substr within the row.
  if (raw.size() < static_cast<size_t>(f.offset + f.len)) return 0;
  const std::string s = trim(raw.substr(static_cast<size_t>(f.offset), static_cast<size_t>(f.len)));
  bool negative = false;
  long long whole = 0, part = 0;
  // -1 means no point seen yet; from the point on it counts the decimals taken. "45.5" gives whole
  // 45, part 5 and decimals 1, the padding makes part 50, and the result is 4550.
  int decimals = -1;
  for (char c : s) {
    if (c == '-') negative = true;
    else if (c == '.') decimals = 0;
    else if (c >= '0' && c <= '9') {
      if (decimals < 0) whole = whole * 10 + (c - '0');
      else if (decimals < 2) {
        // Decimals past the second are dropped, not rounded: "1.239" gives 123.
        part = part * 10 + (c - '0');
        ++decimals;
      }
    }
  }
  if (decimals < 0) decimals = 0;
  while (decimals < 2) {
    part *= 10;
    ++decimals;
  }
  const long long v = whole * 100 + part;
  // The sign is applied last because whole may be 0: "-0.50" must give -50.
  return negative ? -v : v;
}

int number(const Table& t, const char* field) {
  const Value v = t.get(field);
  return v.is_number() ? static_cast<int>(v.number()) : 0;
}

// The record numbers of T, in record order, of the live rows that PRED takes.
template <class Pred>
std::vector<uint32_t> rows_where(Table& t, Pred pred) {
  // The list is finished before a caller writes anything, so changing the field that PRED tests
  // cannot upset the scan. PRED looks at the current row, and the table is left on its last
  // record, so callers must go_to the rows they want.
  std::vector<uint32_t> out;
  for (uint32_t i = 1; i <= t.reccount(); ++i) {
    t.go_to(i);
    if (!t.deleted() && pred()) out.push_back(i);
  }
  return out;
}

// Gives codes one common width, so that a code from the buffer compares equal with a stored one.
std::string code6(const std::string& s) { return fit(s, 6); }

// Only na is required. The other three are null when the folder lacks the table, and must be
// tested before use.
struct Tables {
  Table& na;
  Table* tr;
  Table* pa;
  Table* nt;
};

// Keeps every row that the save may write in the journal.
void keep_rows(RowJournal& j, Tables& t, const NaRecord& old, const Vars& v, uint32_t mrec) {
  // Starts with the member's old and new codes and aliases. The TRAN scan adds the payers, so it
  // must run before the N&A and notes scans that use the set.
  std::set<std::string> codes;
  const std::string was = code6(old.mcode), now = code6(v.text("mmcode"));
  for (const std::string& c : {old.mcode, old.alias1, old.alias2, old.alias3, v.text("mmcode"), v.text("malias1"),
                               v.text("malias2"), v.text("malias3")})
    if (!is_blank(c)) codes.insert(code6(c));
  // Blank codes are ruled out: when adding, the old code is blank and would otherwise match rows
  // with no patron.
  auto ours = [&](const std::string& c) { return !is_blank(c) && (c == was || c == now); };

  if (t.tr) {
    Table& tr = *t.tr;
    j.track(tr);
    for (uint32_t r : rows_where(tr, [&] { return ours(text(tr, "mcode")) || ours(text(tr, "patron")); })) {
      j.keep(tr, r);
      tr.go_to(r);
      // Changing a TRAN's code also changes its payer's "patron of" line, so the payer's N&A and
      // notes rows have to be kept too.
      if (!is_blank(text(tr, "patron"))) codes.insert(code6(text(tr, "patron")));
    }
  }
  if (t.pa) {
    Table& pa = *t.pa;
    j.track(pa);
    const bool via = has_field(pa, "via");
    for (uint32_t r : rows_where(pa, [&] { return ours(text(pa, "mcode")) || (via && ours(text(pa, "via"))); }))
      j.keep(pa, r);
  }
  Table& na = t.na;
  j.track(na);
  // Only the three fields the test needs are read from each row (an alias record's name holds
  // its target's code).
  for (uint32_t r : rows_where(na, [&] {
         if (codes.count(code6(text(na, "mcode")))) return true;
         const std::string aok = text(na, "aok");
         return !aok.empty() && is_lower(static_cast<unsigned char>(aok[0])) && codes.count(code6(text(na, "name")));
       }))
    j.keep(na, r);
  // The edited row is kept by number, whatever its codes. When adding, mrec is still 0 and there
  // is no row to keep.
  if (mrec > 0) j.keep(na, mrec);
  if (t.nt) {
    Table& nt = *t.nt;
    j.track(nt);
    for (uint32_t r : rows_where(nt, [&] {
           const std::string c = code6(text(nt, "mcode"));
           return codes.count(c) || c == kFreeNoteCode;
         }))
      j.keep(nt, r);
  }
}

// Copies FLAGS into every TRAN of MCODE.
void fix_flags(Table* tr, const std::string& mcode, const std::string& flags) {
  if (!tr) return;
  // MCODE is compared as it stands, so it must already be six wide.
  for (uint32_t r : rows_where(*tr, [&] { return text(*tr, "mcode") == mcode; })) {
    tr->go_to(r);
    tr->replace("flags", Value(flags));
  }
}

// Steps 1 to 14 of the save over the tables, with the journal begun.
std::string save_rows(ui::App& app, Tables& t, uint32_t& mrec, bool adding) {
  Vars& v = app.vars;
  Table& na = t.na;
  const std::string yymd = fit(v.text("m_yymd"), 8);

  // 2. The record.
  if (adding) {
    NaRecord blank = NaRecord().fitted();
    blank.set("notes", "N");
    append_na(na, blank);
    // mrec is a reference: na_save needs the new number for its own positioning, also after a
    // failure.
    mrec = static_cast<uint32_t>(na.recno());
    v.set("mrec", Value(static_cast<double>(mrec)));
  }
  na.go_to(mrec);
  const NaRecord old = read_na(na);
  const std::string mcode = code6(v.text("mmcode"));

  // 3. The flags, without the centre code.
  v.set("mflags", krevfl05(v.text("mflags"), v.text("mcen")));

  // 4. The alias records.
  const std::string buf_codes = mcode + code6(v.text("malias1")) + code6(v.text("malias2")) + code6(v.text("malias3"));
  // The codes are joined at fixed width, so a mere reordering of the aliases also counts as a
  // difference.
  if (old.mcode + old.alias1 + old.alias2 + old.alias3 != buf_codes) {
    app.tables.select("Na");
    // Old aliases are handled under the old code first, then the new ones under the new code. An
    // alias present in both lists goes through both calls.
    for (const std::string& a : {old.alias1, old.alias2, old.alias3}) {
      if (is_blank(a)) continue;
      kreval3(app, a, old.mcode);
      na.go_to(mrec);
    }
    for (const char* var : {"malias1", "malias2", "malias3"}) {
      const std::string a = v.text(var);
      if (is_blank(a)) continue;
      kreval1(app, a, mcode);
      na.go_to(mrec);
    }
  }

  // 5. A changed member code: what refers to the old one.
  const bool code_changed = old.mcode != mcode;
  // When adding, the old code is blank: the code has changed, but nothing refers to the old one,
  // so there is nothing to re-key.
  const bool rekey = !is_blank(old.mcode) && code_changed;
  if (rekey) {
    const std::string was = old.mcode;
    if (t.tr) {
      Table& tr = *t.tr;
      for (uint32_t r : rows_where(tr, [&] { return text(tr, "mcode") == was; })) {
        tr.go_to(r);
        const std::string cat = text(tr, "cat");
        std::string patron = text(tr, "patron");
        // The payer's line is removed under the old code before the row changes, and added again
        // under the new one below. With SMITJ1 becoming SMITJ2, PAYER1's "patron of SMITJ1/B"
        // becomes "patron of SMITJ2/B".
        if (t.nt) remove_patron_entry(*t.nt, &na, patron, was, cat);
        // A member who pays for himself changes on both sides here, so the next loop no longer
        // finds this row.
        if (patron == was) patron = mcode;
        tr.go_to(r);
        tr.replace({{"patron", Value(patron)}, {"mcode", Value(mcode)}});
        if (t.nt) add_patron_entry(*t.nt, &na, patron, mcode, cat, cents(tr, "rate"), number(tr, "per"));
      }
      // What is left are other members' TRANs that this member pays: mcode stays and only patron
      // changes.
      for (uint32_t r : rows_where(tr, [&] { return text(tr, "patron") == was; })) {
        tr.go_to(r);
        const std::string member = text(tr, "mcode"), cat = text(tr, "cat");
        if (t.nt) remove_patron_entry(*t.nt, &na, was, member, cat);
        tr.go_to(r);
        tr.replace("patron", Value(mcode));
        if (t.nt) add_patron_entry(*t.nt, &na, mcode, member, cat, cents(tr, "rate"), number(tr, "per"));
      }
    }
    if (t.pa) {
      Table& pa = *t.pa;
      for (uint32_t r : rows_where(pa, [&] { return text(pa, "mcode") == was; })) {
        pa.go_to(r);
        pa.replace("mcode", Value(mcode));
      }
      if (has_field(pa, "via"))
        for (uint32_t r : rows_where(pa, [&] { return text(pa, "via") == was; })) {
          pa.go_to(r);
          pa.replace("via", Value(mcode));
        }
    }
    if (t.nt) {
      Table& nt = *t.nt;
      // The notes move after the TRAN loops, because remove_patron_entry is asked there for lines
      // still under the old code.
      for (uint32_t r : rows_where(nt, [&] { return text(nt, "mcode") == was; })) {
        nt.go_to(r);
        nt.replace("mcode", Value(mcode));
      }
    }
  }

  // Read afresh instead of reusing old: the patron helpers are handed na and may have changed this
  // row, and the full write in step 13 would undo that.
  na.go_to(mrec);
  NaRecord rec = read_na(na);
  // The payer's notes and their indicator move with it to the new code.
  if (rekey && t.nt) rec.set("notes", member_notes_flag(*t.nt, mcode));

  // 6. The comm lines, sorted into the record.
  const NaRecord before = rec;
  bool changed = kr_sort1(rec, v, "mcomm", BlankKind::drop);
  // Kept apart because changed goes on to gather other differences, while step 7 needs the comm
  // lines alone.
  const bool comms_changed = changed;

  // 7. The TRAN copies and the statuses.
  const std::string aok = fit(v.text("maok"), 1), ccode = fit(v.text("mccode"), 2), pcode = fit(v.text("mpcode"), 8),
                    pdiv = fit(v.text("mpdiv"), 4), cen = fit(v.text("mcen"), 3), flags = fit(v.text("mflags"), 30);
  // rec still holds the stored values, including the old member code, since the buffer is not
  // copied into it until step 11.
  if (rec.mcode != mcode || rec.aok != aok || rec.ccode != ccode || rec.pcode != pcode || rec.pdiv != pdiv ||
      rec.cen != cen || rec.flags != flags || comms_changed) {
    // Adding 32 turns a capital into its small letter, so 'A' names stat_a. Clearing them all
    // first leaves a category without a TRAN empty.
    for (const char* c = kNaCategories; *c; ++c) rec.set(std::string("stat_") + static_cast<char>(*c + 32), "");
    if (t.tr) {
      Table& tr = *t.tr;
      // Step 5 has already re-keyed the TRANs, so the new code finds them. If two share a
      // category, the later record's status stands.
      for (uint32_t r : rows_where(tr, [&] { return text(tr, "mcode") == mcode; })) {
        tr.go_to(r);
        const std::string cat = lower(fit(text(tr, "cat"), 1));
        if (std::string(kNaCategories).find(static_cast<char>(to_upper(static_cast<unsigned char>(cat[0])))) !=
            std::string::npos)
          rec.set("stat_" + cat, text(tr, "stat"));
        std::vector<std::pair<std::string, Value>> copies = {
            {"aok", Value(aok)}, {"ccode", Value(ccode)}, {"pcode", Value(pcode)}, {"pdiv", Value(pdiv)},
            {"cen", Value(cen)}, {"flags", Value(flags)}};
        if (has_field(tr, "comms")) copies.emplace_back("comms", Value(fit(v.text("mcomms"), 7)));
        tr.replace(copies);
      }
    }
  }

  // 8. The country table on the N&A's country.
  if (Table* ctry = app.tables.find("Ctry"); ctry && ctry->index_count() > 0) ctry->seek(Value(ccode));

  // 9. The name and address lines closed up.
  kr_shfl1("N&A MEM", v);

  // 10. The changed mark, letter case aside.
  auto differs = [](const std::string& a, const std::string& b) { return upper(rtrim(a)) != upper(rtrim(b)); };
  // A new name differing only in case, such as "John Smith" for "John SMITH", is still written in
  // step 11 but does not move the date of change.
  for (const auto& [var, field] : std::vector<std::pair<const char*, const char*>>{
           {"mmcode", "mcode"}, {"mccode", "ccode"}, {"malias1", "alias1"}, {"malias2", "alias2"},
           {"malias3", "alias3"}, {"mpdiv", "pdiv"}, {"mpcode", "pcode"}, {"maok", "aok"}, {"mname", "name"},
           {"maddr1", "addr1"}, {"maddr2", "addr2"}, {"maddr3", "addr3"}, {"maddr4", "addr4"}})
    changed |= differs(v.text(var), before.field(field));

  // 11. The record.
  if (code_changed) rec.set("per_ent", "");
  for (const auto& [var, field] : std::vector<std::pair<const char*, const char*>>{
           {"mccode", "ccode"}, {"mpcode", "pcode"}, {"mmcode", "mcode"}, {"malias1", "alias1"},
           {"malias2", "alias2"}, {"malias3", "alias3"}, {"maok", "aok"}, {"mname", "name"}, {"maddr1", "addr1"},
           {"maddr2", "addr2"}, {"maddr3", "addr3"}, {"maddr4", "addr4"}, {"mpdiv", "pdiv"}})
    rec.set(field, v.text(var));

  // 12. Centre code, flags and the date of change.
  changed |= rec.cen != cen || rec.flags != flags;
  // Set only after the comparison above, which needs the stored centre code and flags.
  rec.set("cen", cen);
  rec.set("flags", flags);
  if (changed) rec.set("hit_yymd", yymd);

  // 13. The warnings.
  std::vector<std::string> words;
  const std::string findings = findings_list(krev35b2(app, rec.mcode, rec.name, rec.addr1));
  if (!findings.empty()) words.push_back(findings);
  if (!kr_grt6(name_tables(app), rec).empty()) words.push_back("greeting");
  // The row is written before kr_st_ok, which receives only app and so cannot see rec. It is read
  // back afterwards so that the later write_na keeps whatever was stored meanwhile.
  na.go_to(mrec);
  write_na(na, rec);
  app.tables.select("Na");
  na.go_to(mrec);
  if (!kr_st_ok(app)) words.push_back("state/pcode odd");
  app.tables.select("Na");
  na.go_to(mrec);
  rec = read_na(na);

  // 14. The ":?:" mark.
  const bool marked = rec.flags.find(":?:") != std::string::npos;
  if (words.empty() && marked) {
    std::string f = rec.flags;
    // Searches from the start again because a replacement can form a new mark: ":?:?:" becomes
    // ":?:", then ":".
    for (size_t at = f.find(":?:"); at != std::string::npos; at = f.find(":?:")) f.replace(at, 3, ":");
    rec.set("flags", krevfl05(f, rec.cen));
  } else if (!words.empty() && !marked && trim(rec.flags).size() <= 28) {
    // With more than 28 characters of flags there is no room for the mark; the flags stay as they
    // are and the warning is still returned.
    rec.set("flags", krevfl05(rtrim(rec.flags) + ":?:", rec.cen));
  }
  // Step 7 may have given the TRANs the flags from before this step, so they are copied again
  // along with the record.
  if (rec.flags != flags || marked) {
    write_na(na, rec);
    fix_flags(t.tr, mcode, rec.flags);
  }
  v.set("mflags", rec.flags);
  na.go_to(mrec);

  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : ", ") + w;
  return out;
}

// The table of ALIAS: the one open, or the folder's FILE opened exclusively with its index file
// (throws TableBusy when another user holds it); nullptr when the folder has no such table.
Table* use_table(ui::App& app, const char* alias, const char* file) {
  // A table already open is used as it is, in whatever mode it was opened.
  if (Table* t = app.tables.find(alias)) return t;
  auto dbf = os::find_nocase(app.cwd, std::string(file) + ".dbf");
  if (!dbf) return nullptr;
  std::vector<table::IndexSpec> indexes;
  if (auto idx = os::find_nocase(app.cwd, std::string(file) + ".idx")) indexes.push_back({*idx});
  const int area = app.tables.selected();
  // Area 0 selects a free work area, so that opening this table does not displace the one in use;
  // the caller's area is selected again afterwards.
  app.tables.select(0);
  Table& t = app.tables.open(*dbf, indexes, alias, true);
  app.tables.select(area);
  return &t;
}

Tables open_tables(ui::App& app) {
  Table* na = app.tables.find("Na");
  if (!na) throw table::TableError("The N&A table is not open.");
  // Opened before the journal exists, so a TableBusy here leaves the rows untouched.
  return {*na, use_table(app, "tr", "krevtr"), use_table(app, "pa", "krevpa"), use_table(app, "nt", "krevnt")};
}

}  // namespace

std::string na_save(ui::App& app) {
  Vars& v = app.vars;
  Tables t = open_tables(app);
  const std::string op1 = v.text("op1");
  const bool adding = op1 == "A" || op1 == "N";
  // When adding, the buffer's mrec is ignored; 0 stands for no row yet until save_rows appends
  // one.
  uint32_t mrec = adding ? 0 : static_cast<uint32_t>(v.number("mrec"));

  // 1. The aliases closed up (before the journal, so that it keeps the rows of the codes saved).
  kr_shfl1("ALIAS", v);

  NaRecord old = NaRecord().fitted();
  if (!adding) {
    t.na.go_to(mrec);
    old = read_na(t.na);
  }
  RowJournal journal(app.cwd / kSaveJournalName);
  keep_rows(journal, t, old, v, mrec);
  // Must come after keep_rows and before the first write, so that the journal holds the rows as
  // they were.
  journal.begin();
  std::string warnings;
  try {
    warnings = save_rows(app, t, mrec, adding);
    // Inside the try, so a commit that throws is rolled back like a failed write.
    journal.commit();
  } catch (...) {
    try {
      journal.roll_back();
    } catch (...) {
      // The journal stays; the next open puts the rows back.
    }
    // An appended record may be gone after the roll back, so mrec is checked against the record
    // count first.
    if (mrec > 0 && mrec <= t.na.reccount()) t.na.go_to(mrec);
    throw;
  }
  app.tables.select("Na");
  t.na.go_to(mrec);
  return warnings;
}

void show_save_warnings(ui::App& app, const std::string& warnings) {
  if (warnings.empty()) return;
  ui::krevmsg(app, "*Warning: " + warnings + ".  Any ^k^e^y", NaPlaces::menu_row, 1, NaPlaces::cols - 1);
}

bool recover_na_save(ui::App& app) {
  return RowJournal::recover(app.cwd, [&app](const std::string& file) -> Table* {
    for (const char* alias : {"Na", "tr", "pa", "nt"}) {
      Table* t = app.tables.find(alias);
      // Only the table's side is put in lower case, so the journal must pass its file names in
      // lower case. The name is checked because an alias could be open on another file.
      if (t && ascii_lower(t->path().filename().string()) == file) return t;
    }
    return nullptr;
  });
}

}  // namespace krev::names
