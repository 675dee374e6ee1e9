// The Escape handler kr_esc: Esc pressed while the program is busy. Long work calls
// check_escape() at its check points, where stopping leaves nothing half done: between two rows
// and two files while file browsing brings the catalogue into step and trims it. While the
// Escape interrupt is armed (the main-menu loop arms it on every pass) an Esc waiting among the
// typed keys opens the handler, which offers to resume or to go back to the main menu. Work that
// must not stop half-way (pack, reindex, a table's rebuild) has no check point; backups,
// restores and copies run in the folder manager, where the interrupt is never armed.
#pragma once
#include <string>

#include "ui/app.h"

namespace krev::ui {

// The Escape window: environment saved, Escape interrupt off, bell, screen output, cursor off; a
// window at row 4, column 25 of 5 rows by 45 columns shows "You just pressed escape." and
// "<Any key>-to-resume   <G>o-to-MainMenu"; the type-ahead is cleared and one key read. The
// window closes and the environment is restored (the interrupt armed again). G, g or Esc go back
// to the main menu (GoToMainMenu, every table closed). "!" in maintainer mode shows the
// maintainer's read-only look and resumes; any other key (function keys too) resumes.
void kr_esc(App& app, const std::string& lprog = "");

// The check point of long work: when the Escape interrupt is armed and an Esc is waiting, runs
// kr_esc (which returns to resume, or throws GoToMainMenu). Other waiting keys stay typed ahead.
void check_escape(App& app);

}  // namespace krev::ui
