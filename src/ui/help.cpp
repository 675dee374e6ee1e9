/*
 * Finds and shows the help text for the place where help was asked for, and lets a maintainer edit
 * it. kr_help1 leads: help_situation turns the running modules, field and active window into a
 * key, find_row and read_row fetch the row, and show_row runs the window and answers the geometry
 * to store. Reads and geometry go through the shared table of help_table; edited texts go through
 * write_exclusive, which closes that table first. install_help builds the table from text files.
 * Seeks rely on key parts padded to the widths of the table's columns.
 */
#include "ui/help.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/error_handler.h"
#include "ui/menu.h"
#include "ui/viewer.h"

namespace krev::ui {

namespace {

// Brings a key part to exactly n characters, cutting or filling with blanks: "AB" to 4 gives "AB
// ". The parts of a key are joined without separators, so a part of another length would shift
// those after it.
std::string pad(std::string s, size_t n) {
  if (s.size() > n) s.resize(n);
  s.append(n - s.size(), ' ');
  return s;
}

// Takes off blanks only; line ends stay. Callers that test a text for emptiness therefore run
// rtrim first, which also drops CR and LF at the end.
std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

// The module must be given in small letters, as only the names in the list are converted before
// the comparison.
bool running(const App& app, const char* module) {
  return std::any_of(app.modules.begin(), app.modules.end(),
                     [&](const std::string& m) { return os::lower(m) == module; });
}

// The widths of the name columns (10) and of MENU_VALUE (6) are those that HelpSituation::key and
// the seeks pad to; change them together. The geometry columns keep two decimals because show_row
// stores sizes such as 10.2.
const table::Structure& help_structure() {
  static const table::Structure kFields = {
      {"PROC_NAME", 'C', 10, 0, 0}, {"VARI_NAME", 'C', 10, 0, 0}, {"MENU_NAME", 'C', 10, 0, 0},
      {"ACTI_WIND", 'C', 10, 0, 0}, {"MENU_VALUE", 'C', 6, 0, 0}, {"MENU_CH", 'L', 1, 0, 0},
      {"H_UL_RR", 'N', 6, 2, 0},    {"H_UL_CC", 'N', 6, 2, 0},    {"H_LR_RR", 'N', 6, 2, 0},
      {"H_LR_CC", 'N', 6, 2, 0},    {"HELP_MESS", 'M', 10, 0, 0}};
  return kFields;
}

// Names go in as capitals, as help_situation and parse_cross_reference produce them for seeking;
// the prompt value is stored as it is. Despite their names, h_lr_rr and h_lr_cc take a height and
// a width, not a corner.
std::vector<std::pair<std::string, Value>> row_values(const HelpRow& r) {
  return {{"proc_name", Value(os::upper(r.proc))}, {"vari_name", Value(os::upper(r.vari))},
          {"menu_name", Value(os::upper(r.menu))}, {"acti_wind", Value(os::upper(r.window))},
          {"menu_value", Value(r.value)},          {"menu_ch", Value(r.per_prompt)},
          {"h_ul_rr", Value(r.top)},               {"h_ul_cc", Value(r.left)},
          {"h_lr_rr", Value(r.height)},            {"h_lr_cc", Value(r.width)},
          {"help_mess", Value(r.text)}};
}

// A value that is not a number counts as 0. For a height or width this makes help_window_spec fall
// back to its standard frame.
double number_of(const table::Table& t, const char* field) {
  Value v = t.get(field);
  return v.is_number() ? v.number() : 0;
}

// Reads the record the table stands on, so a successful find_row has to come first. The blanks
// that fill the columns are taken off, and a per-prompt flag that is not a logical value counts as
// false.
HelpRow read_row(const table::Table& t) {
  HelpRow r;
  r.proc = rtrim(t.get("proc_name").text());
  r.vari = rtrim(t.get("vari_name").text());
  r.menu = rtrim(t.get("menu_name").text());
  r.window = rtrim(t.get("acti_wind").text());
  r.value = rtrim(t.get("menu_value").text());
  Value ch = t.get("menu_ch");
  r.per_prompt = ch.is_logical() && ch.logical();
  r.top = number_of(t, "h_ul_rr");
  r.left = number_of(t, "h_ul_cc");
  r.height = number_of(t, "h_lr_rr");
  r.width = number_of(t, "h_lr_cc");
  Value m = t.get("help_mess");
  r.text = m.is_text() ? m.text() : "";
  return r;
}

// Finds the file whatever the case of its name on disk. When there is none, the small-letter path
// is returned, so the caller's open is what reports the failure.
fs::path help_file(const App& app, const char* ext) {
  std::string name = std::string("kr_help") + ext;
  if (auto f = os::find_nocase(app.home, name)) return *f;
  return app.home / name;
}

// The help table, open shared under the alias Help (opened in an unused work area when it is
// not open yet); the selected work area stays selected.
table::Table& help_table(App& app) {
  if (table::Table* t = app.tables.find("Help")) {
    t->set_hide_deleted(true);
    return *t;
  }
  // The area in use is noted before select(0) and selected again on both ways out, so a failed
  // open does not leave the calling screen working in another area.
  const int selected = app.tables.selected();
  app.tables.select(0);
  try {
    table::Table& t = app.tables.open(help_file(app, ".dbf"),
                                      {table::IndexSpec{help_file(app, ".idx"), kHelpKeyExpr}},
                                      "Help", false);
    t.set_hide_deleted(true);
    app.tables.select(selected);
    return t;
  } catch (...) {
    app.tables.select(selected);
    throw;
  }
}

// Seeks KEY; the record number of the first row it begins, or nullopt.
std::optional<uint32_t> find_row(table::Table& t, const std::string& key) {
  // A hit leaves the table on the row, which read_row depends on. The key may be only the
  // beginning of a full one: module and field alone, 20 characters, find the first row for that
  // field in whatever window.
  if (t.seek(Value(key))) return static_cast<uint32_t>(t.recno());
  return std::nullopt;
}

// A window's frame for a row's geometry, brought onto a screen of ROWS x COLS.
screen::WindowSpec help_window_spec(const HelpRow& r, int rows, int cols) {
  double top = r.top, left = r.left, h = r.height, w = r.width;
  auto bad = [](double v) { return !std::isfinite(v); };
  // Sizes below 3 by 12, and values that are not finite, give the standard frame. The sizing keys
  // in show_row stop at the same limits, so a window made as small as possible is accepted when it
  // is opened again.
  if (bad(top) || bad(left) || bad(h) || bad(w) || h < 3 || w < 12) {
    top = 2;
    left = 2;
    h = 22;
    w = 75;
  }
  // Size is limited before position, because the room left for the corner depends on it. On a 25
  // by 80 screen a row with top 10, left 2, height 20 and width 40 gets top 4, since 25 - 1 - 20 =
  // 4, and so ends on row 24 with its full height.
  h = std::min(h, static_cast<double>(rows - 1));
  w = std::min(w, static_cast<double>(cols - 1));
  top = std::clamp(std::floor(top), 0.0, std::max(0.0, rows - 1 - h));
  left = std::clamp(std::floor(left), 0.0, std::max(0.0, cols - 1 - w));
  screen::WindowSpec s;
  s.top = top;
  s.left = left;
  s.bottom = std::floor(top + h);
  s.right = std::floor(left + w);
  s.border = screen::Border::single;
  return s;
}

// The border takes the first and last row, so top 5 and bottom 15 leave 9 rows for text.
int inner_rows(const screen::WindowSpec& s) { return static_cast<int>(s.bottom - s.top) - 1; }
int inner_cols(const screen::WindowSpec& s) { return static_cast<int>(s.right - s.left) - 1; }

// The help text's lines wrapped to WIDTH.
std::vector<std::string> shown_lines(const std::string& text, int width) {
  std::vector<std::string> out;
  // Lines are wrapped one by one, so the text's own line breaks stay. The width is held at 1 or
  // more, and empty lines at the end are dropped so that scrolling stops at the last real line.
  for (const std::string& line : text_lines(text))
    for (std::string& w : wrap_text(rtrim(line), std::max(1, width))) out.push_back(std::move(w));
  while (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

// A window open while in scope; the window that was active before is active again afterwards.
class OpenWindow {
 public:
  OpenWindow(App& app, const screen::WindowSpec& desc)
      : app_(app), before_(app.scr.active_window()), id_(app.scr.open_window(desc)) {}
  // The earlier window may have been closed in the meantime, so it is looked up before it is
  // activated. An id of 0 is the main screen and needs no activating here.
  ~OpenWindow() {
    app_.scr.close_window(id_);
    if (before_ != 0 && app_.scr.window(before_)) app_.scr.activate(before_);
  }
  OpenWindow(const OpenWindow&) = delete;
  OpenWindow& operator=(const OpenWindow&) = delete;
  int id() const { return id_; }

 private:
  App& app_;
  // Must stay declared before id_: members are initialised in this order, and the active window
  // has to be noted before the new one is opened.
  int before_;
  int id_;
};

// A box of fixed lines until any key.
void info_box(App& app, int top, int left, int rows, int cols, const std::vector<std::string>& lines) {
  screen::WindowSpec desc;
  desc.top = top;
  desc.left = left;
  desc.bottom = top + rows - 1;
  desc.right = left + cols - 1;
  desc.border = screen::Border::double_;
  desc.attr = colours::hdg(app);
  OpenWindow box(app, desc);
  app.scr.clear(desc.attr);
  for (size_t i = 0; i < lines.size(); ++i) app.scr.say(static_cast<int>(i), 1, lines[i], desc.attr);
  app.kb.read(0, false);
}

void viewer_key_list(App& app) {
  const std::string dashes(50, '\xC4');
  info_box(app, 7, 18, 16, 54,
           {"To do this              Use these keys",
            "----------              --------------",
            "Move thru text          CursorKeys ^CursorKeys",
            "Exit with changes       ^W",
            "Exit without            Esc",
            "Select text             Shift + CursorKeys then ^C",
            "                        Select using mouse then ^C",
            "Delete text             Backspace ^Backspace Delete",
            "Insert/Overwrite        Insert",
            dashes,
            "Note: CursorKeys are Arrows PgUp PgDn Home End.",
            "Some actions NOT available in some screens.",
            dashes});
}

void no_help(App& app) { kr_pop_m(app, 10, 24, kNoHelp); }

// Puts the key bindings aside with F1 and F2 ringing the bell, the cursor hidden; all back
// afterwards.
class HelpScope {
 public:
  explicit HelpScope(App& app) : app_(app), cursor_(app.scr.cursor_shown()), module_(app, "kr_help1") {
    // The bindings are pushed before they are cleared, so the destructor's pop brings back the
    // screen's own set. Without the clearing, a bound key would run its routine instead of
    // reaching the help window.
    app.kb.push_bindings();
    app.kb.clear_bindings();
    app.kb.bind(keys::kF1, [&app] { ring_bell(app); });
    app.kb.bind(keys::kF2, [&app] { ring_bell(app); });
    app.scr.show_cursor(false);
  }
  ~HelpScope() {
    app_.kb.pop_bindings();
    app_.scr.show_cursor(cursor_);
  }
  HelpScope(const HelpScope&) = delete;
  HelpScope& operator=(const HelpScope&) = delete;

 private:
  App& app_;
  bool cursor_;
  ModuleScope module_;
};

// Shows ROW's text in its window; answers the new geometry to store (X) or nullopt (Esc).
std::optional<HelpRow> show_row(App& app, const HelpRow& row) {
  screen::WindowSpec desc = help_window_spec(row, app.scr.main_rows(), app.scr.main_cols());
  desc.title = " Help " + std::string(25, ' ') + "<Esc>  e<X>it";
  desc.attr = colours::hdg(app);
  OpenWindow window(app, desc);
  const int id = window.id();
  enum class Mode { scroll, move, size } mode = Mode::scroll;
  int first = 0;
  std::optional<HelpRow> result;
  for (;;) {
    const screen::WindowSpec& s = *app.scr.window(id);
    std::vector<std::string> lines = shown_lines(row.text, inner_cols(s));
    const int rows = inner_rows(s);
    // The one place where scrolling is limited, so the key cases below may overshoot. End sets
    // first to the number of lines; with 30 lines and 9 rows this brings it back to 21, the last
    // full page.
    first = std::clamp(first, 0, std::max(0, static_cast<int>(lines.size()) - rows));
    app.scr.activate(id);
    app.scr.clear(desc.attr);
    for (int i = 0; i < rows && first + i < static_cast<int>(lines.size()); ++i)
      app.scr.say(i, 0, lines[static_cast<size_t>(first + i)], desc.attr);
    std::optional<keys::Key> k = app.kb.read(0, false);
    if (!k) continue;
    const int code = k->code;
    const int mr = app.scr.main_rows(), mc = app.scr.main_cols();
    // The edges are copied before anything moves, so arrow works from the position that was on
    // screen when the key came.
    double t = s.top, l = s.left, b = s.bottom, r = s.right;
    // Gives the arrow keys their meaning by mode. A move is cut to the room left: with top 5 and
    // bottom 15 on 25 rows it may go from 5 up to 9 down. Sizing shifts only the bottom and right
    // edges. When scrolling, only the row step counts, so Left and Right do nothing.
    auto arrow = [&](int dr, int dc) {
      if (mode == Mode::move) {
        dr = std::clamp(dr, static_cast<int>(-t), static_cast<int>(mr - 1 - b));
        dc = std::clamp(dc, static_cast<int>(-l), static_cast<int>(mc - 1 - r));
        app.scr.move_window(id, t + dr, l + dc, b + dr, r + dc);
      } else if (mode == Mode::size) {
        double nb = std::clamp(b + dr, t + 3, static_cast<double>(mr - 1));
        double nr = std::clamp(r + dc, l + 12, static_cast<double>(mc - 1));
        app.scr.move_window(id, t, l, nb, nr);
      } else {
        first += dr;
      }
    };
    if (code == 'X' || code == 'x' || code == keys::kCtrlEnd || code == keys::ctrl_letter('w') ||
        code == keys::ctrl_letter('x')) {
      // The present position and the inner size, as the next F1 opens it.
      HelpRow g = row;
      g.top = t;
      g.left = l;
      // The inner size is one less than the distance between the edges, so 1 is added back; the
      // fraction on top is dropped when the edge is rounded down. Top 5 and bottom 15 give 9 inner
      // rows and a stored 10.2, and 5 + 10.2 rounds down to 15 again.
      g.height = inner_rows(s) + 1.2;
      g.width = inner_cols(s) + 1.7;
      result = g;
      break;
    }
    // The result stays empty, so the caller stores nothing and the window opens next time as
    // before.
    if (code == keys::kEsc) break;
    switch (code) {
      case keys::kF1:
        info_box(app, 7, 15, 9, 58,
                 {"You cannot change the text of Krev's Help, but you    ",
                  "can resize and move the Help window using your mouse. ",
                  "<M> then arrows moves it, <S> then arrows sizes it.",
                  "<X>      closes Help window & remembers what you did.",
                  "<Esc>    closes Help window & forgets   what you did.", "", "<Any Key>"});
        break;
      // Pressing the same letter again goes back to scrolling; the other letter switches straight
      // between moving and sizing.
      case 'M': case 'm': mode = mode == Mode::move ? Mode::scroll : Mode::move; break;
      case 'S': case 's': mode = mode == Mode::size ? Mode::scroll : Mode::size; break;
      case keys::kEnter: mode = Mode::scroll; break;
      case keys::kUp: arrow(-1, 0); break;
      case keys::kDown: arrow(1, 0); break;
      case keys::kLeft: arrow(0, -1); break;
      case keys::kRight: arrow(0, 1); break;
      case keys::kPgUp: first -= rows; break;
      case keys::kPgDn: first += rows; break;
      case keys::kHome: first = 0; break;
      case keys::kEnd: first = static_cast<int>(lines.size()); break;
      default: ring_bell(app);
    }
  }
  return result;
}

// Writes through the help table opened exclusively for the moment of the write: the row RECNO
// (0: a new row) gets VALUES, or is removed when its text is empty; the table is packed and
// closed. A table another user holds is asked for again until it is free or the user gives up.
// Answers whether it was written.
bool write_exclusive(App& app, uint32_t recno, const HelpRow& row) {
  // The shared opening has to go before the same file is asked for exclusively. References got
  // from help_table must not be used after this call; the next help_table opens the table again.
  app.tables.close("Help");
  for (;;) {
    try {
      table::Table t(help_file(app, ".dbf"), true, "Help");
      t.open_index(table::IndexSpec{help_file(app, ".idx"), kHelpKeyExpr});
      // A text of nothing but blanks and line ends counts as empty. An existing row is then
      // removed, and for a new row there is nothing to append.
      const bool empty = trim(rtrim(row.text)).empty();
      if (recno != 0) {
        t.go_to(recno);
        if (!t.eof()) {
          t.replace(row_values(row));
          if (empty) t.delete_record();
        }
      } else if (!empty) {
        t.append(row_values(row));
      }
      t.pack();  // rows whose texts were emptied go now
      t.close();
      return true;
    } catch (const table::TableBusy&) {
      // Asked on the main screen's bottom row, whatever window is active.
      const int active = app.scr.active_window();
      // The main screen is made active for the question only; the window that was active comes
      // back before the answer is looked at.
      app.scr.activate(0);
      krevmsg(app, "*Help is in use by another copy of Krev.  ^Try again  or  ~Esc to drop the change");
      if (active != 0 && app.scr.window(active)) app.scr.activate(active);
      // The choice is read from m_opt. Only "T" goes round the loop for another attempt; otherwise
      // the edited text is given up. Errors other than a busy table are not caught here and reach
      // kr_help1.
      if (app.vars.text("m_opt") != "T") return false;
    }
  }
}

// The maintainer's editing of the situation's own text.
void edit_situation(App& app, table::Table& t, const HelpSituation& sit) {
  // Unlike the reading path, this seeks at once with the prompt added, so the row for exactly this
  // prompt is edited. A cross reference is not followed either: its "#" line is itself the text
  // being edited.
  std::string key = sit.key();
  if (!sit.single) key += pad(sit.prompt, 6);
  std::optional<uint32_t> recno = find_row(t, key);
  HelpRow row;
  if (recno) {
    row = read_row(t);
  } else {
    row.top = 2;
    row.left = 2;
    row.height = 22;
    row.width = 75;
  }
  screen::WindowSpec s = help_window_spec(row, app.scr.main_rows(), app.scr.main_cols());
  std::vector<std::string> lines = text_lines(row.text);
  // The title ends in the "#MODULE, FIELD" form that parse_cross_reference reads, so it shows what
  // to write in another text to refer to this one.
  const std::string title = " Help " + std::string(10, ' ') + "<Esc>  e^Xit" + std::string(5, ' ') +
                            "#" + (recno ? row.proc : sit.module) + ", " + (recno ? row.vari : sit.field);
  // Leaving the editor without saving ends here, before the table is closed or written.
  if (!edit_lines(app, lines, title, inner_rows(s), inner_cols(s), 100)) return;
  std::string text;
  // Lines are joined by CR LF with none after the last, and blanks at line ends are dropped.
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + rtrim(lines[i]);
  row.text = text;
  // The situation's key, which a new row receives here.
  row.proc = sit.module;
  row.vari = sit.field;
  row.menu = sit.menu ? "MENU_TO" : "";
  row.window = sit.window;
  row.value = sit.prompt;
  // Marks menu rows as having a text for each prompt, which makes kr_help1 seek a second time with
  // the prompt added.
  row.per_prompt = sit.menu;
  write_exclusive(app, recno.value_or(0), row);
}

}  // namespace

// The key without its prompt: 40 characters, or just the 10 of the module for a single one. For a
// menu the field part is ten blanks and "MENU_TO" follows. Callers add the prompt, padded to 6,
// when they want one exact row.
std::string HelpSituation::key() const {
  if (single) return pad(module, 10);
  return pad(module, 10) + pad(field, 10) + pad(menu ? "MENU_TO" : "", 10) + pad(window, 10);
}

HelpSituation help_situation(const App& app, const std::string& lpara, const std::string& prompt) {
  // Modules that are passed over when looking for the one the help belongs to. Names are compared
  // in small letters, so new entries must be written that way.
  static const char* const kPassed[] = {"kr_read", "kr_help1", "kr_ink", "kr_mnu", "krevmsg", "kr_brow2"};
  HelpSituation s;
  // Searches from the end of the list: with "orders" followed by "kr_read" the module is ORDERS.
  // If only passed-over names are there, the module stays empty.
  for (auto it = app.modules.rbegin(); it != app.modules.rend(); ++it) {
    std::string m = os::lower(*it);
    if (std::none_of(std::begin(kPassed), std::end(kPassed), [&](const char* p) { return m == p; })) {
      s.module = os::upper(*it);
      break;
    }
  }
  // The field being edited comes first, then the word given by the caller. Only when both are
  // blank is it a menu situation, so these lines must run before the menu flag is set.
  s.field = os::upper(trim(app.field_name));
  if (s.field.empty()) s.field = os::upper(trim(lpara));
  s.menu = s.field.empty();
  if (s.menu) s.prompt = prompt.empty() ? "00MT00" : prompt;
  if (int id = app.scr.active_window(); id != 0)
    if (const screen::WindowSpec* w = app.scr.window(id)) s.window = os::upper(trim(w->name));
  // These two modules have one text whatever the field, window or prompt, so their key is the
  // module alone and the prompt is emptied.
  s.single = s.module == "KR_CALCR" || s.module == "KR_CALDR";
  if (s.single) s.prompt.clear();
  return s;
}

// Reads a text such as "#orders, city" as module ORDERS and field CITY; without a comma the field
// is empty. Only the first line counts. An ordinary help text must not begin with "#" and a word,
// as it would be taken for a reference. The outputs may have been changed even when the answer is
// false.
bool parse_cross_reference(const std::string& text, std::string& module, std::string& field) {
  std::string t = trim(text);
  if (t.empty() || t[0] != '#') return false;
  std::string rest = t.substr(1);
  size_t nl = rest.find_first_of("\r\n");
  if (nl != std::string::npos) rest.resize(nl);
  size_t comma = rest.find(',');
  module = os::upper(trim(rest.substr(0, comma)));
  field = comma == std::string::npos ? "" : os::upper(trim(rest.substr(comma + 1)));
  return !module.empty();
}

void kr_help1(App& app, const std::string& lpara, const std::string& prompt) {
  // Help asked for while help is already running only rings the bell, so help windows do not pile
  // up.
  if (running(app, "kr_help1")) {
    ring_bell(app);
    return;
  }
  const HelpSituation sit = help_situation(app, lpara, prompt);
  const bool viewer = running(app, "kr_view");
  // Stands outside the try so that it is still in force while the catch below shows its message;
  // F1 pressed there rings instead of starting help again.
  HelpScope scope(app);
  try {
    if (viewer) {
      viewer_key_list(app);
      return;
    }
    table::Table& t = help_table(app);
    if (maintainer_mode(app)) {
      edit_situation(app, t, sit);
      return;
    }
    // The first seek leaves the prompt out, so a menu finds the first of its rows. That row's flag
    // then tells whether its text serves the whole menu or the prompt's own row must be sought.
    std::optional<uint32_t> recno = find_row(t, sit.key());
    if (!recno) return no_help(app);
    HelpRow row = read_row(t);
    std::string module, field;
    if (parse_cross_reference(row.text, module, field)) {
      // The target is the first row for that module and field, whatever its window. References are
      // followed once: a target whose text again begins with "#" is shown as it stands, so two
      // texts that name each other cannot loop.
      recno = find_row(t, pad(module, 10) + pad(field, 10));
      if (!recno) return no_help(app);
      row = read_row(t);
    } else if (row.per_prompt && !sit.single) {
      // Seeks the full key of 46 characters, 40 and the prompt's 6. A prompt without a row of its
      // own gets the no-help message, not the first row's text.
      recno = find_row(t, sit.key() + pad(sit.prompt, 6));
      if (!recno) return no_help(app);
      row = read_row(t);
    }
    if (trim(rtrim(row.text)).empty()) return no_help(app);
    // recno is by now the row that was shown, so after a cross reference the new geometry goes to
    // the target row and holds for other texts that refer to it.
    if (std::optional<HelpRow> g = show_row(app, row)) {
      // Only the geometry changes; the key fields keep their values.
      t.go_to(*recno);
      if (!t.eof())
        t.replace({{"h_ul_rr", Value(g->top)}, {"h_ul_cc", Value(g->left)},
                   {"h_lr_rr", Value(g->height)}, {"h_lr_cc", Value(g->width)}});
    }
  } catch (const std::exception& e) {
    // Only run-time errors become a message; other exceptions go on to the caller once the scope
    // has put the keys and cursor back.
    if (!is_run_time_error(e)) throw;
    kr_pop_e(app, std::string("Help cannot be shown: ") + e.what());
  }
}

void install_help_key(App& app) {
  app.show_help = [](App& a) { kr_help1(a); };
}

// Replaces the help routine while the object lives, so that kr_help1 uses the word when no field
// is being edited. The former routine is kept, so contexts may nest, provided they end in the
// reverse order.
HelpContext::HelpContext(App& app, std::string word) : app_(app), before_(app.show_help) {
  app.show_help = [word = std::move(word)](App& a) { kr_help1(a, word); };
}

HelpContext::~HelpContext() { app_.show_help = before_; }

// Reads entries that start with a line such as "@@ module=orders field=city at=5,10,10,40",
// followed by the lines of the text. Lines starting with "%%" are skipped, even within a text, and
// so is anything before the first entry. A malformed entry line throws with its line number.
std::vector<HelpRow> parse_help_texts(const std::string& text) {
  std::vector<HelpRow> rows;
  HelpRow* cur = nullptr;
  std::vector<std::string> body;
  // Gives the collected lines to the entry before, without empty lines at the end. It has to run
  // before rows grows, because growing may move the rows and leave cur pointing at old memory.
  auto finish = [&] {
    if (!cur) return;
    while (!body.empty() && rtrim(body.back()).empty()) body.pop_back();
    std::string t;
    for (size_t i = 0; i < body.size(); ++i) t += (i ? "\r\n" : "") + rtrim(body[i]);
    cur->text = t;
    body.clear();
  };
  int lineno = 0;
  for (const std::string& line : text_lines(text)) {
    ++lineno;
    if (line.rfind("%%", 0) == 0) continue;
    if (line.rfind("@@", 0) != 0) {
      if (cur) body.push_back(line);
      continue;
    }
    finish();
    rows.emplace_back();
    cur = &rows.back();
    std::istringstream words(line.substr(2));
    std::string w;
    bool have_module = false, menu = false;
    std::string prompt;
    auto fail = [&](const std::string& why) {
      throw std::invalid_argument("help texts line " + std::to_string(lineno) + ": " + why);
    };
    while (words >> w) {
      size_t eq = w.find('=');
      std::string name = os::lower(w.substr(0, eq));
      std::string value = eq == std::string::npos ? "" : w.substr(eq + 1);
      // Checked for names and unknown words alike, so nothing longer than a key column gets in.
      // Only at= is exempt, since four numbers may well need more than 10 characters.
      if (name != "at" && value.size() > 10) fail("\"" + value + "\" is longer than 10 characters");
      if (name == "module") {
        cur->proc = os::upper(value);
        have_module = !value.empty();
      } else if (name == "field") {
        cur->vari = os::upper(value);
      } else if (name == "window") {
        cur->window = os::upper(value);
      } else if (name == "menu" && eq == std::string::npos) {
        menu = true;
      } else if (name == "prompt") {
        if (value.size() > 6) fail("a prompt value has at most 6 characters");
        prompt = value;
      } else if (name == "at") {
        double g[4];
        char c1, c2, c3;
        std::istringstream in(value);
        // The four numbers must be joined by commas without blanks, because the line was already
        // split at blanks. "5,10,10,40" means top 5, left 10, height 10 and width 40.
        if (!(in >> g[0] >> c1 >> g[1] >> c2 >> g[2] >> c3 >> g[3]) || c1 != ',' || c2 != ',' || c3 != ',')
          fail("at= takes top,left,height,width");
        cur->top = g[0];
        cur->left = g[1];
        cur->height = g[2];
        cur->width = g[3];
      } else {
        fail("unknown word \"" + w + "\"");
      }
    }
    // Tested after the last word, so the words of an entry may come in any order.
    if (!have_module) fail("an entry needs module=");
    if (menu) {
      if (!cur->vari.empty()) fail("a menu entry has no field");
      cur->menu = "MENU_TO";
      // The same default as in help_situation, so an entry without prompt= is found when help is
      // asked for from a menu without a prompt value.
      cur->value = prompt.empty() ? "00MT00" : prompt;
      cur->per_prompt = true;
    }
  }
  // The last entry has no "@@" line after it to finish it.
  finish();
  return rows;
}

void create_help_table(const fs::path& home, const std::vector<HelpRow>& rows) {
  const fs::path dbf = home / "kr_help.dbf";
  table::DbfFile::create(dbf, help_structure());
  table::Table t(dbf, true, "Help");
  for (const HelpRow& r : rows) t.append(row_values(r));
  // The index is built after the rows are in, so it covers them from the start.
  t.index_on(kHelpKeyExpr, home / "kr_help.idx");
  t.close();
}

void install_help(const fs::path& home, const fs::path& data_dir) {
  // An existing table is refused, as it may hold edited texts and stored window positions that a
  // new one would lose.
  if (os::find_nocase(home, "kr_help.dbf"))
    throw os::FileError("The help table " + (home / "kr_help.dbf").string() + " exists already.");
  std::error_code ec;
  fs::path dir = fs::is_directory(data_dir / "help", ec) ? data_dir / "help" : data_dir;
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
  // A directory that cannot be opened gives an empty loop and sets ec, so the test can wait until
  // after it.
  if (ec) throw os::FileError("Cannot read the help texts in " + dir.string() + ": " + ec.message());
  // Directories are listed in no fixed order; sorting puts the rows into the table in the same
  // order on each installation.
  std::sort(files.begin(), files.end());
  std::vector<HelpRow> rows;
  for (const fs::path& f : files) {
    std::vector<HelpRow> more;
    try {
      more = parse_help_texts(os::read_file(f));
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument(f.filename().string() + ": " + e.what());
    }
    rows.insert(rows.end(), more.begin(), more.end());
  }
  // Comes after the last file has been parsed, so a mistake in one of them stops the installation
  // before a table exists.
  create_help_table(home, rows);
}

}  // namespace krev::ui
