// The running program: one App holds everything the routines share, and is passed to them by
// reference. There is no other mutable state.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/keys/keys.h"
#include "platform/screen/screen.h"
#include "platform/table/workareas.h"
#include "platform/value/vars.h"

namespace krev {
namespace fs = std::filesystem;
}

namespace krev::ui {

// State that a higher layer or a widget keeps for the whole run (the print file being written,
// the name tables, the screen stack's images), one slot per type: the code that owns the type
// reads and sets its slot, and the App knows nothing of what it holds.
class Slots {
 public:
  template <class T>
  std::shared_ptr<T> get() const {
    auto it = slots_.find(typeid(T));
    return it == slots_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
  }
  template <class T>
  void set(std::shared_ptr<T> value) {
    if (value) slots_[typeid(T)] = std::move(value);
    else slots_.erase(typeid(T));
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> slots_;
};

struct App {
  App(screen::Backend& backend, fs::path home_folder)
      : scr(backend), kb(scr), home(std::move(home_folder)), cwd(home) {}

  screen::Screen scr;
  keys::Keyboard kb;
  Vars vars;                 // settings (m_...), public scratch variables, the record buffer
  table::WorkAreas tables;
  fs::path home;             // the home folder (the folder named krev02)
  fs::path cwd;              // the current folder: the home folder or a data folder

  // The random-number generator, seeded from the clock when the program starts.
  std::mt19937 rng{static_cast<std::mt19937::result_type>(
      std::chrono::system_clock::now().time_since_epoch().count())};

  // The name of the field being edited and the routines now running, innermost last (help
  // keys, error reports and F2 decisions read them).
  std::string field_name;
  std::vector<std::string> modules;

  // The print file that kr_pr1 started (output/print_files.h), the name tables
  // (names/name_tables.h), the images of the screen stack (stacks.h), the pending page key of
  // edit fields (fields.h) and whatever else a layer or a widget keeps for the run.
  Slots slots;

  // Routines of higher layers that the toolkit starts through key bindings or on the way:
  // installed once, by the shell's install_program_hooks (shell/hooks.h), and nowhere else
  // (HelpContext gives F1 a context word for a scope; tests set their own); empty ones do
  // nothing.
  std::function<void(App&)> show_help;       // F1
  std::function<void(App&)> f2_dispatcher;   // F2 where a screen binds it
  std::function<void(App&)> ring_bell;       // the bell (Chimes.wav or the standard beep)
  // The calendar, opened on the date text DMMY; answers the chosen date text (the date it opened
  // on when left with Esc).
  std::function<std::string(App&, const std::string& dmmy)> calendar;
  // The calculator; answers the result handed back when it is left with X (0 for none).
  std::function<double(App&)> calculator;
  // Writes all buffered data of open tables and files to disk.
  std::function<void(App&)> flush_tables;
  // Reindex and check: adopts the stat-date and recomputes every TRAN (the dates screen runs it
  // when the stat-date changed).
  std::function<void(App&)> reindex_and_check;
  // Ends the print file being written, if any, feeding out a started page: Go-to-MainMenu of
  // the error window calls it so that the next report begins on a fresh page.
  std::function<void(App&)> end_print_file;
  // The settings save (shell's krev09a), for the maintainer's exit of the orderly quit.
  std::function<void(App&)> save_settings;
  // The postcode and address look-up over the N&A editor's postcode field, which the editor's
  // postcode check opens by itself; answers false when it was left with Esc.
  std::function<bool(App&)> postcode_lookup;
  // Checks and normalises the unpacked import table (krevnai.dbf) at the path given, in place;
  // option C runs it whenever it finds that table.
  std::function<void(App&, const fs::path& table)> normalise_import_table;

  // Resolves a name in the system's notation ("..\krevctry.dbf", "krev70a.mem").
  fs::path path(const std::string& name) const;
  bool in_home_folder() const;
};

// RAII: names the running module for help, errors and F2 while it is in scope.
class ModuleScope {
 public:
  ModuleScope(App& app, std::string name) : app_(app) { app_.modules.push_back(std::move(name)); }
  ~ModuleScope() { app_.modules.pop_back(); }
  ModuleScope(const ModuleScope&) = delete;
  ModuleScope& operator=(const ModuleScope&) = delete;

 private:
  App& app_;
};

}  // namespace krev::ui
