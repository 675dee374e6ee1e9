// File browsing kr_fb1 (main-menu F): the current data folder's output files together with the
// home folder's documents, from the texts catalogue (catalogue.h).
//
// On entry the catalogue is brought into step with the folder: rows of PRN, CSV and TXT files
// that are gone are marked for removal, files without a row get one ("Unknown", small font,
// held), and trimming runs. Trimming (also on T) marks the rows 24 hours old or more that are
// neither held nor protected, deletes the files of every marked row (files_of_removed_row) and
// packs the catalogue, waiting through kr_use while another user has it.
//
// Rows 4 to 22 list the rows of the current folder and the home folder in the catalogue's order;
// row 24 is the menu line of the highlighted row. Keys: arrows, PgUp/PgDn; Left/Right switch the
// order between description and date; Enter, B, V view and print (kr_pr2); D, *, Del mark or
// unmark; H hold; R a new description; E edit (the user's own documents; every row in
// maintainer mode m_test); T trim; X, Esc leave. The catalogue is left open.
#pragma once
#include "ui/app.h"

namespace krev::output {

void kr_fb1(ui::App& app);

// Trimming on the open catalogue (alias Tx) for the current folder and the home folder, as at
// the start of file browsing and on T.
void trim_catalogue(ui::App& app);

// Brings the catalogue's rows of the current folder into step with its PRN, CSV and TXT files
// (the first steps of file browsing, before trimming). The catalogue must be open under Tx.
void sync_catalogue(ui::App& app);

}  // namespace krev::output
