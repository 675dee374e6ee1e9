/*
 * Runs option C as a loop: open the work areas, count the real records of the current file, draw
 * the menu, read a key and pass control to the chosen option. Whichever file is current is opened
 * under the alias Nxi, so the options work on it without knowing its name. The variables m_file,
 * gopt and last_rec carry the choice of file, the last key and the count between passes and into
 * the options. Tables are closed and opened again on every pass. Check and sort, and the refresh
 * of the TRAN copies from the N&A table, are also done here.
 */
#include "names/krev35a_option_c.h"

#include "names/krev35b_na_check.h"

#include <algorithm>

#include "names/cf_table.h"
#include "names/duplicate_emails.h"
#include "names/flags.h"
#include "names/krev35a2_bulk_cf.h"
#include "names/krev35an_capitals.h"
#include "names/na_table.h"
#include "names/phone_standardise.h"
#include "platform/keys/keys.h"
#include "platform/os/env.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::names {

using table::Table;

namespace {

// A value that is not text comes back as the empty text, so callers can compare and look at
// characters without testing the type.
std::string text_of(const Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_text() ? v.text() : std::string();
}

// The leading blank doubles as the separator in the menu's file line: places 1 and 3 give "Choice
// 1 of 3".
std::string two_digits(size_t n) { return pad_left(std::to_string(n), 2); }

struct OptionLine {
  char key;
  const char* line;
};
// These lines are only drawn. A new option also needs its letter in the menu text, in keyset and
// in the switch of krev35a.
const std::vector<OptionLine>& option_lines() {
  static const std::vector<OptionLine> lines = {
      {'1', "1  Cen-&-Flags  browse/maintain LookUp file"},
      {'2', "2  Cen-&-Flags  delete/add"},
      {'3', "3  Cen-&-Flags  check & sort"},
      {'E', "E  Email        check for duplicates"},
      {'N', "N  Name         un/capitalize"},
      {'P', "P  Phone/Fax    standardize format"},
      {'M', "M  Mcode        check Mcode, Greeting, Pcode, etc"},
  };
  return lines;
}

// The file line of the menu's box and of every option's first row.
void show_file_line(ui::App& app, int row, int col, const std::string& file, long count,
                    const std::string& between, const std::string& after) {
  app.scr.say(row, col, file, ui::colours::inv(app));
  app.scr.say(row, col + static_cast<int>(file.size()),
              between + form_999999(count) + after, ui::colours::nor(app));
}

}  // namespace

// A negative number counts as 0. A comma goes in wherever the digits still to come are a multiple
// of three: for 12345 that is before the "3", giving "12,345", which is then filled on the left to
// seven characters.
std::string form_999999(long n) {
  std::string d = std::to_string(n < 0 ? 0 : n), out;
  for (size_t i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0) out += ',';
    out += d[i];
  }
  return pad_left(out, 7);
}

// Looks at the first character only, and only capitals count. Counting, sorting and the TRAN
// refresh all share this test, so they agree on which records are real.
bool is_real_status(std::string_view aok) {
  return !aok.empty() && (aok[0] == 'Y' || aok[0] == 'N' || aok[0] == 'D');
}

void show_at_record(ui::App& app, int row, int col, long n) {
  app.scr.say(row, col, "At record number ........" + form_999999(n), ui::colours::nor(app));
  app.scr.refresh();
}

// The N&A file is listed without looking for it, and the import file comes second when present.
// krev35a relies on that place, and the arrows follow this order.
std::vector<std::string> current_files(const std::filesystem::path& folder) {
  std::vector<std::string> out{kNaFile};
  if (os::find_nocase(folder, "krevnai.dbf")) out.push_back(kImportFile);
  if (os::find_nocase(folder, "krevnax.dbf")) out.push_back(kExtractFile);
  return out;
}

std::optional<std::string> set_aside_wrong_import(const std::filesystem::path& folder) {
  const std::optional<std::filesystem::path> dbf = os::find_nocase(folder, "krevnai.dbf");
  if (!dbf) return std::nullopt;
  {
    // The table is closed before any renaming, since Windows may refuse to rename a file that is
    // open.
    Table t(*dbf, false, "Nai");
    const bool fits = has_na_layout(t);
    t.close();
    if (fits) return std::nullopt;
  }
  std::string base = "krevnai_old";
  // Tries krevnai_old, krevnai_old2, krevnai_old3 and so on until none of the three extensions is
  // taken, so that the table, index and memo files stay together under one name and nothing older
  // is overwritten.
  for (int n = 2; os::find_nocase(folder, base + ".dbf") || os::find_nocase(folder, base + ".idx") ||
                  os::find_nocase(folder, base + ".fpt");
       ++n)
    base = "krevnai_old" + std::to_string(n);
  for (const char* ext : {".dbf", ".idx", ".fpt"}) {
    if (std::optional<std::filesystem::path> from = os::find_nocase(folder, std::string("krevnai") + ext))
      os::rename_durably(*from, folder / (base + ext));
  }
  return base + ".dbf";
}

// Walks in physical order, so that an index cannot affect the count, and then puts the order back.
// The table is left past its end: a caller that wants to read must move first.
long count_real_records(Table& t) {
  const int order = t.order();
  t.set_order(0);
  long n = 0;
  for (t.go_top(); !t.eof(); t.skip())
    if (!t.deleted() && is_real_status(text_of(t, "aok"))) ++n;
  t.set_order(order);
  t.go_past_end();
  return n;
}

// Only the N&A file is opened with indexes. refresh_tran_copies uses this to tell it from the
// import and extract files, which are read in physical order.
Table& open_current_file(ui::App& app, const std::string& file) {
  if (file == kNaFile) {
    Table& t = ui::open_direct(app, "krevN&A index krevN&A1, krevN&A2, krevN&A3 alias Nxi", true);
    t.set_order(1);
    t.go_top();
    return t;
  }
  Table& t = ui::open_direct(app, ascii_lower(file) + " alias Nxi", true);
  t.go_top();
  return t;
}

// Starts from the record the table stands on, so it needs the go_top that krev35a does before the
// menu. The result is the number of records changed, which tells the caller whether the TRAN
// copies are out of date.
long krev35a3(ui::App& app) {
  ui::ModuleScope scope(app, "krev35a3");
  Table* t = app.tables.find("Nxi");
  if (!t) return 0;
  ui::kr_stit(app, 0, "Cen-&-Flags - check & sort");
  ui::kr_clrto(app, 7, 0, 24, 79);
  long n = 0, changed = 0;
  for (; !t->eof(); t->skip()) {
    if (!is_real_status(text_of(*t, "aok"))) continue;
    ++n;
    // Shows the count at 1, 51, 101 and so on, to keep screen output from slowing the walk; the
    // exact total is shown after the loop.
    if (n % 50 == 1) show_at_record(app, 12, 20, n);
    const std::string flags = text_of(*t, "flags");
    const std::string sorted = krevfl05(flags, text_of(*t, "cen"));
    // The stored text is widened to the full field before comparing; otherwise a mere difference
    // in trailing blanks would count as a change.
    if (sorted != pad_right(flags, kFlagsWidth)) {
      t->replace("flags", Value(sorted));
      ++changed;
    }
  }
  show_at_record(app, 12, 20, n);
  t->flush();
  return changed;
}

// Copies centre, flags and comms from the N&A with the same mcode into each TRAN. Without an index
// on Nxi there is nothing to seek in, so it does nothing and returns 0. Position and order of Nxi
// are restored at the end, because the caller may be in the middle of its own walk.
long refresh_tran_copies(ui::App& app) {
  Table* tr = app.tables.find("tr");
  Table* na = app.tables.find("Nxi");
  if (!tr || !na || na->index_count() == 0) return 0;
  const long back = na->recno();
  const int order = na->order();
  na->set_order(1);
  ui::krevmsg(app, "Please wait");
  const std::string dashes = app.vars.text("m_dashes", std::string(9, '-'));
  const long total = static_cast<long>(tr->reccount());
  long done = 0, changed = 0;
  int shown = -1;
  // Physical order, so that replacing fields cannot move a TRAN within the walk and have it
  // skipped or met twice.
  tr->set_order(0);
  for (tr->go_top(); !tr->eof(); tr->skip(), ++done) {
    // With 250 TRANs, the one after the first 100 gives 100 * 10 / 250 = 4, shown as four dashes
    // and five dots. The cap of 9 also keeps the subtraction that sizes the dots from going below
    // zero.
    const int tenths = total > 0 ? static_cast<int>(std::min<long>(9, done * 10 / total)) : 0;
    if (tenths != shown) {
      shown = tenths;
      std::string mark = dashes.substr(0, std::min<size_t>(static_cast<size_t>(tenths), dashes.size()));
      mark += std::string(9 - mark.size(), '.');
      app.scr.say(24, 70, mark, ui::colours::hdg(app));
      app.scr.refresh();
    }
    const std::string mcode = text_of(*tr, "mcode");
    // These stay empty when the seek fails or the N&A has no real status, so the TRAN's old copies
    // are blanked.
    std::string cen, flags, comms;
    if (na->seek(Value(mcode)) && is_real_status(text_of(*na, "aok"))) {
      cen = text_of(*na, "cen");
      flags = text_of(*na, "flags");
      comms = text_of(*na, "comms");
    }
    // Compares at full field width and writes only on a difference, which spares needless writes
    // and keeps the count honest.
    if (text_of(*tr, "cen") != pad_right(cen, 3) || text_of(*tr, "flags") != pad_right(flags, 30) ||
        text_of(*tr, "comms") != pad_right(comms, 7)) {
      tr->replace({{"cen", Value(cen)}, {"flags", Value(flags)}, {"comms", Value(comms)}});
      ++changed;
    }
  }
  app.scr.say(24, 70, dashes.size() >= 9 ? dashes.substr(0, 9) : std::string(9, '-'), ui::colours::hdg(app));
  tr->flush();
  na->set_order(order);
  // The table may have stood past its end, where the record number is not one that go_to can
  // return to.
  if (back > 0 && back <= static_cast<long>(na->reccount())) na->go_to(static_cast<uint32_t>(back));
  else na->go_past_end();
  return changed;
}


namespace {

// The work areas of one pass: tr, Cf, Ctry and the current file as Nxi.
void open_pass_tables(ui::App& app, const std::string& file) {
  // Everything is closed first because the same aliases are opened again on each pass.
  ui::kr_close(app);
  app.tables.select(0);
  ui::open_direct(app, "krevtr alias tr");
  app.tables.select(0);
  ui::open_direct(app, kCfOpenText, true);
  app.tables.select(0);
  // Only the country table, kept one folder up, may fail to open; errors from the other tables go
  // on to the caller.
  try {
    ui::open_direct(app, "..\\krevctry index ..\\krevctry, ..\\krevcn alias Ctry", false);
  } catch (const table::TableError&) {
    // without the country table, countries show as their codes or "Unknown"
  }
  app.tables.select(0);
  open_current_file(app, file);
}

void option_e_outcome(ui::App& app, long lines) {
  const screen::Attr nor = ui::colours::nor(app);
  if (lines > 0) {
    app.scr.say(18, 10, "Please go to \"MainMenu | F\" and review the", nor);
    app.scr.say(19, 10, "\"Duplicate email addresses\" file.", nor);
    app.scr.say(20, 10, "It contains " + std::to_string(lines) + " line(s) of duplicates.", nor);
  } else {
    app.scr.say(18, 10, "No duplicate email addresses found.", nor);
  }
  ui::krevmsg(app, "Any ^k^e^y");
}

// The outcome lines of option M: the number of suspects the N&A check wrote to its log.
void option_m_outcome(ui::App& app, long lines) {
  // With no suspects nothing is shown, unlike option E, which also reports an empty result.
  if (lines <= 0) return;
  const screen::Attr nor = ui::colours::nor(app);
  app.scr.say(18, 10, "Please go to \"MainMenu | F\" and review the", nor);
  app.scr.say(19, 10, "\"N&A suspect entries\" file.", nor);
  app.scr.say(20, 10, "It contains " + std::to_string(lines) + " line(s) of suspects.", nor);
  app.scr.say(21, 10, "Note: These N&As now have ", nor);
  app.scr.say(21, 36, ":?:", ui::colours::fls(app));
  app.scr.say(21, 39, " in their Flags.", nor);
  ui::krevmsg(app, "Any ^k^e^y");
}

}  // namespace

void krev35a(ui::App& app) {
  ui::ModuleScope scope(app, "krev35a");
  Vars& v = app.vars;
  // The loop is left by a return in its middle, so the clean-up hangs on this object. m_file is
  // not released, so the choice of file outlives the visit.
  ui::OnExit leave([&] {
    ui::kr_close(app);
    for (const char* name : {"gopt", "last_rec", "check_ctr"}) v.release(name);
  });
  ui::kr_close(app);
  std::vector<std::string> files = current_files(app.cwd);
  // Done once, before the loop opens any table, because the import file may have to be renamed or
  // rewritten.
  if (files.size() > 1 && files[1] == kImportFile) {
    if (std::optional<std::string> moved = set_aside_wrong_import(app.cwd)) {
      ui::kr_clear(app);
      ui::kr_pop_m(app, "WARNING!  File krevnai.dbf is the wrong version and has been renamed " + *moved +
                            ".  Its records are kept there but cannot be used.");
      // Taken off the list so that the arrows cannot reach it; an extract file then moves up to
      // second place.
      files.erase(files.begin() + 1);
    } else if (app.normalise_import_table) {
      if (std::optional<std::filesystem::path> dbf = os::find_nocase(app.cwd, "krevnai.dbf"))
        app.normalise_import_table(app, *dbf);
    }
  }
  v.set("gopt", std::string("?"));
  const bool several = files.size() > 1;

  for (;;) {
    std::string file = trim(v.text("m_file"));
    // m_file may name a file that has since gone or was just set aside; the N&A file takes its
    // place.
    if (std::find(files.begin(), files.end(), file) == files.end()) file = kNaFile;
    v.set("m_file", file);
    open_pass_tables(app, file);
    Table& nxi = *app.tables.find("Nxi");
    // Counted anew on each pass, as the option just run may have changed the records.
    const long last_rec = count_real_records(nxi);
    v.set("last_rec", Value(static_cast<double>(last_rec)));
    nxi.go_top();

    const std::string gopt = v.text("gopt");
    // After an arrow the box and option lines are still on the screen, so only the file line is
    // drawn again. The starting value "?" makes the first pass draw everything.
    const bool after_arrow = gopt.size() == 1 && (gopt[0] == static_cast<char>(keys::kUp) ||
                                                  gopt[0] == static_cast<char>(keys::kDown));
    const size_t place = static_cast<size_t>(std::find(files.begin(), files.end(), file) - files.begin());
    if (!after_arrow) {
      ui::kr_clear(app);
      ui::kr_stit(app, 0, "*Cen-&-Flags/Email/Name/Phone/Mcode/Pcode");
      ui::kr_box(app, 1, 19, 3, 70);
    }
    app.scr.say(2, 3, "Choice" + two_digits(place + 1) + " of" + two_digits(files.size()),
                ui::colours::nor(app));
    // Wipes the line first, or the tail of a longer file name would remain behind a shorter one.
    app.scr.say(2, 21, std::string(48, ' '), ui::colours::nor(app));
    show_file_line(app, 2, 21, " " + file + " ", last_rec, "is current file -", " records");
    if (!after_arrow) {
      int row = kOptionFirstRow;
      for (const OptionLine& o : option_lines()) app.scr.say(row++, 21, o.line, ui::colours::nor(app));
    }
    const std::string menu = std::string(several ? "<\x19\x18>" : "") + " <1> <2> <3> <E> <N> <P> <M>   e<X>it";
    ui::kr_mnu(app, 24, 0, "", "", menu, 79);

    std::string keyset = "123ENPMX";
    keyset += ui::glyph::kF2;
    if (several) {
      keyset += static_cast<char>(keys::kUp);
      keyset += static_cast<char>(keys::kDown);
    }
    const std::string key = ui::kr_ink(app, keyset, "0");
    const char k = key.empty() ? static_cast<char>(keys::kEsc) : key[0];
    v.set("gopt", std::string(1, k));
    if (k == 'X' || k == static_cast<char>(keys::kEsc) || k == static_cast<char>(keys::kEnter)) return;
    if (k == static_cast<char>(keys::kDown) || k == static_cast<char>(keys::kUp)) {
      const size_t n = files.size();
      // Wraps at both ends: with three files, Up from place 0 gives (0 + 3 - 1) % 3 = 2. Adding n
      // first keeps the unsigned value from going below zero.
      const size_t next = k == static_cast<char>(keys::kDown) ? (place + 1) % n : (place + n - 1) % n;
      v.set("m_file", files[next]);
      continue;
    }
    if (k == ui::glyph::kF2) {
      ui::ring_bell(app);
      continue;
    }
    // Option 3 keeps the menu's top rows and clears from row 7 down by itself.
    if (k != '3') {
      ui::kr_clear(app);
      show_file_line(app, 2, 1, file, last_rec, " is current file -", " records.");
    }
    v.set("check_ctr", Value(0.0));
    app.tables.select("Nxi");
    switch (k) {
      case '1': krev35a1(app); break;
      case '2': krev35a2(app); break;
      case '3':
        // TRANs hold copies of N&A fields only, so sorting an import or extract file calls for no
        // refresh.
        if (krev35a3(app) > 0 && file == kNaFile) refresh_tran_copies(app);
        break;
      case 'E': option_e_outcome(app, kr_emls(app)); break;
      case 'N': krev35an(app); break;
      case 'P': krev35ap(app); break;
      case 'M': option_m_outcome(app, krev35b(app, file)); break;
      default: break;
    }
  }
}

}  // namespace krev::names
