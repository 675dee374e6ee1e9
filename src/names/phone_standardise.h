// Option P of option C (krev35ap): every phone and fax line (kinds A, N, D, F) of the current
// file put into the format of its N&A's country through kr_comm1. A line already in format is
// left alone, one that can be formatted is rewritten, and for one that cannot the N&A is shown
// and the user skips it, edits it, opens the country's phone formats, blanks it out or ends the
// run. After every line written the record's lines are sorted into class order.
//
// Every line of a record is visited exactly once: after a sort the walk goes on with the lines
// not yet visited, wherever the sort put them. The counts shown at the end are true counts of
// the lines rewritten (formatted or edited), blanked out, and left as they were (already in
// format, or skipped).
//
// The home folder's kr_comms is held exclusively only while kr_comm1 raises a format's count
// (and while Z resets the counts at the start), never for the whole run, so that other copies
// can format numbers meanwhile.
#pragma once
#include <functional>
#include <string>

#include "names/na_record.h"
#include "ui/app.h"

namespace krev::names {

// Whether a kind letter is one of the phone lines' (A, N, D, F).
bool is_phone_kind(char kind);

// What became of a record's lines.
struct PhoneCounts {
  long records = 0;    // real records visited
  long in_format = 0;  // phone lines already in format
  long rewritten = 0;  // phone lines written in format (without a question or by Mod)
  long blanked = 0;    // phone lines blanked out (Blank out, or Mod with the value emptied)
  long skipped = 0;    // phone lines left as they were after the question
  bool ended = false;  // the user chose eXit
};

// The answer about a line that cannot be formatted.
struct LineDecision {
  enum Kind { skip, write, blank, exit } kind = skip;
  std::string line;  // for write: the 50-character line (kind letter and value)
};

// Standardises the lines of REC in place: FORMAT answers the formatted 49-character value of a
// value (empty when it cannot be formatted); ASK is called for each phone line that cannot, with
// the line's number (from 1) as it now stands. Sorts the lines after each write. COUNTS are
// added to. Answers whether any line of the record changed.
bool standardise_record(NaRecord& rec, Vars& vars,
                        const std::function<std::string(const std::string& value)>& format,
                        const std::function<LineDecision(const NaRecord& rec, int line)>& ask,
                        PhoneCounts& counts);

// The address summary of the question: the four address lines trimmed and joined by ", ", each
// "@" as the postcode, trailing blanks and commas cut; while longer than 50 characters the first,
// then the second, then the third address line is left out.
std::string address_summary(const NaRecord& rec);

// The phone-format browse of the country CCODE: its rows of kr_comms (held exclusively while the
// browse is open), checked by kr_comm2, with the country table's row of CCODE current. Rings the
// bell and does nothing when the country is not in the table (alias Ctry) or there is no kr_comms.
void phone_format_browse(ui::App& app, const std::string& ccode);

// krev35ap: the screen over Nxi, the current file of option C, from its current record. TRAN
// copies of the comm kinds are brought into step afterwards when Nxi is the N&A table.
void krev35ap(ui::App& app);

}  // namespace krev::names
