// The N&A "changes from" report krevrp36: a directory of the current N&A extract by country
// and centre, the N&As of one flag first under "INTER-NAT-REG-IONAL", with a mark on each N&A
// changed since a chosen date and on each that is not OK. No page head and no trailer; normal
// font. The N&A output menu offers it under key J.
//
// Every line is printed as stored, in the one character set of the print files, and the marks are
// plain characters that every printer prints: "X" for an N&A that is not OK, "*" for one changed
// on or after the date.
#pragma once
#include <string>
#include <vector>

#include "names/na_record.h"
#include "ui/app.h"

namespace krev::reports {

inline constexpr char kNotOkMark = 'X', kChangedMark = '*';

// The member code as the directory shows it: "." and "-" as blanks, without outer blanks and
// without a final "1" (nor the blank that stood before it).
std::string directory_code(const std::string& mcode);

// One directory entry's lines (the first holds the code and its mark). SECTION_FLAG: the N&A is
// in the flag's section (its country name and calling code then go into the entry).
std::vector<std::string> directory_entry(const names::NaRecord& rec, const std::string& changes_from_yymd,
                                         bool section_flag, const std::string& cname, const std::string& idd);

void krevrp36(ui::App& app);

}  // namespace krev::reports
