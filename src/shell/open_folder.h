// Opening a data folder: what the folder manager does when the user chooses a folder. The folder
// becomes current, its settings are read over the global ones, the global keys and handlers are
// bound, the upgrades and merges run, the dates are set, the settings are saved and the
// main-menu loop runs until it is left; then every table is closed and the home folder is
// current again.
#pragma once
#include <functional>
#include <string>

#include "platform/value/date.h"
#include "shell/areas.h"
#include "ui/app.h"

namespace krev::shell {

// Opens the data folder FOLDER (a name directly under the home folder) and runs the main menu
// in it. A folder without krevN&A.dbf is refused on row 24 with the bell ("<FOLDER> is not a
// valid krev folder.  Cannot proceed!   <Any key>"), a key is awaited and nothing is changed.
// Returns to the caller (the folder manager) with the home folder current. May end the program
// (ProgramEnd) through the orderly quit when a settings file cannot be read or written.
void open_folder(ui::App& app, const std::string& folder);
// The same with the main menu's areas AREAS and TODAY giving the system date.
void open_folder(ui::App& app, const std::string& folder, const std::vector<Area>& areas,
                 const std::function<Date()>& today);

// The dates at the open: with automatic dates the dates screen without asking; a working date
// m_yymd 0 to 3 days before TODAY silently becomes TODAY (m_dmmy, m_dow, m_yymd) and the
// summer-time periods are rolled; otherwise the dates screen asks.
void set_opening_dates(ui::App& app, Date today);

}  // namespace krev::shell
