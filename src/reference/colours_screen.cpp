/*
 * Edits three colour settings as pairs of numbers, keeping the numbers in a working copy while the
 * settings stay text in the app's variables. krevcl1 holds the working copy and runs the menu. A
 * pair goes back to text through colour_setting once it is valid, and krevcl2 then redraws the
 * screen. Each redraw first runs derive_colours, which rewrites white backgrounds and rebuilds the
 * inverse setting, so the attributes fetched after it already reflect the new choice.
 */
#include "reference/colours_screen.h"

#include <cstdio>

#include "platform/screen/screen.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"

namespace krev::reference {

namespace {

const char* const kSettings[3] = {"m_clr_nor", "m_clr_fls", "m_clr_hdg"};
const char* const kLabels[3] = {"Data/Text", "Alert/Warning", "Heading/Title"};

// A setting as a text of at least 15 characters (a missing one is blanks).
std::string setting15(const ui::App& app, const char* name) {
  // The padding lets callers take fixed slices such as substr(8, 7), which would throw if the text
  // were shorter than the start position.
  std::string s = app.vars.text(name);
  if (s.size() < 15) s.resize(15, ' ');
  return s;
}

std::string two(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", n);
  return buf;
}

// The colours a setting's row is drawn in: its first pair (white on black when not understood).
screen::Attr own_colours(const ui::App& app, int i) {
  return screen::ColourSetting::parse_pair(setting15(app, kSettings[i]).substr(0, 7)).value_or(screen::Attr{});
}

// The reason an invalid pair is refused, under the box.
void say_invalid(ui::App& app) {
  app.scr.say(18, 17, " Each color needs two different numbers, 0 to 15. ", ui::colours::fls(app));
}

}  // namespace

int colour_number(const std::string& code) {
  // Codes are compared at exactly three characters, so "W" is padded and matches "W  ", while an
  // empty text becomes three blanks.
  std::string c = code;
  c.resize(3, ' ');
  for (int n = 0; n < 16; ++n)
    if (screen::ColourSetting::code(n) == c) return n;
  return -1;
}

ColourNumbers colour_numbers(const ui::App& app) {
  ColourNumbers n;
  for (int i = 0; i < 3; ++i) {
    // In "W+ /B  ,B  /W+ " the slice at 0 is "W+ " and the slice at 4 is "B  ", which gives 15 and
    // 1. The second pair is not read.
    std::string s = setting15(app, kSettings[i]);
    n.fg[i] = colour_number(s.substr(0, 3));
    n.bg[i] = colour_number(s.substr(4, 3));
  }
  return n;
}

bool colour_pair_valid(int fg, int bg) { return fg >= 0 && fg <= 15 && bg >= 0 && bg <= 15 && fg != bg; }

std::string colour_setting(int fg, int bg) {
  const std::string f = screen::ColourSetting::code(fg), b = screen::ColourSetting::code(bg);
  return f + "/" + b + "," + b + "/" + f;
}

void derive_colours(ui::App& app) {
  for (const char* name : {"m_clr_nor", "m_clr_hdg"}) {
    if (!app.vars.has(name)) continue;
    std::string s = app.vars.text(name);
    if (s.size() >= 4) {
      std::string tail = s.substr(s.size() - 4);
      // Only the last four characters count, that is, the background of the second pair: "W  /N
      // ,N  /W  " ends in "/W  " and becomes "W  /N  ,N  /W* ".
      if (tail == "/W  " || tail == "/W+ ") {
        s.replace(s.size() - 4, 4, "/W* ");
        app.vars.set(name, s);
      }
    }
  }
  // Read after the loop so that the inverse picks up the rewritten background: "W+ /B  ,B  /W* "
  // gives "B  /W* ,W+ /B  ".
  std::string nor = setting15(app, "m_clr_nor");
  app.vars.set("m_clr_inv", nor.substr(8, 7) + "," + nor.substr(0, 7));
}

void krevcl2(ui::App& app, const ColourNumbers& numbers) {
  // Must come before the attributes are fetched, or the screen would be drawn with the colours
  // from before the derivation.
  derive_colours(app);
  const screen::Attr nor = ui::colours::nor(app), hdg = ui::colours::hdg(app);
  ui::kr_clear(app);
  app.vars.set("m_prv_msg", "");
  ui::kr_stit(app, 0, "Change Colors");
  app.scr.say(2, 0, " There are 16 available colors (or shades), numbered from 0 to 15.", nor);
  for (int n = 0; n < 16; ++n) app.scr.say(4, 10 + 3 * n, two(n), screen::Attr{static_cast<uint8_t>(n), nor.bg});
  app.scr.say(6, 0, " Two numbers are needed for each color; one is for the foreground and", nor);
  app.scr.say(7, 0, " one for the background. e.g. 15/0 means color 15 on a color 0 background.", nor);
  app.scr.say(8, 0, " Note that some colors (usually background 8 to 15) may give you \"flashing\".", nor);
  app.scr.say(11, 17, "  Type of text         Fore/Back   ", hdg);
  ui::kr_box(app, 10, 17, 16, 51);
  ui::kr_box(app, 12, 17, 12, 51);
  ui::kr_box(app, 10, 37, 16, 37);
  for (int i = 0; i < 3; ++i) {
    const screen::Attr own = own_colours(app, i);
    app.scr.say(13 + i, 19, kLabels[i], own);
    app.scr.say(13 + i, 42, two(numbers.fg[i]) + "/" + two(numbers.bg[i]), own);
  }
  // One message covers all three rows, so the first invalid pair ends the search.
  for (int i = 0; i < 3; ++i)
    if (!colour_pair_valid(numbers.fg[i], numbers.bg[i])) {
      say_invalid(app);
      break;
    }
}

void krevcl1(ui::App& app) {
  ui::ModuleScope scope(app, "krevcl1");
  // The working copy outlives each round of the menu. Numbers that are not valid stay here and
  // never reach the settings.
  ColourNumbers n = colour_numbers(app);
  krevcl2(app, n);
  for (;;) {
    ui::krevmsg(app, "^Mod   e~Xit");
    if (app.vars.text("m_opt") != "M") break;
    for (int i = 0; i < 3; ++i) {
      for (;;) {
        // The pair is stored at the start of a pass, before the read. A valid edit therefore needs
        // one more pass to take effect, and a valid setting is rewritten in standard form even
        // when the user changes nothing.
        if (colour_pair_valid(n.fg[i], n.bg[i])) {
          app.vars.set(kSettings[i], colour_setting(n.fg[i], n.bg[i]));
          krevcl2(app, n);
        } else {
          say_invalid(app);
          ui::ring_bell(app);
        }
        double fg = n.fg[i], bg = n.bg[i];
        const screen::Attr own = own_colours(app, i);
        ui::Form form(app);
        form.number(13 + i, 42, fg, "99").name("n_fore").colour(own);
        form.number(13 + i, 45, bg, "99").name("n_back").colour(own);
        ui::kr_read(app, form);
        // Compared before the working copy is overwritten. Typing 15/1 over 7/0 counts as changed,
        // so the loop runs again, stores the pair, and ends once a read leaves it alone.
        const bool changed = static_cast<int>(fg) != n.fg[i] || static_cast<int>(bg) != n.bg[i];
        n.fg[i] = static_cast<int>(fg);
        n.bg[i] = static_cast<int>(bg);
        if (!changed && colour_pair_valid(n.fg[i], n.bg[i])) break;
      }
    }
  }
}

}  // namespace krev::reference
