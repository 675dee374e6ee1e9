// Option 2 of option C (krev35a2): taking a centre code and a flag away from, and giving them to,
// the records of the current file that satisfy a condition, record by record or all at once.
//
// The condition (minc, 180 characters) lives alone in krevcf.mem of the data folder; it is
// saved only when it passes the test (empty, or logical over the current file with its dates
// rewritten). Four boxes of three characters (capitals) say what changes: the "off" and "on"
// CEN boxes and the "off" and "on" FLAGS boxes. They start blank on entry and keep what they
// hold for the whole visit.
//
// When the current file is the N&A table and any record's centre code or flags were changed
// during the visit, the TRAN copies are brought into step on leaving (also when the boxes were
// cleared again before leaving).
#pragma once
#include <string>

#include "ui/app.h"

namespace krev::names {

inline constexpr const char* kCfMemFile = "krevcf.mem";

// The four boxes, each up to three characters (trailing blanks do not count).
struct CfBoxes {
  std::string old_cen, new_cen, old_flag, new_flag;
  bool any() const;  // whether any box holds something
};

// The field checks of the boxes, as each box is left (a blank box passes the character tests):
// the characters allowed are A-Z, 0-9, "!", "?" and the blank, with no blank before the last
// character.
bool vet_ocen(const CfBoxes& b);    // "***" or a code; at most one CEN box filled
bool vet_ncen(const CfBoxes& b);    // a code; one CEN box at most; not the on FLAGS box
bool vet_oflags(const CfBoxes& b);  // "***", a code, "*X", "*XY", "**", "**X"; see cf_flags_box_ok
bool vet_nflags(const CfBoxes& b);  // as the off box without "***"

// The centre code after the change: blank when the off CEN box equals it or is "***"; then the
// on CEN box when that is not blank.
std::string cf_new_centre(const CfBoxes& b, const std::string& cen);

// The flags (trailing blanks cut) after the removals of the off FLAGS box, of the centre code
// NEW_CEN and of the off CEN box's code; one character or none gives the empty text.
std::string cf_flags_removed(const CfBoxes& b, const std::string& flags, const std::string& new_cen);

// TEXT with the on FLAGS box appended, unless the box is blank, equals NEW_CEN or TEXT holds it.
std::string cf_flag_added(const CfBoxes& b, const std::string& text, const std::string& new_cen);

// Whether a flags text may be stored as it is: empty, or at most 30 characters beginning and
// ending with ":".
bool cf_flags_fit(const std::string& text);

// The 30-character flags field stored: REMOVED itself when NEW_TEXT equals it (nothing added),
// otherwise the normal form of NEW_TEXT without NEW_CEN.
std::string cf_flags_stored(const std::string& removed, const std::string& new_text,
                            const std::string& new_cen);

// krev35a2: the screen, until X on its content menu. Runs in option C's work areas (Nxi, tr,
// Ctry) and reads last_rec. Throws the table store's errors.
void krev35a2(ui::App& app);

}  // namespace krev::names
