// Full names and word tagging.
//
// kr_grt2 builds the full name: the name field, continued by the first address line when that
// line carries on the name. kr_nse2 gives a word's noise class. kr_grt3 cleans a full name,
// splits it into words, tags each word (I initial, W word, K surname, J joiner, P prefix,
// S suffix, "," comma), decides person or entity when the record leaves it open and picks the
// surname, returning the tag string ("P/WK" for "John SMITH") with the word list.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "names/noise_words.h"

namespace krev::names {

constexpr int kMaxWords = 50;

// The noise class of WORD ("PJ", "EW" ...), or the empty text.
std::string kr_nse2(const NoiseWords& noise, std::string_view word);

// The right-trimmed full name of MCODE, NAME and ADDR1, followed by exactly one blank when the
// first address line was joined to it. With DROP_NOISE the groups "(...)", '...' and "[...]" are
// removed (an opening mark without a closing one is left alone). An apostrophe group begins at
// the start of a word and ends at the end of a word, so "O'Brien-D'Arcy" keeps its apostrophes.
std::string kr_grt2(const NoiseWords& noise, std::string_view mcode, std::string_view name,
                    std::string_view addr1, bool drop_noise = false);

// Removes the noise groups from TEXT (step of kr_grt2 with DROP_NOISE).
std::string drop_noise_groups(std::string text);

struct Tagging {
  std::string tags;                // "P/" or "E/" followed by one tag per word
  std::vector<std::string> words;  // the cleaned words in order, at most 50 (may run past the tags)
  std::string glast;               // the surname words, joined by one blank
};

// Tags NAME (with ADDR1, MCODE and PER_ENT "P", "E" or blank; any other letter counts as blank).
Tagging kr_grt3(const NoiseWords& noise, std::string_view name, std::string_view addr1 = "",
                std::string_view mcode = "", std::string_view per_ent = "");

// The cleaned text that kr_grt3 splits (step 1 of the tagging), from a full name.
std::string clean_name(std::string_view full_name);

}  // namespace krev::names
