// The greet window kr_grt5 (key G on the N&A screen): the member's salutation beside its label,
// and the switch of the N&A between person and entity.
//
// Anything but "P" in per_ent shows and behaves as an entity here, a blank letter included: an
// entity (or an undecided N&A) that has a contact-person line, or whose name greeted as a person
// would be odd, cannot be switched to a person in this window; the menu line offers only
// "<Any key>". A person can always be switched to an entity.
//
// Each E or P turns per_ent over at once in the record; Esc at the end puts back the letter the
// window started with. When the letter at the end differs from the one it started with, hit_yymd
// becomes the working date m_yymd. Nothing else of the record changes. The greeting patterns'
// use counts rise with each salutation built and are written back to the home folder's kr_attrs.
#pragma once
#include <string>
#include <vector>

#include "ui/app.h"

namespace krev::names {

// The three lines of the Greeting box: the first 75 characters of SALUTATION wrapped at 30.
std::vector<std::string> greeting_lines(const std::string& salutation);

// Runs the window on the current record of the N&A table (alias Na), with the N&A window
// active; redraws the person-or-entity place and, when it changed, the date of change.
void kr_grt5(ui::App& app);

}  // namespace krev::names
