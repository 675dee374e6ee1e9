// Test helpers of the shell: a home folder laid out by the installer and a small data folder in
// it, with the N&A table, the centre-and-flag table and the folder settings file.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "names/na_table.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/mem_file.h"
#include "shell/areas.h"
#include "shell/install.h"
#include "support/driver.h"
#include "output/catalogue.h"
#include "platform/value/date_forms.h"

namespace krev::shell::testing {

namespace fs = std::filesystem;

// The system date of the tests: Monday 10 March 2014.
inline Date test_today() { return Date::from_ymd(2014, 3, 10); }

// The settings of a data folder whose dates are those of TODAY, with automatic dates off.
inline Vars folder_settings(Date today = test_today()) {
  Vars v;
  Vars ctx;
  v.set("m_coy", "Testing Society");
  v.set("m_autoda", "N");
  v.set("m_yymd", today.yyyymmdd());
  v.set("m_dmmy", kr_dmmmy(ctx, Value(today)));
  v.set("m_dow", today.weekday_name());
  v.set("m_sta_yymd", today.yyyymmdd());
  v.set("m_sta_dmmy", kr_dmmmy(ctx, Value(today)));
  v.set("m_prf_yymd", (today - 10).yyyymmdd());
  v.set("m_prf_dmmy", kr_dmmmy(ctx, Value(today - 10)));
  v.set("m_rein_dmy", kr_dmmmy(ctx, Value(today)));
  v.set("m_date", today);
  v.set("m_unq_id", "AB123");
  v.set("m_prvx", std::string(12, '.'));
  return v;
}

// Appends to the N&A table of FOLDER a record of member code MCODE with FLAGS.
inline void add_na(const fs::path& folder, const std::string& mcode, const std::string& flags,
                   bool deleted = false) {
  table::Table t(folder / "krevN&A.dbf", true, "Na");
  names::NaRecord r;
  r.set("mcode", mcode);
  r.set("aok", "Y");
  r.set("name", "Member " + mcode);
  r.set("flags", flags);
  names::append_na(t, r.fitted());
  if (deleted) t.delete_record();
  t.close();
}

// The centre-and-flag table of FOLDER with the rows of CODES (right-aligned codes).
inline void make_cf(const fs::path& folder, const std::vector<std::string>& codes) {
  table::Structure s = {{"CEN_FLG", 'C', 3}, {"CF_LN1", 'C', 30}, {"CF_LN2", 'C', 20},
                        {"CF_CNT", 'N', 6}};
  table::DbfFile::create(folder / "krevcf.dbf", table::checked_structure(s, "krevcf"));
  table::Table t(folder / "krevcf.dbf", true, "Cf");
  for (const auto& c : codes) t.append({{"cen_flg", Value(c)}, {"cf_ln1", Value("old text")}});
  t.close();
}

inline Vars read_mem(const fs::path& file) {
  Vars v;
  mem_restore(file, v);
  return v;
}

// A session on an installed home folder whose catalogue index is in place (no upgrade mode)
// and whose what's-new document has been read, with the data folder TESTCO.
class FolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string msg;
    ASSERT_EQ(install_home(s_.home(), msg), 0) << msg;
    output::ensure_catalogue(s_.home());
    Vars g = read_mem(s_.home() / "krev.mem");
    g.set("m_wn", true);
    mem_save(s_.home() / "krev.mem", g);
    folder_ = s_.home() / "TESTCO";
    fs::create_directories(folder_);
    names::create_na_table(folder_);
    write_settings(folder_settings());
  }
  void write_settings(const Vars& v) { mem_save(folder_ / "krev70a.mem", v); }
  Vars folder_file() const { return read_mem(folder_ / "krev70a.mem"); }
  Vars global_file() const { return read_mem(s_.home() / "krev.mem"); }

  // The areas of this version, with the dates screen and file browsing left out.
  static std::vector<Area> test_areas() {
    std::vector<Area> t = areas();
    for (Area& a : t)
      if (a.key == 'D' || a.key == 'F') a.run = nullptr;
    return t;
  }

  test::Session s_;
  fs::path folder_;
};

}  // namespace krev::shell::testing
