// The F2 look-up windows over the screen being edited: the user picks a value from a look-up
// list (ui/lookup_list.h) and the window writes it into the caller's variables (app.vars) and
// shows it in the caller's fields (ui::FieldPlaces, where the caller gave them).
//
// krevlu chooses the window by the field being edited (app.field_name, any case):
//   MMCODE, MALIAS1-3     nothing here: the F2 dispatcher's member-code look-up serves them
//   MCCODE, LCCODE        the country look-up lu_cc1
//   MPCODE                the postcode and address look-up lu_pc1
//   MCEN, MFLAGS, *SUB    the centre-and-flag look-up lu_cf1
//   MINC, MSEQ, LPAR      the condition-snippet look-up lu_ext1, for the extract kind given
// Every window saves the environment (ui::kr_esave) and the screen before it opens and puts both
// back afterwards, apart from what it writes back. No look-up reports an error: a key that is
// not offered beeps, and a list with nothing to show lets the user leave with Esc.
//
// Tables: the look-ups use the caller's open tables under their aliases (Ctry, Na, Pc, Pd, Cf)
// and open those that are not open (shared) for their own run, closing them again.
#pragma once
#include <string>
#include <string_view>

#include "ui/app.h"

namespace krev::reference {

// The dispatcher of the look-up windows; KIND is the extract kind ("N&A", "TR", "PA", "NT") for
// the snippet look-up. Sets ghll to 0 first. Answers true.
bool krevlu(ui::App& app, const std::string& kind = "");

// The country look-up over the field being edited (MCCODE on the N&A editor or the postal-
// division screen, LCCODE on the phone screen): accepting sets mccode and mcname (and, on the
// N&A editor, whose option variable op1 exists, lset_cc to the code and lset_pc to eight blanks)
// or, for LCCODE, lccode alone.
void lu_cc1(ui::App& app);

// The postcode and address look-up over the N&A editor's postcode field (postcode_lookup.cpp).
void lu_pc1(ui::App& app);

// The centre-and-flag look-up: centre mode for MCEN (writes mcen), flags mode for MFLAGS (writes
// mflags), sub mode for a field ending in SUB (programs F3 with ":" and the code).
void lu_cf1(ui::App& app);

// The condition-snippet look-up for the field being edited (LPAR 60, MINC 180, MSEQ 120
// characters) and the extract kind KIND; accepting sets the field's variable to the selection.
void lu_ext1(ui::App& app, const std::string& kind);

// The member-code look-up kr_lu1: lists the real N&As (aok Y, N or D) by member code; unless it
// is left with Esc, VALUE becomes the highlighted member code. The N&A table's order, filter,
// index files and record are as before afterwards, and the selected work area too; a table it
// had to open stays open.
void kr_lu1(ui::App& app, std::string& value);

// Helpers shared by the look-ups.
namespace lookup {

// TEXT with trailing blanks removed, cut to WIDTH and filled out to WIDTH with FILL.
std::string fill(std::string_view text, int width, char fill = ' ');

// The field being edited, upper case, trimmed.
std::string field(const ui::App& app);

// Selects the work area of ALIAS when it is open; otherwise opens OPEN_TEXT there shared,
// without waiting, and answers true (the caller closes it afterwards). Throws what the open
// throws.
bool use_shared(ui::App& app, const std::string& alias, const std::string& open_text);

// The division of the postcode PCODE of country CCODE by the ranges of the postal-division table
// open under the alias Pd (4 blanks when none holds it, or the table is not open).
std::string postal_division(ui::App& app, std::string_view ccode, std::string_view pcode);

// The country's name (16 characters) by the shrinking seek on CCODE in the table under Ctry
// (opened for the look-up when needed); blanks when there is none.
std::string country_name(ui::App& app, std::string_view ccode);

// The postcode look-up's pieces.
// The locality line of an N&A: the first 30 characters of its address lines joined from the
// fourth to the first, leading blanks dropped (its lowest address line that is not blank).
std::string locality_line(std::string_view addr1, std::string_view addr2, std::string_view addr3,
                          std::string_view addr4);
// Which address line (1 to 4) the locality line comes from: the lowest one that is not blank;
// 0 when all are blank.
int locality_line_number(std::string_view addr1, std::string_view addr2, std::string_view addr3,
                         std::string_view addr4);
// The '@' line built from a postcode-table name (town, then state) and its postcode in the
// postcode layout LAYOUT (1 to 3; the postcode counts as present when it does not begin with a
// blank), trailing blanks removed.
std::string postcode_locality(std::string_view pc_name, std::string_view pc_pcode, int layout);
// The phone area stub of a first communication line (kind letter and number): from its second
// character up to and including the first "-" among its first seven, else the first ")"; ""
// when neither stands there.
std::string phone_stub(std::string_view comm1);

}  // namespace lookup

}  // namespace krev::reference
