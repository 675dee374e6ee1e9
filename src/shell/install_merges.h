// What a folder open takes in from an installation: files an installation leaves in the home
// folder beside its new ones, holding the user's own rows, are merged into the new tables and
// then deleted; and the catalogue loses the rows of data folders that are gone. Each step tests
// for itself whether it has anything to do, so once the files are merged an open changes
// nothing; a step stopped half-way runs again at the next open from the file it left (the old
// file is deleted only after its rows are in), and adds nothing twice.
//
//   kr_pc_aa.txt   takes the name kr_pc_au.txt; when kr_pc_au.txt is there already it is kept,
//                  the old file goes aside as kr_pc_aa.old (never over a file) and the user is told
//   kr_usr8?.olt   the user's documents a .. f take the place of the installed .txt
//   kr_texts.old   the new catalogue keeps its home rows of sections other than 8 and takes the
//                  user's rows of every data folder and of section 8
//   catalogue      rows of data folders that are not on disk are dropped (home rows stay);
//                  every sub-folder of the home folder counts, however many there are
//   kr_nse.old     words only in the old table are appended; the user's classification
//                  (per_ent, attr, attrib) of every old word wins
//   krevpd.old     old rows whose country + first postcode the new table lacks are appended
//                  (an old table of 51-byte records loses its AU rows first)
//   krevtz.old     old rows whose country + first area code the new table lacks are appended
//
// Tables that later releases ship (krevpd, krevtz) are merged once they exist; until then their
// .old file is left where it is.
#pragma once
#include <string>
#include <vector>

#include "ui/app.h"

namespace krev::shell {

void rename_old_postcode_file(ui::App& app);
void take_in_user_documents(ui::App& app);
void merge_old_catalogue(ui::App& app);
// Answers the number of rows dropped.
long purge_catalogue(ui::App& app);
void merge_noise_words(ui::App& app);
void merge_postal_divisions(ui::App& app);
void merge_time_zones(ui::App& app);

}  // namespace krev::shell
