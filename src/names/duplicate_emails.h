// Option E of option C (kr_emls): e-mail addresses that stand on the lines of more than one
// member of the current file, one report line per address with every member that holds it and
// the first characters of its nine category statuses, printed into a print file titled
// "Duplicate email addresses" and registered in the texts catalogue.
//
// Addresses are compared on the whole 49-character value in lower case. A member that lists one
// address on two of its own lines counts once for it: an address is a duplicate only when two
// or more different members hold it. An empty value never takes part.
#pragma once
#include <string>
#include <vector>

#include "names/na_record.h"
#include "ui/app.h"

namespace krev::names {

inline constexpr const char* kEmailReportTitle = "Duplicate email addresses";

// One row of the collection: the address (50 characters), the member code (6) and the statuses
// (9, each blank as ".").
struct EmailRow {
  std::string email, mcode, stats;
};

// The rows of one record: one per distinct non-empty e-mail line (kind E), none for a record
// that is not real.
std::vector<EmailRow> email_rows(const NaRecord& rec);

// The report lines of ROWS (in any order): ordered by address then member code, one line per
// address held by two or more members: the address (50), the first member's code and statuses,
// then two blanks, code and statuses for each further member; not cut.
std::vector<std::string> duplicate_lines(std::vector<EmailRow> rows);

// The page heading's column line: "email", 45 blanks, then four times "mcode ABFLMNPRS"
// separated by two blanks.
std::string email_column_heading();

// kr_emls: collects the rows of Nxi (the current file of option C) from its current record,
// prints the report when there is a duplicate, and answers the number of report lines (which it
// also leaves in check_ctr).
long kr_emls(ui::App& app);

}  // namespace krev::names
