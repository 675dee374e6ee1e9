#include "shell/main_menu.h"

#include "output/print_files.h"

#include <exception>
#include <optional>

#include "names/na_table.h"
#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/screen/memory_backend.h"
#include "platform/table/table.h"
#include "platform/value/mem_file.h"
#include "shell/exit_screens.h"
#include "shell/settings.h"
#include "ui/colours.h"
#include "platform/value/date_forms.h"
#include "dates/dates_screen.h"
#include "ui/draw.h"
#include "ui/error_handler.h"
#include "ui/menu.h"
#include "ui/quit.h"
#include "ui/stacks.h"
#include "ui/tables.h"

namespace krev::shell {

namespace {

constexpr char kBlock = '\xDB';

// The product's name in full blocks: seven rows of 34 columns ("#" a block).
constexpr const char* kBanner[7] = {
    "##   ##  ######   #######  ##   ##",
    "##  ##   ##   ##  ##       ##   ##",
    "## ##    ##   ##  ##       ##   ##",
    "####     ######   ######   ##   ##",
    "## ##    ## ##    ##        ## ## ",
    "##  ##   ##  ##   ##         ###  ",
    "##   ##  ##   ##  #######     #   ",
};
constexpr int kBannerCol = 8;
constexpr int kBoxLeft = 50, kBoxRight = 62;  // the version box, rows 2 to 8

// The menu rows and the column of their items; ATTENTION arrows stand at column 5.
constexpr int kItemCol = 24;
constexpr int kDatesRow = 12;
constexpr int kReindexRow = 19;
const std::string kAttention = std::string("ATTENTION ") + std::string(6, '\xC4') + ">";

struct MenuItem {
  int row;
  const char* text;
};
constexpr MenuItem kItems[] = {
    {11, "C  Cen-&-Flags/Email/Name/Phone/Mcode/Pcode"},
    {12, "D  Dates"},
    {13, "E  Extract/print/write/view/change"},
    {14, "F  File-browsing"},
    {15, "H  Housekeeping"},
    {17, "I  Importing/Exporting"},
    {18, "N  Names & Addresses (N&As)"},
    {19, "R  Reindex/check; last run "},
    {20, "T  Transactions, Payments-&-Rates"},
    {21, "W  Website Add/Mod/Subscribe/Bounce/Payments"},
};

std::string trim_left(std::string s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? std::string() : s.substr(i);
}

// Day number of a setting holding a date text (or a date value); 0 when it holds neither.
int64_t day_of(const Vars& vars, const std::string& name) { return kr_dayno(vars, vars.get(name)); }

// The settings save; a settings file that cannot be written ends the program in order.
void save_or_quit(ui::App& app) {
  try {
    krev09a(app);
  } catch (const MemFileError& e) {
    ui::kr_qt(app, std::string("The settings cannot be saved.//") + e.what(), 1);
  }
}

// Both settings files read again (the global file afresh, the folder file adding); a file that
// cannot be read ends the program in order.
void reread_or_quit(ui::App& app) {
  try {
    read_folder_settings(app);
  } catch (const MemFileError& e) {
    ui::kr_qt(app, std::string("The settings cannot be read.//") + e.what(), 1);
  }
}

// 1. Settings recovery: after a settings save nothing is left in memory.
void recover_settings(ui::App& app) {
  if (app.vars.has("m_yymd")) return;
  Value prv = app.vars.get("m_prv_choice");
  app.vars.release_all();
  reread_or_quit(app);
  if (prv.defined()) app.vars.set("m_prv_choice", prv);
}

// 2. Reset to the known state of the menu.
void reset(ui::App& app) {
  app.tables.set_exclusive_default(true);
  app.slots.set<output::PrintJob>(nullptr);
  app.scr.set_device(screen::Screen::Device::screen);
  while (app.scr.active_window() != 0) app.scr.close_window(app.scr.active_window());
  if (app.vars.text("m_prv_choice") != "N") ui::kr_clear(app);
  ui::kr_close(app);
  bind_global_keys(app);
  app.kb.arm_escape(true);
  ui::screen_stack_reset(app);
  app.vars.set("m_prv_msg", std::string());
  ui::env_stack_clear(app);
  app.vars.release_if([](const std::string& n) { return !is_setting(n); });
  declare_scratch_variables(app.vars);
}

// 3. The dates follow the system date when it has changed since they were set.
void follow_date_change(ui::App& app, Date today) {
  const Value& d = app.vars.get("m_date");
  if (d.is_date() && d.date() == today) return;
  app.vars.set("m_date", today);
  dates::dates_screen(app, app.vars.text("m_autoda") == "Y" ? "NoAsk" : "Ask", today);
}

// The message box of the ":?:" test: a window with the information mark and an OK button, left
// with Enter, the space bar, Esc, O or a click.
void flags_message_box(ui::App& app) {
  const std::string text = "You really need to deal with N&As which have :?: in flags.    ";
  std::vector<std::string> lines = ui::wrap_text(text, 40);
  screen::WindowSpec desc;
  desc.top = 8;
  desc.left = 14;
  desc.bottom = 8 + 4 + static_cast<int>(lines.size());
  desc.right = 65;
  desc.title = "Flags with :?:";
  desc.border = screen::Border::double_;
  desc.shadow = true;
  desc.attr = ui::colours::hdg(app);
  int previous = app.scr.active_window();
  int win = app.scr.open_window(desc);
  app.scr.say(1, 2, " i ", ui::colours::inv(app));
  for (size_t i = 0; i < lines.size(); ++i) app.scr.say(1 + static_cast<int>(i), 7, lines[i], ui::colours::hdg(app));
  app.scr.say(2 + static_cast<int>(lines.size()), 21, "[  OK  ]", ui::colours::inv(app));
  ui::ring_bell(app);
  bool cursor = app.scr.cursor_shown();
  app.scr.show_cursor(false);
  for (;;) {
    std::optional<keys::Key> k = app.kb.read(0, false);
    if (!k) continue;
    int c = k->code;
    if (c == keys::kEnter || c == ' ' || c == keys::kEsc || c == keys::kClick || c == 'o' || c == 'O') break;
  }
  app.scr.show_cursor(cursor);
  app.scr.close_window(win);
  if (previous != 0 && app.scr.window(previous)) app.scr.activate(previous);
}

// Whether the N&A table (selected, open) has a record whose flags hold ":?:".
bool any_flagged(table::Table& t) {
  t.set_filter("");
  t.set_hide_deleted(false);
  t.set_order(0);
  for (t.go_top(); !t.eof(); t.skip()) {
    Value v = t.get("flags");
    if (v.is_text() && v.text().find(":?:") != std::string::npos) return true;
  }
  return false;
}

// Leaving with X or Esc.
void leave(ui::App& app) {
  if (os::find_nocase(app.cwd, "tempflg.dbf")) ui::kr_fdel(app, "tempflg");
  ui::kr_clear(app);
  kr_150(app);
  save_or_quit(app);
}

}  // namespace

void bind_global_keys(ui::App& app) {
  app.kb.bind(keys::kF1, [&app] {
    if (app.show_help) app.show_help(app);
  });
  app.kb.bind(keys::kF2, [&app] {
    if (app.f2_dispatcher) app.f2_dispatcher(app);
  });
}

std::string main_menu_line() {
  std::string m = "^";
  m += ui::glyph::kLeft;
  m += "^";
  m += ui::glyph::kDown;
  m += "^";
  m += ui::glyph::kUp;
  m += "^";
  m += ui::glyph::kRight;
  m += "  ^C ^D ^E ^F ^H ^I ~N ^R ^T ^W  e^Xit";
  return m;
}

void declare_scratch_variables(Vars& vars) {
  for (const char* n : {"gink", "dot", "gprinted", "ghll", "gok", "glast"}) vars.set(n, false);
  vars.set("gopt", "1");
  Array block = Array::two(15, 2);
  for (Value& v : block.items) v = false;
  vars.set("gn_a", block);
  names::declare_na_buffer(vars);
}

void draw_main_menu(ui::App& app, Date system_date) {
  const Vars& v = app.vars;
  const screen::Attr nor = ui::colours::nor(app), fls = ui::colours::fls(app), hdg = ui::colours::hdg(app);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, kMainMenuTitle);

  // The banner and the version box.
  for (int r = 0; r < 7; ++r) {
    std::string line = kBanner[r];
    for (char& ch : line)
      if (ch == '#') ch = kBlock;
    app.scr.say(2 + r, kBannerCol, line, hdg);
  }
  const int inner = kBoxRight - kBoxLeft - 1;
  app.scr.say(2, kBoxLeft, std::string(static_cast<size_t>(inner + 2), '\xDC'), hdg);
  app.scr.say(8, kBoxLeft, std::string(static_cast<size_t>(inner + 2), '\xDF'), hdg);
  for (int r = 3; r <= 7; ++r) {
    app.scr.say(r, kBoxLeft, std::string(1, kBlock), hdg);
    app.scr.say(r, kBoxRight, std::string(1, kBlock), hdg);
  }
  app.scr.say(3, kBoxLeft + 2, "Vers " + trim_left(v.text("m_ver")), hdg);
  app.scr.say(4, kBoxLeft + 1, std::string(static_cast<size_t>(inner), '\xC4'), hdg);
  app.scr.say(5, kBoxLeft + 2, "F1 Help", hdg);
  app.scr.say(6, kBoxLeft + 2, "F2 LookUp", hdg);

  // The items.
  for (const MenuItem& it : kItems) app.scr.say(it.row, kItemCol, it.text, nor);
  const std::string rein = v.text("m_rein_dmy");
  const int rein_col = kItemCol + static_cast<int>(std::string(kItems[7].text).size());
  app.scr.say(kReindexRow, rein_col, rein, nor);

  // The warnings.
  const int64_t w = day_of(v, "m_yymd"), s = day_of(v, "m_sta_yymd"), t = kr_dayno(v, Value(system_date));
  if (v.text("m_autoda") == "N") {
    int col = kItemCol + 8;  // directly after "D  Dates"
    bool attention = false;
    const int64_t ahead = s - w;
    const std::string stat = " stat=" + v.text("m_sta_dmmy");
    if (ahead >= 1 && ahead <= 31) {
      app.scr.say(kDatesRow, col, stat, nor);
      col += static_cast<int>(stat.size());
    } else if (ahead < 0 || ahead > 31) {
      app.scr.say(kDatesRow, col, stat, fls);
      col += static_cast<int>(stat.size());
      attention = true;
    }
    if (t != w) {
      app.scr.say(kDatesRow, col, " Windows=" + kr_dmmmy(v, Value(system_date)), fls);
      attention = true;
    }
    if (attention) app.scr.say(kDatesRow, 5, kAttention, fls);
  }
  if (w - day_of(v, "m_rein_dmy") > 14) {
    app.scr.say(kReindexRow, rein_col, rein, fls);
    app.scr.say(kReindexRow, 5, kAttention, fls);
  }
}

void flags_test(ui::App& app) {
  bool flagged = false;
  {
    int area = app.tables.selected();
    app.tables.select(0);
    ui::kr_use(app, "krevN&A alias Na", "");
    if (table::Table* t = app.tables.current()) flagged = any_flagged(*t);
    ui::kr_close(app, "Na");
    app.tables.select(area);
  }
  if (app.kb.pending()) {
    std::optional<keys::Key> k = app.kb.read(0, false);
    if (k && k->code == 'R') {
      app.kb.type_front("R");
      return;
    }
  }
  if (flagged) flags_message_box(app);
}

void main_menu(ui::App& app) { main_menu(app, areas(), [] { return Date::today(); }); }

void main_menu(ui::App& app, const std::vector<Area>& table, const Today& today) {
  ui::ModuleScope scope(app, "krev");
  for (;;) {
    try {
      recover_settings(app);
      reset(app);
      follow_date_change(app, today());

      std::string choice;
      const int last = app.kb.last_key();
      if (last == keys::kLeft || last == keys::kRight) {
        choice = app.vars.text("m_prv_choice") == "N" ? "T" : "N";
      } else {
        draw_main_menu(app, today());
        flags_test(app);
        ui::krevmsg(app, main_menu_line());
        choice = app.vars.text("m_opt");
        if (app.kb.last_key() == keys::kEsc) choice = "X";
      }
      app.vars.set("m_choice", choice);
      if (choice == std::string(1, ui::glyph::kLeft) || choice == std::string(1, ui::glyph::kRight)) choice = "T";
      if (choice == std::string(1, ui::glyph::kUp) || choice == std::string(1, ui::glyph::kDown)) choice = "N";

      if (choice == "X") {
        leave(app);
        app.kb.arm_escape(false);
        return;
      }
      const Area* area = find_area(table, choice.empty() ? 0 : choice[0]);
      if (!area) continue;
      run_area(app, *area);
      app.vars.set("m_prv_choice", std::string(1, area->key));
      if (area->key == 'H') {
        save_or_quit(app);
        reread_or_quit(app);
      }
    } catch (const ui::GoToMainMenu&) {
      // The error or Escape handler abandoned the area: the next pass rebuilds everything.
    } catch (const ui::ProgramEnd&) {
      throw;
    } catch (const screen::ScriptEnded&) {
      throw;  // the tests' key script has run out
    } catch (const std::exception& e) {
      // A run-time error that no step of the area guarded: the error window, then the menu.
      try {
        ui::kr_err(app, e, "", 0);
      } catch (const ui::GoToMainMenu&) {
      }
    }
  }
}

}  // namespace krev::shell
