#include "shell/hooks.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "platform/keycodes/key_codes.h"
#include "platform/os/files.h"
#include "interchange/kr_nai_3_normalise.h"
#include "names/krev35b_na_check.h"
#include "names/na_table.h"
#include "names/patron_notes.h"
#include "output/print_files.h"
#include "reference/home_index.h"
#include "reference/krevlu.h"
#include "shell/kr_help2.h"
#include "shell/settings.h"
#include "transactions/krev70a_tran_screen.h"
#include "ui/calculator.h"
#include "ui/draw.h"
#include "ui/help.h"
#include "ui/lookup_list.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::shell {

namespace {

// Plays FILE through PLAYER and waits for it; output discarded. Failures are silent: the bell is
// not worth a message.
void play(const fs::path& player, const fs::path& file) {
  posix_spawn_file_actions_t fa;
  if (posix_spawn_file_actions_init(&fa) != 0) return;
  for (int fd : {0, 1, 2})
    posix_spawn_file_actions_addopen(&fa, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  std::string p = player.string(), f = file.string();
  std::string quiet = "-q";
  std::vector<char*> argv = {p.data()};
  if (player.filename() == "aplay") argv.push_back(quiet.data());
  argv.push_back(f.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, p.c_str(), &fa, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  posix_spawn_file_actions_destroy(&fa);
}

}  // namespace

std::optional<fs::path> find_sound_player(const std::string& search_path) {
  for (const char* name : {"aplay", "paplay"}) {
    size_t start = 0;
    while (start <= search_path.size()) {
      size_t end = search_path.find(':', start);
      std::string dir = search_path.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!dir.empty()) {
        fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0 && !fs::is_directory(p)) return p;
      }
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return std::nullopt;
}

void set_bell(ui::App& app, const std::optional<fs::path>& player) {
  std::optional<fs::path> wav = os::find_nocase(app.home, "Chimes.wav");
  if (wav && player) {
    fs::path p = *player, w = *wav;
    app.ring_bell = [p, w](ui::App&) { play(p, w); };
  } else {
    app.ring_bell = [](ui::App& a) { a.scr.bell(); };
  }
}

reference::ReindexHooks reindex_hooks() {
  reference::ReindexHooks h;
  h.home_indexes = [](ui::App& a) { reference::krevfx2(a); };
  // The full N&A check of the names side, over the N&A table in a work area of its own, shared
  // beside the run's.
  h.na_check = [](ui::App& a, table::Table&) -> long {
    const int area = a.tables.selected();
    a.tables.select(0);
    names::open_na_table(a, false);
    ui::OnExit back([&a, area] {
      a.tables.close("Na");
      a.tables.select(area);
    });
    a.vars.set("check_ctr", Value(0.0));
    return names::krev35b(a, "KREVN&A");
  };
  return h;
}

void install_program_hooks(ui::App& app) {
  const char* path = std::getenv("PATH");
  set_bell(app, find_sound_player(path ? path : ""));
  app.tables.set_variables(&app.vars);
  app.flush_tables = [](ui::App& a) { a.tables.flush(); };
  app.save_settings = [](ui::App& a) { krev09a(a); };
  app.end_print_file = output::end_print_file;
  app.reindex_and_check = [](ui::App& a) { reference::krevfx1(a, reindex_hooks()); };
  ui::install_help_key(app);
  ui::install_calendar_and_calculator(app);
  // The dues engine and TRAN modify keep the payers' "patron of" notes through the names side.
  ui::App* a = &app;
  transactions::set_patron_note(
      app, {[a](const std::string& patron, const std::string& mcode, const std::string& cat) {
              names::kr_pat2(*a, patron, mcode, cat);
            },
            [a](const std::string& patron, const std::string& mcode, const std::string& cat,
                transactions::Cents rate, int per) { names::kr_pat1(*a, patron, mcode, cat, rate, per); }});
  // The N&A editor's own postcode look-up: the postcode and address look-up on its postcode.
  app.postcode_lookup = [](ui::App& a) {
    const std::string field = a.field_name;
    a.field_name = "mpcode";
    reference::lu_pc1(a);
    a.field_name = field;
    return a.kb.last_key() != keys::kEsc;
  };
  // Option C's check and normalising of an unpacked import table.
  app.normalise_import_table = [](ui::App& a, const fs::path& table) {
    interchange::kr_nai_3(table, a.vars.text("m_yymd"));
  };
  // F2: the dispatcher, with the context word of the screen that bound it.
  app.f2_dispatcher = [](ui::App& a) { kr_help2(a, ui::f2_context(a)); };
}

}  // namespace krev::shell
