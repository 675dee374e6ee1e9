// The N&A screen (main-menu option N): one N&A at a time in a window of 35 rows by 120 columns,
// with its statuses, notes indicator, family indicator and the descriptions of its centre code
// and flags, and on its menu line every operation on N&As. krevna0 is the root and menu loop,
// krevna3 draws the current N&A and fills the record buffer, krevna6 steps to the next or
// previous real N&A. Every operation ends by drawing the current record again.
//
// Tables open while the screen runs: Ctry (home krevctry, shared), Na (krevN&A, order 1), Cf
// (krevcf) before the first N&A is drawn; then tz, pd, pc (home folder, each opened when it is
// there), nt, tr and pa. All are closed when the screen returns.
//
// Settings read: m_par_na and m_par_na_v (content filter and caption), m_lkey (the member shown
// when the screen was last left, set again on leaving), m_sta_dmmy, m_sta_yymd, m_yymd, m_dmmy,
// the colours. The option that led to an operation stays in the variable op1.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "ui/app.h"

namespace krev::table {
class Table;
}

namespace krev::names {

// Where things stand in the N&A window (rows and columns of its own grid).
struct NaPlaces {
  static constexpr int rows = 35, cols = 120;
  static constexpr int title_width = 100;
  static constexpr int menu_row = 29;
  static constexpr int label_right = 14;  // labels end in this column
  static constexpr int value_col = 17;    // values start here
  static constexpr int kind_col = 16;     // a comm line's kind letter, its value two columns on
  static constexpr int mcode_row = 5, aok_row = 6, name_row = 7, addr_row = 8, country_row = 12,
                       comm_row = 14, cen_row = 22, flags_row = 23, hit_row = 25;
  static constexpr int per_ent_col = 1;   // PERSON / ENTITY, also Deleted / Not OK on the aok row
  static constexpr int status_row = 1, status_col = 70;
  static constexpr int notes_row = 1, notes_col = 60;
  static constexpr int list_row = 8, list_col = 88, list_entries = 18;  // rows 8 to 25
  static constexpr int greet_col = 86;    // the greet window's two boxes stand from here
};

// The cen & flags list: 18 entries of three characters for the rows 8 to 25, blank entries
// first, the heading entry "-t-" just above the first code. The codes are the centre code (when
// not blank), then each flag code of FLAGS padded or cut to three, every letter of a star group
// as its own entry ("*", the letter, a blank); at most 17 codes are kept.
std::vector<std::string> cen_flags_entries(std::string_view cen, std::string_view flags);

// The family indicator of the record RECNO (member code MCODE) of T (the N&A table in member-code
// order, under its filter): ' ' alone, '-' another member with the same first five characters
// before it, '+' one after it, '\xF1' (plus-minus) both; alias records do not count. T is put
// back on RECNO.
char family_indicator(table::Table& t, std::string_view mcode, long recno);

// The menu line of the screen (hot-key marks "<" and ">").
std::string na_menu_line();

// Runs the screen until X, Esc, Enter or the left or right arrow; leaves m_lkey on the member
// code shown. The key that left stays the last key pressed (the main menu passes the arrows on
// to the TRAN screen).
void krevna0(ui::App& app);

// Draws the current record of the selected N&A table and fills the record buffer; when the
// filter leaves nothing, says so, drops the filter and goes to the first real record.
void krevna3(ui::App& app);

// Redraw the person-or-entity place ("PERSON" for P, "ENTITY" bold for E, blank otherwise) and
// the date-of-change place (HIT_YYMD as ddmmmyy) of the N&A window.
void draw_per_ent(ui::App& app, const std::string& per_ent);
void draw_hit_date(ui::App& app, const std::string& hit_yymd);

// Steps by op1 (the down-arrow option "U" or the up-arrow option) to the next or previous real
// N&A, wrapping at either end, then draws it.
void krevna6(ui::App& app);

}  // namespace krev::names
