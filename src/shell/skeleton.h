// The skeleton of a new data folder: the tables and settings of the sample organisation
// "Parvane Inc", built from the readable text of data/skeleton into real tables with their
// indexes, and packed into the skeleton archive kr_skel.zip of the home folder, from which Make
// and the first start fill a data folder (folder_ops.h).
//
// The text (data/skeleton/README.txt tells the format) gives what a user would type; the builder
// works out what the system keeps in step: each N&A's comms letters, notes flag and category
// statuses, each TRAN's rate, period, first date, paid-to date, bill, status and total paid as
// the dues engine computes them at the stat-date m_sta_yymd of the folder settings, the TRAN copies of N&A fields, the "patron of"
// notes of payers, and the counts of krevcf.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "platform/table/field.h"

namespace krev::shell {

namespace fs = std::filesystem;

// The files a data folder made from the skeleton holds.
const std::vector<std::string>& skeleton_files();

// The field list of the extract definitions table (the centre-and-flag table's is
// names::krevcf_structure).
table::Structure krevrp_structure();

// Writes the sample organisation's tables, their index files and krev70a.mem into the empty
// folder OUT from SOURCE (data/skeleton). Throws std::invalid_argument naming the file and line of
// malformed text, os::FileError or the table store's errors for a failed write.
void build_skeleton(const fs::path& source, const fs::path& out);

// Builds the skeleton from SOURCE and writes HOME/kr_skel.zip (replacing it only when the new
// archive is complete). Throws as build_skeleton, or archive::ArchiveError.
void install_skeleton(const fs::path& home, const fs::path& source);

}  // namespace krev::shell
