// The routines of higher layers that the toolkit reaches through the App: F1 help, the
// calendar and calculator of the F2 pop-up, writing buffered tables, the settings save.
#pragma once
#include "ui/app.h"

namespace krev::shell {

// Sets every hook of APP that the running program needs; the start-up calls it once.
void install_program_hooks(ui::App& app);

}  // namespace krev::shell
