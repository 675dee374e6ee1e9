// Applying the entries of format 1 to the N&As: a new subscriber nobody resembles is added at
// once and one already there is recognised; an unsubscribe takes the e-mail off the one N&A that
// holds it, a bounce off every N&A that holds it, each with a note. Every change is written
// through the N&A editor's save, so aliases, flags, communication lines, state, unique id and
// TRAN copies are kept as the editor keeps them. A new subscriber who resembles members already
// there is shown with them in the review window (web_review.h), where the user decides.
#pragma once
#include <string>
#include <vector>

#include "interchange/kr_w0_website.h"
#include "interchange/web_format1.h"
#include "interchange/web_review.h"
#include "ui/app.h"

namespace krev::interchange {

// Whether NAME holds FIRST and LAST as whole words, ignoring letter case ("Jo SMITH" is not in
// "Majo SMITHSON"). An empty FIRST asks only for LAST.
bool name_matches(const std::string& name, const std::string& first, const std::string& last);

// The member code for a new subscriber: the first five characters of PROPOSED followed by the
// first character of the series 1-9, A-Z (without I and O) that no code in TAKEN with those five
// characters has in sixth place; "" when all are taken.
std::string free_code(const std::string& proposed, const std::vector<std::string>& taken);

// kr_w1_na: writes review row ROWS[I] into the N&A table (a new member for a code that no member
// has): the e-mail on its own line (the row's line when that is empty or an e-mail, else line 7
// on the same terms, else the first empty line), the phone on line 1 when that is empty or a
// phone, else likewise; aliases, flags with the run's FLAG, postal division, name and address
// lines, and the e-mail look-up kept in step after the save has sorted the lines. What cannot
// be written as asked (no free line, a name cut) is added to TROUBLE and that part is left
// out; answers true (there is nothing to cancel here).
bool kr_w1_na(ui::App& app, WebRun& run, const ReviewRows& rows, size_t i, std::string& trouble);

// Applies ENTRIES in order (N&A table of the current folder), writing each outcome into its
// errors; keeps RUN's e-mail look-up in step. Cancel in the review of a new subscriber sets
// RUN.outcome to '3' and leaves that entry and the later ones "Not processed.".
void apply_format1(ui::App& app, WebRun& run, std::vector<Format1Entry>& entries);

// The reader of format 1 for the frame: reads KR_WEBIN.TXT, checks and applies its entries.
void kr_w1_a(ui::App& app, WebRun& run);

}  // namespace krev::interchange
