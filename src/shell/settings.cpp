#include "shell/settings.h"

#include <algorithm>

#include "platform/os/files.h"
#include "platform/value/mem_file.h"

namespace krev::shell {

const std::vector<std::string>& global_list() {
  static const std::vector<std::string> kList = {
      "m_a_9",     "m_ardn",    "m_arlt",   "m_arrt",    "m_arup",    "m_clr_fls", "m_clr_hdg",
      "m_clr_inv", "m_clr_nor", "m_cpcode", "m_cr",      "m_dashes",  "m_del",     "m_dots",
      "m_esc",     "m_f1",      "m_lbl_ax", "m_lbl_dp",  "m_lbl_wd",  "m_mths",    "m_pclayout",
      "m_pgdn",    "m_pgup",    "m_pr_dev", "m_pr_file", "m_pr_grf",  "m_pr_lmr",  "m_pr_lns",
      "m_pr_nam",  "m_pr_sf",   "m_pr_tmr", "m_prvfldr", "m_prvbak",  "m_sc_dos",  "m_sc_win",
      "m_ver",     "m_ver_in",  "m_wn",     "m_font",
  };
  return kList;
}

bool on_global_list(const std::string& name) {
  const auto& l = global_list();
  return std::find(l.begin(), l.end(), Vars::key(name)) != l.end();
}

bool in_global_family(const std::string& name) {
  static const char* kFamilies[] = {"m_clr_", "m_lbl_", "m_pr_", "m_sc_", "m_ver"};
  const std::string k = Vars::key(name);
  for (const char* f : kFamilies)
    if (k.rfind(f, 0) == 0) return true;
  return false;
}

bool is_setting(const std::string& name) { return Vars::key(name).rfind("m_", 0) == 0; }

namespace {

// The maintainer switch m_test counts only as the home folder's global file holds it, where the
// installation or a maintainer put it: every write of that file keeps the value it has on disk
// and never takes one from memory (which a folder's settings may have set).
void keep_maintainer_switch(const fs::path& global_file, Vars& out) {
  out.release("m_test");
  std::error_code ec;
  if (!fs::exists(global_file, ec)) return;
  Vars on_disk;
  try {
    mem_restore(global_file, on_disk);
  } catch (const MemFileError&) {
    return;  // an unreadable file grants nothing
  }
  if (on_disk.has("m_test")) out.set("m_test", on_disk.get("m_test"));
}

}  // namespace

fs::path global_settings_file(const ui::App& app) { return app.path("\\krev02\\krev.mem"); }

fs::path folder_settings_file(const ui::App& app) { return app.path("krev70a.mem"); }

void save_settings(Vars& vars, const fs::path& global_file, const fs::path& folder_file) {
  // Worked on a copy, so that a file that cannot be written leaves memory as it was.
  Vars folder = vars;
  // 1. Only settings take part.
  folder.release_if([](const std::string& n) { return !is_setting(n); });
  // 2. The global list's values are put aside.
  Vars global;
  for (const auto& n : global_list())
    if (folder.has(n)) global.set(n, folder.get(n));
  // 3. The global list and the global families leave the folder's share.
  folder.release_if([](const std::string& n) { return on_global_list(n) || in_global_family(n); });
  // 4. The folder file, when a data folder is current; otherwise the folder's share is lost.
  if (!folder_file.empty()) mem_save(folder_file, folder);
  // 5. The global file.
  keep_maintainer_switch(global_file, global);
  mem_save(global_file, global);
  // 6. Nothing remains in memory.
  vars.release_all();
}

void krev09a(ui::App& app) {
  ui::ModuleScope scope(app, "krev09a");
  save_settings(app.vars, global_settings_file(app),
                app.in_home_folder() ? fs::path() : folder_settings_file(app));
}

void read_global_settings(ui::App& app) { mem_restore(global_settings_file(app), app.vars); }

void read_settings(Vars& vars, const fs::path& global_file, const fs::path& folder_file) {
  Vars read;
  mem_restore(global_file, read);
  std::error_code ec;
  if (!folder_file.empty() && fs::exists(folder_file, ec)) mem_restore_adding(folder_file, read);
  vars.release_all();
  for (const auto& [k, v] : read.all()) vars.set(k, v);
}

void read_folder_settings(ui::App& app) {
  read_settings(app.vars, global_settings_file(app),
                app.in_home_folder() ? fs::path() : folder_settings_file(app));
}

void write_global_file(ui::App& app) {
  Vars settings;
  for (const auto& [k, v] : app.vars.all())
    if (is_setting(k)) settings.set(k, v);
  keep_maintainer_switch(global_settings_file(app), settings);
  mem_save(global_settings_file(app), settings);
}

bool merge_installation_file(const fs::path& mem, const fs::path& olm) {
  std::error_code ec;
  if (!fs::exists(olm, ec)) return false;
  Vars merged;
  if (fs::exists(mem, ec)) mem_restore(mem, merged);
  mem_restore_adding(olm, merged);
  mem_save(mem, merged);
  try {
    os::remove_file(olm);
  } catch (const os::FileError& e) {
    // The merged file is written: a later start merges the same values again, which is harmless.
    throw MemFileError(MemFileError::Kind::unwritable, olm, 0, e.what());
  }
  return true;
}

void install_merges(const ui::App& app) {
  static const char* kPairs[][2] = {
      {"krev.mem", "krev.olm"}, {"krev-fac.mem", "krev-fac.olm"}, {"krevtz.mem", "krevtz.olm"}};
  for (const auto& p : kPairs)
    merge_installation_file(app.path(std::string("\\krev02\\") + p[0]),
                            app.path(std::string("\\krev02\\") + p[1]));
}

}  // namespace krev::shell
