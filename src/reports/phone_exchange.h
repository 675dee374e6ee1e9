// "Bulk change N&As Phone/Fax/Email info" (krevtel1, N&A output menu G): the phone, fax and
// e-mail lines of the N&A extract's members go out to krevtel.xls, one row per line, and the
// lines the user changed in its first column come back from krevtel.csv into krevN&A.
//
// Sheet columns: new (C50, the line as the user wants it, kind letter first), ccode (C5), pcode
// (C8), mcode (C6), addr (C30, the last address line that is not empty), comm (C1, the line's
// position 1 to 7), old (C50, the line as it was). One row per line of kind A, D, N, F or E of
// every member of krevnax whose aok is not "D", sorted by country code and then by the line after
// its kind letter.
//
// A changed row is applied when its member is a real N&A (not an alias record), its position is
// 1 to 7, its new line begins with one of the kind letters A N D F E P G C, and the member's line
// at that position is still the old one: the line is replaced, comms rebuilt from the seven
// kind letters and the member's date of last change set to the working date. Every other changed
// row is passed over and listed with its reason; an emptied cell deletes nothing. Lines are not
// sorted or reformatted and the TRANs' copy of comms waits for reindex and check, as after any
// change that does not pass through the N&A editor.
//
// Option 4 leaves for the phone and fax standardising of the bulk-upkeep menu on the N&A table.
#pragma once
#include <string>
#include <vector>

#include "names/na_record.h"
#include "reports/sheet_exchange.h"

namespace krev::reports {

class PhoneExchange : public SheetExchange {
 public:
  Texts texts() const override;
  std::vector<SheetColumn> columns() const override;
  std::vector<std::vector<Value>> sheet_rows(ui::App& app) override;
  bool changed(const SheetRow& row) const override;
  ExchangeOutcome apply(ui::App& app, const std::vector<SheetRow>& rows) override;
  bool step4(ui::App& app) override;
};

// The sheet's rows of one member (empty for a member deleted in the organisation's sense), in
// line order, before sorting.
std::vector<std::vector<Value>> phone_rows(const names::NaRecord& rec);

// The address line of the sheet: addr4, else addr3, else addr2, else addr1, a line that begins
// with a blank counting as empty.
std::string last_address_line(const names::NaRecord& rec);

void krevtel1(ui::App& app);

}  // namespace krev::reports
