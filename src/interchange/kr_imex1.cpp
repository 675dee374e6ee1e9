/*
 * Runs the import and export screen. kr_imex1 first settles an earlier import, then asks for the
 * direction when the folder holds a package, and otherwise exports. The export path collects a
 * request through forms and passes it to write_package. The import path unpacks or checks the
 * package tables, asks its questions, fills an ImportAnswers, runs the importers in a fixed order
 * on an ImportWork and commits that at the end. Defaults for a later visit are kept in app.vars,
 * and Esc at a question leaves at once.
 */
#include "interchange/kr_imex1.h"

#include <algorithm>
#include <set>

#include "interchange/export_package.h"
#include "interchange/import_work.h"
#include "interchange/package.h"
#include "interchange/raw_table.h"
#include "interchange/replace.h"
#include "platform/keycodes/key_codes.h"
#include "platform/os/files.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "transactions/records.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::interchange {

namespace {

constexpr int kQuestionCol = 25;  // where the questions beside the boxed labels begin
constexpr int kAnswerCol = 45;    // where their answers stand
constexpr int kDetailCol = 58;    // where the answers of the longer P&R questions stand

// FIRST serves twice, as the default of the setting and as the answer when the setting holds
// something other than Y or N, so a form starts with a value its check accepts.
std::string yes_no(const Vars& v, const std::string& name, const std::string& first) {
  const std::string s = trim(v.text(name, first));
  return s == "Y" || s == "N" ? s : first;
}

// Reads the fields of FORM; false after Esc.
bool read(ui::App& app, ui::Form& form) { return ui::kr_read(app, form) != ui::ReadEnd::escape; }

std::string cut_to(const std::string& text, size_t n) { return text.size() > n ? text.substr(0, n) : text; }

// A message on row 24 with the bell, waiting for a key.
void refuse(ui::App& app, const std::string& text) { ui::kr_mnu(app, 24, 0, "Y", "0", " " + text + "  <Any key>", 0); }

void label_box(ui::App& app, int top, int bottom, const std::string& label) {
  ui::kr_box(app, top, 2, bottom, 21);
  app.scr.say((top + bottom) / 2, 3, label, ui::colours::hdg(app));
}

// A framed box of LINES centred at the foot of the screen.
void foot_box(ui::App& app, const std::vector<std::string>& lines) {
  size_t w = 0;
  for (const std::string& l : lines) w = std::max(w, l.size());
  // The last line stands on row 22: four lines give top 18 and text on rows 19 to 22. A longest
  // line of 72 characters gives width 74 and left 2, so the right edge is column 77.
  const int width = static_cast<int>(w) + 2;
  const int left = std::max(0, (80 - width) / 2 - 1);
  const int top = 22 - static_cast<int>(lines.size());
  ui::kr_clrto(app, top, left, 23, left + width + 1);
  ui::kr_box(app, top, left, 23, left + width + 1);
  for (size_t i = 0; i < lines.size(); ++i)
    app.scr.say(top + 1 + static_cast<int>(i), left + 1, pad_right(lines[i], w + 1), ui::colours::hdg(app));
  app.scr.refresh();
}

void please_wait(ui::App& app) { foot_box(app, {" Please wait "}); }

void delete_work_files(const fs::path& folder) {
  for (const char* stem : {"temp1", "temp2"})
    for (const char* ext : {".dbf", ".idx", ".fpt"}) {
      // The loop removes names that differ only in letter case one by one. A failure is swallowed,
      // as this runs on leaving the screen; the remaining extensions of that stem are then skipped
      // and the next stem is still tried.
      try {
        while (auto p = os::find_nocase(folder, std::string(stem) + ext)) os::remove_file(*p);
      } catch (const os::FileError&) {
        break;
      }
    }
}

bool base_ok(const std::string& base, const std::vector<std::string>& offered) {
  return std::find(offered.begin(), offered.end(), base) != offered.end();
}

// ---- Export ------------------------------------------------------------------------------

void exporting(ui::App& app) {
  Vars& v = app.vars;
  const fs::path folder = app.cwd;
  const screen::Attr nor = ui::colours::nor(app);
  ui::kr_stit(app, 0, "*Exporting");
  const std::vector<std::string> offered = bases_offered(folder);
  const std::string list = bases_text(offered);
  auto base_line = [&](int row) {
    app.scr.say(row, kQuestionCol, "Export based on ......           (" + list + ")", nor);
    // This covers the first four dots at column 41, and the three-character answer follows at
    // column 45, so the screen reads as one table name such as krevN&A.
    app.scr.say(row, kQuestionCol + 16, "krev", nor);
  };
  label_box(app, 6, 10, "Names & Addresses");
  base_line(7);
  app.scr.say(9, kQuestionCol, "Export Notes?                    (Yes/No)", nor);
  label_box(app, 12, 18, "Payments-&-Rates");
  app.scr.say(13, kQuestionCol, "Export P&Rs?                     (Yes/No)", nor);
  base_line(15);
  app.scr.say(17, kQuestionCol, "Set P&R-freeze-date to           (<= " + rtrim(v.text("m_dmmy")) + ")", nor);

  std::string na_base = fit(v.text("m_ex_n_bas", "N&A"), 3);
  if (!base_ok(na_base, offered)) na_base = "N&A";
  std::string notes = yes_no(v, "m_ex_nt", "Y");
  std::string prs = yes_no(v, "m_ex_pa", "N");
  // S is captured by reference so that the check sees what has been typed, not the starting value;
  // the string must outlive the form.
  auto yn_check = [&app](const std::string& s) { return [&app, &s] { return ui::kr_valid(app, s == "Y" || s == "N"); }; };
  {
    ui::Form f(app);
    f.text(7, kAnswerCol, na_base, 3).name("m_ex_n_bas").capitals().check([&] {
      return ui::kr_valid(app, base_ok(na_base, offered));
    });
    f.text(9, kAnswerCol, notes, 1).name("m_ex_nt").capitals().check(yn_check(notes));
    if (!read(app, f)) return;
  }
  // Stored as soon as the form ends, so Esc at a later question keeps these answers as defaults.
  v.set("m_ex_n_bas", na_base);
  v.set("m_ex_nt", notes);
  {
    ui::Form f(app);
    f.text(13, kAnswerCol, prs, 1).name("m_ex_pa").capitals().check(yn_check(prs));
    if (!read(app, f)) return;
  }
  v.set("m_ex_pa", prs);
  ExportRequest req{na_base, notes == "Y", prs == "Y", na_base};
  if (req.prs) {
    std::string pr_base = na_base;
    {
      ui::Form f(app);
      f.text(15, kAnswerCol, pr_base, 3).name("m_ex_p_bas").capitals().check([&] {
        return ui::kr_valid(app, base_ok(pr_base, offered));
      });
      if (!read(app, f)) return;
    }
    v.set("m_ex_p_bas", pr_base);
    req.pr_base = pr_base;
    const std::string working = v.text("m_yymd");
    std::string dmmy = fit(v.text("m_prf_dmmy"), 7);
    {
      ui::Form f(app);
      f.text(17, kQuestionCol + 24, dmmy, 7).name("m_prf_dmmy").stays_when_full().check([&] {
        // A blank date is accepted and stands for the working date below. Any other must convert
        // and not lie after the working date; both are year-month-day texts, so they compare as
        // texts.
        if (is_blank(dmmy)) return ui::kr_valid(app, true);
        const std::string yymd = krevyymd(v, Value(dmmy));
        return ui::kr_valid(app, !yymd.empty() && yymd <= working);
      });
      if (!read(app, f)) return;
    }
    const std::string yymd = is_blank(dmmy) ? working : krevyymd(v, Value(dmmy));
    v.set("m_prf_yymd", yymd);
    v.set("m_prf_dmmy", kr_dmmmy(v, Value(yymd)));
  }

  please_wait(app);
  try {
    write_package(folder, req);
    std::string name = ascii_lower((folder / kPackageFile).string());
    // The end of a long path is kept, as the file name is there: three dots and the last 69
    // characters make 72.
    if (name.size() > 72) name = "..." + name.substr(name.size() - 69);
    foot_box(app, {" " + name, " ready to ship", " <Any key> "});
  } catch (const Error& e) {
    std::string why = e.what();
    if (why.size() > 72) why = why.substr(0, 72);
    ui::ring_bell(app);
    foot_box(app, {" The package could not be written:", " " + why,
                   " The folder's earlier package is kept as it was.", " <Any key> "});
  }
  ui::kr_ink(app, "", "0");
}

// ---- Import ------------------------------------------------------------------------------

// The package categories: the nine letters, in order, of which the P&R table holds a line.
std::string package_categories(const fs::path& folder) {
  const auto p = os::find_nocase(folder, "krevpai.dbf");
  if (!p) return "";
  const RawTable t = RawTable::load(*p);
  std::set<char> seen;
  for (const std::string& r : t.recs) seen.insert(t.get(r, "cat")[0]);
  // Walking kCategories fixes the order and leaves out letters it does not hold: lines in M, A and
  // M give "AM".
  std::string out;
  for (char c : transactions::kCategories)
    if (seen.count(c)) out += c;
  return out;
}

// The real member codes of our N&A table, for the via check.
std::set<std::string> real_codes(const fs::path& folder) {
  // Taken from the live table before anything is imported, so a member found in the package alone
  // is not accepted as payer.
  std::set<std::string> out;
  if (const auto p = os::find_nocase(folder, "krevN&A.dbf")) {
    const RawTable t = RawTable::load(*p);
    for (const std::string& r : t.recs) {
      const std::string aok = t.get(r, "aok");
      if (aok == "Y" || aok == "N" || aok == "D") out.insert(t.get(r, "mcode"));
    }
  }
  return out;
}

// Works in three stages: package tables made ready, questions, then the import itself. ImportWork
// is created in the last, so leaving at a question has no work tables to undo.
void importing(ui::App& app, Importers& importers) {
  Vars& v = app.vars;
  const fs::path folder = app.cwd;
  const screen::Attr nor = ui::colours::nor(app);
  const screen::Attr fls = ui::colours::fls(app);
  ui::kr_stit(app, 0, "*Importing");

  // Unpacking: all or nothing, checked before anything in the folder changes.
  try {
    // A package file is unpacked first; without one, package tables already in the folder are
    // checked instead. Both ways lead to the indexing, and an error in any of these calls ends the
    // import before a question is asked.
    if (os::find_nocase(folder, kPackageFile)) {
      please_wait(app);
      unpack_package(folder);
      ui::kr_clear(app);
      ui::kr_stit(app, 0, "*Importing");
    } else {
      check_present_tables(folder);
    }
    index_package_tables(folder);
  } catch (const Error& e) {
    ui::kr_clear(app);
    ui::kr_stit(app, 0, "*Importing");
    const std::string why = cut_to(e.what(), 78);
    app.scr.say(22, (80 - static_cast<int>(why.size())) / 2, why, fls);
    refuse(app, "The package is refused: nothing is imported.");
    return;
  }
  const std::vector<PackageTable> present = tables_present(folder);
  auto has = [&](PackageTable t) { return std::find(present.begin(), present.end(), t) != present.end(); };
  bool has_lines = has(PackageTable::lines);
  const bool has_notes = has(PackageTable::notes);
  std::string cats_offered;
  // A P&R table with no line in a known category offers nothing to choose, so it is removed with
  // its index and its questions are closed as if it were absent.
  if (has_lines) {
    cats_offered = package_categories(folder);
    if (cats_offered.empty()) {
      for (const char* ext : {".dbf", ".idx"})
        if (auto p = os::find_nocase(folder, std::string("krevpai") + ext)) os::remove_file(*p);
      has_lines = false;
    }
  }

  // The questions.
  const std::string folder_name = rtrim(v.text("m_prvfldr"));
  app.scr.say(3, 5, pad_right("Have you backed up " + folder_name + "?", kAnswerCol - 5), fls);
  app.scr.say(3, kAnswerCol + 3, "(Yes/No)", fls);
  app.scr.say(4, 5, pad_right("Have you checked KREVNAI?", kAnswerCol - 5), fls);
  app.scr.say(4, kAnswerCol + 3, "(Yes/No)", fls);
  label_box(app, 6, 10, "Names & Addresses");
  app.scr.say(6, kQuestionCol, "Import?", nor);
  app.scr.say(8, kQuestionCol, "Import Cen-&-Flags?", nor);
  app.scr.say(10, kQuestionCol, "Import Notes?", nor);
  label_box(app, 12, 20, "Payments-&-Rates");
  app.scr.say(12, kQuestionCol, "Import?", nor);
  app.scr.say(14, kQuestionCol, "Import DMYs >=", nor);
  app.scr.say(16, kQuestionCol, "Import CATs (" + cats_offered + ")", nor);
  app.scr.say(18, kQuestionCol, "Change CATs to (ABFLMNPRS)", nor);
  app.scr.say(20, kQuestionCol, "Change VIAs to (a valid mcode)", nor);
  for (int row : {6, 8, 10, 12}) app.scr.say(row, kAnswerCol + 3, "(Yes/No)", nor);
  // For a question that is not asked: shows a fixed N, and the padding after "(No)" covers the
  // eight characters of "(Yes/No)".
  auto shown_no = [&](int row) {
    app.scr.say(row, kAnswerCol, "N", ui::colours::fld(app));
    app.scr.say(row, kAnswerCol + 3, "(No)    ", nor);
  };
  if (!has_notes) shown_no(10);
  if (!has_lines) shown_no(12);

  auto ask_yn = [&](int row, const std::string& name, std::string& value) {
    ui::Form f(app);
    f.text(row, kAnswerCol, value, 1).name(name).capitals().check([&] {
      return ui::kr_valid(app, value == "Y" || value == "N");
    });
    return read(app, f);
  };
  std::string backed = "Y";
  if (!ask_yn(3, "m_im_bak", backed)) return;
  if (backed == "N") {
    ui::kr_close(app);
    app.kb.type_front("X");
    return;
  }
  std::string checked = "Y";
  if (!ask_yn(4, "m_im_yn", checked)) return;
  if (checked == "N") {
    // The import file is tidied on the C-menu, which the main menu opens for the typed "C".
    ui::kr_close(app);
    v.set("m_file", "KREVNAI");
    app.kb.type_front("C");
    return;
  }
  std::string na = yes_no(v, "m_im_na", "Y");
  if (!ask_yn(6, "m_im_na", na)) return;
  v.set("m_im_na", na);
  // Centre codes and flags travel with added N&As, so without these the answer is forced to N, and
  // stored so.
  std::string cf = na == "Y" ? yes_no(v, "m_im_cf", "N") : "N";
  if (na == "Y") {
    if (!ask_yn(8, "m_im_cf", cf)) return;
  } else {
    shown_no(8);
  }
  v.set("m_im_cf", cf);
  std::string nt = "N";
  if (has_notes) {
    nt = yes_no(v, "m_im_nt", "Y");
    if (!ask_yn(10, "m_im_nt", nt)) return;
  }
  v.set("m_im_nt", nt);
  std::string pa = "N";
  ImportAnswers ans;
  if (has_lines) {
    pa = yes_no(v, "m_im_pa", "N");
    if (!ask_yn(12, "m_im_pa", pa)) return;
    v.set("m_im_pa", pa);
    if (pa == "Y") {
      // Both category fields are as wide as the offer, since letters pair by position: with "ABL"
      // offered, "AL " and "MP " turn A into M and L into P.
      const size_t w = cats_offered.size();
      std::string dmy = fit(v.text("m_im_dmy"), 7);
      std::string cats = fit(v.text("m_im_cat", cats_offered), w);
      std::string scats = fit(v.text("m_im_scat", cats_offered), w);
      const std::string working = v.text("m_yymd");
      {
        ui::Form f(app);
        f.text(14, kDetailCol, dmy, 7).name("m_im_dmy").check([&] {
          if (is_blank(dmy)) return ui::kr_valid(app, true);
          const std::string y = krevyymd(v, Value(dmy));
          return ui::kr_valid(app, !y.empty() && y <= working);
        });
        f.text(16, kDetailCol, cats, static_cast<int>(w)).name("m_im_cat").capitals().check([&] {
          return ui::kr_valid(app, import_cats_ok(cats, cats_offered));
        });
        f.text(18, kDetailCol, scats, static_cast<int>(w)).name("m_im_scat").capitals().check([&] {
          return ui::kr_valid(app, target_cats_ok(scats, cats));
        });
        if (!read(app, f)) return;
      }
      // A blank date imports from 19000101 on. The setting m_im_dmy stays blank then, so that the
      // next visit offers a blank again, while m_im_yymd holds the date in use.
      const std::string yymd = is_blank(dmy) ? std::string("19000101") : krevyymd(v, Value(dmy));
      v.set("m_im_dmy", is_blank(dmy) ? std::string(7, ' ') : kr_dmmmy(v, Value(yymd)));
      v.set("m_im_yymd", yymd);
      v.set("m_im_cat", cats);
      v.set("m_im_scat", scats);
      std::string via = fit(v.text("m_im_via"), 6);
      std::set<std::string> codes;
      // The N&A table is read at the first code checked and kept for later checks. A flag marks
      // this, so a table without real codes is not read again.
      bool codes_read = false;
      {
        ui::Form f(app);
        f.text(20, kDetailCol, via, 6).name("m_im_via").capitals().stays_when_full().check([&] {
          if (is_blank(via)) return ui::kr_valid(app, true);
          if (!codes_read) {
            codes = real_codes(folder);
            codes_read = true;
          }
          return ui::kr_valid(app, via_code_form_ok(via) && codes.count(via) > 0);
        });
        if (!read(app, f)) return;
      }
      v.set("m_im_via", via);
      ans.from_yymd = yymd;
      ans.cats = cats;
      ans.scats = scats;
      ans.via = via;
    }
  }
  if (!has_lines) v.set("m_im_pa", "N");
  ans.na = na == "Y";
  ans.cf = cf == "Y";
  ans.notes = nt == "Y";
  ans.prs = pa == "Y";
  if (!ans.na && !ans.notes && !ans.prs) return;

  // The importers and the replacement, on work tables that take the live tables' place in one
  // step at the end.
  ui::kr_close(app);
  try {
    // Declared inside the try block: when a step throws before the commit, its destructor runs
    // ahead of the catch block and removes the work tables. JOB holds a pointer to it and must not
    // outlive it.
    ImportWork work(folder);
    ImportJob job{&work, folder, ans, v.text("m_yymd"), v.text("m_dmmy")};
    // Once set, CUT skips the steps that follow, but commit() still runs, so what the finished
    // steps wrote is kept.
    bool cut = false;
    if (ans.na) cut = importers.names(app, job) == StepEnd::cut_short;
    if (ans.notes && !cut) cut = importers.notes(app, job) == StepEnd::cut_short;
    // TRANs and P&R lines are replaced together or not at all: the rows go to
    // replace_target_categories when both steps ended done.
    if (ans.prs && !cut) {
      std::vector<TranRow> trans;
      std::vector<LineRow> lines;
      cut = importers.trans(app, job, trans) == StepEnd::cut_short;
      if (!cut) cut = importers.lines(app, job, lines) == StepEnd::cut_short;
      if (!cut) {
        ui::kr_clear(app);
        ui::kr_stit(app, 0, "*Importing");
        please_wait(app);
        transactions::DuesSettings dues;
        dues.stat_yymd = v.text("m_sta_yymd");
        dues.working_dmmy = v.text("m_dmmy");
        replace_target_categories(job, trans, lines, dues, v);
      }
    }
    ui::kr_close(app);
    // Comes last because the work tables must be closed by now, and because the import counts as
    // done once its journal is written.
    work.commit();
  } catch (const Error& e) {
    ui::kr_close(app);
    ui::kr_clear(app);
    // The cut at 66 fits the message on an 80-column row: refuse adds 12 characters, which makes
    // 78.
    refuse(app, cut_to("Import stopped, nothing imported: " + std::string(e.what()), 66));
    return;
  }

  // The hand-over to reindex and check.
  ui::kr_clear(app);
  ui::kr_pop_m(app, 10, 23,
               " To integrate whatever you've  just imported, Krev will now  run <R>eindex/check.          " +
                   std::string(" ") + std::string(28, '-') + " " + " Please press Any Key.        ");
  // commit() has removed the live index files; the key typed ahead starts the reindexing that the
  // message announces.
  app.kb.type_front("R");
}

}  // namespace

// Trailing blanks are dropped, then each letter must be in PACKAGE and greater than the one
// before, which rules out repeats and disorder: of "ABL", "AL" passes, "LA" and "AA" do not. An
// all-blank answer passes.
bool import_cats_ok(const std::string& cats, const std::string& package) {
  const std::string t = rtrim(cats);
  char before = 0;
  for (char c : t) {
    if (c == ' ' || package.find(c) == std::string::npos || c <= before) return false;
    before = c;
  }
  return true;
}

// Compares place by place, the shorter text counting as blank-filled. For cats "AL ", "MP "
// passes, but "MPR" fails since R has no category to replace. A target may occur twice, as in "MM
// ", which merges two package categories into one.
bool target_cats_ok(const std::string& scats, const std::string& cats) {
  for (size_t i = 0; i < std::max(scats.size(), cats.size()); ++i) {
    const char c = i < cats.size() ? cats[i] : ' ';
    const char s = i < scats.size() ? scats[i] : ' ';
    if (c == ' ' ? s != ' ' : !transactions::is_category(s)) return false;
  }
  return true;
}

// Six characters are needed, and a blank is not among those allowed, so a padded code fails.
// "O'BRI1" passes and "'OBRI1" fails, as & and the apostrophe may not come first.
bool via_code_form_ok(const std::string& code) {
  if (code.size() != 6) return false;
  for (size_t i = 0; i < code.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(code[i]);
    const bool ok = is_letter(c) || is_digit(c) || c == '-' || c == '.' || (i > 0 && (c == '&' || c == '\''));
    if (!ok) return false;
  }
  return true;
}

void kr_imex1(ui::App& app) {
  auto importers = review_importers();
  kr_imex1(app, *importers);
}

void kr_imex1(ui::App& app, Importers& importers) {
  ui::ModuleScope scope(app, "kr_imex1");
  const fs::path folder = app.cwd;
  // Runs on each way out, early returns included. FOLDER is declared before it, so the captured
  // path still exists when the handler runs.
  ui::OnExit done([&] {
    delete_work_files(folder);
    app.field_name.clear();
  });
  Vars& v = app.vars;
  ui::kr_clear(app);
  try {
    // Has to precede both directions: an import stopped between renames leaves old and new live
    // tables side by side until this completes it.
    finish_pending_import(folder);
  } catch (const Error& e) {
    refuse(app, cut_to(std::string("An earlier import cannot be settled: ") + e.what(), 66));
    return;
  }
  ui::kr_stit(app, 0, "*Import/Export");
  std::string dir = "E";
  if (package_in(folder)) {
    dir = trim(v.text("m_im_ex", "I"));
    if (dir != "I" && dir != "E") dir = "I";
    const screen::Attr nor = ui::colours::nor(app);
    app.scr.say(5, 10, "Do you want to Import or Export?", nor);
    app.scr.say(5, 47, "(Im/Ex/port)", nor);
    ui::Form f(app);
    f.text(5, 44, dir, 1).name("m_im_ex").capitals().check([&] { return ui::kr_valid(app, dir == "I" || dir == "E"); });
    if (!read(app, f)) return;
    v.set("m_im_ex", dir);
  }
  ui::kr_clear(app);
  if (dir == "E") exporting(app);
  else importing(app, importers);
}

}  // namespace krev::interchange
