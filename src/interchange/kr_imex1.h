// kr_imex1, the Importing/Exporting screen of main-menu key I: the question of the direction,
// the export (the package kr_im_ex.zip written from this folder) and the import frame (the
// package unpacked, the questions, the importers, the replacement of the target categories'
// TRANs and P&R lines, and the hand-over to reindex and check with "R" typed ahead).
//
// Settings read and written (folder settings): m_im_ex, m_ex_n_bas, m_ex_nt, m_ex_pa,
// m_ex_p_bas, m_prf_dmmy and m_prf_yymd (set by an export of P&Rs); m_im_na, m_im_cf, m_im_nt,
// m_im_pa, m_im_dmy, m_im_yymd, m_im_cat, m_im_scat, m_im_via. Read: m_yymd, m_dmmy, m_prvfldr,
// m_sta_yymd.
#pragma once
#include <string>

#include "interchange/importers.h"
#include "ui/app.h"

namespace krev::interchange {

// The screen with the importers of this version (review_importers).
void kr_imex1(ui::App& app);
// The same with IMPORTERS.
void kr_imex1(ui::App& app, Importers& importers);

// The field checks of the import questions, given the package categories PACKAGE (in order):
// import categories CATS (blanks only at the end, each a package category and later in the
// alphabet than the one before); change-to categories SCATS against CATS, position by position
// (a blank under a blank, one of the nine categories under a letter).
bool import_cats_ok(const std::string& cats, const std::string& package);
bool target_cats_ok(const std::string& scats, const std::string& cats);
// The characters of a via code (six, the first a letter, digit, "-" or ".", the others also "&"
// or "'"); whether it is a real N&A is checked against the table.
bool via_code_form_ok(const std::string& code);

}  // namespace krev::interchange
