/*
 * Brings a package's notes into the live notes table, and supplies the work-table browse that the
 * other importers share. kr_nti_1 loads both sides, merges them member by member and lets
 * notes_verdict choose between skipping the member, taking the package's rows and asking the user.
 * Results collect in a map, and the live table is replaced once after the loop, so an Esc part way
 * still saves the members settled before it. The browse hands its edits back through a file on
 * disk, closed before it is read again.
 */
#include "interchange/kr_nti_1_notes.h"

#include <algorithm>
#include <map>
#include <set>

#include "names/full_name.h"
#include "names/name_tables.h"
#include "names/notes_window.h"
#include "platform/keycodes/key_codes.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/tables.h"

namespace krev::interchange {

namespace {

// An undated note gets a key above real year-first dates, so plain text comparison puts it last.
std::string date_key(const MemberNote& n) { return is_blank(n.yymd) ? std::string("99999999") : n.yymd; }

// Stability matters: kr_nti_1 compares two passes row by row, and notes of one date that changed
// places would look like an edit.
void by_date(std::vector<MemberNote>& rows) {
  std::stable_sort(rows.begin(), rows.end(),
                   [](const MemberNote& a, const MemberNote& b) { return date_key(a) < date_key(b); });
}

bool patron_row(const std::string& yymd, const std::string& text) {
  return yymd == "11111111" && equals_ascii_nocase(text.substr(0, 9), "patron of");
}

table::Structure notes_work_structure() {
  return table::checked_structure({{"MCODE", 'C', 6, 0, 0},
                                   {"DMY", 'C', 7, 0, 0},
                                   {"YYMD", 'C', 8, 0, 0},
                                   {"NOTE", 'C', 80, 0, 0},
                                   {"FROM", 'C', 1, 0, 0}},
                                  "temp1");
}

// Answers true when Esc ended the message, which kr_nti_1 turns into a cut-short step; another key
// ends the step as done. A text of 30 characters starts at column (80 - 30) / 2 = 25.
bool show_missing(ui::App& app, const std::string& text) {
  app.scr.say(11, (80 - static_cast<int>(text.size())) / 2, text, ui::colours::fls(app));
  ui::krevmsg(app, "*Any ^k^e^y");
  return app.kb.last_key() == keys::kEsc;
}

}  // namespace

// Only rows still marked O can pair, so one note of ours absorbs one of theirs. With a note once
// in ours and twice in theirs, the first copy blanks the mark and the second is added as T. DMY
// plays no part in the comparison.
std::vector<MemberNote> merge_member_notes(const std::vector<MemberNote>& ours, const std::vector<MemberNote>& theirs) {
  std::vector<MemberNote> rows;
  for (MemberNote n : ours) {
    n.from = 'O';
    rows.push_back(n);
  }
  for (MemberNote n : theirs) {
    auto same = std::find_if(rows.begin(), rows.end(), [&](const MemberNote& o) {
      return o.from == 'O' && o.yymd == n.yymd && o.note == n.note;
    });
    if (same != rows.end()) {
      same->from = ' ';
    } else {
      n.from = 'T';
      rows.push_back(n);
    }
  }
  by_date(rows);
  return rows;
}

// A single mark throughout decides without the user; blank and T together, for example, go to
// review.
NotesVerdict notes_verdict(const std::vector<MemberNote>& rows) {
  if (rows.empty()) return NotesVerdict::keep_ours;
  const bool all_same = std::all_of(rows.begin(), rows.end(), [&](const MemberNote& n) { return n.from == rows[0].from; });
  if (!all_same) return NotesVerdict::review;
  return rows[0].from == 'T' ? NotesVerdict::take_theirs : NotesVerdict::keep_ours;
}

void tidy_member_notes(std::vector<MemberNote>& rows, const std::string& working_dmmy, const std::string& working_yymd) {
  // Sorting first brings undated rows to the end, where those without text are dropped. Dropping
  // stops at the first row with text, so an empty row before that one stays.
  by_date(rows);
  while (!rows.empty() && is_blank(rows.back().note)) rows.pop_back();
  for (MemberNote& n : rows)
    if (is_blank(n.yymd)) {
      n.dmy = fit(working_dmmy, 7);
      n.yymd = fit(working_yymd, 8);
    }
  // The rows just dated stood last, but the working date can fall before that of a note ahead of
  // them.
  by_date(rows);
}

std::optional<std::vector<std::string>> browse_work_rows(ui::App& app, const fs::path& path,
                                                         const table::Structure& fields,
                                                         const std::vector<std::string>& recs,
                                                         const std::string& title, const std::string& list,
                                                         const std::string& add, const std::string& del,
                                                         const ui::BrowseOptions& options) {
  write_table(path, fields, recs);
  ui::open_direct(app, path.stem().string() + " alias Wk", true);
  ui::kr_brow1(app, title, list, add, del, "Y", options);
  // The key is read before the close, and the close comes before either return, so Esc leaves no
  // Wk alias open.
  const bool esc = app.kb.last_key() == keys::kEsc;
  ui::kr_close(app, "Wk");
  if (esc) return std::nullopt;
  // Edits and deletion marks are picked up from the file; RECS still holds what was first written.
  const RawTable back = RawTable::load(path);
  std::vector<std::string> out;
  for (const std::string& r : back.recs)
    if (!marked(r)) out.push_back(r);
  return out;
}

StepEnd kr_nti_1(ui::App& app, const ImportJob& job) {
  ui::kr_close(app);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, " Importing Notes ");
  const auto nai = os::find_nocase(job.folder, "krevnai.dbf");
  if (!nai) return show_missing(app, "File krevnai.dbf doesn't exist.") ? StepEnd::cut_short : StepEnd::done;
  const auto nti = os::find_nocase(job.folder, "krevnti.dbf");
  if (!nti) return show_missing(app, "File krevnti.dbf doesn't exist.") ? StepEnd::cut_short : StepEnd::done;
  const RawTable members = RawTable::load(*nai);
  const RawTable theirs = RawTable::load(*nti);
  const RawTable na = RawTable::load(job.work->path(LiveTable::na));
  const fs::path ours_path = job.work->path(LiveTable::notes);
  RawTable ours = RawTable::load(ours_path);

  std::map<std::string, const std::string*> live;  // our members of status Y or N
  for (const std::string& r : na.recs)
    if (!marked(r) && (na.get(r, "aok") == "Y" || na.get(r, "aok") == "N")) live.emplace(na.get(r, "mcode"), &r);
  std::map<std::string, std::vector<MemberNote>> our_notes, their_notes;
  for (const std::string& r : ours.recs)
    if (!marked(r) && !patron_row(ours.get(r, "yymd"), ours.get(r, "note")))
      our_notes[ours.get(r, "mcode")].push_back({ours.get(r, "dmy"), ours.get(r, "yymd"), ours.get(r, "note"), 'O'});
  for (const std::string& r : theirs.recs)
    if (!marked(r))
      their_notes[theirs.get(r, "mcode")].push_back(
          {theirs.get(r, "dmy"), theirs.get(r, "yymd"), theirs.get(r, "note"), 'T'});
  std::set<std::string> codes;
  for (const std::string& r : members.recs)
    if (!marked(r)) codes.insert(members.get(r, "mcode"));

  const table::Structure work = notes_work_structure();
  const RawTable shape{work, {}};
  const fs::path temp1 = job.folder / "temp1.dbf";
  StepEnd end = StepEnd::done;
  std::map<std::string, std::vector<MemberNote>> accepted;
  for (const std::string& code : codes) {
    if (!live.count(code)) continue;
    // Indexing creates an empty list for a code without notes: none of ours gives rows that are
    // all T, none on either side gives no rows and the member is skipped.
    std::vector<MemberNote> rows = merge_member_notes(our_notes[code], their_notes[code]);
    const NotesVerdict verdict = notes_verdict(rows);
    if (verdict == NotesVerdict::keep_ours) continue;
    if (verdict == NotesVerdict::take_theirs) {
      tidy_member_notes(rows, job.working_dmmy, job.working_yymd);
      accepted[code] = rows;
      continue;
    }
    // MEMBER cannot stay null, since CODE was collected from these same unmarked records. For a
    // repeated code the last record supplies the name.
    const std::string* member = nullptr;
    for (const std::string& r : members.recs)
      if (!marked(r) && members.get(r, "mcode") == code) member = &r;
    std::string full;
    // The full name serves the title alone, so a failure to build it falls back to the plain name
    // field.
    try {
      full = trim(names::kr_grt2(names::name_tables(app).noise, code, members.get(*member, "name"),
                                 members.get(*member, "addr1")));
    } catch (const std::exception&) {
      full = trim(members.get(*member, "name"));
    }
    const std::string title = " Importing Notes - " + code + " - " + full + " ";
    ui::BrowseOptions opt;
    opt.functions = names::notes_browse_functions();
    bool cut = false;
    // The browse ends when its tidied rows equal those it was given. The first set comes untidied
    // from the merge, so a note that gains the working date here counts as changed and is shown
    // once more.
    for (;;) {
      std::vector<std::string> recs;
      for (const MemberNote& n : rows) {
        std::string rec = shape.blank();
        shape.set(rec, "mcode", code);
        shape.set(rec, "dmy", n.dmy);
        shape.set(rec, "yymd", n.yymd);
        shape.set(rec, "note", n.note);
        shape.set(rec, "from", std::string(1, n.from));
        recs.push_back(rec);
      }
      const auto back = browse_work_rows(app, temp1, work, recs, title,
                                         "dmy:H=[  DMY]:V=kr_nt_1():F, note:H=[NOTE]:V=kr_nt_1():F, from:H=[?]:R",
                                         "Y", "Y", opt);
      if (!back) {
        cut = true;
        break;
      }
      std::vector<MemberNote> next;
      for (const std::string& r : *back) {
        const std::string f = shape.get(r, "from");
        next.push_back({shape.get(r, "dmy"), shape.get(r, "yymd"), shape.get(r, "note"), f[0]});
      }
      tidy_member_notes(next, job.working_dmmy, job.working_yymd);
      auto same = [](const MemberNote& a, const MemberNote& b) {
        return a.dmy == b.dmy && a.yymd == b.yymd && a.note == b.note && a.from == b.from;
      };
      // The sizes are compared first because std::equal walks ROWS for the length of NEXT and
      // would run past a shorter ROWS.
      const bool unchanged = next.size() == rows.size() && std::equal(next.begin(), next.end(), rows.begin(), same);
      rows = next;
      if (unchanged) break;
    }
    if (cut) {
      end = StepEnd::cut_short;
      break;
    }
    accepted[code] = rows;
  }
  std::error_code ec;
  fs::remove(temp1, ec);
  fs::remove(job.folder / "temp1.idx", ec);
  if (!accepted.empty()) {
    // Records of members not in ACCEPTED are copied as they stand, marked ones included; the
    // accepted notes follow in code order.
    std::vector<std::string> out;
    for (const std::string& r : ours.recs)
      if (!accepted.count(ours.get(r, "mcode"))) out.push_back(r);
    for (const auto& [code, rows] : accepted)
      for (const MemberNote& n : rows) {
        std::string rec = ours.blank();
        ours.set(rec, "mcode", code);
        ours.set(rec, "dmy", n.dmy);
        ours.set(rec, "yymd", n.yymd);
        ours.set(rec, "note", n.note);
        out.push_back(rec);
      }
    // The new table is written in full under another name before the rename, so a write that
    // throws leaves the old notes in place.
    const fs::path next = job.work->folder() / "kr_imw_nt_new.dbf";
    write_table(next, ours.fields, out);
    os::rename_durably(next, ours_path);
  }
  return end;
}

}  // namespace krev::interchange
