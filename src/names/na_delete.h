// Delete, undelete and trim of N&As. Delete (krevna2) marks the N&A shown with the status letter
// "D", refusing members who still have TRANs or notes; on a deleted N&A it undeletes it. Its
// alias records follow it ("d" on delete, active again on undelete). Trim (krevna1) then removes
// every deleted N&A and every alias record that is not active by rewriting the N&A table.
//
// Trim writes the new table as Temp1.dbf in the data folder beside the old one and renames it
// into place (the old table is never deleted first, so a failure at any point leaves a whole
// table under the N&A table's name); the index files are then rebuilt. When every real N&A was
// deleted, the first of them stays, with the letter "N", so that the table keeps a real N&A.
#pragma once
#include <filesystem>

#include "ui/app.h"

namespace krev::names {

// Delete or undelete the N&A shown (the table of alias Na, positioned); redraws the N&A screen.
void krevna2(ui::App& app);

// Trim: asks, rewrites the N&A table without its deleted N&As and inactive alias records, empties
// the content filter and redraws the screen on the first real N&A.
void krevna1(ui::App& app);

// The rewriting itself, for the N&A table FOLDER/krevN&A.dbf (closed): keeps the records whose
// status letter is Y, N or y, each once. Returns the number of records kept.
long trim_na_table(const std::filesystem::path& folder);

}  // namespace krev::names
