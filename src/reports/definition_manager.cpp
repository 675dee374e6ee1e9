/*
 * Runs the screens on which a user looks up, edits, counts and extracts the definitions of one
 * kind, and checks each definition against the master table before using it. A run opens the
 * master in work area 1, with the definitions in work area 2, ensures that the kind has a row,
 * lets the look-up list choose one, then repeats a loop that shows the row and acts on one menu
 * key. The loop's actions share a list of record numbers and the number of the row on screen, so
 * whatever adds or removes rows must rebuild that list. Editing, counting and extracting all go
 * through the same check. An extract replaces the master in work area 1 and so ends the loop.
 */
#include "reports/definition_manager.h"

#include <algorithm>
#include <memory>

#include "platform/keys/keys.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "query/condition.h"
#include "reports/extract_build.h"
#include "reports/output_menus.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/error_handler.h"
#include "ui/fields.h"
#include "ui/menu.h"
#include "ui/scopes.h"
#include "ui/tables.h"

namespace krev::reports {

namespace {

constexpr int kListRows = 16;  // screen rows 4 to 19 of the look-up list

// The master table as the trial count of the checks walks it: every record in record order.
class MasterTrial : public query::TrialTable {
 public:
  explicit MasterTrial(table::Table& t) : t_(t) {
    // These settings stay on the table after the trial ends, so whoever uses the master next finds
    // it in record order, unfiltered and with its deleted rows visible.
    t_.set_order(0);
    t_.set_filter("");
    t_.set_hide_deleted(false);
  }
  const expr::Env& record() const override { return t_; }
  void go_top() override { t_.go_top(); }
  void skip() override { t_.skip(); }
  bool eof() const override { return t_.eof(); }

 private:
  table::Table& t_;
};

// The words are gathered in the order of the checks, and one that is already present is not added
// twice.
void add_word(std::string& errs, const std::string& word) {
  if (errs.find(word) == std::string::npos) errs += word;
}

// The error words closed by a full stop: "dates, content, " gives "dates, content.".
std::string closed_words(const std::string& errs) {
  std::string w = errs;
  if (w.size() >= 2 && w.compare(w.size() - 2, 2, ", ") == 0) w.replace(w.size() - 2, 2, ".");
  return w;
}

// Cuts one screen line out of a longer text, blank-filled to LEN: of 70 characters, part(text, 60,
// 60) gives the last 10 and 50 blanks. The test on FROM matters because substr() throws when it
// starts beyond the end.
std::string part(const std::string& text, size_t from, size_t len) {
  return from < text.size() ? fit(text.substr(from, len), len) : std::string(len, ' ');
}

void please_wait(ui::App& app) { ui::krevmsg(app, "Please wait"); }

}  // namespace

// ---- Checks ----------------------------------------------------------------------------------

std::string count_text(long n, int digits) {
  // Negative counts show as 0. A comma goes in wherever the digits still to come are a multiple of
  // three: in 12345 that is before the 3, giving "12,345".
  std::string d = std::to_string(std::max(0L, n));
  std::string out;
  for (size_t i = 0; i < d.size(); ++i) {
    if (i > 0 && (d.size() - i) % 3 == 0) out += ',';
    out += d[i];
  }
  // Five digits give 5 + 4 / 3 = 6 positions. 100000 becomes "100,000", which needs 7, so it shows
  // as six asterisks rather than pushing the columns after it out of place.
  const size_t width = static_cast<size_t>(digits + (digits - 1) / 3);
  if (out.size() > width) return std::string(width, '*');
  return pad_left(out, width);
}

bool valid_id(const std::string& id, const std::string& a_9) {
  // Only trailing blanks are removed, so "AB " passes while " X" fails on its leading blank.
  // Beyond the first character nothing but a blank is refused.
  const std::string t = rtrim(id);
  if (t.empty() || t.find(' ') != std::string::npos) return false;
  return t[0] == '!' || a_9.find(t[0]) != std::string::npos;
}

std::string completed_sequence(Kind kind, const std::string& sequence) {
  std::string s = rtrim(sequence);
  if (trim(s).empty()) return kind_info(kind).default_sequence;
  // The added "&" can make the text one character longer than the entry fields hold; edit() tests
  // for that before it saves.
  if (s.find('&') == std::string::npos) s += '&';
  return s;
}

CheckedDefinition check_definition(ui::App& app, Kind kind, const std::string& content,
                                   const std::string& sequence, table::Table& master, bool for_save) {
  CheckedDefinition out;
  const query::RewrittenCondition c = query::krevprs1_detail(app, content);
  const query::RewrittenCondition s = query::krevprs1_detail(app, sequence);
  // A fault in either text gives the one word "dates", and the checks go on, so a single message
  // can report several faults.
  if (c.dates_fault || s.dates_fault) add_word(out.errs, "dates, ");
  out.content_fix = trim(c.text);
  out.sequence_fix = trim(s.text);

  MasterTrial trial(master);
  if (other_extract_source(kind, out.content_fix)) {
    // NTX, TRX or PAX: passes as it is.
  } else {
    // Only the results 'E' and 'L' let the content pass; the sequence below accepts 'E', 'C' and
    // 'N' instead.
    const char t = query::krevtst2(app, out.content_fix, trial);
    if (t != 'E' && t != 'L') add_word(out.errs, "content, ");
  }
  // The widths matter only at a save, since Count and Extract use the rewritten forms without
  // storing them.
  if (for_save && out.content_fix.size() > kContentFixWidth)
    add_word(out.errs, "content too long once rewritten, ");

  // The test sees the sequence in upper case, but sequence_fix keeps its own case for the caller.
  const char t = query::krevtst2(app, query::sequence_for_test(upper(out.sequence_fix)), trial);
  // The "&" signs are counted in the sequence as passed in, because the rewritten form may have
  // lost them: "name&" is rewritten to "name". "cen&name&pcode" has two and is refused.
  const bool one_amp = std::count(sequence.begin(), sequence.end(), '&') <= 1;
  if ((t != 'E' && t != 'C' && t != 'N') || !one_amp) add_word(out.errs, "sequence, ");
  if (for_save && out.sequence_fix.size() > kSequenceFixWidth)
    add_word(out.errs, "sequence too long once rewritten, ");
  return out;
}

// ---- The manager -----------------------------------------------------------------------------

namespace {

// The state of one run. Rows are remembered by record number, not by position, so the row on
// screen can be found again after the list is rebuilt.
class Manager {
 public:
  Manager(ui::App& app, Kind kind) : app_(app), kind_(kind), k_(kind_info(kind)) {}
  void run();

 private:
  table::Table& rp() {
    table::Table* t = app_.tables.area(2);
    if (!t) throw table::TableError("The definitions table is not open.");
    return *t;
  }
  // Looked up at each call because work area 1 changes hands: after an Extract it holds the
  // extract, and this would no longer return the master.
  table::Table& master() {
    table::Table* t = app_.tables.area(1);
    if (!t) throw table::TableError("The " + k_.master + " table is not open.");
    return *t;
  }
  std::string dmmy() const { return app_.vars.text("m_dmmy"); }
  void refresh_rows() { rows_ = kind_rows(rp(), kind_); }
  // A record that is not in the list counts as position 0, so movement then goes on from the first
  // row.
  size_t position_of(long recno) const {
    auto it = std::find(rows_.begin(), rows_.end(), recno);
    return it == rows_.end() ? 0 : static_cast<size_t>(it - rows_.begin());
  }
  // Moves the definitions table to the row on screen as well as reading it; cur_ must already hold
  // a record number.
  Definition current() {
    rp().go_to(static_cast<uint32_t>(cur_));
    return read_definition(rp());
  }

  void draw_screen();
  void show_row();
  void lookup(const std::string& key);
  bool edit(bool adding);
  void count_or_extract(bool extract);
  void toggle_delete();
  void trim_rows();
  void show_fixes();
  void message_wait(const std::string& text) {
    ui::kr_mnu(app_, 24, 0, "", "0", text, 0);
  }

  ui::App& app_;
  Kind kind_;
  const KindInfo& k_;
  // Record numbers of the kind's rows. Call refresh_rows() after an append, a changed id or a
  // trim, or the list no longer matches the table.
  std::vector<long> rows_;
  long cur_ = 0;  // the row on screen
  // The rewritten forms the maintainer's window shows: of the row on screen, or of an edit
  // being retried.
  std::string fix_content_, fix_sequence_;
  // Set once an extract has taken the master's place in work area 1, after which no further menu
  // choice could work.
  bool done_ = false;
};

// Draws the fixed parts only. show_row() fills in the values, so this is needed again only after
// something has cleared the whole screen, as lookup() does.
void Manager::draw_screen() {
  ui::kr_clear(app_);
  app_.vars.set("m_prv_msg", std::string());
  ui::kr_stit(app_, 0, "*" + k_.screen_title);
  const screen::Attr hdg = ui::colours::hdg(app_);
  const bool capital = kind_ == Kind::pr || kind_ == Kind::notes;
  app_.scr.say(2, 1, " ID ", hdg);
  app_.scr.say(4, 1, capital ? " Title " : " title ", hdg);
  app_.scr.say(6, 1, " content ", hdg);
  app_.scr.say(10, 1, " sub-tot ", hdg);
  app_.scr.say(11, 1, " & seq ", hdg);
  ui::kr_box(app_, 12, 0, 12, 79);
  app_.scr.say(13, 1, k_.help1, ui::colours::nor(app_));
  app_.scr.say(14, 1, k_.help2, ui::colours::nor(app_));
  ui::kr_box(app_, 15, 0, 15, 79);
  const std::vector<std::string> lines = field_list_lines(kind_, 68);
  const char* labels[] = {"FIELDs", "size &", "name"};
  for (size_t i = 0; i < lines.size(); ++i) {
    // There are three labels, so a field list of more lines leaves the rest unlabelled and the
    // index stays within the array.
    if (i < 3) app_.scr.say(16 + static_cast<double>(i), 1, labels[i], hdg);
    app_.scr.say(16 + static_cast<double>(i), 10, lines[i], ui::colours::nor(app_));
  }
  // The frame follows the length of the field list: three lines fill rows 16 to 18 and put the
  // bottom line on row 19.
  const int bottom = 16 + static_cast<int>(lines.size());
  ui::kr_box(app_, bottom, 0, bottom, 79);
  ui::kr_box(app_, 15, 8, bottom, 8);
  if (kind_ == Kind::na)
    app_.scr.say(bottom + 1, 1,
                 "Set content to NTX/TRX/PAX to get an NAX of everyone on current NTX/TRX/PAX.",
                 ui::colours::nor(app_));
}

void Manager::show_row() {
  const Definition d = current();
  // The old values are blanked first, since a shorter new one would leave the end of the old one
  // standing. The labels on the left are outside these areas.
  ui::kr_clrto(app_, 1, 60, 3, 79);
  ui::kr_clrto(app_, 4, 14, 11, 79);
  ui::kr_clrto(app_, 2, 14, 2, 79);
  const screen::Attr hdg = ui::colours::hdg(app_);
  if (d.deleted) app_.scr.say(2, 14, "*", ui::colours::fls(app_));
  app_.scr.say(2, 15, d.id, ui::colours::nor(app_));
  app_.scr.say(2, 62, count_text(d.count, 5), hdg);
  app_.scr.say(2, 68, " on " + d.dmmy, hdg);
  app_.scr.say(4, 15, d.title, ui::colours::nor(app_));
  for (int i = 0; i < 3; ++i)
    app_.scr.say(6 + i, 15, rtrim(part(d.inc, static_cast<size_t>(i) * 60, 60)), ui::colours::nor(app_));
  for (int i = 0; i < 2; ++i)
    app_.scr.say(10 + i, 15, rtrim(part(d.seq, static_cast<size_t>(i) * 60, 60)), ui::colours::nor(app_));
  // Each showing of a row puts its stored forms here, replacing those a refused edit or a failed
  // check left behind.
  fix_content_ = d.inc_fix;
  fix_sequence_ = d.seq_fix;
}

void Manager::lookup(const std::string& key) {
  ui::ModuleScope scope(app_, k_.list_module);
  refresh_rows();
  table::Table& t = rp();
  // The kind must have at least one row here; run() sees to that before it calls.
  long start = rows_.front();
  // The key is compared again after the seek so that only an exact match counts. Otherwise, as
  // when no extract is current, the list opens at its first row.
  if (t.seek(Value(key)) && t.current_key() == key) start = t.recno();
  const long last = static_cast<long>(rows_.size()) - 1;
  // Both bar and top are positions in rows_, not screen rows. Every move keeps top <= bar <= top +
  // 15 and bar between 0 and last.
  long bar = static_cast<long>(position_of(start));
  long top = bar;
  const screen::Attr hdg = ui::colours::hdg(app_), inv = ui::colours::inv(app_);
  for (;;) {
    ui::kr_clear(app_);
    app_.vars.set("m_prv_msg", std::string());
    ui::kr_stit(app_, 0, k_.list_title);
    ui::kr_box(app_, 2, 0, 2, 79);
    app_.scr.say(3, 0, " ID  Title", hdg);
    app_.scr.say(3, 65, "Count On", hdg);
    ui::kr_box(app_, 21, 0, 21, 79);
    for (int i = 0; i < kListRows; ++i) {
      const long n = top + i;
      if (n > last) break;
      t.go_to(static_cast<uint32_t>(rows_[static_cast<size_t>(n)]));
      const Definition d = read_definition(t);
      if (d.deleted) app_.scr.say(4 + i, 0, "*", ui::colours::fls(app_));
      const std::string line = fit(d.id, 3) + " " + fit(d.title, 60) + count_text(d.count, 5) + " " + d.dmmy;
      app_.scr.say(4 + i, 1, line, n == bar ? inv : hdg);
    }
    // At either end of the list the arrow and page choices for that direction are marked "|"
    // instead of "^", as is Bar-to-top when the bar is already there.
    const bool first = bar == 0, at_last = bar == last, on_top = bar == top;
    const std::string dn = at_last ? "|U" : "^U", up = first ? "|\xEF" : "^\xEF";
    std::string msg = dn + up + "  " + (at_last ? "|U" : "^U") + "pg" + (first ? "|\xEF" : "^\xEF") +
                      "  " + (on_top ? "|B" : "^B") + "ar-to-top   e~Xit";
    ui::krevmsg(app_, msg);
    const std::string opt = app_.vars.text("m_opt");
    const int row = static_cast<int>(bar - top);
    if (opt == "X" || app_.kb.last_key() == keys::kEsc) break;
    // The letter misleads: "U" moves down the list and "\xEF" moves up. "v" and "^" are the page
    // moves.
    if (opt == "U") {
      if (bar < last) {
        ++bar;
        if (row == kListRows - 1) ++top;
      }
    } else if (opt == "\xEF") {
      if (bar > 0) {
        --bar;
        if (row == 0) --top;
      }
    } else if (opt == "v") {
      // The first page down takes the bar to the foot of the page; the next starts a page at that
      // row. With 24 rows, position 0 goes to 15, then top becomes 15 and the bar stops at 23.
      if (row < kListRows - 1) {
        bar = std::min(top + kListRows - 1, last);
      } else {
        top = bar;
        bar = std::min(top + kListRows - 1, last);
      }
    } else if (opt == "^") {
      if (row > 0) {
        bar = top;
      } else {
        // From the top row the page moves back 15 rows, so the old top row becomes the last one
        // shown: from position 22 it starts at 7. Near the start it stops at 0.
        top = std::max(0L, bar - (kListRows - 1));
        bar = top;
      }
    } else if (opt == "B") {
      top = bar;
    }
  }
  // Leaving by Esc also takes the bar's row; there is no way to keep the earlier one.
  cur_ = rows_[static_cast<size_t>(bar)];
  t.go_to(static_cast<uint32_t>(cur_));
}

// Works on copies of the fields and touches the table only after every check has passed, so
// leaving early changes no row. Returns true only after a save.
bool Manager::edit(bool adding) {
  ui::ModuleScope scope(app_, k_.screen_module);
  const Definition d = current();
  // Record numbers start at 1, so 0 matches no record and an added definition clashes with any row
  // that has its id.
  const long editing = adding ? 0 : d.recno;
  const std::string old_id = adding ? std::string() : fit(d.id, 3);
  struct Values {
    std::string id, title, c[3], s[2];
    std::string id_error;  // what the id field shows when its check refuses (held by the field)
  };
  // Declared before the form, and so destroyed after it, because the form's checks refer to these
  // values.
  auto v = std::make_unique<Values>();
  v->id = fit(d.id, 3);
  v->title = fit(d.title, 60);
  for (int i = 0; i < 3; ++i) v->c[i] = part(d.inc, static_cast<size_t>(i) * 60, 60);
  for (int i = 0; i < 2; ++i) v->s[i] = part(d.seq, static_cast<size_t>(i) * 60, 60);
  const std::string a_9 = app_.vars.text("m_a_9", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");

  // What is wrong with the id: "" when nothing.
  auto id_problem = [&]() -> std::string {
    if (!valid_id(v->id, a_9)) return "Invalid Input";
    table::Table& t = rp();
    const std::string key = definition_key(kind_, v->id);
    const bool hide = t.hide_deleted();
    // A row marked as deleted still holds its id, since it can be recalled. The table's own
    // setting is put back after the search.
    t.set_hide_deleted(false);
    bool dup = false;
    if (t.seek(Value(key)))
      for (; !t.eof() && t.current_key() == key; t.skip())
        if (t.recno() != editing) dup = true;
    t.set_hide_deleted(hide);
    return dup ? "Duplicate ID" : "";
  };

  ui::Form form(app_);
  form.text(2, 15, v->id, 3).capitals().name("mtid").error(v->id_error).check([&]() -> ui::Verdict {
    if (ui::check_exempt(app_)) return ui::kr_pg(app_, true);
    v->id_error = id_problem();
    return ui::kr_pg(app_, v->id_error.empty());
  });
  form.text(4, 15, v->title, 60).name("mtit").check([&]() -> ui::Verdict {
    return ui::kr_pg(app_, ui::check_exempt(app_) || !trim(v->title).empty());
  });
  for (int i = 0; i < 3; ++i) form.text(6 + i, 15, v->c[i], 60).name("minc");
  for (int i = 0; i < 2; ++i) form.text(10 + i, 15, v->s[i], 60).name("mseq");

  for (;;) {
    if (ui::kr_read(app_, form) == ui::ReadEnd::escape) return false;
    // The read may end without leaving the id or title field (Ctrl-End): check them again.
    const std::string p = id_problem();
    if (!p.empty() || trim(v->title).empty()) {
      ui::kr_beep(app_);
      message_wait(" " + (p.empty() ? std::string("The title may not be empty.") : p) + "  <Any key>");
      continue;
    }
    const std::string content = rtrim(v->c[0] + v->c[1] + v->c[2]);
    const std::string sequence = completed_sequence(kind_, v->s[0] + v->s[1]);
    // The completed sequence goes back into the fields, so a retry shows the added "&". If it has
    // no room, only the "&" is cut off: 120 typed characters become 121 and the fields keep the
    // first 120.
    v->s[0] = part(sequence, 0, 60);
    v->s[1] = part(sequence, 60, 60);
    if (sequence.size() > kSequenceWidth) {
      // The "&" added after a full field has no room: the sequence must be shortened.
      ui::kr_beep(app_);
      message_wait(" The sub-tot & seq needs room for its \"&\".  <Any key>");
      continue;
    }
    please_wait(app_);
    const CheckedDefinition c = check_definition(app_, kind_, content, sequence, master(), true);
    // Kept before the errors are looked at, so that F5 can show the rewritten forms of a refused
    // definition during the retry.
    fix_content_ = c.content_fix;
    fix_sequence_ = c.sequence_fix;
    if (!c.errs.empty()) {
      ui::krevmsg(app_, "*Errors: " + closed_words(c.errs) + "   ~Retry   e^Xit");
      if (app_.kb.last_key() == keys::kEsc || app_.vars.text("m_opt") == "X") return false;
      continue;
    }
    // Save.
    table::Table& t = rp();
    if (adding) {
      // A new row starts with a count of 0 and today's date; a modified row keeps its old count
      // and date until the next Count or Extract.
      t.append({{"reptyp", Value(k_.code)}, {"repcnt", Value(0.0)}, {"repdmmy", Value(dmmy())}});
    } else {
      t.go_to(static_cast<uint32_t>(editing));
    }
    const long saved = t.recno();
    const std::string new_id = fit(ltrim(v->id), 3);
    const std::string slot = current_id(app_.vars, kind_);
    // The extract on disk no longer matches its definition once that row is saved, even if only
    // the title changed. The second test covers a row that takes over the current extract's id; an
    // added row has no old id to compare.
    if ((!old_id.empty() && slot == old_id) || slot == new_id) drop_current_extract(app_, kind_);
    t.replace({{"reptid", Value(ltrim(v->id))},
               {"reptit", Value(ltrim(v->title))},
               {"repinc", Value(ltrim(content))},
               {"repseq", Value(ltrim(sequence))},
               {"repinc_fix", Value(c.content_fix)},
               {"repseq_fix", Value(c.sequence_fix)}});
    t.flush();
    // The list is rebuilt because an append or a new id changes it, and cur_ then points to the
    // saved row by record number.
    refresh_rows();
    cur_ = saved;
    return true;
  }
}

void Manager::count_or_extract(bool extract) {
  ui::ModuleScope scope(app_, k_.checks_module);
  const Definition d = current();
  const std::optional<Kind> source = other_extract_source(kind_, d.inc);
  // A definition that draws on another kind's extract has no condition to count over the master,
  // so Count rings the bell and leaves the stored count alone.
  if (!extract && source) {
    ui::kr_beep(app_);
    return;
  }
  if (!extract) please_wait(app_);
  // The default stands in for a blank sequence during this extract only; it is not written to the
  // row.
  const std::string sequence = extract && trim(d.seq).empty() ? k_.default_sequence : d.seq;
  const CheckedDefinition c = check_definition(app_, kind_, d.inc, sequence, master(), false);
  fix_content_ = c.content_fix;
  fix_sequence_ = c.sequence_fix;
  // Leaving here keeps the stored count, the current extract and its files as they were; nothing
  // has been replaced yet.
  if (!c.errs.empty()) {
    ui::krevmsg(app_, "*Errors: " + c.errs + "  Please correct.  " + k_.error_tail);
    return;
  }
  if (extract) please_wait(app_);
  table::Table& m = master();
  // The share of the master read so far, shown as it grows by a whole per cent.
  const long total = std::max(1L, static_cast<long>(m.reccount()));
  long shown = -1;
  const EachRecord progress = [&](long recno) {
    // Record 50 of 200 gives 25. The screen is written only when the figure changes, and starting
    // shown at -1 lets 0 appear too.
    const long pct = recno * 100 / total;
    if (pct == shown) return;
    shown = pct;
    app_.scr.say(24, 40, ui::number_pattern(pct, "999% complete "), ui::colours::nor(app_));
  };
  if (!extract) {
    const long n = count_selected(m, Selection(kind_, c.content_fix), progress);
    table::Table& t = rp();
    t.go_to(static_cast<uint32_t>(cur_));
    t.replace({{"repcnt", Value(static_cast<double>(n))}, {"repdmmy", Value(dmmy())}});
    t.flush();
    return;
  }

  // From here on the kind's earlier extract is given up: its id is replaced and its files are
  // deleted before the new ones are built.
  set_current_id(app_.vars, kind_, d.id);
  delete_kind_files(app_, kind_);
  const fs::path folder = ui::kr_path(app_, k_.extract, ".dbf").parent_path();
  const std::string key = extract_index_key(kind_, c.sequence_fix);
  if (source) {
    // The second value tells whether the other kind has a current extract. Without one, the N&A
    // extract comes out empty.
    OtherExtract other{*source, current_id(app_.vars, *source) != kNoExtract, app_.vars.text("m_yymd")};
    build_na_of_extract(m, other, folder, key);
  } else {
    build_extract(m, kind_, Selection(kind_, c.content_fix), folder, key, progress);
  }
  // The extract in work area 1 in its order, the definition in work area 2 on its row.
  app_.tables.select(1);
  // The master is closed to free the work area for the extract, so m must not be used below this
  // point.
  app_.tables.close();
  table::Table& x = ui::open_direct(app_, k_.extract + " index " + k_.extract + " alias " + k_.short_name, true);
  // Counting the rows of the finished table gives the right figure for both ways of building it.
  const long rows = static_cast<long>(x.reccount());
  table::Table& t = rp();
  t.go_to(static_cast<uint32_t>(cur_));
  t.replace({{"repcnt", Value(static_cast<double>(rows))}, {"repdmmy", Value(dmmy())}});
  t.flush();
  app_.tables.select(1);
  done_ = true;
  run_output_menu(app_, kind_);
}

void Manager::toggle_delete() {
  table::Table& t = rp();
  t.go_to(static_cast<uint32_t>(cur_));
  // The only row of a kind goes to the recall branch instead, which leaves an unmarked row as it
  // is.
  if (!t.deleted() && rows_.size() > 1) {
    t.delete_record();
    // Marking the current extract's row drops the extract. Recalling the row later does not bring
    // it back.
    if (current_id(app_.vars, kind_) == fit(rtrim(t.get("reptid").text()), 3))
      drop_current_extract(app_, kind_);
  } else {
    t.recall();
  }
  t.flush();
}

void Manager::trim_rows() {
  please_wait(app_);
  trim_kind(rp(), kind_, dmmy());
  // Removing records can change the numbers of those that remain, so neither the old list nor cur_
  // may be used after the trim. The first row is shown instead.
  refresh_rows();
  cur_ = rows_.front();
}

void Manager::show_fixes() {
  ui::SavedScreen picture(app_);
  const screen::WindowSpec w = screen::WindowSpec::at(13, 1, 21, 78)
                                   .with_title("DMY-things transformed into YYMD-things")
                                   .with_name("krevprs1")
                                   .with_border(screen::Border::single)
                                   .with_attr(ui::colours::hdg(app_));
  ui::WindowScope window(app_, w, ui::WindowScope::leave_main);
  // The window has room for 76 characters a line. The content takes three lines of 75 and the
  // sequence the next two, so longer text is not shown in full.
  for (int i = 0; i < 3; ++i)
    app_.scr.say(i, 0, part(fix_content_, static_cast<size_t>(i) * 75, 75), ui::colours::hdg(app_));
  for (int i = 0; i < 2; ++i)
    app_.scr.say(3 + i, 0, part(fix_sequence_, static_cast<size_t>(i) * 75, 75), ui::colours::hdg(app_));
  // With the bindings cleared, F5 pressed here is just a key that closes the window and cannot
  // open a second one.
  ui::BindingsScope keys(app_, ui::BindingsScope::clear);
  app_.kb.read(0, false);
}

void Manager::run() {
  ui::ModuleScope scope(app_, k_.manager);
  ui::BindingsScope bindings(app_);
  // The action holds a pointer to this object, so the binding must not outlast the run.
  if (ui::maintainer_mode(app_)) app_.kb.bind(keys::kF5, [this] { show_fixes(); });

  if (!app_.tables.area(2)) {
    app_.tables.select(2);
    open_definitions(app_);
  }
  app_.tables.select(1);
  app_.tables.close();
  ui::open_direct(app_, k_.master + " alias " + k_.alias, true);
  // Must come before lookup(), which takes the first row of the list without testing whether there
  // is one.
  ensure_placeholders(rp(), kind_, dmmy());
  rp().flush();
  refresh_rows();

  // Sets cur_, which show_row() needs, and clears the screen, so the definition screen is drawn
  // only afterwards.
  lookup(k_.code + current_id(app_.vars, kind_));
  draw_screen();
  const std::string menu = "^U^\xEF ^Add^Mod^Del   ^Count  ^Extract  ^LookUp  ^Trim  e~Xit";
  while (!done_) {
    // The arrows below divide by the number of rows, so an empty list is given a row before
    // anything else happens.
    if (rows_.empty()) {
      ensure_placeholders(rp(), kind_, dmmy());
      refresh_rows();
      cur_ = rows_.front();
    }
    show_row();
    ui::krevmsg(app_, menu);
    const std::string opt = app_.vars.text("m_opt");
    if (opt == "X" || app_.kb.last_key() == keys::kEsc) break;
    size_t pos = position_of(cur_);
    if (opt == "U") {
      cur_ = rows_[(pos + 1) % rows_.size()];
    } else if (opt == "\xEF") {
      // The row count is added before 1 is taken off because the position is unsigned: with 3
      // rows, position 0 gives (0 + 3 - 1) % 3 = 2, the last row.
      cur_ = rows_[(pos + rows_.size() - 1) % rows_.size()];
    } else if (opt == "L") {
      lookup(definition_key(kind_, current().id));
      draw_screen();
    } else if (opt == "A" || opt == "M") {
      // The result is not needed: after a save cur_ is the saved row, otherwise it is unchanged,
      // and the next pass shows it either way.
      edit(opt == "A");
    } else if (opt == "D") {
      toggle_delete();
    } else if (opt == "T") {
      trim_rows();
    } else if (opt == "C") {
      count_or_extract(false);
    } else if (opt == "E") {
      count_or_extract(true);
    }
  }
  app_.tables.select(1);
}

}  // namespace

// Each call makes a new Manager, so nothing but the variables and tables of the application
// carries over from one run to the next.
void run_manager(ui::App& app, Kind kind) { Manager(app, kind).run(); }

void krevrp00(ui::App& app) { run_manager(app, Kind::na); }
void krevrp40(ui::App& app) { run_manager(app, Kind::tran); }
void krevrp80(ui::App& app) { run_manager(app, Kind::pr); }
void krevnt00(ui::App& app) { run_manager(app, Kind::notes); }

}  // namespace krev::reports
