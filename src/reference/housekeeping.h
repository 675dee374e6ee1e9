// The housekeeping menu krev90a (main-menu option H): the shared reference tables and the
// organisation-wide settings are looked after from here, and it shows the version running.
//
// Screen: the title "Housekeeping" in the main style on row 0; the version line in a single-line
// box on rows 3 to 5, centred; the entries from row 8, column kHousekeepingCol (1 to 4 on rows 8
// to 11, C F N on rows 13 to 15, U on row 17, and in maintainer mode G on row 20); the hot-key
// line on row 24. Entry 1 reads "View" outside maintainer mode (m_test) and "Maintain" in it, in
// the alert colour; G stands in the alert colour and is offered only in maintainer mode.
//
// The menu changes settings only through the screens it runs (and m_choice, the option chosen);
// the main-menu loop saves and reads back the settings when it returns.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/app.h"

namespace krev::reference {

inline constexpr int kHousekeepingCol = 23;

// One entry of the menu: its option key, its row, the module it runs, how the not-available
// message names it (with its verb), and the screen; an entry without a screen shows the
// message on row 24, waits for any key and the menu comes back.
struct HousekeepingEntry {
  char key = 0;
  int row = 0;
  std::string module;
  std::string subject;
  std::function<void(ui::App&)> run;
  bool maintainer_only = false;  // offered and shown only in maintainer mode
};

// The entries of this version, in menu order (1 2 3 4 C F N U G).
std::vector<HousekeepingEntry> housekeeping_entries();

// "You are running Krev02 version " + m_ver + " released " + m_ver_in (a date value shows as
// ddmmmyy).
std::string housekeeping_version_line(const ui::App& app);

// The text of entry 4 for the home country code M_CPCODE: "4  Maintain ", the code without
// trailing blanks and "'s" padded (or cut) to 5 characters, then "PCODE  file".
std::string postcode_entry_text(const std::string& m_cpcode);

// The hot-key line: "^1 ^2 ^3 ^4 ^C ^F ^N ^U   e~Xit", with " ^G" after U in maintainer mode.
std::string housekeeping_line(bool maintainer);

// " <subject> not available in this version.  <Any key>".
std::string housekeeping_not_available(const HousekeepingEntry& entry);

// Clears the screen and draws the title, the version box and the entries of ENTRIES.
void draw_housekeeping(ui::App& app, const std::vector<HousekeepingEntry>& entries);

// The housekeeping menu over this version's entries: draws the menu, reads one option into
// m_choice, runs its screen and draws the menu again, until X (also Enter, the space bar, a
// click and Esc). Outside maintainer mode G rings the bell like any key not offered.
void krev90a(ui::App& app);
// The same over ENTRIES.
void krev90a(ui::App& app, const std::vector<HousekeepingEntry>& entries);

}  // namespace krev::reference
