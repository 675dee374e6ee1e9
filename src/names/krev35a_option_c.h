// Option C of the main menu (krev35a): the bulk upkeep of N&A records on the current file, and
// the pieces its options share.
//
// The current file is one of the tables of the N&A layout in the data folder: the N&A table
// krevN&A (always there), the pending import table krevnai and the N&A extract krevnax (each
// when its .dbf is in the folder). m_file (a folder setting) names it as "KREVN&A", "KREVNAI" or
// "KREVNAX"; the list of current files is made once per visit, in that order.
//
// Screen of the menu: title row 0; row 2 the choice line ("Choice" nn " of" nn) and, in a box
// on rows 1 to 3, the current file's name and its count of real records; the seven option lines
// on rows kOptionFirstRow ...; the menu line on row 24. A pass after an arrow key redraws only the
// choice line and the box.
//
// While an option runs these work areas are open: Nxi (the current file, exclusive; the N&A
// table with its three index files in order 1, the others in record order; at its first
// record), tr (the TRANs, krevtr, without an index), Cf (krevcf with its index) and Ctry (the
// country table, shared; missing when it cannot be opened).
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::names {

inline constexpr const char* kNaFile = "KREVN&A";
inline constexpr const char* kImportFile = "KREVNAI";
inline constexpr const char* kExtractFile = "KREVNAX";
inline constexpr int kOptionFirstRow = 6;

// N (not negative) in the form 999,999: seven characters, right-aligned (more digits widen it).
std::string form_999999(long n);

// Whether a status letter makes a real record ("Y", "N" or "D"; alias records have lower case).
bool is_real_status(std::string_view aok);

// Shows "At record number ........" and N in the form 999,999 at (ROW, COL) and refreshes.
void show_at_record(ui::App& app, int row, int col, long n);

// The current-file list of FOLDER: "KREVN&A", then "KREVNAI" when krevnai.dbf is there, then
// "KREVNAX" when krevnax.dbf is there (names found whatever their letter case).
std::vector<std::string> current_files(const std::filesystem::path& folder);

// The import table krevnai of FOLDER, when its record size is not the N&A layout's, is moved
// aside with its companion files (.idx, .fpt) under the next free name krevnai_old, krevnai_old2
// ...: the pending import data is kept for whoever can read it. Answers the new name of the
// table ("krevnai_old.dbf"), nullopt when nothing was moved (no table, or one of the N&A
// layout). Throws os::FileError when a rename fails (files already moved stay moved).
std::optional<std::string> set_aside_wrong_import(const std::filesystem::path& folder);

// The number of real records of T in record order (alias records and records without a status
// letter left out). T's record pointer stands at its end afterwards.
long count_real_records(table::Table& t);

// Opens FILE (a name of the current-file list) of the current folder in the selected work area
// as Nxi, exclusive, in its order (see above), at its first record. Throws the table store's
// errors.
table::Table& open_current_file(ui::App& app, const std::string& file);

// Option 3, check & sort: every real record of Nxi, in its order from its first record, gets as
// its flags the normal form of its flags without its centre code. Nothing else is written.
// Answers the number of records whose flags changed (the menu then brings the TRAN copies into
// step when the current file is the N&A table).
long krev35a3(ui::App& app);

// The TRAN copies of the centre code, the flags and the comm kinds: every TRAN of the work area
// tr, in record order, takes cen, flags and comms from the real N&A of its member code in Nxi
// (which must be the N&A table in order 1), or blanks when there is none. "Please wait" shows on
// the message line and a nine-character mark on row 24 grows one dash (of m_dashes) per tenth
// of the TRANs, dots filling the rest. Nxi's record pointer is put back. Answers the number of
// TRANs changed. Does nothing (answers 0) when tr or Nxi is not open.
long refresh_tran_copies(ui::App& app);

// krev35a: the menu, until X, Esc or Enter. On entry an import table of the wrong version is
// moved aside (with a message window) and left out of the list. On leaving every table is closed
// and the menu's own variables released; m_file keeps the last current file.
void krev35a(ui::App& app);

}  // namespace krev::names
