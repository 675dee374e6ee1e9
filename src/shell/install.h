// What a fresh home folder holds, and laying one out: used by the installer (build/krev-install)
// and by tests that need a home folder.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/value/vars.h"

namespace krev::shell {

namespace fs = std::filesystem;

// Whether PATH's last element (a trailing separator ignored) is krev02 in any letter case.
bool is_home_folder_name(const fs::path& path);

// The nine m_font defaults: face, style and size of the screen font, the normal print font and
// the small print font.
Array font_defaults();

// The installation values of the global settings file krev.mem: every name of the global list.
Vars installation_settings();

// The bytes of an empty dBase table with one character field, made by the table store in a
// scratch folder under SCRATCH (krevflg.dbf, the source of the single-instance marker).
std::string empty_flag_table(const fs::path& scratch);

// The files a fresh home folder gets, in the order they are written.
const std::vector<std::string>& installed_files();

// Lays out the settings and the flag table of a fresh home folder at DIR (what every home folder
// needs to start). Answers 0 when done; 2 when DIR's last element is not krev02; 1 when DIR
// holds any file that it would write (then nothing is changed) or when a file cannot be
// written. MESSAGE gets what to tell the user.
int install_home(const fs::path& dir, std::string& message);

// The whole installation from DATA_DIR (the data folder of the source tree): install_home, then
// the reference tables, the catalogue with its documents, the help table, the drive map with
// its folders and the skeleton archive kr_skel.zip of the sample organisation. Answers as
// install_home; a part that fails is named in MESSAGE with what went wrong (answer 1).
int install_home(const fs::path& dir, const fs::path& data_dir, std::string& message);

}  // namespace krev::shell
