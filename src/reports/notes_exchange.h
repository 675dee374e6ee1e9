// "Bulk changes to NOTEs" (krevnt18, notes output menu 3): the notes of the notes extract go out
// to krevntx.xls and the dates and texts the user changed come back from krevntx.csv into the
// notes table krevnt.
//
// Sheet columns: new_dmy (C7) and new_note (C80), the date and text as the user wants them;
// mcode (C6); name_a (C60, the member's full name, empty for a code with no N&A); dmy (C7), yymd
// (C8) and note (C80), the note as it was, every double quote taken out of its text. One row per
// note of krevntx except the "patron of" lines, sorted by member code and date key.
//
// Only rows that changed are written. A row finds its note by member code, date key and text
// (two identical notes are found by two rows one after the other); a row that finds none (the
// note was changed or deleted after the sheet was written) is passed over. The new date is
// stored in lower case with its date key; a typed date that is no date is refused and the row
// passed over, naming it, so a spreadsheet that reformats the date column changes nothing.
// Emptying both date and text deletes the note; emptying the date alone is refused. A note
// whose text holds a double quote takes a new date from the sheet but never a new text (the
// sheet does not show it whole); a new text beginning "patron" is refused, as on the notes
// screen. Every member whose notes changed gets the working date as its date of last change.
//
// After an apply with any change the notes table is packed, the notes indicators of every N&A
// recomputed (P, then !, then Y, then N), the notes of members that are missing or deleted in the
// organisation's sense removed, and the placeholder row written when no note is left.
#pragma once
#include <string>
#include <vector>

#include "reports/sheet_exchange.h"

namespace krev::reports {

class NotesExchange : public SheetExchange {
 public:
  Texts texts() const override;
  std::vector<SheetColumn> columns() const override;
  std::vector<std::vector<Value>> sheet_rows(ui::App& app) override;
  bool changed(const SheetRow& row) const override;
  ExchangeOutcome apply(ui::App& app, const std::vector<SheetRow>& rows) override;
};

// The text of a note as the sheet shows it: every double quote taken out.
std::string sheet_note(const std::string& note);

void krevnt18(ui::App& app);

}  // namespace krev::reports
