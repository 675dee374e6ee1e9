// The N&A step of an import: the import file normalised, its postal divisions refreshed, then
// walked in member-code order against our N&A table. The automatic walk (kr_nai_2) adds members
// whose family (first five characters of the code) we lack and passes records identical with
// ours; every other record stops the walk on the review, ours on the left and theirs on the
// right, where the user skips, adds, replaces, combines, modifies ours, finds either side or
// re-codes theirs.
//
// Our N&A table here is the import's work copy (import_work.h); the step loads it and the
// import file into memory, changes them only when the user (or the walk) acts, and writes both
// back when the step ends. Drawing a pair changes nothing: the address alignment and the line
// pairing used on the screen are applied to the records only by Add, Replace and Combine.
#pragma once
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "interchange/importers.h"
#include "interchange/raw_table.h"
#include "names/na_record.h"
#include "ui/app.h"

namespace krev::interchange {

namespace fs = std::filesystem;

// One N&A-layout table in memory: recs[i] stands for raw.recs[i] (records appended at the end).
struct NaSet {
  RawTable raw;
  std::vector<names::NaRecord> recs;

  static NaSet load(const fs::path& path);
  void save(const fs::path& path) const;
  bool live(size_t i) const { return !marked(raw.recs[i]); }
  bool real(size_t i) const;  // live, status Y, N or D
  size_t append(const names::NaRecord& r);
  // The live real records in member-code order (a code's record once; ties in record order).
  std::vector<size_t> real_order() const;
  // The live records in member-code order (the import file's order).
  std::vector<size_t> code_order() const;
  // The first real record whose code begins with the member code KEY (trailing blanks
  // dropped), the key losing its last character while none is found; at one character
  // without a find, the first real record; -1 when there is no real record.
  long nearest(const std::string& key) const;
  // The index of the live real record holding CODE, or -1.
  long holding(const std::string& code) const;
};

// A member code's family: its first five characters.
std::string family(const std::string& code);

// Whether THEIRS equals OURS in every field the walk compares (ccode, pcode, aok, mcode,
// aliases, name and address lines, pdiv, comm1-7), each field whole.
bool same_compared(const names::NaRecord& ours, const names::NaRecord& theirs);

// The address alignment: the non-empty lines of each side into four slots, then equal lines
// brought side by side as far as each side's empty slots allow.
void align_addresses(std::array<std::string, 4>& ours, std::array<std::string, 4>& theirs);
// The line pairing: each of their lines equal to one of ours (blanks, brackets, dashes and
// points aside, kind letter included) moved to our line's position; comms made anew.
void pair_lines(const names::NaRecord& ours, names::NaRecord& theirs);
// Both applied to copies of the two records, as the screen shows them.
void aligned_pair(names::NaRecord& ours, names::NaRecord& theirs);

// The N&A that Add and the walk append for THEIRS: their fields, comms of the kind letters,
// notes "N", centre code and flags only when CF. PER_ENT is the person-or-entity letter.
names::NaRecord added_record(const names::NaRecord& theirs, bool cf, const std::string& per_ent);
// Replace: our record takes their data; code, per_ent, notes, state, unique id, statuses stay.
void replace_record(names::NaRecord& ours, const names::NaRecord& theirs, bool cf);
// Combine: our record takes what it lacks from theirs (field by field).
void combine_records(names::NaRecord& ours, const names::NaRecord& theirs, bool cf);

// The state of one N&A step over the two tables.
struct NaiRun {
  NaSet ours, theirs;
  bool cf = false;
  fs::path folder;  // the data folder, holding the package tables
  long pos = 0;     // index into theirs.code_order() of the import record on show
  long our_rec = -1;  // index into ours.recs of our N&A on show
  // The person-or-entity letter that Add gives a new N&A (the greeting rules).
  std::function<std::string(const names::NaRecord&)> per_ent;

  // kr_nai_2 from the current import record (STEP_FIRST false) or the next one. Answers false
  // when the walk passed the last import record; true when it stopped at a pair to review.
  bool walk(bool step_first);
  names::NaRecord& their_record();
  // Add: false (and nothing changed) when our table has a real N&A of their code.
  bool add();
  void replace();
  void combine();
  // mcodE: the new code for their record; false when refused (a character not allowed, or an
  // import record already holds it). On success the package rows follow the code and the walk
  // runs on from the nearest import record of the old code's family.
  bool recode(const std::string& code, bool* walk_ended);
};

// kr_nai_1: the N&A step of the import, screens included.
StepEnd kr_nai_1(ui::App& app, const ImportJob& job);

}  // namespace krev::interchange
