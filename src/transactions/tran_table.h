// The dues engine krev70b over the tables: creating krevtr and krevpa with their index files,
// reading a TRAN's live P&R lines, recomputing one TRAN (then its N&A) or every TRAN of the
// table, and the exact reading of amounts from their field bytes.
//
// These routines work on open tables handed to them, not on work areas, so that the screens,
// reindex and check and the installer's sample builder can all call them. A TRAN is written
// only after its computation has succeeded, all its fields in one update: bad input leaves it
// as it was.
#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "transactions/dues.h"

namespace krev::table {
class Table;
}

namespace krev::transactions {

namespace fs = std::filesystem;

// Creates the empty tables FOLDER/krevtr.dbf with krevtr.idx (mcode + cat) and
// FOLDER/krevpa.dbf with krevpa.idx (mcode + cat + yymd + eff + ind + sub + via). Throws
// table::TableError when the table is already there (nothing is overwritten).
void create_tran_table(const fs::path& folder);
void create_pa_table(const fs::path& folder);

// An amount field of the current record read exactly from its bytes, in cents (blank is 0).
// Throws table::TableError for a field that is not numeric or bytes that are not a number.
Cents field_cents(const table::Table& t, const std::string& field);

// The payer's "patron of" note, kept by the names side: REMOVE (kr_pat2) takes the entry of the
// member and category out of the patron's note, ADD (kr_pat1) puts it back, given the TRAN's new
// rate and period; each decides itself when it has nothing to do (the patron is the member, or a
// deleted TRAN for ADD: patron_lists_tran below).
struct PatronNote {
  std::function<void(const std::string& patron, const std::string& mcode, const std::string& cat)>
      remove;
  std::function<void(const std::string& patron, const std::string& mcode, const std::string& cat,
                     Cents rate, int per)>
      add;
};

// Whether a patron's note lists the TRAN: the patron is not the member and the TRAN is not
// deleted (a rate of 0.00 with a period above 0).
bool patron_lists_tran(std::string_view patron, std::string_view mcode, Cents rate, int per);

// What the engine reads and needs besides the lines.
struct DuesSettings {
  std::string stat_yymd;     // m_sta_yymd
  std::string working_dmmy;  // m_dmmy, for the name of a created N&A
  long hl_parec = 0;         // m_hl_parec: the P&R record to leave Pa on, 0 for none
  PatronNote patron;         // empty: the note is not kept
};

// A live line with its record number in the P&R table.
struct LiveLine {
  DuesLine line;
  long recno = 0;
};

// The live lines of the TRAN MCODE + CAT in index order (records with the deletion mark left
// out), read through PA's index on mcode + cat + ... (its first index file), whatever its filter
// and deleted setting. PA's order, filter and deleted setting are put back; it is left after the
// TRAN's last line (past the end when none follows).
std::vector<LiveLine> live_lines(table::Table& pa, std::string_view mcode, std::string_view cat);

// What happened to the TRAN's N&A.
enum class NaChange { None, NotOpen, Revived, Created };

struct DuesOutcome {
  DuesResult result;
  NaChange na = NaChange::None;
  bool changed = false;  // whether any TRAN field took a new value
};

// krev70b for the current record of TR: computes the TRAN from its live lines in PA, writes
// from_yymd, rate, per, pd_to_yymd, tot_due, stat and tot_amt, and then, when NA is given (the
// N&A table with krevN&A1.idx, on mcode + aok, as its first index file; any order), keeps the
// member's N&A alive: a live TRAN revives a deleted N&A ("D" to "N") or creates one when the
// member code has no real N&A, and the N&A's status field of the category takes the TRAN's
// status. An alias record of the code is no N&A: a live TRAN whose code finds only alias records
// creates the member's N&A beside them. Records with the deletion mark take no part. PA is left
// on the record HL_PAREC when it exists, otherwise where the walk ended; TR stays on the TRAN.
// Throws DuesError (nothing written) for bad input.
//
// Around the write, SETTINGS.patron.remove and then SETTINGS.patron.add are called (when set)
// with the TRAN's patron, member code and category.
DuesOutcome run_dues(table::Table& tr, table::Table& pa, table::Table* na,
                     const DuesSettings& settings);

// The engine over every TRAN of TR in record order (records with the deletion mark left out).
struct DuesRunSummary {
  long trans = 0;    // TRANs computed
  long changed = 0;  // TRANs that took a new value
  long created = 0;  // N&As created
  long revived = 0;  // N&As revived
  // TRANs whose paid-to date stands at kFarPaidTo, as "mcode/cat", for the user to look at.
  std::vector<std::string> capped;
  // TRANs left unchanged because their lines are bad input: "mcode/cat: the reason".
  std::vector<std::string> errors;
};
// PROGRESS, when given, is called with the record number and the record count of TR every
// PROGRESS_EVERY records and after the last one.
DuesRunSummary run_all_dues(table::Table& tr, table::Table& pa, table::Table* na,
                            const DuesSettings& settings,
                            const std::function<void(long recno, long count)>& progress = {},
                            long progress_every = 1000);

}  // namespace krev::transactions
