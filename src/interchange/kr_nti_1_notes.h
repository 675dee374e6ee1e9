// The notes import (kr_nti_1): the package's notes merged with ours member by member, and the
// browse of a work table that the three importers of notes, TRANs and P&R lines share.
//
// For each import N&A whose code is that of one of our members of status Y or N: our notes of
// the code ("patron of" rows left out) marked "O", each of theirs that repeats one of ours in
// date and text clears that row's mark, every other note of theirs is added marked "T". A member
// whose rows all carry blank or "O" marks keeps its notes; a member whose rows are all "T" (it
// has no note of ours: every member the N&A step has just added among them) receives the
// package's notes as they are; any other member is settled in the browse, which shows again
// until the user leaves it without a change.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "interchange/importers.h"
#include "interchange/raw_table.h"
#include "ui/app.h"
#include "ui/browse.h"

namespace krev::interchange {

namespace fs = std::filesystem;

struct MemberNote {
  std::string dmy, yymd, note;  // 7, 8, 80 characters
  char from = ' ';
};

// The merged rows of one member (steps above), in date order with undated rows last.
std::vector<MemberNote> merge_member_notes(const std::vector<MemberNote>& ours, const std::vector<MemberNote>& theirs);

// What becomes of a member's merged rows.
enum class NotesVerdict { keep_ours, take_theirs, review };
NotesVerdict notes_verdict(const std::vector<MemberNote>& rows);

// The rows as the browse leaves them tidied: trailing rows without text dropped (from the end of
// the date order up to the first row with text), undated rows (not "11111111") given the working
// date, all in date order.
void tidy_member_notes(std::vector<MemberNote>& rows, const std::string& working_dmmy,
                       const std::string& working_yymd);

// Writes RECS (records of FIELDS) as the table at PATH (in the current folder), browses it
// under alias Wk with kr_brow1
// and answers the records left unmarked, or nothing after Esc (the table is closed either way).
std::optional<std::vector<std::string>> browse_work_rows(ui::App& app, const fs::path& path,
                                                         const table::Structure& fields,
                                                         const std::vector<std::string>& recs,
                                                         const std::string& title, const std::string& list,
                                                         const std::string& add, const std::string& del,
                                                         const ui::BrowseOptions& options);

StepEnd kr_nti_1(ui::App& app, const ImportJob& job);

}  // namespace krev::interchange
