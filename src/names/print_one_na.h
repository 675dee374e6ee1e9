// Printing one N&A (key * of the N&A screen): the member shown goes into one print file piece by
// piece as the user chooses (blank lines, the address label, the notes, a one-paragraph report of
// the whole record, a copy of the N&A screen with the descriptions of its centre code and flags);
// on leaving, the print file is previewed and may be printed (output/print_files.h).
//
// Columns below are counted from 1, as the printed page shows them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "names/address_block.h"
#include "names/na_record.h"
#include "ui/app.h"

namespace krev::names {

// The one-paragraph report's text: member code, " *" for a status letter other than Y (else a
// blank), the name, each address line without "^", the country name and "+" dialling code
// unless the country code is one of HOMES, "@" replaced by the postcode; then each comm line,
// the centre code, the flags and each category status that is set, every item followed by ", ".
// CNAME and IDD are as the country table gives them (blank when the code is not there).
std::string report_text(const NaRecord& rec, const std::string& cname, const std::string& idd,
                        const std::string& homes);

// The report's text broken into lines of at most 128 characters at its commas: a line that
// stops before the end goes on with a line beginning with 7 blanks; the last line loses its
// trailing comma.
std::vector<std::string> report_lines(const std::string& text);

// The label depth in print lines: DEPTH_MM millimetres at the line pitch of a font of FONT_PT
// points (the pitch that the page length of the print layer assumes). At least one line.
int label_lines(double depth_mm, double font_pt);

// The address label laid into DEPTH lines: contact persons are dropped from the last while the
// block is deeper than the label; ROWS are the texts to print, PAD the blank lines after them,
// and OVER the rows that still do not fit (0 when the label holds them; they are printed all the
// same, so that no address line is lost, and the user is told).
struct LabelLayout {
  std::vector<std::string> rows;
  int pad = 0;
  int over = 0;
};
LabelLayout label_layout(AddressBlock block, int depth);

// The 22 lines of the screen copy of REC: FAMILY is the family indicator, CNAME the country
// name, STA_DMMY the stat-date, HIT_DMY the date of change in its showing form, DESCRIBE the
// first description line of a centre or flag code as the centre-and-flag table holds it ("" when
// it has none).
std::vector<std::string> screen_copy_lines(const NaRecord& rec, char family, const std::string& cname,
                                           const std::string& sta_dmmy, const std::string& hit_dmy,
                                           const std::function<std::string(const std::string& code)>& describe);

// kr_prna: the print menu of the N&A screen on the member shown (the N&A table selected, the
// record buffer filled, the notes table open as nt and the centre-and-flag table as Cf).
void kr_prna(ui::App& app);

}  // namespace krev::names
