// Greetings and the person-or-entity decision.
//
// A greeting line (kind G) always wins; an N&A with contact persons (P lines) is greeted through
// them; otherwise the greeting is built from the name: its tag string is looked up among the
// greeting patterns, and when none fits, merge rules simplify the tags until one does. A name no
// pattern covers gives "odd <tags>", which the callers treat as a warning.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "names/full_name.h"
#include "names/na_record.h"
#include "names/noise_words.h"

namespace krev::names {

// The reference data the name routines read: noise words and greeting patterns (whose counts
// the greetings raise).
struct NameTables {
  NoiseWords noise;
  GreetingPatterns patterns;
};

// The greeting of a name, without "Dear ", right-trimmed. GLAST, when given, receives the
// surname words of the tagging.
std::string kr_grt4(NameTables& t, std::string_view name, std::string_view addr1 = "",
                    std::string_view mcode = "", std::string_view per_ent = "",
                    std::string* glast = nullptr);

// "Dear " and the greeting of REC. PER_ENT overrides the record's letter when given (anything
// but "P" or "E" counts as blank). GLAST is set when the greeting was built from a name (not
// from a G line).
std::string kr_grt1(NameTables& t, const NaRecord& rec, std::optional<std::string> per_ent = {},
                    std::string* glast = nullptr);

// Decides REC's per_ent ("E" with contact persons; otherwise, when neither "P" nor "E", by the
// greeting) and writes it; returns "greeting, " when the greeting is odd, else the empty text.
std::string kr_grt6(NameTables& t, NaRecord& rec, std::string* glast = nullptr);

}  // namespace krev::names
