// The fonts screen kr_font: the three fixed-pitch fonts of the global setting m_font (nine
// elements, three per font: face, style code, size in points), for the screen (1-3), normal
// printing with the large windows (4-6) and small printing (7-9). Changes m_font in memory only;
// the housekeeping menu's caller saves the settings.
//
// The screen font is the terminal's own: it cannot be changed from inside the program, and the
// screen says so when the user asks to change it. The print fonts are chosen from the
// machine's fixed-pitch faces (the print layer's list), with a size and a style.
#pragma once
#include <string>
#include <vector>

#include "ui/app.h"

namespace krev::reference {

// A font as the screen shows it: face, ",", style word ("Regular" N, "Italic" I, "Bold" B,
// "BoldItalic" BI, none for any other code), ",", size; padded to 33 characters.
std::string font_description(const std::string& face, const std::string& style, double size);

// The description of font N (1 screen, 2 normal print, 3 small print) from m_font; missing or
// damaged elements show as empty.
std::string font_description(const ui::App& app, int n);

// The fonts screen over the machine's fixed-pitch faces.
void kr_font(ui::App& app);
// The same over the faces FACES (for a machine whose faces are known, and for tests).
void kr_font(ui::App& app, const std::vector<std::string>& faces);

}  // namespace krev::reference
