// Write files: one result table handed to other programs as three files of one name in the data
// folder, NAME.dbf (the table), NAME.xls (an Excel 2 worksheet whose first row holds the field
// names) and NAME.txt (comma-delimited text without a header line: texts trimmed and in double
// quotes, a double quote inside doubled, numbers bare), all with the same fields and rows.
//
// write_files runs the steps every writer shares once its result rows stand in a work table:
// the three files of the name are deleted, the rows copied to NAME.dbf, the write-file screen
// shown (its first line, the three files with their kinds, the field list), the browse offered
// when the writer gives columns for it (deletions made there are carried into all three files;
// Esc takes them back), then NAME.xls and NAME.txt written from NAME.dbf as it then stands, the
// text file catalogued, NAME.dbf closed and the work table deleted.
#pragma once
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "names/na_record.h"
#include "names/noise_words.h"
#include "platform/table/table.h"
#include "platform/value/vars.h"
#include "ui/app.h"
#include "ui/fields.h"

namespace krev::reports {

namespace fs = std::filesystem;

struct WriteFile {
  std::string name;                      // "krevnmm": the three files' name, without extension
  std::string first_line;                // the screen's first line
  std::vector<std::string> field_lines;  // the field list as the screen shows it, line by line
  std::string browse;                    // kr_brow1 column list for editing; empty: no editing
  std::string description;               // the catalogue description of NAME.txt
};

// Writes DIR/NAME.xls and DIR/NAME.txt from the records T shows (records marked for deletion
// left out), each file replaced whole, the text first. Throws sheet::SheetError when the rows do
// not fit a worksheet (the text is written by then, the old worksheet left), os::FileError or
// table::TableError when a file cannot be written.
void write_sheet_and_text(table::Table& t, const fs::path& dir, const std::string& name);

// Where the write-file screen stands: the column of its lines, the blanks before each line of
// the field list, the line above that list, and the column of its menu line on row 24 (1: the
// usual place).
struct WriteScreenLayout {
  int column = 7;
  int field_indent = 5;
  std::string fields_heading = "Each file contains the following fields ...";
  int menu_column = 1;
};

// The write-file steps for the rows of the work table RESULT (a closed table of the current
// folder; its records marked for deletion are left out). Leaves NAME.dbf closed and an unused
// work area selected. Rows that a worksheet cannot hold leave NAME.xls unwritten and say so.
void write_files(ui::App& app, const fs::path& result, const WriteFile& wf);
void write_files(ui::App& app, const fs::path& result, const WriteFile& wf, const WriteScreenLayout& layout);

// TEXT with each of the letters of m_sc_dos replaced by the letter at the same position of
// m_sc_win (code page 437 to Windows-1252); every other character passes unchanged.
std::string windows_letters(const Vars& vars, const std::string& text);

// The mail-merge address block of one member (kr_n_a2). Unlike the label block, every row keeps
// its place: an empty address line stays an empty row.
struct MailMergeBlock {
  std::string persons;               // the contact persons of comm1 .. comm5, joined
  std::string name;                  // the full name (kr_grt2), its trailing blank kept
  std::array<std::string, 4> addr;   // four address lines, from addr2 when addr1 joined the name
  std::string country;               // the country's name; empty when CNAME is nullopt
};

// The persons ("Ann, Bob & Cy"): each P line of comm1 .. comm5 (after its kind letter,
// right-trimmed) is added after ", " while the text so far and the person together hold at most
// 88 characters; the leading ", " is dropped; then, when the text holds ", " but no "&" and is
// shorter than 90 characters, its last ", " becomes " & ". Address lines: "@" replaced by the
// right-trimmed postcode, every "^" removed, trimmed on both sides.
MailMergeBlock mail_merge_block(const names::NaRecord& rec, const names::NoiseWords& noise,
                                const std::optional<std::string>& cname);

// gn_a as the mail-merge block fills it: 15 rows of tag and text, rows 1 to 7 tagged P, N, A,
// A, A, A, C, every other cell the empty text.
void store_mail_merge_block(Vars& vars, const MailMergeBlock& block);

// The 19 fields of the N&A+COMMs mail-merge file, and one member's row of it (GREETING as
// kr_grt1 gives it; texts as the layout marks translated go through windows_letters).
table::Structure comms_layout();
std::vector<std::pair<std::string, Value>> comms_row(const Vars& vars, const names::NaRecord& rec,
                                                     const MailMergeBlock& block,
                                                     const std::string& greeting);

// The last payment (the one rule of tran_reports.h, last_payment_of) of P&R lines gathered by
// the caller, none of them marked for deletion: among the R and L lines dated on or before
// STAT_YYMD, the latest date and the sum of the amounts of the lines of that date. Blank date
// and 0 when there is none.
struct LastPaymentOfDate {
  std::string yymd;
  std::int64_t cents = 0;
};
LastPaymentOfDate last_payment_of_lines(const std::vector<std::pair<std::string, char>>& dates_and_effects,
                         const std::vector<std::int64_t>& amounts, const std::string& stat_yymd);

// A yyyymmdd date as dd-Mmm-yy ("15-Mar-14"); empty for a blank or impossible date.
std::string dash_dmy(const Vars& vars, const std::string& yymd);

// The 35 fields of the N&A+TRANs mail-merge file.
table::Structure trans_layout();

// The category letters check of the mail-merge, mailing-house and label screens (vet_stas): each
// letter given one of the nine categories, none twice; passes at once after Esc, F1 or F2. What
// passes is closed up to the left and padded to two characters.
ui::Verdict vet_stas(ui::App& app, std::string& field);

// "N&A+TRANs for MailMerge": asks for the countries not to name (m_homes) and the one or two
// categories (m_txt_sta), and writes krevnmm from the N&A extract open in work area 1.
void krevrp30(ui::App& app);

// "N&A+COMMs for MailMerge": asks for the countries not to name (m_homes) and writes krevnmm
// from the N&A extract open in work area 1, all its records in its order.
void krevrp37(ui::App& app);

}  // namespace krev::reports
