// The home folder's reference tables built from the readable text kept in data/reference:
// the noise words kr_nse, the greeting patterns kr_attrs and the countries krevctry, each as a
// dBase table with its index files. The installer calls this when it lays out a home folder.
#pragma once
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/table/field.h"

namespace krev::reference {

namespace fs = std::filesystem;

// The field list of the country table.
table::Structure krevctry_structure();

// The field lists of the telephone time zones krevtz (tz_ccode, tz_ac1, tz_state, tz_gmt N(5,1),
// tz_stc, tz_zone), the postal-division ranges krevpd (pd_ccode, pd_pc1, pd_pc2, pd_pdiv,
// pd_pdname) and the home country's postcodes krevpc (pc_name, pc_pcode).
table::Structure krevtz_structure();
table::Structure krevpd_structure();
table::Structure krevpc_structure();

// One row of the country table's text (data/reference/krevctry.txt: "|"-separated columns
// ccode|cname|cname_tl|intacc|idd|trunkacc|areacode|localnum|old_ccode, "#" comment lines), in
// code page 437. Throws std::invalid_argument naming the line of a malformed row.
struct CountryRow {
  std::string ccode, cname, cname_tl, intacc, idd, trunkacc, areacode, localnum, old_ccode;
};
std::vector<CountryRow> parse_countries(std::string_view utf8_text);

// Writes HOME/kr_nse.dbf with kr_nse_w.idx, kr_nse_p.idx, kr_nse_a.idx and kr_nse_u.idx,
// HOME/kr_attrs.dbf with kr_attrs.idx, and HOME/krevctry.dbf with krevctry.idx and krevcn.idx,
// from DATA_DIR/reference/kr_nse.txt, kr_attrs.txt and krevctry.txt; and HOME/krevtz.dbf with
// krevtz.idx, HOME/krevpd.dbf with krevpd1.idx and krevpd2.idx, and HOME/krevpc.dbf with
// krevpca.idx and krevpcn.idx, from krevtz.txt, krevpd.txt and krevpc.txt there when present
// ("|"-separated columns in field order, "#" comment lines), empty otherwise; HOME/kr_comms.dbf
// with kr_comms.idx from kr_comms.txt (ccode|c_key|c_pat|trunkacc|odd, counts 0); and copies each
// postcode file kr_pc_<cc>.txt there that HOME does not have yet. Each table is built in a
// scratch folder of HOME and renamed into place with its indexes, so an interrupted run leaves
// the old table or the new one. Throws std::invalid_argument for malformed text, the table
// store's errors for a failed write.
// Also writes HOME/krevtz.mem (the variable tz_stcs) from DATA_DIR/reference/krevtz_periods.txt
// (its first line that is not a "#" comment: 84 digits or blanks) when HOME has no krevtz.mem.
void install_reference_tables(const fs::path& home, const fs::path& data_dir);

// The krevtz.mem part of the above on its own.
void install_summer_periods(const fs::path& home, const fs::path& periods_file);

}  // namespace krev::reference
