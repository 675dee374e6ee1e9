// The N&A members' cards krevrp26: one small card per N&A of the current N&A extract (name,
// centre and expiry date) for a tractor-feed printer loaded with cards, or one pattern card to
// line the cards up; a last card describes the definition. Normal font. The N&A output menu
// offers it under key K.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/value/vars.h"
#include "ui/app.h"

namespace krev::reports {

// The expiry date for a typed month (mmmyy): the working date for an empty month, else the last
// day of the month as ddmmmyy; nullopt for an impossible month.
std::optional<std::string> expiry_date(const Vars& vars, const std::string& mmmyy);

// The column of a card line: 11 plus the whole part of half of 30 less its length.
int card_column(const std::string& line);

// The three lines of a card: the name; the centre's first line (empty without a centre); the
// expiry date, after the centre's second line and ".  " when it has one.
std::vector<std::string> card_lines(const std::string& name, const std::optional<std::pair<std::string, std::string>>& centre,
                                    const std::string& expiry);

void krevrp26(ui::App& app);

}  // namespace krev::reports
