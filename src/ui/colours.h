// The four colour settings every screen draws with: normal (m_clr_nor: text, and its second
// pair edit fields), inverse (m_clr_inv: highlights, hot keys), heading (m_clr_hdg: headings,
// boxes, menu lines) and flashing (m_clr_fls: errors and warnings). Read from the settings each
// time, so a change of colours shows on the next drawing.
#pragma once
#include <string>

#include "platform/screen/screen.h"
#include "platform/value/vars.h"

namespace krev::ui {
struct App;
}

namespace krev::ui::colours {

enum class Role { normal, inverse, heading, flashing };

// The setting's name ("m_clr_nor" ...).
const char* setting_name(Role role);

// The colour setting of ROLE. When it is absent, not a text or not understood: white on black
// with black on white for fields; the inverse then follows from the normal setting with its
// pairs swapped (as the colours screen derives it), falling back to black on white.
screen::ColourSetting setting(const Vars& vars, Role role);

// The first pair (text) and the second pair (fields) of ROLE.
screen::Attr text(const App& app, Role role);
screen::Attr field(const App& app, Role role);

// Shorthands for drawing code.
screen::Attr nor(const App& app);  // normal text
screen::Attr inv(const App& app);  // highlights and hot keys
screen::Attr hdg(const App& app);  // headings, boxes and menu lines
screen::Attr fls(const App& app);  // errors and warnings
screen::Attr fld(const App& app);  // edit fields: the second pair of the normal setting

}  // namespace krev::ui::colours
