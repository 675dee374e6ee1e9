/*
 * Keeps two stacks that let a routine save the user's surroundings and give them back. The screen
 * stack holds its images in an App slot and its counter, flags and menu lines in app.vars, with
 * m_sctr deciding which entry is used. The environment stack has no counter: the level is worked
 * out from the files present, and a save pushes the key bindings that the matching restore pops.
 * Error paths rely on kr_qt throwing, so the code after such a call is not reached.
 */
#include "ui/stacks.h"

#include <memory>
#include <vector>

#include "platform/os/files.h"
#include "platform/settings/mem_file.h"
#include "platform/table/errors.h"
#include "platform/value/text.h"
#include "ui/quit.h"

namespace krev::ui {

namespace {

constexpr int kScreens = 5;
constexpr int kLevels = 9;

// An empty argument gives the fallback: '?' makes it an unknown action for kr_ssave, 'S' makes it
// a save for kr_esave.
char action(const std::string& lact, char fallback) {
  return lact.empty() ? fallback : ascii_upper(lact[0]);
}

// The images of the screen stack, entry 1 the oldest; empty entries are null. Kept for the run
// in the App's slots.
struct SavedScreens {
  std::vector<std::shared_ptr<const screen::Image>> images;
};

// Made on first use. The reference stays good after the local pointer goes because the slot holds
// its own share.
std::vector<std::shared_ptr<const screen::Image>>& saved_screens(App& app) {
  std::shared_ptr<SavedScreens> s = app.slots.get<SavedScreens>();
  if (!s) {
    s = std::make_shared<SavedScreens>();
    app.slots.set(s);
  }
  return s->images;
}

// The screen stack's arrays, made when a caller has not declared them.
void ensure_screen_arrays(App& app) {
  for (const char* name : {"m_ssave", "m_smenu"}) {
    const Value& v = app.vars.get(name);
    // A short or missing array is replaced whole, losing its entries; the image list below is only
    // lengthened, with nulls.
    if (!v.is_array() || v.array().size() < kScreens) app.vars.set(name, Array::one(kScreens));
  }
  if (saved_screens(app).size() < kScreens) saved_screens(app).resize(kScreens);
}

const char* on_off(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

void screen_stack_reset(App& app) {
  app.vars.set("m_sctr", 0);
  app.vars.set("m_ssave", Array::one(kScreens));
  app.vars.set("m_smenu", Array::one(kScreens));
  saved_screens(app).assign(kScreens, nullptr);
}

void kr_ssave(App& app, const std::string& lact) {
  const int n = static_cast<int>(app.vars.number("m_sctr", 0));
  const char a = action(lact, '?');
  if (a == 'S' && n >= 0 && n < kScreens) {
    ensure_screen_arrays(app);
    // Entries count from 1 in app.vars but from 0 in the vector: with two saved, k is 3 and the
    // image goes to index 2.
    const int k = n + 1;
    app.vars.set("m_sctr", k);
    saved_screens(app)[k - 1] = app.scr.save_image();
    app.vars.set_elem("m_ssave", k, Value(true));
    Value menu = app.vars.get("m_cmenu");
    app.vars.set_elem("m_smenu", k, menu.defined() ? menu : Value(""));
    return;
  }
  if (a == 'R' && n >= 1 && n <= kScreens) {
    ensure_screen_arrays(app);
    app.vars.set("m_cmenu", app.vars.elem("m_smenu", n));
    // Without an image the picture is left alone, yet the menu line and the counter still go back.
    if (saved_screens(app)[n - 1]) app.scr.restore_image(saved_screens(app)[n - 1]);
    saved_screens(app)[n - 1] = nullptr;
    app.vars.set_elem("m_ssave", n, Value(false));
    app.vars.set_elem("m_smenu", n, Value(false));
    app.vars.set("m_sctr", n - 1);
    return;
  }
  // Reached by S at n = 5, R at n above 5 or an unknown letter; with n at zero or below the call
  // just returns.
  if (n > 0) kr_qt(app, kScreenStackError);
}

std::filesystem::path env_file(const App& app, int n) {
  return app.path("kr_esv" + std::to_string(n) + ".mem");
}

int env_level(const App& app) {
  std::error_code ec;
  // Searched from the top, so a gap does not matter: with files 1 and 3 the level is 3 and the
  // next save writes 4.
  for (int n = kLevels; n >= 1; --n)
    if (std::filesystem::exists(env_file(app, n), ec)) return n;
  return 0;
}

void kr_esave(App& app, const std::string& lact) {
  const char a = action(lact, 'S');
  const int level = env_level(app);
  if (a == 'S') {
    if (level >= kLevels) kr_qt(app, kEnvStackError);
    table::WorkAreas& t = app.tables;
    const bool open = t.current() != nullptr;
    // 0 stands for no table or a position past the end; the restore turns it into go_past_end().
    const long recno = open && !t.eof() && t.recno() <= t.reccount() ? t.recno() : 0;
    Vars env;
    env.set("sv_area", open ? t.selected() : 0);
    env.set("sv_excl", on_off(t.exclusive_default()));
    env.set("sv_path", on_off(false));  // file names are never reported with full paths
    env.set("sv_order", std::to_string(open ? t.order() : 0));
    env.set("sv_filter", open ? t.filter() : std::string());
    env.set("sv_recno", recno);
    env.set("sv_esc", on_off(app.kb.escape_armed()));
    env.set("sv_dvc", app.scr.device() == screen::Screen::Device::print ? "PRINT" : "SCREEN");
    env.set("sv_crsr", on_off(app.scr.cursor_shown()));
    try {
      mem_save(env_file(app, level + 1), env);
    } catch (const MemFileError&) {
      kr_qt(app, kEnvStackError);
    }
    // Pushed only once the file is written, so files and binding levels grow together.
    app.kb.push_bindings();
    return;
  }
  if (a != 'R' || level == 0) kr_qt(app, kEnvStackError);

  const std::filesystem::path file = env_file(app, level);
  Vars env;
  try {
    // Read into a local set before anything is changed, so a damaged file ends the program with
    // the settings still untouched.
    mem_restore(file, env);
  } catch (const MemFileError&) {
    kr_qt(app, kEnvStackError);
  }
  table::WorkAreas& t = app.tables;
  // The area comes first: order, filter and record below apply to the selected table.
  t.select(static_cast<int>(env.number("sv_area", 0)));
  t.set_exclusive_default(env.text("sv_excl") != "OFF");
  app.kb.arm_escape(env.text("sv_esc") == "ON");
  // A table found damaged is left where it stands: the error being handled says so already.
  if (t.current()) try {
    int order = 0;
    try {
      order = std::stoi(env.text("sv_order", "0"));
    } catch (...) {
      order = 0;
    }
    t.set_order(order);
    t.set_filter(env.text("sv_filter"));
    const long recno = static_cast<long>(env.number("sv_recno", 0));
    // A record beyond the present count, such as 5 when a pack has left 2, also goes past the end.
    if (recno <= 0 || recno > t.reccount()) t.go_past_end();
    else t.go_to(recno);
  } catch (const table::TableError&) {
  }
  app.scr.set_device(env.text("sv_dvc") == "PRINT" ? screen::Screen::Device::print
                                                    : screen::Screen::Device::screen);
  app.scr.show_cursor(env.text("sv_crsr") == "ON");
  app.kb.pop_bindings();
  try {
    // Removing the file is what lowers the level, so a failure here cannot be ignored: the next
    // restore would read the same level again.
    os::remove_file(file);
  } catch (const os::FileError&) {
    kr_qt(app, kEnvStackError);
  }
}

void env_stack_clear(App& app) {
  for (int n = 1; n <= kLevels; ++n) {
    try {
      // A file that cannot be removed does not stop the others from being tried.
      os::remove_file(env_file(app, n));
    } catch (const os::FileError&) {
    }
  }
}

}  // namespace krev::ui
