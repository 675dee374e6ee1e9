// The two settings files and who reads and writes them. Settings are the variables whose names
// begin with "m_". The names of the global list live in the global file \krev02\krev.mem of the
// home folder; every other setting lives in the folder file krev70a.mem of the data folder that
// is current when the settings are saved. Settings of the global families ("m_clr_", "m_lbl_",
// "m_pr_", "m_sc_", "m_ver") that are not on the global list are kept in neither file.
//
// Every read is all or nothing and every write replaces its file in one step (platform/value
// mem_file): a damaged file throws MemFileError and is never replaced by defaults.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/value/vars.h"
#include "ui/app.h"

namespace krev::shell {

namespace fs = std::filesystem;

// The 39 names of the global list, in lower case.
const std::vector<std::string>& global_list();
bool on_global_list(const std::string& name);
// Whether NAME begins with one of the global families' prefixes.
bool in_global_family(const std::string& name);
bool is_setting(const std::string& name);  // begins with "m_"

// Where the files are: \krev02\krev.mem and krev70a.mem of the current folder.
fs::path global_settings_file(const ui::App& app);
fs::path folder_settings_file(const ui::App& app);

// The split of the settings save on VARS: non-settings are discarded; the remaining settings
// that are neither on the global list nor of a global family are written to FOLDER_FILE (when
// it is not empty; otherwise they are lost); the global list's values are written to
// GLOBAL_FILE. Afterwards VARS is empty. Throws MemFileError when a file cannot be written, and
// then VARS is left as it was; the folder file is written first, so a failure there leaves the
// global file as it was too.
void save_settings(Vars& vars, const fs::path& global_file, const fs::path& folder_file);

// The settings save: save_settings with the home folder's global file and, when the current
// folder is not the home folder, the current folder's krev70a.mem. Nothing remains in memory.
void krev09a(ui::App& app);

// The global file afresh into VARS, then FOLDER_FILE adding when it is not empty and exists.
// All or nothing: on a fault VARS is left as it was and MemFileError is thrown.
void read_settings(Vars& vars, const fs::path& global_file, const fs::path& folder_file);

// Reads the global settings file afresh (every variable is released first, when it reads).
void read_global_settings(ui::App& app);

// Reading the settings of an open data folder: the global file afresh, then the folder file
// adding, so that a name in both takes the folder file's value. A data folder without a folder
// file adds nothing.
void read_folder_settings(ui::App& app);

// Writes every setting in memory (all "m_" names, the global ones and any others) to the global
// file, as the folder manager and the start-up do.
void write_global_file(ui::App& app);

// One installation merge: when OLM exists, MEM is read (an absent MEM reads as empty), OLM is
// read adding (its values win), everything is written to MEM, and only then OLM is deleted.
// Answers whether a merge ran. A damaged file throws MemFileError and changes nothing.
bool merge_installation_file(const fs::path& mem, const fs::path& olm);

// The installation merges of the start-up, in this order: krev.olm into krev.mem, krev-fac.olm
// into krev-fac.mem and krevtz.olm into krevtz.mem, all in the home folder. The variables in
// memory are not touched.
void install_merges(const ui::App& app);

}  // namespace krev::shell
