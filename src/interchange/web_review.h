// The review of one incoming website line against the N&As that may be the same person, shared
// by the readers of formats 1 to 4. Row 1 of a review is the website's line; rows 2 and on are
// its candidates, one per member: the members holding its e-mail and those whose member code
// begins with the same five characters (alias records replaced by their live targets). The
// review proposes row 1's member code (the first free sixth character), decides what it can on
// its own and otherwise opens the review window, where the user edits the rows; a format's own
// writer then applies each row the decision keeps.
//
// Nothing is written to an N&A before the user accepts, apart from what a format's own rules
// write while gathering (see `gather_candidates`).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "interchange/kr_w0_website.h"
#include "ui/app.h"

namespace krev::interchange {

// One row of the review table kr_w_2. Which fields a format fills and shows is the format's:
// format 1 has `action` and `phone`, format 3 `query`, format 4 `unq_id`, `orgz`, `addr1` and
// `addr2` in place of `addrs`.
struct ReviewRow {
  std::string action;   // format 1: NEW, UNSUB or BOUNCE
  std::string unq_id;   // format 4
  std::string mcode, alias1, ccode, state, pcode, name;
  std::string addrs;    // address lines joined by "_"
  std::string orgz, addr1, addr2;  // format 4
  std::string phone;    // format 1
  std::string email;
  std::string eml_pos;  // "1" to "7", "" when the member has no e-mail line
  std::string query;    // format 3
  std::string trans;    // "Yes" when any category status of the member is set
  std::string hit_dmy;  // date of last change, ddmmmyy
  bool deleted = false; // the row's deletion mark in the review window
};

using ReviewRows = std::vector<ReviewRow>;  // [0] is row 1

// How the review of one line ended.
enum class ReviewEnd {
  done,       // decided; the line's outcome text is set
  cancelled,  // Esc and then Cancel in the review window: run outcome "3"
  abandoned,  // a format's writer was cancelled (format 2 and 3's keep-one-version): "4"
};

// A format's writer of one row: applies ROWS[I] to the N&A table (I == 0 is the website's
// line). Answers false when the user cancelled inside it; then nothing of that row is written.
using ApplyRow = std::function<bool(ui::App&, WebRun&, const ReviewRows& rows, size_t i)>;

}  // namespace krev::interchange
