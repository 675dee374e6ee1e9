// The areas that the main menu runs: one row per choice letter with the root routine of the area.
// An area whose root is not built in this version has no routine; choosing it shows a row-24
// message saying so and the menu comes back.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "ui/app.h"

namespace krev::shell {

struct Area {
  char key = 0;              // the choice letter: C, D, E, F, H, I, N, R, T or W
  std::string module;        // the root routine's name ("krev70a")
  std::string subject;       // how the message names it, with its verb ("Transactions are")
  std::function<void(ui::App&)> run;  // the root; empty when the area is not available
};

// The areas of this version, in menu order.
std::vector<Area> areas();

// The area of KEY in TABLE, or nullptr.
const Area* find_area(const std::vector<Area>& table, char key);

// " <subject> not available in this version.  <Any key>".
std::string not_available_message(const Area& area);

// Runs AREA's root, or, when it has none, shows the not-available message on row 24 and waits
// for any key (which becomes the last key pressed).
void run_area(ui::App& app, const Area& area);

}  // namespace krev::shell
