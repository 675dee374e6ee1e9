/*
 * Works out screen attributes from the colour settings held in the variables. The shorthands pass
 * through text() or field() to setting(), which tries read() and falls back when that gives
 * nothing. No result is kept between calls.
 */
#include "ui/colours.h"

#include "ui/app.h"

namespace krev::ui::colours {

namespace {

constexpr screen::Attr kWhiteOnBlack{7, 0};
constexpr screen::Attr kBlackOnWhite{0, 7};

// An absent setting, one of another type and one that cannot be parsed all give nullopt, so
// callers need a single fallback.
std::optional<screen::ColourSetting> read(const Vars& vars, Role role) {
  const Value& v = vars.get(setting_name(role));
  if (!v.is_text()) return std::nullopt;
  return screen::ColourSetting::try_parse(v.text());
}

}  // namespace

const char* setting_name(Role role) {
  switch (role) {
    case Role::normal: return "m_clr_nor";
    case Role::inverse: return "m_clr_inv";
    case Role::heading: return "m_clr_hdg";
    case Role::flashing: return "m_clr_fls";
  }
  return "m_clr_nor";
}

screen::ColourSetting setting(const Vars& vars, Role role) {
  if (auto cs = read(vars, role)) return *cs;
  if (role == Role::inverse) {
    // With normal text {15, 1} and fields {1, 15}, inverse text becomes {1, 15}.
    if (auto n = read(vars, Role::normal)) return screen::ColourSetting{n->field, n->text};
    return screen::ColourSetting{kBlackOnWhite, kWhiteOnBlack};
  }
  return screen::ColourSetting{kWhiteOnBlack, kBlackOnWhite};
}

screen::Attr text(const App& app, Role role) { return setting(app.vars, role).text; }
screen::Attr field(const App& app, Role role) { return setting(app.vars, role).field; }

screen::Attr nor(const App& app) { return text(app, Role::normal); }
screen::Attr inv(const App& app) { return text(app, Role::inverse); }
screen::Attr hdg(const App& app) { return text(app, Role::heading); }
screen::Attr fls(const App& app) { return text(app, Role::flashing); }
screen::Attr fld(const App& app) { return field(app, Role::normal); }

}  // namespace krev::ui::colours
