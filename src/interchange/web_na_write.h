// Adding and modifying N&As from the rows of a website line's review (formats 2, 3 and 4): the
// writer of one row, kr_w2_na (format 2) and kr_w3_na (formats 3 and 4, which also keep the
// line's query as notes of the member). A member whose code is new is added, an existing one
// updated; everything an N&A save keeps in step (alias records, flags with the run's FLAG,
// communication lines in kind order, state and unique id, the ":?:" mark, the TRAN copies) is
// done by the N&A editor's save (names/na_save.h). The run's e-mail index follows every line
// written or taken off.
//
// The phone that an enquiry or a subscriber gave (row 1's phone) becomes an any-time phone line,
// laid out by the country's formats, unless the member has a phone line of those digits or no
// line is free.
//
// For the website's own line (row 1) of a member already there in the same country and
// postcode whose name and address differ from the line's, the user keeps one version in a
// small browse (Temp5 in the data folder); Esc there asks Retry or Cancel, and Cancel writes
// nothing of the row (the writer answers false).
//
// Tables: the N&A table open under Na with its three index files (opened here shared when it
// is not); notes (nt) and the postal divisions (Pd) are used where open, notes opened here
// otherwise.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "interchange/web_review.h"
#include "ui/app.h"

namespace krev::interchange {

// Takes the entry of a communication line LINE ("E" and the e-mail) of member MCODE at line
// number N out of the e-mail index; lines of another kind change nothing.
void del_t1_eml(EmailIndex& index, const std::string& line, const std::string& mcode, int n);

// The pieces of QUERY that become notes of 80 characters: a piece ends at the last blank,
// comma, full stop, semicolon or hyphen between its 51st and 80th character (at 80 when there is
// none); nothing of the query is lost, however long it is.
std::vector<std::string> query_pieces(const std::string& query);

// The name split over the name line and the first address line: a name longer than 30
// characters is cut at its last blank within the first 31 (at 30 without one); the rest goes
// on in address line 1 after "^". Returns the name line and the continuation ("" when none).
std::pair<std::string, std::string> split_long_name(const std::string& name);

// Called with row 1 as it was written (its member code, state and the rest), for the line's
// report.
using Row1Written = std::function<void(const ReviewRow& row)>;

// The writers. With WITH_QUERY the row's query is kept as notes. ON_ROW1 may be empty.
ApplyRow na_writer(bool with_query, Row1Written on_row1 = {});

// The writers by their names: kr_w2_na without, kr_w3_na with the query.
bool kr_w2_na(ui::App& app, WebRun& run, const ReviewRows& rows, size_t i);
bool kr_w3_na(ui::App& app, WebRun& run, const ReviewRows& rows, size_t i);

}  // namespace krev::interchange
