// The machine's fixed-pitch faces, as fontconfig knows them, for choosing the print fonts.
#pragma once
#include <string>
#include <vector>

namespace krev::print {

// The face the print layer falls back on: it has every glyph of code page 437.
inline constexpr const char* kDefaultFace = "DejaVu Sans Mono";

struct FontFace {
  std::string family;       // "DejaVu Sans Mono"
  bool box_glyphs = false;  // has the box-drawing and block glyphs (U+2500-U+259F) of the screens
};

// Every fixed-pitch family installed, by name (without regard to case), each once.
std::vector<FontFace> fixed_pitch_faces();

// The family that printing in FACE uses: FACE as installed (its spelling on the machine) when a
// family of that name, in any case, is installed; otherwise kDefaultFace.
std::string face_to_use(const std::string& face);

}  // namespace krev::print
