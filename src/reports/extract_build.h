// Building extracts: the selection rule of each kind, the Count, the copy of the selected rows
// into the kind's extract table with its index on the sub-tot & seq, and the N&A extract of
// everyone on another kind's current extract.
//
// These routines work on tables handed to them (the master table open in any mode, in record
// order), not on the screens, so that the managers and the benchmark share them. The master is
// read in record order whatever its controlling order; its order and record pointer are not put
// back.
//
// Selection, with C the rewritten content without surrounding blanks:
//   N&As    records whose aok is "N", "Y" or "D" (never alias records) for which C holds
//   TRANs   every row for which C holds, deletion-marked rows included
//   P&Rs    rows without the deletion mark for which C holds; when C calls the deletion function
//           (DELETED(), or its abbreviation DELE()) the mark is left to C alone
//   notes   as P&Rs, and never the placeholder row of member code "......"
// An empty C holds for every row. An N&A content of NTX, TRX or PAX (any case) selects by the
// rule of the N&A extract of another kind's extract (build_na_of_extract).
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/expr/expr.h"
#include "reports/extract_defs.h"

namespace krev::table {
class Table;
}

namespace krev::reports {

namespace fs = std::filesystem;

// For N&As: the kind whose extract the content NTX, TRX or PAX names; nullopt for any other
// content (and for the other kinds).
std::optional<Kind> other_extract_source(Kind kind, const std::string& content);

class Selection {
 public:
  // CONTENT is the rewritten content. Throws expr::ExprError when it is not empty and does not
  // compile. Not for an N&A content that names another extract.
  Selection(Kind kind, const std::string& content);
  // Whether the current record of MASTER is selected. Throws expr::ExprError when the content
  // does not evaluate to a logical on it.
  bool selects(const table::Table& master) const;
  // Whether the deletion mark is left to the content (P&Rs and notes only).
  bool mark_left_to_content() const { return mark_left_; }
  // The whole rule as one expression over the master ("" selects every record).
  const std::string& filter() const { return filter_; }

 private:
  bool mark_left_ = false;
  std::string filter_;
  expr::Expr test_;
};

// Called with the record number of each record selected (for the progress display); may be
// empty. The master's filter does the selecting and is cleared afterwards.
using EachRecord = std::function<void(long recno)>;

// The number of records of MASTER that SELECTION selects.
long count_selected(table::Table& master, const Selection& selection, const EachRecord& each = {});

// The index key of an extract from the rewritten sub-tot & seq: each "&" read as "+", a leading
// plus sign (from a sequence that began with "&") dropped; a sequence with nothing else in it
// (typed as "&" alone) takes the kind's default sequence.
std::string extract_index_key(Kind kind, const std::string& sequence_fix);

// Copies the records of MASTER that SELECTION selects, in record order and with their deletion
// marks, into a new table FOLDER/<extract>.dbf of MASTER's layout (replacing any old one), then
// builds its index file FOLDER/<extract>.idx on INDEX_KEY. Returns the number of rows copied.
// Throws the table store's errors and expr::ExprError (from a key that does not evaluate).
long build_extract(table::Table& master, Kind kind, const Selection& selection, const fs::path& folder,
                   const std::string& index_key, const EachRecord& each = {});

// What the N&A extract of another kind's extract needs to know.
struct OtherExtract {
  Kind source;                 // the kind whose extract the rows come from
  bool source_current = false;  // its slot of m_prvx is not "..."
  std::string working_yymd;     // m_yymd, the hit_yymd of made-up rows
};

// Builds FOLDER/krevnax.dbf of the N&A layout of NA (the N&A table; its index file
// krevN&A1.idx in FOLDER is attached for the look-ups and detached again) with one row per
// distinct member code of the source extract, in member code order, deletion-marked source rows
// included: the member's N&A copied when it has aok "Y" or "N"; otherwise ccode "XX", aok "N",
// hit_yymd the working date and the name "Deleted N&A record" (aok "D") or "No N&A record" (no
// record, or only an alias record). The table stays empty when the source table is missing or
// not current. Then indexes it on INDEX_KEY as build_extract does. EACH is called with the
// number of each row written. NA is left in record order without index files (any it had are
// detached as well). Returns the number of rows.
long build_na_of_extract(table::Table& na, const OtherExtract& other, const fs::path& folder,
                         const std::string& index_key, const EachRecord& each = {});

}  // namespace krev::reports
