// krevfx2: the home index rebuild. Every index file of the home folder's shared tables is built
// anew from its table, in a fixed order; a table that is not there (one that a later release
// ships) is passed over, so the rebuild takes it in once it exists.
//
//   krevctry  krevcn (UPPER(cname)), krevctry (ccode)
//   krevext   krevext (file + field + seq_no + the length of sample, each number in 3)
//   krevpc    krevpca, krevpcn         krevpd  krevpd1, krevpd2      krevtz  krevtz
//   kr_attrs  kr_attrs                 kr_comms  kr_comms            kr_help kr_help (through kr_use)
//   kr_nse    kr_nse_a, kr_nse_p, kr_nse_u, kr_nse_w                 kr_texts kr_texts
//
// Each table is opened exclusively and its new index files are written beside the old ones and
// renamed into place, so a rebuild stopped at any point leaves every index either the old one
// (which the table store finds stale and rebuilds at its next open) or the new one.
#pragma once
#include <string>
#include <vector>

#include "ui/app.h"

namespace krev::reference {

struct HomeIndex {
  const char* table;  // in the home folder, without ".dbf"
  const char* file;   // the index file, without ".idx"
  std::string key;
};

// The sixteen index files in the order of the rebuild.
const std::vector<HomeIndex>& home_indexes();

// What the rebuild came to: the index files built, and one line per table that could not be
// rebuilt (busy, damaged, a full disk), naming it and why.
struct HomeIndexResult {
  int built = 0;
  std::vector<std::string> failed;
};

// krevfx2: closes every table, keeps the Esc key disarmed while it works, and rebuilds every
// index file of home_indexes() whose table exists. The help table is opened through kr_use
// (which waits while it is busy); the others directly and exclusively. A table that fails is
// reported in the result and the rebuild goes on with the next.
HomeIndexResult krevfx2(ui::App& app);

}  // namespace krev::reference
