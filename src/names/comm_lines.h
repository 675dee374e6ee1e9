// Communication lines and the order of an N&A's repeated fields.
//
// A communication line is 50 characters: a kind letter, then a 49-character value; it is empty
// when its kind or its value is blank. Lines sort by class (A N D phones 1, F fax 2, E e-mail 3,
// P contact 4, G greeting 5, C comment 6, empty 7) and within a class keep the order they had,
// so phones stay in the order typed. Repeated lines become empty.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "names/na_record.h"
#include "platform/value/vars.h"

namespace krev::names {

using CommLines = std::array<std::string, kCommLines>;

// What becomes of a line that has a value but a blank kind letter. The N&A editor offers only
// the eight kinds, so its own save may drop such a line (drop); everywhere else (reindex, the
// import normaliser, phone standardisation) the line keeps its text as a comment: kind "C",
// sorted with the comments in its place (keep_as_comment).
enum class BlankKind { drop, keep_as_comment };

// The class digit of a kind letter: 1 .. 6 for the eight kinds. A letter none of the eight
// (an imported or older line) sorts after the comments, as class 6 too, keeping its letter.
int comm_class(char kind);

struct SortedComms {
  CommLines lines;    // the seven lines, 50 characters each, in order
  std::string comms;  // their kind letters, a blank for an empty line
  bool changed = false;  // whether any of the record's fields differs from its sorted line
};

// Sorts SOURCE (seven lines, each taken padded to 50) and compares the result with FIELDS (the
// record's present comm1 .. comm7) to tell whether writing it changes anything.
SortedComms sort_comm_lines(const CommLines& source, const CommLines& fields,
                            BlankKind blank_kind = BlankKind::keep_as_comment);

// kr_sort1: SOURCE "comm" sorts the record's own comm1 .. comm7, "mcomm" the buffer variables
// mcomm1 .. mcomm7 (any letter case). Writes the sorted lines into REC's comm1 .. comm7 and their
// kind letters into REC's comms, sets the buffer variable mcomms to them (mcomm1 .. mcomm7 are
// not changed) and returns whether any of the seven fields changed. Throws std::invalid_argument
// for another SOURCE.
bool kr_sort1(NaRecord& rec, Vars& vars, std::string_view source,
              BlankKind blank_kind = BlankKind::keep_as_comment);

// Closes up five lines in place: the non-blank ones move up, keeping their order; blank lines
// (all blanks) come last.
void close_up_lines(std::array<std::string*, 5> lines);

// Clears aliases that share their first five characters with the member code or an earlier
// alias, and moves the remaining ones to the front.
void close_up_aliases(std::string_view mcode, std::string& a1, std::string& a2, std::string& a3);

// kr_shfl1: MODE (any case) "N&A MEM" closes up mname, maddr1 .. maddr4 in VARS; "N&A FILE"
// closes up REC's name and address lines; "ALIAS" closes up malias1 .. malias3 against mmcode in
// VARS. Throws std::invalid_argument for another mode.
void kr_shfl1(std::string_view mode, Vars& vars, NaRecord* rec = nullptr);

}  // namespace krev::names
