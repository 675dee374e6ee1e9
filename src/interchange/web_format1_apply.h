// Applying the entries of format 1 to the N&As: a new subscriber nobody resembles is added at
// once and one already there is recognised; an unsubscribe takes the e-mail off the one N&A that
// holds it, a bounce off every N&A that holds it, each with a note. Every change is written
// through the N&A editor's save, so aliases, flags, communication lines, state, unique id and
// TRAN copies are kept as the editor keeps them. Entries with error words, and new subscribers
// that resemble members already there, are not applied: their outcome says why, for the user
// to deal with by hand.
#pragma once
#include <string>
#include <vector>

#include "interchange/kr_w0_website.h"
#include "interchange/web_format1.h"
#include "ui/app.h"

namespace krev::interchange {

// Whether NAME holds FIRST and LAST as whole words, ignoring letter case ("Jo SMITH" is not in
// "Majo SMITHSON"). An empty FIRST asks only for LAST.
bool name_matches(const std::string& name, const std::string& first, const std::string& last);

// The member code for a new subscriber: the first five characters of PROPOSED followed by the
// first character of the series 1-9, A-Z (without I and O) that no code in TAKEN with those five
// characters has in sixth place; "" when all are taken.
std::string free_code(const std::string& proposed, const std::vector<std::string>& taken);

// Applies ENTRIES in order (N&A table of the current folder), writing each outcome into its
// errors; keeps RUN's e-mail look-up in step.
void apply_format1(ui::App& app, WebRun& run, std::vector<Format1Entry>& entries);

// The reader of format 1 for the frame: reads KR_WEBIN.TXT, checks and applies its entries.
void kr_w1_a(ui::App& app, WebRun& run);

}  // namespace krev::interchange
