// The twin one-line reports of the current N&A extract: krevrp22, the N&A one/line report (NA
// REP2, 132 columns, small font) and krevrp35, the N&A faxable/emailable report (NA REP3, 75
// columns, normal font). Each N&A is one text of name, address, country, dialling code, comm
// lines, centre, flags, notes indicator and statuses that runs on over as many lines as it needs;
// an options screen chooses the hidden countries, statuses, flags and the grid of starred flags.
#pragma once
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "names/na_record.h"
#include "ui/app.h"

namespace krev::reports {

enum class OneLine { oneline, faxable };

struct OneLineOptions {
  std::string homes;  // m_homes: the countries left unnamed
  bool stats = true, flags = true, expand = false;
};

// The country of an entry as the country table gives it (nullopt: not in the table).
struct Country {
  std::string cname, idd;
};

// The flags text: the stored flags without trailing blanks; when expanding, without the starred
// group (from its "*" to the colon that closes it); empty when no flag code is left.
std::string flags_text(const std::string& flags, bool expand);
// The grid of the starred group (28 characters before trailing blanks are removed): "*" at
// position 2, each letter at 2 plus its place in the alphabet.
std::string flags_grid(const std::string& flags);

std::string oneline_entry_text(OneLine kind, const names::NaRecord& rec, const std::optional<Country>& country,
                               const OneLineOptions& options);

// The line length of the first line (pl_len).
size_t oneline_width(OneLine kind, bool expand);
// The print lines of an entry's text: {column, text}.
std::vector<std::pair<int, std::string>> oneline_lines(OneLine kind, const std::string& text, bool expand);

void krevrp22(ui::App& app);
void krevrp35(ui::App& app);

}  // namespace krev::reports
