/*
 * Brings the texts catalogue into line with the files on disk, removes old output and lets the
 * user browse, print, rename, edit, hold and delete what is listed. kr_fb1 opens the catalogue
 * shared, then runs sync_catalogue, trim_catalogue and the Browser in that order, so rows whose
 * files have vanished are marked first and go in the same trimming. All of them work on the one
 * table open under Tx and move its record pointer. Packing and changing the index go through
 * with_exclusive, which closes and reopens that table, so a Table reference taken earlier must not
 * be used afterwards. The Browser holds record numbers rather than rows and has to load again
 * after either.
 */
#include "output/file_browse.h"
#include "platform/value/text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <set>

#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "output/catalogue.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/escape.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "output/print_files.h"
#include "ui/tables.h"
#include "ui/viewer.h"

namespace krev::output {

namespace {

using table::Table;

// Gives exactly n characters: shorter text is filled with blanks and longer text is cut, which
// keeps the screen columns aligned.
std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// Looks the table up by alias on each call, because the object behind Tx changes whenever
// with_exclusive has run.
Table& catalogue(ui::App& app) {
  Table* t = app.tables.find(kCatalogueAlias);
  if (!t) throw table::TableMissing("The catalogue kr_texts is not open.");
  return *t;
}

void open_shared(ui::App& app) {
  // Creates a missing table or index first, since the open text names both files.
  ensure_catalogue(app.home);
  ui::kr_use(app, kCatalogueOpenText, "Shr");
}

// The hour of the local clock, which trim_catalogue passes to row_age_hours together with today's
// date.
int current_hour() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_hour;
}

// A copy of one record's values, which stays valid when the record pointer moves on or the table
// is reopened.
struct Row {
  std::string fdir, fname, fext, fdesc, fdmmmy, fhhmm, ffont, fhold;
  bool deleted = false;
};

// The folder is lowered so that it compares directly with catalogue_folder. The description loses
// only its trailing blanks, because is_user_document and rename go by fixed positions at its
// start.
Row read_row(Table& t) {
  Row r;
  r.fdir = os::lower(trim(t.get("fdir").text()));
  r.fname = trim(t.get("fname").text());
  r.fext = trim(t.get("fext").text());
  r.fdesc = rtrim(t.get("fdesc").text());
  r.fdmmmy = t.get("fdmmmy").text();
  r.fhhmm = t.get("fhhmm").text();
  r.ffont = trim(t.get("ffont").text());
  r.fhold = trim(t.get("fhold").text());
  r.deleted = t.deleted();
  return r;
}

// A blank extension adds no point, so a row "readme" names the file "readme" and not "readme.".
std::string file_of(const Row& r) { return r.fext.empty() ? r.fname : r.fname + "." + r.fext; }

// Limits syncing to these three extensions, on the disk side and the row side alike; a row with
// another extension is not marked when its file is missing.
bool listed_ext(const std::string& ext) {
  const std::string e = os::lower(ext);
  return e == "prn" || e == "csv" || e == "txt";
}

// Deletes FILE of FOLDER when present; a failure is told and left.
void delete_file(ui::App& app, const fs::path& folder, const std::string& file) {
  auto p = os::find_nocase(folder, file);
  if (!p) return;
  std::error_code ec;
  // A folder that happens to carry the name is left alone.
  if (!fs::is_regular_file(*p, ec)) return;
  fs::remove(*p, ec);
  if (ec) ui::kr_pop_e(app, "The file " + file + " cannot be deleted: " + ec.message());
}

// Reopens the catalogue exclusively through kr_use (waiting while another user has it), runs
// WORK on it and opens it shared again.
template <class Work>
void with_exclusive(ui::App& app, const std::string& text, Work work) {
  // The shared opening has to go before the exclusive one can be had. TEXT decides whether the
  // index is opened along with the table.
  app.tables.close(kCatalogueAlias);
  ui::kr_use(app, text, "EX");
  try {
    work(catalogue(app));
  } catch (...) {
    // Also when WORK fails, the shared catalogue is put back before the exception goes on, so
    // callers further up find Tx open.
    app.tables.close(kCatalogueAlias);
    open_shared(app);
    throw;
  }
  app.tables.close(kCatalogueAlias);
  open_shared(app);
}

// The browse screen.
class Browser {
 public:
  explicit Browser(ui::App& app) : app_(app), dir_(catalogue_folder(app)) {}

  void run();

 private:
  static constexpr int kRows = 19;
  ui::App& app_;
  std::string dir_;
  // Record numbers in index order. A pack renumbers the records and a new key reorders them, so
  // load must follow both.
  std::vector<uint32_t> recs_;
  // Positions in recs_, not record numbers: the first row shown and the highlighted one. They are
  // signed because settle steps below zero while searching.
  long top_ = 0, cur_ = 0;

  void load();
  // Leaves the record pointer on the row it read; code that changes a record must go to that
  // record again first.
  Row row(long i) { Table& t = catalogue(app_); t.go_to(recs_[static_cast<size_t>(i)]); return read_row(t); }
  // Asks the open index for its key instead of remembering a state, so the answer holds after the
  // index was rebuilt.
  bool date_order() {
    Table& t = catalogue(app_);
    return t.index_count() > 0 && is_date_order_key(t.index(1).key_text());
  }
  void settle(int dir);
  void draw();
  std::string menu_text(const Row& r, std::string& offered);
  void switch_order();
  void rename(const Row& r);
  void edit(const Row& r);
};

// Takes in the rows of the current folder and the home rows, in index order, and puts the cursor
// on the first row that is not a divider.
void Browser::load() {
  Table& t = catalogue(app_);
  recs_.clear();
  for (t.go_top(); !t.eof(); t.skip(1)) {
    std::string d = os::lower(trim(t.get("fdir").text()));
    if (d == dir_ || d == "\\krev02\\") recs_.push_back(static_cast<uint32_t>(t.recno()));
  }
  top_ = cur_ = 0;
  settle(1);
}

// Moves the cursor off dividers in direction dir (1 down, -1 up) and turns round at the end of the
// list: with a divider in row 0 and dir -1 the search runs to -1, starts again downwards and stops
// at row 1. If there are only dividers, the cursor stays where it is.
void Browser::settle(int dir) {
  const long n = static_cast<long>(recs_.size());
  if (n == 0) { cur_ = 0; return; }
  cur_ = std::clamp(cur_, 0L, n - 1);
  auto divider = [&](long i) { return is_divider(row(i).fdesc); };
  long i = cur_;
  while (i >= 0 && i < n && divider(i)) i += dir;
  if (i < 0 || i >= n) {
    i = cur_;
    while (i >= 0 && i < n && divider(i)) i -= dir;
  }
  if (i >= 0 && i < n) cur_ = i;
  // Scrolls just far enough to show the cursor: with top_ 0 and cur_ 19, top_ becomes 19 - 19 + 1
  // = 1.
  if (cur_ < top_) top_ = cur_;
  if (cur_ >= top_ + kRows) top_ = cur_ - kRows + 1;
}

// Builds the menu line and, in step with it, the keys that run may accept. Braces mark a choice
// that is open now; one shown without them adds nothing to offered, so kr_ink is not asked for it.
std::string Browser::menu_text(const Row& r, std::string& offered) {
  const long n = static_cast<long>(recs_.size());
  const bool home = is_home_row(r.fdir);
  const bool first = cur_ == 0, last = cur_ >= n - 1;
  offered.clear();
  auto key = [&](const std::string& glyph, bool on, int code) {
    if (on) offered += static_cast<char>(code);
    return on ? "{" + glyph + "}" : glyph;
  };
  std::string m;
  m += key("\xEF", !first, keys::kUp);
  m += key("U", !last, keys::kDown);
  m += key("\xAE", !home, keys::kLeft);
  m += key("\xAF", !home, keys::kRight);
  m += " ";
  m += key("U", !last, keys::kPgDn);
  m += "pg";
  m += key("\xEF", !first, keys::kPgUp);
  m += " {<\xD9" "B}rowse/Print  ";
  offered += "BV";
  offered += static_cast<char>(keys::kEnter);
  bool any_marked = false;
  // Reads rows until one with a deletion mark turns up, since Trim is offered only then. This
  // moves the record pointer away from the current row.
  for (long i = 0; i < n && !any_marked; ++i) any_marked = row(i).deleted;
  const bool test = app_.vars.logical("m_test");
  std::string ops;
  if (home) {
    ops = is_user_document(r.fdesc) ? "delete  <E>dit  hold  <R>ename  <T>rim  e<X>it"
                                    : "delete  edit  hold  rename  <T>rim  e<X>it";
  } else if (r.fhold == "H") {
    ops = "delete  edit  <H>old  <R>ename  <T>rim  e<X>it";
  } else if (r.deleted) {
    ops = "<D>elete  edit  <H>old  rename  <T>rim  e<X>it";
  } else {
    ops = "<D>elete  edit  <H>old  <R>ename  <T>rim  e<X>it";
  }
  // With m_test set, editing opens for the rows that otherwise show it closed. The text of a user
  // document already has "<E>dit", so nothing is found there and nothing changes.
  if (test) {
    size_t at = ops.find("  edit  ");
    if (at != std::string::npos) ops.replace(at, 8, "  <E>dit  ");
  }
  if (!any_marked) {
    size_t at = ops.find("<T>rim");
    if (at != std::string::npos) ops.replace(at, 6, "trim");
  }
  // The hot keys of the operations.
  for (size_t i = 0; i + 2 < ops.size(); ++i)
    if (ops[i] == '<' && ops[i + 2] == '>') offered += ops[i + 1];
  if (offered.find('D') != std::string::npos) {
    offered += '*';
    offered += static_cast<char>(keys::kDel);
  }
  // The angle brackets become braces only now, because the loop that collects the hot keys looks
  // for them.
  for (auto& c : ops) {
    if (c == '<') c = '{';
    else if (c == '>') c = '}';
  }
  return m + ops;
}

void Browser::draw() {
  ui::kr_clear(app_);
  ui::kr_stit(app_, 0, "*File-browsing");
  app_.scr.say(2, 0, " Description                                        Date    Time  File     Ext  ",
               ui::colours::hdg(app_));
  app_.scr.say(3, 1, std::string(78, '\xC4'), ui::colours::hdg(app_));
  const bool by_date = date_order();
  for (int i = 0; i < kRows; ++i) {
    long n = top_ + i;
    if (n >= static_cast<long>(recs_.size())) break;
    Row r = row(n);
    const int y = 4 + i;
    if (is_divider(r.fdesc)) {
      app_.scr.say(y, 1, pad(r.fdesc, kDescWidth), ui::colours::nor(app_));
      app_.scr.say(y, 51, std::string(27, '\xC4'), ui::colours::nor(app_));
      continue;
    }
    // A hold mark is shown in preference to a deletion mark when a row carries both.
    const std::string mark = r.fhold == "H" ? "H" : r.deleted ? "D" : "";
    if (!mark.empty()) {
      app_.scr.say(y, 0, mark, ui::colours::fls(app_));
      app_.scr.say(y, 51, mark, ui::colours::fls(app_));
    }
    const bool hl = n == cur_;
    // The highlight sits on the column that the list is sorted by: the date for data-folder rows
    // in date order, otherwise the description. Home rows are sorted by description in both
    // orders.
    const bool on_date = by_date && !is_home_row(r.fdir);
    app_.scr.say(y, 1, pad(r.fdesc, kDescWidth), hl && !on_date ? ui::colours::inv(app_) : ui::colours::nor(app_));
    app_.scr.say(y, 52, pad(r.fdmmmy, 7) + " " + pad(r.fhhmm, 5),
                 hl && on_date ? ui::colours::inv(app_) : ui::colours::nor(app_));
    // Names that do not fit the columns show whole, as far as the row reaches.
    std::string f = r.fname.size() <= 8 && r.fext.size() <= 3 ? " " + pad(r.fname, 8) + " " + r.fext
                                                               : " " + file_of(r);
    // Only 80 - 65 = 15 columns are left on the line, so a longer name is cut there on the screen,
    // not in the catalogue.
    app_.scr.say(y, 65, f.substr(0, static_cast<size_t>(80 - 65)), ui::colours::nor(app_));
  }
}

// Opens the table without its index, as that file is about to be written anew with the other key.
// The present order is read beforehand, while the index is still open.
void Browser::switch_order() {
  const bool by_date = date_order();
  const fs::path idx = catalogue_index_path(app_.home);
  with_exclusive(app_, "\\krev02\\kr_texts.dbf alias Tx", [&](Table& t) {
    t.index_on(by_date ? catalogue_description_key() : catalogue_date_key(), idx);
  });
  load();
}

// A user document keeps the first five characters of its description, such as "8c   ", and only
// the 45 after them can be typed, which makes up the field's 50. For other rows the whole text is
// free.
void Browser::rename(const Row& r) {
  const uint32_t rec = recs_[static_cast<size_t>(cur_)];
  const bool own = is_user_document(r.fdesc);
  std::string text;
  ui::ReadEnd end;
  {
    ui::Form form(app_);
    ui::kr_mnu(app_, 24, 0, "", "", " New name ", 0);
    if (own) {
      app_.scr.say(24, 11, r.fdesc.substr(0, 5), ui::colours::inv(app_));
      text = pad(r.fdesc.size() > 5 ? r.fdesc.substr(5) : "", 45);
      form.text(24, 16, text, 45);
    } else {
      // The ruler is 1 + 48 + 1 = 50 columns wide and shows how much of the 65-column entry will
      // be accepted.
      app_.scr.say(23, 11, "<" + std::string(48, '-') + ">", ui::colours::hdg(app_));
      text = pad(r.fdesc, 65);
      form.text(24, 11, text, 65);
    }
    end = ui::kr_read(app_, form);
  }
  app_.vars.set("m_cmenu", "");
  if (end == ui::ReadEnd::escape) return;
  const std::string t = rtrim(text);
  // A run of 40 line characters would turn the row into a divider, which settle steps over, so the
  // row could no longer be chosen.
  bool ok = t.find(std::string(40, '\xC4')) == std::string::npos;
  if (!own) ok = ok && !t.empty() && text[0] != ' ' && t.size() <= static_cast<size_t>(kDescWidth);
  if (!ok) {
    ui::kr_mnu(app_, 24, 0, "*", "0", " New name is not acceptable.   <Any key>", 0);
    return;
  }
  Table& tab = catalogue(app_);
  // Loading and drawing read other rows in the meantime, so the pointer has to return to the
  // record being renamed.
  tab.go_to(rec);
  if (own) {
    // The description is part of the index key, so the row may move in the list. After loading,
    // its record number is searched for to set the cursor on it again.
    tab.replace("fdesc", Value(r.fdesc.substr(0, 5) + t));
    // The row keeps its place in the list.
    load();
    for (size_t i = 0; i < recs_.size(); ++i)
      if (recs_[i] == rec) cur_ = static_cast<long>(i);
    settle(1);
  } else {
    // A renamed output is also held, so that trimming does not mark it for its age. Here the
    // cursor goes back to the top of the list.
    tab.replace({{"fdesc", Value(t)}, {"fhold", Value("H")}});
    load();
  }
}

void Browser::edit(const Row& r) {
  auto folder = folder_of(app_, r.fdir);
  if (!folder) return;
  const bool armed = app_.kb.escape_armed();
  // Escape is disarmed while the editor runs, and the earlier state is put back at the end, also
  // after a file error has been shown.
  app_.kb.arm_escape(false);
  double normal = 9, screen_size = 12;
  if (app_.vars.elem("m_font", 6).is_number()) normal = app_.vars.elem("m_font", 6).number();
  if (app_.vars.elem("m_font", 3).is_number()) screen_size = app_.vars.elem("m_font", 3).number();
  // The screen font as a percentage of the normal font: the defaults 12 and 9 give 133. A normal
  // size of zero or less gives 100 and avoids the division.
  const int pct = normal > 0 ? static_cast<int>(std::lround(100.0 * screen_size / normal)) : 100;
  try {
    fs::path p = *folder / file_of(r);
    // Prefers the spelling found on disk, because names in the catalogue can differ from it in
    // case; without a match the catalogue's name is used.
    if (auto f = os::find_nocase(*folder, file_of(r))) p = *f;
    ui::edit_text_file(app_, p, file_of(r), 30, 124, pct);
  } catch (const os::FileError& e) {
    ui::kr_pop_e(app_, e.what());
  }
  app_.kb.arm_escape(armed);
}

// Each round draws the list, offers the keys that fit the current row and carries out one of them.
// An empty list offers nothing but the exit.
void Browser::run() {
  load();
  for (;;) {
    draw();
    const long n = static_cast<long>(recs_.size());
    Row r = n > 0 ? row(cur_) : Row{};
    std::string offered;
    std::string text = n > 0 ? menu_text(r, offered) : "e{X}it";
    if (n == 0) offered = "X";
    app_.vars.set("m_cmenu", "");
    ui::kr_mnu(app_, 24, 0, "", "", text, 0);
    const std::string k = ui::kr_ink(app_, offered, "0");
    if (k.empty()) continue;
    const int code = static_cast<unsigned char>(k[0]);
    if (code == keys::kEsc || code == 'X') break;
    if (n == 0) continue;
    Table& t = catalogue(app_);
    const uint32_t rec = recs_[static_cast<size_t>(cur_)];
    switch (code) {
      case keys::kUp:
        if (cur_ > 0) --cur_;
        settle(-1);
        break;
      case keys::kDown:
        if (cur_ < n - 1) ++cur_;
        settle(1);
        break;
      case keys::kPgUp:
        // The first press goes to the top of the window, the next ones move the window up by 18
        // rows, so that one row stays in view.
        if (cur_ != top_) cur_ = top_;
        else { top_ = std::max(0L, top_ - (kRows - 1)); cur_ = top_; }
        settle(-1);
        break;
      case keys::kPgDn: {
        // With 60 rows and top_ 0, the first press goes to row 18; the next makes row 18 the top
        // and puts the cursor on row 36.
        long bottom = std::min(top_ + kRows - 1, n - 1);
        if (cur_ != bottom) cur_ = bottom;
        else { top_ = bottom; cur_ = std::min(top_ + kRows - 1, n - 1); }
        settle(1);
        break;
      }
      // There are just two orders, so either arrow switches to the other one.
      case keys::kLeft: case keys::kRight:
        switch_order();
        break;
      case keys::kEnter: case 'B': case 'V': {
        std::string d = os::lower(r.fdesc);
        if (d.find("what's new") != std::string::npos) app_.vars.set("m_wn", Value(true));
        auto folder = folder_of(app_, r.fdir);
        if (folder) {
          std::string file = file_of(r);
          if (auto f = os::find_nocase(*folder, file)) file = f->filename().string();
          if (!os::find_nocase(*folder, file)) ui::kr_pop_e(app_, "The file " + file + " is not there any more.");
          else preview_and_print(app_, *folder, file);
        }
        // A PDF file printed here has a row of its own now.
        const long keep = cur_, keep_top = top_;
        load();
        cur_ = keep;
        top_ = keep_top;
        settle(1);
        break;
      }
      case 'D': case '*': case keys::kDel:
        // The same key sets and lifts the mark. Nothing is removed from disk until a trimming
        // runs.
        t.go_to(rec);
        if (t.deleted()) t.recall();
        else t.delete_record();
        if (cur_ < n - 1) ++cur_;
        settle(1);
        break;
      case 'H':
        t.go_to(rec);
        // A row marked for removal is unmarked first, since trimming removes marked rows even when
        // they are held.
        if (t.deleted()) t.recall();
        t.replace("fhold", Value(r.fhold == "H" ? " " : "H"));
        if (cur_ < n - 1) ++cur_;
        settle(1);
        break;
      case 'R':
        rename(r);
        break;
      case 'E':
        edit(r);
        break;
      case 'T':
        // Trimming may have reopened the table and renumbered its records, so t and rec are out of
        // date after this call.
        trim_catalogue(app_);
        load();
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Compares the folder with the catalogue in both directions: rows whose file is gone are marked
// for removal, and files without a row get one. What is left in the map after the rows have been
// visited are the files not listed yet.
void sync_catalogue(ui::App& app) {
  const std::string dir = catalogue_folder(app);
  // The folder's files, by their names in lower case.
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (fs::directory_iterator it(app.cwd, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    const std::string ext = it->path().extension().string();
    // The key in lower case makes the comparison independent of case.
    if (ext.size() > 1 && listed_ext(ext.substr(1))) files[os::lower(name)] = name;
  }
  Table& t = catalogue(app);
  for (uint32_t r = 1; r <= t.reccount(); ++r) {
    check_escape(app);
    t.go_to(r);
    Row row = read_row(t);
    if (row.fdir != dir || !listed_ext(row.fext)) continue;
    auto it = files.find(os::lower(file_of(row)));
    // Taking the file out of the map means that a second row for the same file finds nothing and
    // is marked. A hold mark does not keep a row whose file is missing.
    if (it != files.end()) files.erase(it);
    else if (!t.deleted()) t.delete_record();
  }
  for (const auto& [low, real] : files) {
    fs::path p(real);
    std::string stem = os::lower(p.stem().string());
    std::string ext = os::lower(p.extension().string().substr(1));
    // A name the catalogue cannot hold whole is left out rather than cut into another's name.
    if (stem.empty() || stem.size() > static_cast<size_t>(kNameWidth) ||
        ext.size() > static_cast<size_t>(kExtWidth))
      continue;
    // The new row gets the present date and time, not those of the file, and is held, so the
    // trimming that follows does not mark it.
    t.append({{"fdir", Value(dir)},
              {"fname", Value(stem)},
              {"fext", Value(ext)},
              {"fdesc", Value("Unknown")},
              {"fdmmmy", Value(now_dmmmy(app))},
              {"fhhmm", Value(now_hhmm())},
              {"ffont", Value("C")},
              {"fhold", Value("H")}});
  }
}

// Works in three steps: mark the old rows, delete the files of the marked rows, then pack the
// table. Files go before rows, so if the pack is not reached the marks remain for the next
// trimming, and delete_file passes over files already gone.
void trim_catalogue(ui::App& app) {
  const std::string dir = catalogue_folder(app);
  const auto started = std::chrono::steady_clock::now();
  const Date today = Date::today();
  const int hour = current_hour();
  Table& t = catalogue(app);
  const uint32_t count = t.reccount();
  int window = 0;
  long visited = 0;
  std::vector<uint32_t> marked;
  for (t.go_top(); !t.eof(); t.skip(1)) {
    check_escape(app);
    ++visited;
    // The progress window opens only once the pass has taken more than five seconds, so a short
    // trimming shows nothing.
    if (window == 0 && std::chrono::steady_clock::now() - started > std::chrono::seconds(5)) {
      screen::WindowSpec desc;
      desc.top = 15;
      desc.left = 30;
      desc.bottom = 17;
      desc.right = 60;
      desc.border = screen::Border::single;
      desc.attr = ui::colours::hdg(app);
      window = app.scr.open_window(desc);
    }
    if (window) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "Trimming record %3ld of %-4u", visited, count);
      app.scr.say(0, 1, buf, ui::colours::hdg(app));
      app.scr.refresh();
    }
    Row r = read_row(t);
    if (r.fdir != dir && r.fdir != "\\krev02\\") continue;
    // A hold or a protected name guards a row only against being marked for its age. A row that
    // already carries the mark is collected below in either case.
    if (!t.deleted() && r.fhold != "H" && !is_protected_name(r.fname) &&
        row_age_hours(app.vars, r.fdmmmy, r.fhhmm, today, hour) >= 24)
      t.delete_record();
    if (t.deleted()) marked.push_back(static_cast<uint32_t>(t.recno()));
  }
  if (window) app.scr.close_window(window);
  // With nothing to remove, the exclusive opening and the wait for other users are avoided.
  if (marked.empty()) return;
  // What the unmarked rows still name.
  std::set<std::string> files, names;
  // Gathered only after the marking is finished, otherwise rows marked later in the pass would
  // still protect their files. The folder is part of each entry, so the same name in another
  // folder protects nothing here.
  for (uint32_t r = 1; r <= t.reccount(); ++r) {
    t.go_to(r);
    if (t.deleted()) continue;
    Row row = read_row(t);
    files.insert(row.fdir + "|" + os::lower(file_of(row)));
    names.insert(row.fdir + "|" + os::lower(row.fname));
  }
  for (uint32_t rec : marked) {
    check_escape(app);
    t.go_to(rec);
    Row row = read_row(t);
    auto folder = folder_of(app, row.fdir);
    if (!folder) continue;
    for (const auto& f : files_of_removed_row(row.fname, row.fext,
                                              files.count(row.fdir + "|" + os::lower(file_of(row))) > 0,
                                              names.count(row.fdir + "|" + os::lower(row.fname)) > 0))
      delete_file(app, *folder, f);
  }
  // Opened with its index this time, so that the index is at hand while the pack removes the
  // marked rows.
  with_exclusive(app, kCatalogueOpenText, [](Table& tab) { tab.pack(); });
}

void kr_fb1(ui::App& app) {
  ui::ModuleScope module(app, "kr_fb1");
  open_shared(app);
  sync_catalogue(app);
  trim_catalogue(app);
  Browser(app).run();
  app.vars.set("m_cmenu", "");
}

}  // namespace krev::output
