// The F2 dispatcher kr_help2: what F2 does, chosen by the field being edited (app.field_name)
// and the running module (app.modules).
//
// Direct look-ups, with nothing else around them: mccode, mpcode, mcen and mflags in the N&A
// editor (krevna8), lccode in the phone screen (krevnaa) and mccode in the postal-division
// screen (krevpd1) go straight to the look-up windows (reference::krevlu).
//
// Otherwise the field's group decides (f2_group); the field's value is the variable of the
// field's name in app.vars, so screens whose fields F2 serves keep them there:
//   LBX                        the label sheet list (home folder kr_lbxs); the chosen id is typed
//                              (the old value after Esc; kr_lab01 when its form file is missing)
//   MCD                        the member-code look-up; the code is typed (nothing after Esc)
//   MMY YMD DMY MDD YYY MYY    the calendar on the field's value; a blank, Home and the date in
//                              the field's own pattern are typed
//   AMO AMT _PD ATE            (a numeric field) the calculator; the amount is typed with two
//                              decimals
//   SUB                        the centre-and-flag look-up, which puts ":" and the code on F3
//   M1B-M7B MMB                the country's dialling facts and its phone and fax formats
//                              (home folder kr_comms, opened shared: a row is written under
//                              the table's write lock only), for a line of kind A, N, D or F
//   anything else              the F2 pop-up, where the screen has room for it (else the bell)
// The pop-up offers "Content" (LPAR, MINC) and "Sub-tot & Seq" (MSEQ) when a context word was
// given, the import tables on the import screen's fields when their index files exist, and the
// calendar and the calculator, whose result goes on F3. After the pop-up the cursor is put back
// into a condition field by typing Home and right arrows.
//
// Everything kr_help2 changes (selected table, order, filter, record, key bindings) is put back
// through the environment stack; F2 inside it rings the bell.
#pragma once
#include <string>

#include "ui/app.h"

namespace krev::shell {

// The field group of the field FIELD (any case) with the context word CONTEXT: "MCD" when the
// name holds PATRON, VIA, MCODE, ALIAS or M_SENDER; otherwise its last three letters in upper
// case; with no field, "MMB" for the context word COMMS and "" otherwise.
std::string f2_group(const std::string& field, const std::string& context);

// The entries of the dispatcher's F2 pop-up for FIELD and CONTEXT, with the import entries
// offered for the index files present in the current folder.
std::vector<std::string> f2_popup_entries(ui::App& app, const std::string& field, const std::string& context);

// The keys that put the cursor back into the condition field FIELD after the pop-up, from the
// cursor's ROW and COL when F2 was pressed: Home followed by right arrows, or Home and End; ""
// for any other field.
std::string cursor_back_keys(const std::string& field, int row, int col);

// The F2 dispatcher; LPARA is the context word (N&A, TR, PA, NT or COMMS; trimmed, any case).
void kr_help2(ui::App& app, const std::string& lpara = "");

}  // namespace krev::shell
