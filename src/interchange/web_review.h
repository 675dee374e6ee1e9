// The review of one incoming website line against the N&As that may be the same person, shared
// by the readers of formats 1 to 4. Row 1 of a review is the website's line; rows 2 and on are
// its candidates, one per member: the members holding its e-mail and those whose member code
// begins with the same five characters (alias records replaced by their live targets). The
// review proposes row 1's member code (the first free sixth character), decides what it can on
// its own and otherwise opens the review window, where the user edits the rows; a format's own
// writer then applies each row the decision keeps.
//
// Nothing is written to an N&A before a row is applied: gathering only reads, and a review left
// with Esc and then Cancel leaves every candidate as it was.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "interchange/kr_w0_website.h"
#include "names/na_record.h"
#include "ui/app.h"
#include "ui/browse_list.h"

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
  std::string city;     // format 4: the town (row 1 only; see kr_w4_b)
  std::string fname, lname;  // format 1, row 1: the entry's names, for the name test
  std::vector<std::string> held_codes;  // row 1: codes of its stem held by alias records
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

// One line of a format's work table (kr_w_1) as its review sees it.
struct ReviewLine {
  // Row 1 as the reader made it: the proposed member code, country, state, postcode, full
  // name, address text, e-mail, and the format's own fields (query; unq_id, orgz, addr1, addr2,
  // city). The review writes back the member code it settles on (the free sixth character, or
  // the member the line turned out to be).
  ReviewRow row;
  std::string errors;  // the line's outcome, written by the review
  bool left = false;   // not processed: the run was cancelled at this line or before it
};
using ReviewLines = std::vector<ReviewLine>;

// ---- Gathering -------------------------------------------------------------------------------

// Which of the row fields a format uses; the review window, the changed-row comparison and
// the candidates' fields follow it.
enum class ReviewKind { format1, format2, format3, format4 };

// The rows of one line's review: rows[0] is LINE (with eml_pos "1" and, for formats 2 to 4,
// hit_dmy the working date), then the e-mail candidates (every member the run's e-mail
// look-up gives for LINE's e-mail), then the stem candidates (add_stem_candidates). The N&A
// table is only read: a "_" in an e-mail candidate's name or address lines shows as "-" in
// its row (so that "_" can join the address lines), and reaches the N&A only when that row is
// applied.
ReviewRows gather_candidates(ui::App& app, const WebRun& run, const ReviewRow& line, ReviewKind kind);

// The stem candidates (kr_w2_c): every member whose code begins with the first five characters
// of ROWS[0].mcode, alias records replaced by their live targets (a target already among them,
// or not live, drops the alias), obsolete aliases left out, members of status "D" kept; each
// appended unless a candidate row of its code is there already. Its e-mail is its first e-mail
// line, or a later one at the domain of ROWS[0]'s e-mail.
void add_stem_candidates(ui::App& app, ReviewRows& rows, ReviewKind kind);

// The candidate row of one N&A record (name and address text as the review shows them; the
// e-mail and eml_pos left for the caller).
ReviewRow candidate_row(ui::App& app, const names::NaRecord& record);

// ---- Deciding --------------------------------------------------------------------------------

// The sixth character: row 1's code becomes the first five characters of its code followed by
// the first of "123456789ABCDEFGHJKLMNPQRSTUVWXYZ" that no candidate of the same five
// characters has in sixth place. False, with row 1 unchanged, when all 33 are taken.
bool choose_sixth_character(ReviewRows& rows);

// What a line comes to without the user.
struct AutoDecision {
  enum Kind {
    add,             // no candidate: row 1 is added ("OK. Added automatically.")
    modify,          // formats 2 to 4: row 1 updates candidate `row` ("OK. Modified.")
    already,         // format 1: candidate `row` is the subscriber ("OK. Already on Krev.")
    change_email,    // format 1: candidate `row` takes the e-mail
    change_address,  // format 1: candidate `row` takes the e-mail's place
    review,          // the review window decides
    no_code,         // every sixth character of the stem is taken
  } kind = review;
  size_t row = 0;
};
// Decides ROWS (after choose_sixth_character) by the rules of KIND.
AutoDecision decide_automatically(const ReviewRows& rows, ReviewKind kind);

// Whether candidate row ROWS[I] differs from its gathered copy in a field the user may change.
bool row_changed(const ReviewRows& rows, const ReviewRows& gathered, size_t i, ReviewKind kind);

// The outcome of a reviewed line from the member codes of the rows applied (an error-word
// list, kr_errst): "OK. Added.", "OK. No action taken!" or "OK. Changed " and the list.
std::string review_outcome(const std::string& applied, const std::string& row1_code);

// ---- The window ------------------------------------------------------------------------------

// The title of the review window of a line with N rows.
std::string review_title(size_t rows);

// kr_brow2: the browse window over the selected table, 150 columns wide and DEPTH rows deep
// from the top left, with the title, F1, ^A (unless ADD is "N"), ^D (unless DEL is "N"), ^M and
// Esc. Ctrl+D and Ctrl+T mark or unmark the line under the cursor by the deletable-line RULE
// ("Y" any line, "N" none, "1" or anything else only the first record), whatever DEL says;
// Ctrl+M and Ctrl+W save and leave. Left with Esc, every mark set in the window is taken off.
// Lines marked deleted are packed away on any other way out. FUNCTIONS are the column checks.
void kr_brow2(ui::App& app, const std::string& title, const std::string& columns, const std::string& add,
              const std::string& del, const std::string& mod, const std::string& rule, int depth = 30,
              const std::map<std::string, ui::BrowseFunction>& functions = {});

// The review window over ROWS (the table kr_w_2 in the data folder, made and removed here):
// the columns and checks of KIND; only row 1 may be marked deleted. False when left with Esc;
// otherwise ROWS hold the user's changes and the deletion mark of row 1.
bool review_window(ui::App& app, ReviewRows& rows, ReviewKind kind);

// The address text of a review row tidied: runs of blanks made one, blanks beside "_" and
// repeated "_" removed, trimmed. It passes when empty, or of at most four parts joined by "_",
// each 1 to 30 characters, with at most one "@".
std::string clean_address_text(const std::string& text);
bool address_text_ok(const std::string& text);

// The "Retry or Cancel?" box: true for Retry. Cancel is the default (Enter, Esc, C).
bool ask_retry_or_cancel(ui::App& app);

// ---- The reviews -----------------------------------------------------------------------------

// The review of formats 2, 3 and 4 (kr_w2_b, kr_w3_b, kr_w4_b): each line of LINES in order is
// gathered, decided and applied through APPLY, and gets its outcome. Returns done (run outcome
// "0"), cancelled (Esc, then Cancel: "3") or abandoned (APPLY answered false: "4"), and sets
// RUN.outcome to match; after cancelled or abandoned the line at which it happened and every
// later one are `left` with "Not processed." (the caller writes them back to its input file).
// Format 4 rows carry orgz, addr1, addr2 and city: when row 1's addrs is empty the review makes
// it from them (each non-empty one, cut to 30, joined by "_"; the last is the town with the
// state and, when there is a postcode, the postcode marker "@", as in "Sydney NSW @"), so that
// the window and the writer handle format 4's address like format 3's.
ReviewEnd kr_w2_b(ui::App& app, WebRun& run, ReviewLines& lines, const ApplyRow& apply);
ReviewEnd kr_w3_b(ui::App& app, WebRun& run, ReviewLines& lines, const ApplyRow& apply);
ReviewEnd kr_w4_b(ui::App& app, WebRun& run, ReviewLines& lines, const ApplyRow& apply);

// One line: gathered, decided, applied; LINE gets its outcome (unless cancelled or abandoned).
// Format 1's new subscribers come through here too, with their own automatic decisions.
ReviewEnd review_one(ui::App& app, WebRun& run, ReviewLine& line, const ApplyRow& apply, ReviewKind kind);

// The one engine behind the three.
ReviewEnd review_lines(ui::App& app, WebRun& run, ReviewLines& lines, const ApplyRow& apply, ReviewKind kind);

}  // namespace krev::interchange
