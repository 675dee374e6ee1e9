/*
 * Carries out the four import steps in two ways: Merging does the work itself and shows messages,
 * Reviewing hands each step to a review function. In Merging, names and notes change the work
 * tables, and notes reads the N&A work table, so names has to run first for its new members to
 * count. The trans and lines steps gather our rows, append the package's with category and codes
 * translated, and pass both to settle_repeats, which sorts them, drops repeats and counts
 * conflicts. Package member codes go through normal_mcode before they are compared with ours.
 */
#include "interchange/importers.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <set>

#include "interchange/amounts.h"
#include "interchange/kr_nai_2_review.h"
#include "interchange/kr_nti_1_notes.h"
#include "interchange/kr_pai_1_prs.h"
#include "interchange/kr_tri_1_trans.h"
#include "interchange/raw_table.h"
#include "names/flags.h"
#include "platform/keycodes/key_codes.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"

namespace krev::interchange {

// Letters pair by position and the first match wins: with cats "AL" and scats "MP", 'L' gives 'P'.
// The blank test keeps a record without a category from matching the padding of cats.
char ImportAnswers::target_of(char package_cat) const {
  for (size_t i = 0; i < cats.size() && i < scats.size(); ++i)
    if (cats[i] == package_cat && cats[i] != ' ') return scats[i];
  return ' ';
}

bool ImportAnswers::is_target(char cat) const { return cat != ' ' && scats.find(cat) != std::string::npos; }

namespace {

// Rows equal in this key are repeats. It begins with the conflict key, whose parts have fixed
// widths, so one sort on it also brings conflicting rows together. Copies 1 and 2 for one member
// and category share the conflict key but not this one.
std::string tran_repeat_key(const TranRow& r) {
  return r.mcode + r.cat + std::to_string(r.copies) + r.patron;
}
std::string tran_conflict_key(const TranRow& r) { return r.mcode + r.cat; }
// The amount is left out, so two lines that differ in it alone conflict. The dmy field is in
// neither line key, so lines that differ in that alone count as repeats.
std::string line_conflict_key(const LineRow& r) {
  return r.mcode + r.cat + r.yymd + r.eff + r.ind + r.sub + r.via;
}
std::string line_repeat_key(const LineRow& r) { return line_conflict_key(r) + amount_key(r.amt); }

// Makes two passes over one sort: the first drops repeats, the second measures runs of rows that
// share a conflict key. CONFLICT has to be a leading part of REPEAT, otherwise such rows would not
// be adjacent.
template <class Row, class Repeat, class Conflict>
long settle(std::vector<Row>& rows, Repeat repeat, Conflict conflict) {
  // The sort is stable, so among repeats the row appended first survives. The steps below append
  // ours before the package's, and our copy therefore wins.
  std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) { return repeat(a) < repeat(b); });
  std::vector<Row> kept;
  for (Row& r : rows)
    if (kept.empty() || repeat(kept.back()) != repeat(r)) kept.push_back(std::move(r));
  long left = 0;
  // Each turn takes the run i..j-1 of one conflict key. For keys K, K, L the first run has two
  // rows, which keep their marks and add 2 to left; the last stands alone and its mark is cleared.
  for (size_t i = 0; i < kept.size();) {
    size_t j = i;
    while (j < kept.size() && conflict(kept[j]) == conflict(kept[i])) ++j;
    for (size_t k = i; k < j; ++k) {
      if (j - i < 2) kept[k].from = ' ';
      else ++left;
    }
    i = j;
  }
  rows = std::move(kept);
  return left;
}

std::optional<fs::path> package_table(const ImportJob& job, const char* name) {
  return os::find_nocase(job.folder, std::string(name) + ".dbf");
}

// A message on row 24 that waits for a key; true when that key was Esc.
bool tell(ui::App& app, const std::string& text) {
  ui::kr_mnu(app, 24, 0, "", "0", " " + text + "  <Any key>", 0);
  return app.kb.last_key() == keys::kEsc;
}

// The message of a missing package table, centred on row 11 in the warning colour.
bool missing(ui::App& app, const std::string& file) {
  const std::string text = "File " + file + " doesn't exist.";
  app.scr.say(11, (80 - static_cast<int>(text.size())) / 2, text, ui::colours::fls(app));
  ui::krevmsg(app, "*Any ^k^e^y");
  return app.kb.last_key() == keys::kEsc;
}

// The member code as the import file's normalising leaves it: a last character that is no
// letter or digit from 1 becomes "1", then every blank becomes ".".
std::string normal_mcode(std::string code) {
  // For example "AB 12" is filled to six characters, its last blank becomes "1" and the inner
  // blank a dot: "AB.121". A final "0" or small letter is not in kLast and becomes "1" too. A code
  // already normalised comes back unchanged.
  static const std::string kLast = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  code = fit(code, 6);
  if (kLast.find(code[5]) == std::string::npos) code[5] = '1';
  std::replace(code.begin(), code.end(), ' ', '.');
  return code;
}

bool real(const std::string& aok) { return aok == "Y" || aok == "N" || aok == "D"; }

// The record the walk adds for an import record THEIRS new to our table.
std::string added_na(const RawTable& t, const std::string& theirs, bool with_cf) {
  // Starting blank leaves the fields not set below empty, cen and flags among them when WITH_CF is
  // false. THEIRS is read with the layout of T, our table, so both tables must share one record
  // layout.
  std::string rec = t.blank();
  for (const char* f : {"ccode", "pcode", "aok", "alias1", "alias2", "alias3", "mcode", "name", "addr1",
                        "addr2", "addr3", "addr4", "pdiv", "comm1", "comm2", "comm3", "comm4", "comm5",
                        "comm6", "comm7", "hit_yymd", "per_ent"})
    t.set(rec, f, t.get(theirs, f));
  // Comms gets one character for each of the seven comment lines: with "Tel" in comm1 and "Fax" in
  // comm3 alone it is "T F" and four blanks.
  std::string comms;
  for (int i = 1; i <= 7; ++i) {
    const std::string line = t.get(theirs, "comm" + std::to_string(i));
    comms += is_blank(line) ? ' ' : line[0];
  }
  t.set(rec, "comms", comms);
  t.set(rec, "notes", "N");
  if (with_cf) {
    t.set(rec, "cen", t.get(theirs, "cen"));
    t.set(rec, "flags", names::krevfl05(t.get(theirs, "flags"), t.get(theirs, "cen")));
  }
  return rec;
}

// Keeps no state between steps: what one leaves for the next is in the work tables.
class Merging : public Importers {
 public:
  StepEnd names(ui::App& app, const ImportJob& job) override {
    ui::kr_clear(app);
    ui::kr_stit(app, 0, " Importing N&As ");
    const auto pkg = package_table(job, "krevnai");
    if (!pkg) return end(missing(app, "krevnai.dbf"));
    RawTable theirs = RawTable::load(*pkg);
    const fs::path ours_path = job.work->path(LiveTable::na);
    const RawTable ours = RawTable::load(ours_path);
    std::set<std::string> codes;
    for (const std::string& r : ours.recs)
      if (real(ours.get(r, "aok"))) codes.insert(ours.get(r, "mcode"));

    // The import file in member-code order after normalising; statuses other than Y, N and D
    // become Y, so that a member deleted there arrives deleted.
    std::vector<std::string> recs;
    // R is a copy, so theirs.recs stays as read. Codes are normalised before the sort and the
    // lookup, since both depend on the final form.
    for (std::string r : theirs.recs) {
      if (marked(r)) continue;
      theirs.set(r, "mcode", normal_mcode(theirs.get(r, "mcode")));
      if (!real(theirs.get(r, "aok"))) theirs.set(r, "aok", "Y");
      if (is_blank(theirs.get(r, "hit_yymd"))) theirs.set(r, "hit_yymd", job.working_yymd);
      recs.push_back(r);
    }
    std::stable_sort(recs.begin(), recs.end(), [&](const std::string& a, const std::string& b) {
      return theirs.get(a, "mcode") < theirs.get(b, "mcode");
    });
    long added = 0, both = 0;
    std::vector<std::string> append;
    for (const std::string& r : recs) {
      const std::string code = theirs.get(r, "mcode");
      // insert() both tests and claims the code. When the package holds a new code twice, the
      // first in file order is added, as the stable sort keeps that order, and the second counts
      // as on both sides.
      if (!codes.insert(code).second) {
        ++both;
        continue;
      }
      append.push_back(added_na(ours, r, job.answers.cf));
      ++added;
    }
    if (!append.empty()) {
      // The write scope ends before the sync, and the file closes with this block, because
      // commit() needs the work tables closed.
      table::DbfFile f(ours_path, true);
      {
        table::DbfFile::WriteScope w(f);
        for (const std::string& r : append) f.append(r);
      }
      f.sync();
    }
    // Esc here skips the later steps but does not take back the records just added.
    return end(tell(app, "N&As: " + std::to_string(added) + " added; " + std::to_string(both) +
                             " on both sides kept as ours."));
  }

  StepEnd notes(ui::App& app, const ImportJob& job) override {
    ui::kr_clear(app);
    ui::kr_stit(app, 0, " Importing Notes ");
    const auto nai = package_table(job, "krevnai");
    if (!nai) return end(missing(app, "krevnai.dbf"));
    const auto nti = package_table(job, "krevnti");
    if (!nti) return end(missing(app, "krevnti.dbf"));
    const RawTable members = RawTable::load(*nai);
    const RawTable theirs = RawTable::load(*nti);
    const RawTable na = RawTable::load(job.work->path(LiveTable::na));
    const fs::path ours_path = job.work->path(LiveTable::notes);
    const RawTable ours = RawTable::load(ours_path);

    std::set<std::string> live;  // our members of status Y or N
    for (const std::string& r : na.recs)
      if (na.get(r, "aok") == "Y" || na.get(r, "aok") == "N") live.insert(na.get(r, "mcode"));
    std::set<std::string> codes;
    for (const std::string& r : members.recs) codes.insert(normal_mcode(members.get(r, "mcode")));

    struct Note {
      std::string dmy, yymd, text;
      char from;
    };
    // Dates are eight-digit year-month-day texts, so text order is date order; undated notes sort
    // last.
    auto by_date = [](const Note& a, const Note& b) {
      auto key = [](const Note& n) { return is_blank(n.yymd) ? std::string("99999999") : n.yymd; };
      return key(a) < key(b);
    };
    std::set<std::string> merged;
    std::vector<std::string> new_rows;
    for (const std::string& code : codes) {
      if (!live.count(code)) continue;
      std::vector<Note> rows;
      for (const std::string& r : ours.recs) {
        if (marked(r) || ours.get(r, "mcode") != code) continue;
        const std::string text = ours.get(r, "note");
        if (ours.get(r, "yymd") == "11111111" && equals_ascii_nocase(text.substr(0, 9), "patron of")) continue;
        rows.push_back({ours.get(r, "dmy"), ours.get(r, "yymd"), text, 'O'});
      }
      for (const std::string& r : theirs.recs) {
        if (marked(r) || normal_mcode(theirs.get(r, "mcode")) != code) continue;
        Note n{theirs.get(r, "dmy"), theirs.get(r, "yymd"), theirs.get(r, "note"), 'T'};
        // A match needs the same date and text in a row of ours not yet matched, so each row of
        // ours answers for one of the package's at most.
        auto same = std::find_if(rows.begin(), rows.end(), [&](const Note& o) {
          return o.from == 'O' && o.yymd == n.yymd && o.text == n.text;
        });
        if (same != rows.end()) same->from = ' ';
        else rows.push_back(n);
      }
      // One mark throughout means that the sides agree (blank) or that one side has no notes ('O'
      // or 'T'); such a member's rows stay as they are.
      if (rows.empty() || std::all_of(rows.begin(), rows.end(), [&](const Note& n) { return n.from == rows[0].from; }))
        continue;
      // Accepted as merged: undated notes take the working date, all in date order.
      std::stable_sort(rows.begin(), rows.end(), by_date);
      while (!rows.empty() && is_blank(rows.back().text)) rows.pop_back();
      // The first sort put undated notes last, but with the working date such a note belongs ahead
      // of any dated later than that. Hence the second sort below.
      for (Note& n : rows)
        if (is_blank(n.yymd)) n = {job.working_dmmy, job.working_yymd, n.text, n.from};
      std::stable_sort(rows.begin(), rows.end(), by_date);
      merged.insert(code);
      for (const Note& n : rows) {
        std::string rec = ours.blank();
        ours.set(rec, "mcode", code);
        ours.set(rec, "dmy", n.dmy);
        ours.set(rec, "yymd", n.yymd);
        ours.set(rec, "note", n.text);
        new_rows.push_back(rec);
      }
    }
    // The whole table is written anew beside the old one and renamed over it, so a failed write
    // leaves the work table intact. The new name begins with kr_imw, which lets remove_work_files
    // find the file after a crash.
    if (!merged.empty()) {
      std::vector<std::string> out;
      for (const std::string& r : ours.recs)
        if (!merged.count(ours.get(r, "mcode"))) out.push_back(r);
      out.insert(out.end(), new_rows.begin(), new_rows.end());
      const fs::path next = job.work->folder() / "kr_imw_nt_new.dbf";
      write_table(next, ours.fields, out);
      os::rename_durably(next, ours_path);
    }
    return end(tell(app, "Notes: those of " + std::to_string(merged.size()) + " members merged."));
  }

  StepEnd trans(ui::App& app, const ImportJob& job, std::vector<TranRow>& rows) override {
    ui::kr_clear(app);
    ui::kr_stit(app, 0, " Importing Transactions ");
    rows.clear();
    const RawTable ours = RawTable::load(job.work->path(LiveTable::trans));
    for (const std::string& r : ours.recs) {
      const std::string cat = ours.get(r, "cat");
      if (marked(r) || !job.answers.is_target(cat[0])) continue;
      rows.push_back({cat, ours.get(r, "mcode"), copies(ours.get(r, "copies")), ours.get(r, "patron"), 'O', 'O', ""});
    }
    if (const auto tri = package_table(job, "krevtri")) {
      const RawTable theirs = RawTable::load(*tri);
      std::vector<size_t> order(theirs.recs.size());
      std::iota(order.begin(), order.end(), size_t{0});
      // Two package categories may become one: with cats "AB" and scats "AA", equal rows of both
      // for one member are repeats. This order makes the row from A, with its package_cat, the one
      // that stays, unless ours has it too.
      std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return theirs.get(theirs.recs[a], "cat") + theirs.get(theirs.recs[a], "mcode") <
               theirs.get(theirs.recs[b], "cat") + theirs.get(theirs.recs[b], "mcode");
      });
      for (size_t i : order) {
        const std::string& r = theirs.recs[i];
        const std::string cat = theirs.get(r, "cat");
        const char to = job.answers.target_of(cat[0]);
        if (to == ' ') continue;
        rows.push_back({std::string(1, to), normal_mcode(theirs.get(r, "mcode")), copies(theirs.get(r, "copies")),
                        normal_patron(theirs.get(r, "patron")), 'T', 'T', cat});
      }
    }
    const long left = settle_repeats(rows);
    if (left > 0) {
      tell(app, std::to_string(left) + " TRANs conflict; without their review TRANs & P&Rs stay as ours.");
      return StepEnd::cut_short;
    }
    return StepEnd::done;
  }

  StepEnd lines(ui::App& app, const ImportJob& job, std::vector<LineRow>& rows) override {
    ui::kr_clear(app);
    ui::kr_stit(app, 0, " Importing P&Rs ");
    rows.clear();
    // Dates compare as texts; a blank date sorts before any digit, so undated lines fall outside
    // the range on both sides.
    const std::string& from = job.answers.from_yymd;
    auto row_of = [](const RawTable& t, const std::string& r, char origin) {
      return LineRow{t.get(r, "mcode"), t.get(r, "cat"), parse_cents(t.get(r, "amt")), t.get(r, "yymd"),
                     t.get(r, "dmy"), t.get(r, "eff"), t.get(r, "ind"), t.get(r, "sub"), t.get(r, "via"),
                     origin, origin};
    };
    const RawTable ours = RawTable::load(job.work->path(LiveTable::lines));
    for (const std::string& r : ours.recs)
      if (!marked(r) && job.answers.is_target(ours.get(r, "cat")[0]) && ours.get(r, "yymd") >= from)
        rows.push_back(row_of(ours, r, 'O'));
    if (const auto pai = package_table(job, "krevpai")) {
      const RawTable theirs = RawTable::load(*pai);
      for (const std::string& r : theirs.recs) {
        const char to = job.answers.target_of(theirs.get(r, "cat")[0]);
        if (marked(r) || to == ' ' || theirs.get(r, "yymd") < from) continue;
        LineRow l = row_of(theirs, r, 'T');
        l.cat = std::string(1, to);
        l.mcode = normal_mcode(l.mcode);
        if (!is_blank(l.via)) l.via = normal_patron(l.via);
        // The chosen payer replaces the package's, except on lines whose eff is "/". This has to
        // precede settle_repeats, as via is in both keys: two lines that differ in payer alone
        // become repeats once it is set.
        if (l.eff != "/" && !is_blank(job.answers.via)) l.via = fit(job.answers.via, 6);
        rows.push_back(l);
      }
    }
    const long left = settle_repeats(rows);
    if (left > 0) {
      tell(app, std::to_string(left) + " P&R lines conflict; without their review TRANs & P&Rs stay as ours.");
      return StepEnd::cut_short;
    }
    return StepEnd::done;
  }

 private:
  // A missing package table does not by itself cut the import short; Esc at its message does.
  static StepEnd end(bool esc) { return esc ? StepEnd::cut_short : StepEnd::done; }
  // A single digit counts and anything else gives 0: "3" gives 3, while "12" and a blank give 0.
  static int copies(const std::string& text) {
    const std::string t = trim(text);
    return t.size() == 1 && t[0] >= '0' && t[0] <= '9' ? t[0] - '0' : 0;
  }
  // A payer code of the package, as its member codes are normalised.
  static std::string normal_patron(const std::string& code) { return is_blank(code) ? fit(code, 6) : normal_mcode(code); }
};

class Reviewing : public Importers {
 public:
  StepEnd names(ui::App& app, const ImportJob& job) override { return kr_nai_1(app, job); }
  StepEnd notes(ui::App& app, const ImportJob& job) override { return kr_nti_1(app, job); }
  StepEnd trans(ui::App& app, const ImportJob& job, std::vector<TranRow>& rows) override {
    return kr_tri_1(app, job, rows);
  }
  StepEnd lines(ui::App& app, const ImportJob& job, std::vector<LineRow>& rows) override {
    return kr_pai_1(app, job, rows);
  }
};

}  // namespace

std::unique_ptr<Importers> review_importers() { return std::make_unique<Reviewing>(); }

long settle_repeats(std::vector<TranRow>& rows) { return settle(rows, tran_repeat_key, tran_conflict_key); }
long settle_repeats(std::vector<LineRow>& rows) { return settle(rows, line_repeat_key, line_conflict_key); }

std::unique_ptr<Importers> merging_importers() { return std::make_unique<Merging>(); }

}  // namespace krev::interchange
