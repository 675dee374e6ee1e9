/*
 * Draws the table of the three fonts held in m_font and asks a one-letter question for each in
 * turn. A Y for a print font leads to the list of faces and then to the size and style window;
 * m_font is written only after both are accepted, and the new description is shown at once. A Y
 * for the screen font, or with no faces to offer, brings a message instead. Reading tolerates a
 * missing or damaged m_font, and the array is rebuilt just before the first write.
 */
#include "reference/fonts_screen.h"
#include "platform/value/text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/keys/keys.h"
#include "platform/print/fonts.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/fields.h"
#include "ui/menu.h"

namespace krev::reference {

namespace {

// Sets the exact length, so a longer text is cut as well as a shorter one filled: the callers rely
// on a fixed width.
std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// Whole sizes print without decimals (12.0 gives "12") and others in short form (10.5 gives
// "10.5"). The separate branch keeps large whole numbers out of the exponent form that %g would
// use.
std::string size_text(double size) {
  char buf[32];
  if (size == std::floor(size)) std::snprintf(buf, sizeof buf, "%.0f", size);
  else std::snprintf(buf, sizeof buf, "%g", size);
  return buf;
}

// Element I (1-9) of m_font as a text or a number, empty or 0 when missing or of another type.
std::string font_text(const ui::App& app, int i) {
  const Value& v = app.vars.elem("m_font", i);
  return v.is_text() ? v.text() : "";
}
double font_size(const ui::App& app, int i) {
  const Value& v = app.vars.elem("m_font", i);
  return v.is_number() ? v.number() : 0;
}

// Makes m_font an array of at least nine elements, keeping what it holds.
void ensure_font_array(ui::App& app) {
  const Value& v = app.vars.get("m_font");
  // Only a one-dimensional array with all nine elements is left alone; anything else is rebuilt
  // below.
  if (v.is_array() && v.array().cols == 0 && v.array().size() >= 9) return;
  Array a = Array::one(9);
  for (int i = 1; i <= 9; ++i) {
    const Value& old = v.is_array() && i <= static_cast<int>(v.array().size()) ? v.array().items[static_cast<size_t>(i - 1)] : Value();
    // Undefined elements get the type their place calls for: every third one is a size and becomes
    // 0, the others become "". An array of four thus keeps its four and gains "", 0, "", "", 0.
    a.at(i) = old.defined() ? old : (i % 3 == 0 ? Value(0.0) : Value(""));
  }
  // The new array is complete before it is stored, because v may refer to the very value being
  // replaced.
  app.vars.set("m_font", Value(std::move(a)));
}

// The pick list of faces: answers the chosen index, or -1 after Esc.
int choose_face(ui::App& app, const std::vector<std::string>& faces, const std::string& current) {
  const screen::Attr hdg = ui::colours::hdg(app), nor = ui::colours::nor(app), inv = ui::colours::inv(app);
  screen::WindowSpec desc;
  desc.top = 3;
  desc.left = 20;
  desc.bottom = 21;
  desc.right = 62;
  desc.title = " Print font ";
  desc.border = screen::Border::double_;
  desc.shadow = true;
  desc.attr = hdg;
  const int win = app.scr.open_window(desc);
  // The two bottom rows are kept free of faces; the key hint stands on the lower one.
  const int rows = app.scr.rows() - 2, width = app.scr.cols();
  // Stays on the first face when the current one is not in the list. Names are compared without
  // outer blanks.
  int at = 0;
  for (size_t i = 0; i < faces.size(); ++i)
    if (trim(faces[i]) == trim(current)) at = static_cast<int>(i);
  int top = 0;
  int chosen = -1;
  const int n = static_cast<int>(faces.size());
  for (;;) {
    // These two lines keep the highlighted face inside the visible part by the smallest scroll.
    // With 15 rows and top 0, moving to face 15 makes top 1.
    if (at < top) top = at;
    if (at >= top + rows) top = at - rows + 1;
    app.scr.clear(nor);
    for (int r = 0; r < rows && top + r < n; ++r)
      app.scr.say(r, 0, pad(" " + faces[static_cast<size_t>(top + r)], static_cast<size_t>(width)), top + r == at ? inv : nor);
    app.scr.say(rows + 1, 0, pad(" \x18\x19 and <\xD9 to choose, Esc to cancel", static_cast<size_t>(width)), hdg);
    std::optional<keys::Key> k = app.kb.read(0, true);
    // A read can come back without a key; the list is then simply drawn again.
    if (!k) continue;
    const int c = k->code;
    if (c == keys::kEsc) break;
    if (c == keys::kEnter) {
      chosen = at;
      break;
    }
    if (c == keys::kUp) at = std::max(0, at - 1);
    else if (c == keys::kDown) at = std::min(n - 1, at + 1);
    else if (c == keys::kPgUp) at = std::max(0, at - rows);
    else if (c == keys::kPgDn) at = std::min(n - 1, at + rows);
    else if (c == keys::kHome) at = 0;
    else if (c == keys::kEnd) at = n - 1;
    else if (c > 32 && c < 127) {  // the next face beginning with the letter typed
      const char want = static_cast<char>(std::tolower(c));
      // The search starts after the current face and wraps round, so repeating a letter walks
      // through all faces that begin with it. The last step tests the current face itself, and
      // with no match the highlight stays put.
      for (int step = 1; step <= n; ++step) {
        int i = (at + step) % n;
        if (!faces[static_cast<size_t>(i)].empty() && std::tolower(static_cast<unsigned char>(faces[static_cast<size_t>(i)][0])) == want) {
          at = i;
          break;
        }
      }
    } else {
      ui::ring_bell(app);
    }
  }
  app.scr.close_window(win);
  return chosen;
}

// Asks for the size and style of a print font in FACE; false after Esc.
bool choose_size_and_style(ui::App& app, const std::string& face, double& size, std::string& style) {
  const screen::Attr hdg = ui::colours::hdg(app), nor = ui::colours::nor(app);
  screen::WindowSpec desc;
  desc.top = 8;
  desc.left = 20;
  desc.bottom = 13;
  desc.right = 62;
  desc.title = " " + face + " ";
  desc.border = screen::Border::double_;
  desc.shadow = true;
  desc.attr = hdg;
  const int win = app.scr.open_window(desc);
  app.scr.clear(nor);
  app.scr.say(1, 2, "Size in points (6 to 72)", nor);
  app.scr.say(2, 2, "Style (N, B, I or BI)", nor);
  // A size outside the permitted range, such as the 0 of a missing setting, starts the field at 9.
  double sz = size >= 6 && size <= 72 ? size : 9;
  std::string st = pad(style, 2);
  ui::Form form(app);
  form.number(1, 30, sz, "99").name("n_size").check([&] { return ui::kr_valid(app, sz >= 6 && sz <= 72); });
  // The field is two wide, so a single letter arrives with a blank behind it and has to be trimmed
  // before the comparison.
  form.text(2, 30, st, 2).name("c_style").capitals().check([&] {
    std::string t = trim(st);
    return ui::kr_valid(app, t == "N" || t == "B" || t == "I" || t == "BI");
  });
  ui::ReadEnd end = ui::kr_read(app, form);
  // The window is closed before the answer is looked at, so that Esc and acceptance both leave the
  // screen beneath restored.
  app.scr.close_window(win);
  if (end == ui::ReadEnd::escape) return false;
  size = sz;
  style = trim(st);
  return true;
}

}  // namespace

std::string font_description(const std::string& face, const std::string& style, double size) {
  std::string word;
  std::string s = trim(style);
  if (s == "N") word = "Regular";
  else if (s == "I") word = "Italic";
  else if (s == "B") word = "Bold";
  else if (s == "BI") word = "BoldItalic";
  // An unknown style code leaves the word empty but keeps both commas, as in "X,,10". The cut at
  // 33 falls on the end, so a very long face name can push out the size.
  return pad(face + "," + word + "," + size_text(size), 33);
}

std::string font_description(const ui::App& app, int n) {
  // Element numbers start at 1 with three to a font: font 2 starts at 4 and has its style in 5 and
  // its size in 6.
  const int b = (n - 1) * 3 + 1;
  return font_description(font_text(app, b), font_text(app, b + 1), font_size(app, b + 2));
}

void kr_font(ui::App& app) {
  std::vector<std::string> faces;
  for (const print::FontFace& f : print::fixed_pitch_faces()) faces.push_back(f.family);
  kr_font(app, faces);
}

void kr_font(ui::App& app, const std::vector<std::string>& faces) {
  ui::ModuleScope scope(app, "kr_font");
  const screen::Attr nor = ui::colours::nor(app), hdg = ui::colours::hdg(app);
  ui::kr_clear(app);
  ui::kr_stit(app, 0, "Fonts");
  app.scr.say(6, 12, "Font usage                   Change?     Name,Style,Size          ", hdg);
  const char* const kRows[][2] = {
      {"8", "1. Regular screens like what             "}, {"9", "   you're looking at now.       N        "},
      {"11", "2. Normal-font printouts &               "}, {"12", "   their screen previews.                "},
      {"13", "                                N        "}, {"14", "3. N&A and Help screens.                 "},
      {"16", "4. Small-font printouts &                "}, {"17", "   their screen previews.       N        "},
  };
  for (const auto& r : kRows) app.scr.say(std::atoi(r[0]), 12, r[1], nor);
  // The screen row on which each font's answer and description stand, for fonts 1 to 3; it must
  // agree with the rows of the texts above.
  const int font_rows[3] = {9, 13, 17};
  // A description is shown up to the frame at column 78.
  auto show = [&](int n) { app.scr.say(font_rows[n - 1], 53, font_description(app, n).substr(0, 25), nor); };
  for (int n = 1; n <= 3; ++n) show(n);
  ui::kr_box(app, 5, 11, 7, 78);
  ui::kr_box(app, 7, 11, 18, 78);
  ui::kr_box(app, 10, 11, 10, 78);
  ui::kr_box(app, 15, 11, 15, 78);
  ui::kr_mnu(app, 24, 0, "", "", " Change Fonts to suit your requirements", 0);

  for (int n = 1; n <= 3; ++n) {
    const int row = font_rows[n - 1];
    std::string answer = "N";
    ui::Form form(app);
    form.text(row, 44, answer, 1).name("c_font").capitals();
    // Esc skips the remaining questions but undoes nothing: a font changed earlier in the loop
    // stays changed.
    if (ui::kr_read(app, form) == ui::ReadEnd::escape) break;
    const bool yes = answer == "Y";
    // The screen font comes first in this chain, so its own message appears even when there are no
    // faces at all.
    if (yes && n == 1) {
      ui::kr_pop_m(app, 6, "The screen font is the terminal's own font: change it in the terminal's settings.");
    } else if (yes && faces.empty()) {
      ui::kr_pop_m(app, 6, "No fixed-pitch fonts were found on this machine, so the print font stays as it is.");
    } else if (yes) {
      const int b = (n - 1) * 3 + 1;
      int i = choose_face(app, faces, font_text(app, b));
      double size = font_size(app, b + 2);
      std::string style = font_text(app, b + 1);
      // After Esc in the list the index is -1, and the order of the two conditions keeps it from
      // being used as a subscript or opening the second window.
      if (i >= 0 && choose_size_and_style(app, faces[static_cast<size_t>(i)], size, style)) {
        // Must come before the three writes, since m_font may be missing or too short to hold the
        // elements.
        ensure_font_array(app);
        app.vars.set_elem("m_font", b, Value(faces[static_cast<size_t>(i)]));
        app.vars.set_elem("m_font", b + 1, Value(style));
        app.vars.set_elem("m_font", b + 2, Value(size));
        show(n);
      }
    }
    // Shows the answer given, not the outcome: Y stays on the row even when a window was left with
    // Esc.
    app.scr.say(row, 43, yes ? " Y " : " N ", nor);
  }
  app.field_name.clear();
}

}  // namespace krev::reference
