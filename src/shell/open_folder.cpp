#include "shell/open_folder.h"

#include <cctype>
#include <system_error>

#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/settings/mem_file.h"
#include "reference/home_index.h"
#include "reference/krevfx1_reindex.h"
#include "shell/install_merges.h"
#include "shell/upgrades.h"
#include "shell/hooks.h"
#include "shell/main_menu.h"
#include "shell/settings.h"
#include "output/catalogue.h"
#include "ui/colours.h"
#include "platform/value/date_forms.h"
#include "dates/dates_screen.h"
#include "ui/draw.h"
#include "ui/error_handler.h"
#include "ui/menu.h"
#include "ui/quit.h"
#include "ui/stacks.h"
#include "dates/summertime.h"
#include "interchange/import_work.h"
#include "ui/tables.h"

namespace krev::shell {

namespace {

// The version of this release, set at every open.
constexpr const char* kVersion = "14.4";
constexpr const char* kVersionDate = "22jan14";

// The double-line frame of the notices.
const std::string kDoubleFrame = "\xC9\xCD\xBB\xBA\xBC\xCD\xC8\xBA";

// The printer characters of the screens' box-drawing and arrow glyphs.
const std::string kPrinterGlyphs = "\xC4\xB3\xDA\xC2\xBF\xC3\xC5\xB4\xC0\xC1\xD9\xAE\x55\xEF\xAF";
// The five accented letters in code page 437 and in Windows-1252.
const std::string kAccentsDos = "\x82\x99\xA5\xA4\x90";
const std::string kAccentsWin = "\xE9\xD6\xD1\xF1\xC9";

// A folder name that names one folder directly under the home folder.
bool plain_name(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (char c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
  return true;
}

// The bottom-row refusal with the bell, waiting for any key.
void refuse(ui::App& app, const std::string& text) { ui::kr_mnu(app, 24, 0, "Y", "0", text, 0); }

// A box of LINES in the double frame, centred, on a cleared screen.
void notice(ui::App& app, const std::vector<std::string>& lines) {
  ui::kr_clear(app);
  size_t width = 0;
  for (const auto& l : lines) width = std::max(width, l.size());
  const int w = static_cast<int>(width) + 6, h = static_cast<int>(lines.size()) + 2;
  const int top = (25 - h) / 2 - 1, left = (80 - w) / 2;
  ui::kr_box(app, top, left, top + h - 1, left + w - 1, kDoubleFrame);
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    app.scr.say(top + 1 + static_cast<int>(i), left + (w - static_cast<int>(l.size())) / 2, l,
                ui::colours::hdg(app));
  }
}

// Upgrade mode: the catalogue index of the home folder is missing.
bool upgrade_mode(const ui::App& app) {
  std::error_code ec;
  return !fs::exists(output::catalogue_index_path(app.home), ec);
}

// The home index rebuild of upgrade mode; the structure upgrades and the installation merges
// are in upgrades.h and install_merges.h.
void rebuild_home_indexes(ui::App& app) {
  // Every home index (krevfx2); the catalogue's ends upgrade mode.
  reference::HomeIndexResult r = reference::krevfx2(app);
  for (const std::string& f : r.failed) ui::kr_pop_e(app, "A home index cannot be rebuilt: " + f);
  try {
    output::ensure_catalogue(app.home);
  } catch (const std::exception& e) {
    ui::kr_pop_e(app, std::string("The catalogue index cannot be rebuilt: ") + e.what());
  }
}

// A folder that has never had a unique id starts at AA000, and the tally's "  ?" row gets its
// description.
void first_unique_id(ui::App& app) {
  if (app.vars.has("m_unq_id")) return;
  app.vars.set("m_unq_id", "AA000");
  if (!os::find_nocase(app.cwd, "krevcf.dbf")) return;
  int area = app.tables.selected();
  app.tables.select(0);
  try {
    table::Table& t = ui::open_direct(app, "krevcf index krevcf alias Cf", true);
    if (t.seek(Value("  ?")) && t.get("cen_flg").text() == "  ?")
      t.replace("cf_ln1", Value("mcode,greeting,state/pcode ?"));
  } catch (const table::TableError& e) {
    ui::kr_pop_e(app, std::string("The centre-and-flag table cannot be updated: ") + e.what());
  }
  ui::kr_close(app, "Cf");
  app.tables.select(area);
}

void printing_values(ui::App& app) {
  Vars& v = app.vars;
  v.set("m_pr_grf", kPrinterGlyphs);
  if (v.get("m_dashes").is_text() && v.text("m_dashes").size() > 130)
    v.set("m_dashes", v.text("m_dashes").substr(0, 130));
  v.set("m_pr_tmr", 0);
  v.set("m_pr_lmr", 0);
  v.release("m_lab_frx");
  v.release("m_lab_zro");
  if (!v.get("m_lab_lbx").is_text()) v.set("m_lab_lbx", "kr_lab01");
}

// The settings save of the open; a file that cannot be written ends the program in order.
void save_or_quit(ui::App& app) {
  try {
    krev09a(app);
  } catch (const MemFileError& e) {
    ui::kr_qt(app, std::string("The settings cannot be saved.//") + e.what(), 1);
  }
}

// Whether the open can go on in FOLDER: it names a folder under the home folder holding the
// N&A table. Answers the folder's path on disk, or an empty path after the refusal.
fs::path checked_folder(ui::App& app, const std::string& folder) {
  std::optional<fs::path> dir;
  if (plain_name(folder)) dir = os::find_nocase(app.home, folder);
  std::error_code ec;
  if (!dir || !fs::is_directory(*dir, ec) || !os::find_nocase(*dir, "krevN&A.dbf")) {
    refuse(app, folder + " is not a valid krev folder.  Cannot proceed!   <Any key>");
    return {};
  }
  return *dir;
}

}  // namespace

void set_opening_dates(ui::App& app, Date today) {
  Vars& v = app.vars;
  if (v.text("m_autoda") == "Y") {
    dates::dates_screen(app, "NoAsk", today);
    return;
  }
  const int64_t behind = kr_dayno(v, Value(today)) - kr_dayno(v, v.get("m_yymd"));
  if (behind >= 0 && behind <= 3) {
    v.set("m_dmmy", kr_dmmmy(v, Value(today)));
    v.set("m_yymd", today.yyyymmdd());
    v.set("m_dow", today.weekday_name());
    try {
      dates::krevtz3(app);
    } catch (const MemFileError& e) {
      ui::kr_pop_e(app, std::string("The summer-time periods could not be rolled: ") + e.what());
    }
    return;
  }
  dates::dates_screen(app, "Ask", today);
}

void open_folder(ui::App& app, const std::string& folder) {
  open_folder(app, folder, areas(), [] { return Date::today(); });
}

void open_folder(ui::App& app, const std::string& folder, const std::vector<Area>& table,
                 const std::function<Date()>& today) {
  // Open only a folder that holds the N&A table.
  const fs::path dir = checked_folder(app, folder);
  if (dir.empty()) return;

  // Make the folder current and read its settings over the global ones.
  Vars& v = app.vars;
  v.set("m_prvfldr", folder);
  try {
    write_global_file(app);
  } catch (const MemFileError& e) {
    ui::kr_qt(app, std::string("The settings cannot be saved.//") + e.what(), 1);
  }
  app.cwd = dir;
  try {
    read_folder_file_adding(app);
  } catch (const MemFileError&) {
    app.cwd = app.home;
    refuse(app, folder + "'s settings cannot be read.  Cannot proceed!   <Any key>");
    return;
  }
  // The maintainer setting: only the home folder's global file turns it on, never a folder's.
  v.set("m_test", ui::maintainer_mode(app));

  // Bind the global keys and handlers.
  bind_global_keys(app);

  // Record the version.
  v.set("m_ver", kVersion);
  v.set("m_ver_in", kVersionDate);

  // Show the what's-new notice until that document has been read.
  const bool upgrading = upgrade_mode(app);
  if (!v.get("m_wn").is_logical() || upgrading) v.set("m_wn", false);
  if (!v.logical("m_wn")) {
    notice(app, {"Please print, read & reread", "What's new, etc", "in File Browsing section 1B."});
    ui::kr_mnu(app, 24, 0, "Y", "0", " <Any key>", 0);
  }

  // 6 to 21. Upgrades, merges and the values of every open.
  notice(app, {"INITIALIZING, PLEASE WAIT"});
  app.scr.refresh();
  if (upgrading) rebuild_home_indexes(app);
  interchange::settle_pending_import(app.cwd);
  upgrade_folder_tables(app);
  first_unique_id(app);
  add_catalogue_rows_z4(app);
  v.set("m_sc_dos", kAccentsDos);
  v.set("m_sc_win", kAccentsWin);
  ui::screen_stack_reset(app);
  if (!v.get("m_lbl_ax").is_text()) v.set("m_lbl_ax", "2 x 8 ");
  rename_old_postcode_file(app);
  take_in_user_documents(app);
  merge_old_catalogue(app);
  purge_catalogue(app);
  merge_noise_words(app);
  merge_postal_divisions(app);
  merge_time_zones(app);
  printing_values(app);
  ui::kr_fdel(app, "\\krev02\\kr_prn kr_prn kr_prn_n.idx");
  upgrade_catalogue_structure(app);
  // A reindex and check that did not end (stopped by an error, a crash or a killed program)
  // runs again now, so no status it had blanked stays blank.
  if (reference::reindex_pending(app)) reference::krevfx1(app, reindex_hooks());

  // Set the dates, save the settings and run the main menu.
  const Date now = today();
  set_opening_dates(app, now);
  v.set("m_date", now);
  save_or_quit(app);
  v.set("m_prv_choice", "X");
  main_menu(app, table, today);

  // Back to the folder manager.
  ui::kr_close(app);
  app.cwd = app.home;
}

}  // namespace krev::shell
