/*
 * Asks fontconfig for the installed fonts and boils the answer down to one entry per fixed-pitch
 * family, or to the installed spelling of one wanted family. Both queries go through each_font,
 * which loads and frees its own configuration on each call. The character set handed to a callback
 * belongs to the font list and must not be kept after the callback returns.
 */
#include "platform/print/fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <map>

#include "platform/os/files.h"
#include "platform/value/text.h"

namespace krev::print {

namespace {

// Calls F(family, charset) for each font that PATTERN_TEXT matches in the font list.
template <typename F>
void each_font(const char* pattern_text, F f) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return;
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern_text));
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_CHARSET, nullptr);
  FcFontSet* set = FcFontList(config, pat, os);
  for (int i = 0; set && i < set->nfont; ++i) {
    FcCharSet* cs = nullptr;
    // When the font has no character set, cs stays null, which has_box_glyphs takes as a no.
    FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs);
    FcChar8* family = nullptr;
    // A font may carry its family in several languages; the first is its own name.
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch)
      f(std::string(reinterpret_cast<const char*>(family)), cs);
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  FcConfigDestroy(config);
}

bool has_box_glyphs(FcCharSet* cs) {
  if (!cs) return false;
  for (FcChar32 c : {0x2500u, 0x2502u, 0x250Cu, 0x2550u, 0x256Cu, 0x2580u, 0x2588u, 0x2591u})
    if (!FcCharSetHasChar(cs, c)) return false;
  return true;
}

}  // namespace

std::vector<FontFace> fixed_pitch_faces() {
  std::map<std::string, FontFace> by_name;  // lower-case family -> face
  each_font(":spacing=mono", [&](const std::string& family, FcCharSet* cs) {
    // Several fonts can share a family. The first spelling met is kept, and one font with the box
    // glyphs is enough to mark it.
    FontFace& f = by_name.try_emplace(ascii_lower(family), FontFace{family, false}).first->second;
    f.box_glyphs = f.box_glyphs || has_box_glyphs(cs);
  });
  std::vector<FontFace> out;
  for (auto& [key, face] : by_name) out.push_back(face);
  return out;
}

std::string face_to_use(const std::string& face) {
  std::string found;
  // These characters have a meaning in fontconfig's pattern syntax; a name with one of them gets
  // the default face without a search.
  if (!face.empty() && face.find_first_of(":,-\\") == std::string::npos) {
    each_font("", [&](const std::string& family, FcCharSet*) {
      if (found.empty() && equals_ascii_nocase(family, face)) found = family;
    });
  }
  return found.empty() ? kDefaultFace : found;
}

}  // namespace krev::print
