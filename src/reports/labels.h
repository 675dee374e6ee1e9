// "Print Labels" (NA/<id>/LAB1, krevrp10 with its options screen krevrp11): an address label for
// every member of the N&A extract, as many as the copies option asks, with up to two bill lines
// showing the amount due in the chosen categories. A run empties the label rows table kr_lab01
// of the home folder and fills it: first the alignment label (each field's printing width), then
// the members' labels in the extract's order, then a trailer label recording the run and the
// "Labels used" count (every label, the alignment and trailer labels included). The rows are
// then printed through the chosen label form (<m_lab_lbx>.lbx of the home folder, see
// platform/print/label_sheet.h) to a printer of the machine or to "PDF file".
//
// A run whose labels cannot be printed (the form is unreadable, the printer refuses the job, the
// PDF file cannot be written) says so; a run is reported done only when its labels were printed.
// Stand-in rows of an N&A extract of another kind's extract (members whose N&A is deleted or
// missing) have no address: they get no label and the run lists them before printing.
//
// The label forms that come with the installation are kept in data/labels as readable .lbx
// files; install_label_forms copies them into the home folder and builds kr_lbxs from them.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "names/address_block.h"
#include "platform/print/label_sheet.h"
#include "platform/table/field.h"
#include "ui/app.h"

namespace krev::reports {

namespace fs = std::filesystem;

// The fields of kr_lab01: b1_lft C16, b1_rgt C22, b2_lft C16, b2_rgt C22, naddr1 .. naddr7 C30.
// (The bill text is 22 characters; the alignment pattern shows 21 of them.)
table::Structure label_rows_structure();
// The fields of kr_lbxs: id C8, desc C36, matrix C6, wide_mm, deep_mm N(6,1), wide_in, deep_in
// N(6,2).
table::Structure label_sheets_structure();

struct LabelRow {
  std::string b1_lft, b1_rgt, b2_lft, b2_rgt;
  std::array<std::string, 7> naddr;
};

// The alignment label: "9x xxxxxxxxxxxxx", "$99999.99 due ddmmmyy", six lines of
// "1...5....0....5....0....5....0" and "1...5....0.....6          9999".
LabelRow alignment_row();

// The bill text: the amount in 10 positions with a floating dollar sign, thousands separators
// and two decimals, " due " and the stat-date STA_DMMY ("   $123.45 due 15mar14").
std::string bill_text(std::int64_t cents, const std::string& sta_dmmy);

// A category of m_lab_sta as a label sees it: noted when the member's TRAN of it exists and its
// stat is not blank.
struct LabelCategory {
  bool noted = false;
  std::string name;         // the category's name
  std::int64_t due = 0;     // tot_due in cents
  int copies = 0;
};

// The bill line of a category: left part the copies as one digit, "x " and the name; right part
// the bill text when the amount due is above 0.00 and at least MIN_BILL whole units, else empty.
// A category not noted gives two empty parts.
std::pair<std::string, std::string> bill_line(const LabelCategory& c, long min_bill, const std::string& sta_dmmy);

// The seven address lines of a label from the label block BLOCK (kr_n_a1): with SHOW_PDIV and a
// postal division PDIV that is not blank and not the country code CCODE itself, the division
// stands at positions 27 to 30 of the block's last row (of a new row after it when that row is
// not the country row and is longer than 23 characters); then, while the rows are more than 7,
// the last person row is dropped. Each line is right-trimmed; lines past the block's end are
// empty.
std::array<std::string, 7> label_lines(names::AddressBlock block, const std::string& pdiv,
                                       const std::string& ccode, bool show_pdiv);

// What the trailer label records.
struct LabelRun {
  std::string mtid, mtit, dmmy, homes, cats, option;
  long min_bill = 0;
  long labels = 0;  // every label of the run, the alignment and trailer labels included
};
LabelRow trailer_row(const LabelRun& run);

// The form file HOME/<ID>.lbx, found without regard to case; nullopt when there is none.
std::optional<fs::path> label_form_file(const fs::path& home, const std::string& id);

// The options screen: the label form (checked against its form file; F2 lists the sheets), then
// the countries not named, the postal division, the categories, the minimum bill and the copies
// option. True when both reads were confirmed; Esc on the second read puts its five settings back
// (the form chosen on the first stays chosen).
bool krevrp11(ui::App& app);

// The label run from the N&A extract open in work area 1.
void krevrp10(ui::App& app);

// Copies the label forms DATA_DIR/labels/*.lbx into HOME and writes HOME/kr_lbxs.dbf with one
// row per form (its id, description, matrix and label size in millimetres and inches), in the
// order of their ids. Throws print::PrintError for a form that cannot be read, the table store's
// and file layer's errors for a failed write.
void install_label_forms(const fs::path& home, const fs::path& data_dir);

}  // namespace krev::reports
