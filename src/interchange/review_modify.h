// Mod on the N&A import review: a small editor of our N&A in the OURS column, their record
// staying in view. It checks each communication line as it is left and the whole record when
// the edit ends, and writes only our N&A (alias records, TRANs, P&R lines and notes stay; the
// reindex and check after the import follows the new aliases).
#pragma once
#include <string>

#include "interchange/kr_nai_2_review.h"
#include "names/na_record.h"
#include "ui/app.h"

namespace krev::interchange {

// The record checks after the read, on EDIT (our N&A as edited). They correct EDIT as they go
// (a blank member code takes THEIR_CODE, address lines repeating the name or a later line are
// blanked, blanks squeezed, flags left-trimmed) and answer the error words, each followed by
// ", " (empty when the record passes). OURS is the record before the edit; COUNTRY_KNOWN tells
// whether the edited country code is in the country table; CODE_HELD whether another real N&A
// holds a given code.
std::string modify_checks(names::NaRecord& edit, const names::NaRecord& ours, const std::string& their_code,
                          bool country_known, const std::function<bool(const std::string&)>& code_held);

// The hot-key message of the error words WORDS (as modify_checks answers them).
std::string modify_error_message(const std::string& words);

// Saving: closes up aliases and the name block, sorts the communication lines, normalises the
// flags, writes EDIT's fields into OURS and, when anything changed, YYMD as its date of change.
// Answers whether anything changed.
bool save_modified(names::NaRecord& ours, names::NaRecord edit, const std::string& yymd);

// The check of a communication line's kind letter for a person-or-entity letter PER_ENT: the
// message when refused, empty when it passes.
std::string kind_refusal(char kind, const std::string& per_ent);

// Mod: edits OURS on the review screen (THEIRS in view); writes OURS only when the edit is
// saved. SET is our N&A table (for the member-code checks).
void review_modify(ui::App& app, names::NaRecord& ours, const names::NaRecord& theirs, const NaSet& set,
                   const std::string& yymd);

}  // namespace krev::interchange
