// The maintainer's window that shows a typed condition or sort order as the translator
// rewrote it, offered by the screens that take conditions while maintainer mode is on.
#pragma once
#include <string>

#include "ui/app.h"

namespace krev::query {

// Shows TYPED and its rewriting (krevprs1) in a window over the screen: the typed text, the
// rewritten text, each word the rewriting changed or could not reach, and whether "dates, " is
// due; waits for any key and puts the screen back. Outside maintainer mode (m_test on in the
// home folder's settings) it only rings the bell. Changes no variable.
void show_rewritten_condition(ui::App& app, const std::string& typed);

}  // namespace krev::query
