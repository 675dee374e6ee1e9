// The folder manager: the first screen and the last. It lists the data folders under the home
// folder (at most 16), keeps one highlighted, and offers Backup, Copy, Delete, Make and Restore
// (their work on disk is folder_ops.h), opening the highlighted folder, and the end of the
// program. While the catalogue index kr_texts.idx is missing (upgrade mode) only Make, opening
// and the end are offered.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/value/date.h"
#include "ui/app.h"

namespace krev::shell {

inline constexpr int kListedFolders = 16;

// What the folder manager calls outside itself; the defaults are the program's own.
struct FolderManagerHooks {
  // Opens the folder (its name as listed) and runs its main menu; returns when it is left.
  std::function<void(ui::App&, const std::string& folder)> open;
  // The exit screens and the orderly quit; must not return.
  std::function<void(ui::App&)> exit;
  // The system date.
  std::function<Date()> today;
};
FolderManagerHooks default_folder_manager_hooks();

// The folder manager. Never returns: the program ends from here (ProgramEnd).
[[noreturn]] void kr_fldr(ui::App& app);
[[noreturn]] void kr_fldr(ui::App& app, const FolderManagerHooks& hooks);

// The menu line: normal, or in upgrade mode (code page 437, menu-line marks "{" "}").
std::string folder_menu_line(bool upgrade);

// Whether the home folder is in upgrade mode (its catalogue index is missing).
bool catalogue_index_missing(const ui::App& app);

}  // namespace krev::shell
