// The notes table krevnt and the "patron of" lines that the system keeps on a payer's notes.
//
// Notes table: one row per note line, 102-byte records (MCODE C6, DMY C7, YYMD C8, NOTE C80),
// index file krevnt.idx on mcode + yymd + the record number as six characters, so that a
// member's notes come in date order and rows of one date in the order they were added. A row
// whose member code is "......" is free; writers reuse free rows before appending.
//
// Patron line: a note of the payer with an empty date, yymd "11111111" and the text "patron of "
// followed by entries "MCODE/C" (member code, "/", category letter) separated by one blank. A
// line takes further entries while it is shorter than 61 characters, so six entries of
// six-character codes fill it; the seventh starts a new line.
//
// Notes flag (the N&A's notes field): "P" when the member has a line beginning "patron of ",
// otherwise "!" when any note holds "!", otherwise "Y" when there is any note, otherwise "N".
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/table/field.h"
#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::names {

inline constexpr const char* kNotesTableName = "krevnt";
inline constexpr const char* kNotesOpenText = "krevnt index krevnt alias Nt";
inline constexpr const char* kFreeNoteCode = "......";
inline constexpr const char* kPatronYymd = "11111111";
inline constexpr const char* kPatronPrefix = "patron of ";
inline constexpr int kNoteWidth = 80;
inline constexpr int kNotesRecordSize = 102;
// A patron line takes another entry while its trimmed text is shorter than this.
inline constexpr size_t kPatronLineRoom = 61;

table::Structure notes_structure();

// Creates FOLDER/krevnt.dbf with its index file krevnt.idx. Throws table::TableError when it is
// there already.
void create_notes_table(const std::filesystem::path& folder);

// Whether a note row is a patron line: yymd "11111111" and a text beginning "patron of".
bool is_patron_line(std::string_view yymd, std::string_view note);

// The notes flag of a member whose note texts are NOTES (P over ! over Y over N).
std::string notes_flag(const std::vector<std::string>& notes);

// The text of a patron line after ENTRY ("MCODE/C") has been added, or "" when the line has no
// room (its trimmed text is 61 characters or longer).
std::string with_patron_entry(std::string_view line, std::string_view entry);
// LINE without ENTRY (and the blank before it); LINE itself when it does not hold the entry.
std::string without_patron_entry(std::string_view line, std::string_view entry);
// Whether LINE (a text beginning "patron of ") holds ENTRY as one of its entries.
bool holds_patron_entry(std::string_view line, std::string_view entry);
// The entry of a TRAN: the member code without trailing blanks, "/" and the category letter.
std::string patron_entry(std::string_view mcode, std::string_view cat);

// The routines over open tables. NT is the notes table with krevnt.idx as its first index file;
// NA, when given, is a table of the N&A layout with krevN&A1.idx (mcode + aok) as its first
// index file. Both come back with their order, filter, deleted setting and record pointer as
// they were (a table that stood past its end comes back on its last record). Records with the
// deletion mark take no part.
//
// add_patron_entry (kr_pat1 without the work areas): nothing when the payer is the member or the
// TRAN is deleted (rate 0.00 with a period above 0); nothing when one of the payer's patron
// lines holds the entry; else the entry goes on the payer's first patron line with room, or on
// a new appended line; the payer's real N&A (status Y, N or D) gets the notes flag "P".
void add_patron_entry(table::Table& nt, table::Table* na, std::string_view payer,
                      std::string_view mcode, std::string_view cat, long long rate_cents, int per);
// remove_patron_entry (kr_pat2 without the work areas): nothing when the payer is the member or
// no patron line of the payer holds the entry; else the entry is taken off its line, and a line
// left with no entry becomes a free row, after which the payer's real N&A takes the flag
// computed from the notes left.
void remove_patron_entry(table::Table& nt, table::Table* na, std::string_view payer,
                         std::string_view mcode, std::string_view cat);

// The notes flag of MCODE computed from its rows of NT.
std::string member_notes_flag(table::Table& nt, std::string_view mcode);

// kr_pat1 and kr_pat2: the same over the work areas. The N&A table (alias Na, with its three
// index files) and the notes table (alias Nt, with its index) are used where they are open, and
// opened shared through kr_use otherwise (and then left open); the caller's environment (work
// area, order, filter, record) is saved on the environment stack and restored before return.
void kr_pat1(ui::App& app, std::string_view payer, std::string_view mcode, std::string_view cat,
             long long rate_cents, int per);
void kr_pat2(ui::App& app, std::string_view payer, std::string_view mcode, std::string_view cat);

// The notes table of the current folder in a work area: selected when it is open under Nt,
// otherwise opened shared through kr_use. Returns the table.
table::Table& use_notes_table(ui::App& app);

}  // namespace krev::names
