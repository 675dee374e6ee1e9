/*
 * Sends the notes out as sheet rows and brings the edited rows back. krevnt18 hands a
 * NotesExchange to run_sheet_exchange; sheet_rows reads the extract krevntx, while apply works on
 * the notes table and the N&A table themselves. The two meet through sheet_note: the sheet's text
 * and the lookup keys in apply both leave out double quotes, so a row can find its note. apply
 * first works through the rows by record number, and packs the notes after that, because packing
 * renumbers the records. The N&A indicators come last, when the remaining notes are settled.
 */
#include "reports/notes_exchange.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

#include "names/full_name.h"
#include "names/greeting.h"
#include "names/na_table.h"
#include "names/name_tables.h"
#include "names/patron_notes.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"

namespace krev::reports {

namespace {

// Cell positions in a sheet row. They must keep the order of columns() and of the rows built in
// sheet_rows.
enum Col { kNewDmy, kNewNote, kMcode, kName, kDmy, kYymd, kNote };

bool begins_patron_of(const std::string& note) { return note.rfind(names::kPatronPrefix, 0) == 0; }

std::string text_of(const table::Table& t, const char* field) { return t.get(field).text(); }

// The notes indicator that NOTE adds to FLAG.
void add_to_flag(std::string& flag, const std::string& note) {
  // The result does not depend on the order of the notes: P replaces anything, ! anything but P,
  // and Y replaces N alone. "Ring!" and a "patron of" line give P either way round.
  if (begins_patron_of(note)) flag = "P";
  else if (note.find('!') != std::string::npos) {
    if (flag != "P") flag = "!";
  } else if (flag == "N") {
    flag = "Y";
  }
}

}  // namespace

std::string sheet_note(const std::string& note) {
  std::string out;
  for (char c : note)
    if (c != '"') out += c;
  return out;
}

SheetExchange::Texts NotesExchange::texts() const {
  return {"krevnt18", "*Bulk changes to NOTEs", "krevntx.dbf", "krevntx", "columns 1 & 2 only", "NOTEs ", ""};
}

// apply also takes the width of new_note from here as the longest note it accepts.
std::vector<SheetColumn> NotesExchange::columns() const {
  return {{"new_dmy", 7}, {"new_note", 80}, {"mcode", 6}, {"name_a", 60}, {"dmy", 7}, {"yymd", 8}, {"note", 80}};
}

// The new and the old columns start as the same values, so a row the user leaves alone compares as
// unchanged.
std::vector<std::vector<Value>> NotesExchange::sheet_rows(ui::App& app) {
  std::vector<std::vector<Value>> rows;
  const auto na = open_na_for_exchange(app, false);
  const names::NoiseWords& noise = names::name_tables(app).noise;
  // Names already looked up, so a member with many notes is sought once. A code without an N&A is
  // kept too, as an empty name.
  std::map<std::string, std::string> names_of;
  auto full_name = [&](const std::string& mcode) {
    auto it = names_of.find(mcode);
    if (it != names_of.end()) return it->second;
    std::string name;
    if (na->seek(Value(mcode))) {
      const names::NaRecord rec = names::read_na(*na);
      if (rec.mcode == mcode) name = rtrim(names::kr_grt2(noise, rec.mcode, rec.name, rec.addr1));
    }
    return names_of[mcode] = name;
  };
  for_each_record(app, "krevntx", "NTX", [&](const table::Table& t) {
    const std::string note = rtrim(text_of(t, "note"));
    if (begins_patron_of(note)) return;
    const std::string mcode = fit(text_of(t, "mcode"), 6), dmy = rtrim(text_of(t, "dmy"));
    const std::string shown = sheet_note(note);
    rows.push_back({Value(dmy), Value(shown), Value(mcode), Value(full_name(mcode)), Value(dmy),
                    Value(fit(text_of(t, "yymd"), 8)), Value(shown)});
  });
  na->close();
  // Codes are filled to 6 characters, so the joined text compares by code first and then by date
  // key. The sort is stable: notes with equal keys stay in extract order.
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return a[kMcode].text() + a[kYymd].text() < b[kMcode].text() + b[kYymd].text();
  });
  return rows;
}

bool NotesExchange::changed(const SheetRow& row) const {
  return lower(trim(row.at(kNewDmy))) != lower(trim(row.at(kDmy))) || row.at(kNewNote) != row.at(kNote);
}

ExchangeOutcome NotesExchange::apply(ui::App& app, const std::vector<SheetRow>& rows) {
  ExchangeOutcome out;
  const auto nt_table = open_folder_table(app, names::kNotesTableName, {names::kNotesTableName}, true);
  table::Table& nt = *nt_table;
  const auto na_table = open_na_for_exchange(app, true);
  table::Table& na = *na_table;

  // The notes as the sheet shows them, each key with its rows in index order.
  auto key_of = [](const std::string& mcode, const std::string& yymd, const std::string& note) {
    return fit(mcode, 6) + fit(yymd, 8) + rtrim(note);
  };
  // Record numbers are gathered before anything is written, so replacing a field the index uses
  // cannot disturb the search for later rows.
  std::map<std::string, std::deque<uint32_t>> notes;
  for (nt.go_top(); !nt.eof(); nt.skip())
    notes[key_of(text_of(nt, "mcode"), text_of(nt, "yymd"), sheet_note(text_of(nt, "note")))].push_back(
        static_cast<uint32_t>(nt.recno()));

  std::set<std::string> members;  // codes whose notes changed
  for (const SheetRow& row : rows) {
    const std::string mcode = fit(row.at(kMcode), 6);
    auto& found = notes[key_of(mcode, row.at(kYymd), row.at(kNote))];
    if (!changed(row)) {
      // An unchanged row uses up its note as well. With two identical notes of which the second
      // row was edited, the first row takes the first record and the edit reaches the second.
      if (!found.empty()) found.pop_front();
      ++out.unchanged;
      continue;
    }
    const std::string what = rtrim(mcode) + " " + (row.at(kDmy).empty() ? std::string("(no date)") : row.at(kDmy));
    auto pass = [&](const std::string& why) { out.passed_over.push_back({row.line, what, why}); };
    // Looking up an unknown key made an empty queue, so this covers both a note that is gone and
    // one already used by earlier rows.
    if (found.empty()) {
      pass("no such note now (changed or deleted after the sheet was written)");
      continue;
    }
    const uint32_t recno = found.front();
    found.pop_front();
    nt.go_to(recno);
    const std::string original = rtrim(text_of(nt, "note"));
    const std::string new_dmy = lower(trim(row.at(kNewDmy)));
    std::string new_note = row.at(kNewNote);
    // This stands before the check for double quotes, so a note that holds one can still be
    // deleted from the sheet.
    if (new_dmy.empty() && new_note.empty()) {
      nt.delete_record();
      members.insert(mcode);
      ++out.applied;
      continue;
    }
    if (original.find('"') != std::string::npos) {
      if (new_note != row.at(kNote)) {
        pass("the note holds a double quote, which the sheet leaves out: change its text on the notes screen");
        continue;
      }
      // With just the date changed, the stored text goes back in, or the note would lose its
      // quotes.
      new_note = original;
    }
    if (upper(ltrim(new_note)).rfind("PATRON", 0) == 0) {
      pass("a note may not begin with \"patron\"");
      continue;
    }
    // The work table cuts every value to its column; a longer note would be stored cut.
    const size_t typed_size = rtrim(row.typed.at(kNewNote)).size();
    const size_t note_width = static_cast<size_t>(columns()[kNewNote].width);
    if (typed_size > note_width) {
      pass("the note has " + std::to_string(typed_size) + " characters; a note holds at most " +
           std::to_string(note_width));
      continue;
    }
    std::string dmy = trim(text_of(nt, "dmy")), yymd = text_of(nt, "yymd");
    if (new_dmy != lower(trim(row.at(kDmy)))) {
      if (new_dmy.empty()) {
        pass("the date was emptied (empty the text as well to delete the note)");
        continue;
      }
      // A date of another length gets an empty key without being converted, and is refused below
      // like one that krevyymd turns into a blank.
      const std::string key = new_dmy.size() == 7 ? krevyymd(app.vars, Value(new_dmy)) : std::string();
      if (is_blank(key)) {
        pass("\"" + trim(row.typed.at(kNewDmy)) + "\" is no date (type it as ddmmmyy, like 15mar14)");
        continue;
      }
      dmy = new_dmy;
      yymd = key;
    }
    nt.replace({{"dmy", Value(dmy)}, {"yymd", Value(yymd)}, {"note", Value(new_note)}});
    members.insert(mcode);
    ++out.applied;
  }

  // The notes indicators afresh; notes of members that are missing or deleted go.
  nt.pack();
  // Keyed by record number, so the indicator goes to the member's own record and not to others
  // with the same code.
  std::map<uint32_t, std::string> flags;  // N&A record -> its indicator
  for (nt.go_top(); !nt.eof(); nt.skip()) {
    const std::string mcode = fit(text_of(nt, "mcode"), 6);
    const bool found = na.seek(Value(mcode)) && names::read_na(na).mcode == mcode;
    const std::string aok = found ? names::read_na(na).aok : std::string();
    if (aok != "Y" && aok != "N") {
      nt.delete_record();
      continue;
    }
    auto [it, fresh] = flags.emplace(static_cast<uint32_t>(na.recno()), "N");
    add_to_flag(it->second, rtrim(text_of(nt, "note")));
  }
  // The notes just marked must be gone before reccount is asked, since it would still count them.
  nt.pack();
  if (nt.reccount() == 0) nt.append({{"mcode", Value(std::string(names::kFreeNoteCode))}});
  const std::string today = fit(trim(app.vars.text("m_yymd")), 8);
  na.set_order(0);
  for (na.go_top(); !na.eof(); na.skip()) {
    const names::NaRecord rec = names::read_na(na);
    auto it = flags.find(static_cast<uint32_t>(na.recno()));
    const std::string flag = it == flags.end() ? "N" : it->second;
    std::vector<std::pair<std::string, Value>> change;
    if (rec.notes != flag) change.emplace_back("notes", Value(flag));
    // The indicator is corrected on any record where it differs, but the date moves just for
    // members whose notes were changed by a row.
    if (!names::is_alias(rec) && members.count(rec.mcode)) change.emplace_back("hit_yymd", Value(today));
    if (!change.empty()) na.replace(change);
  }
  na.close();
  nt.close();
  return out;
}

void krevnt18(ui::App& app) {
  NotesExchange x;
  run_sheet_exchange(app, x);
}

}  // namespace krev::reports
