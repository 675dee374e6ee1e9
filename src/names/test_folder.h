// Test helpers of the N&A screens: a home folder with the installed reference tables and the
// sample organisation's data folder Parvane built from the skeleton text, its settings in
// memory, and a way to put chosen N&As in place of the sample ones.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "names/na_table.h"
#include "platform/settings/mem_file.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reference/reference_tables.h"
#include "shell/install.h"
#include "shell/skeleton.h"
#include "support/driver.h"

namespace krev::names::testing {

namespace fs = std::filesystem;

// A real N&A: member code, name, then "field=value" pairs for any other field.
inline NaRecord member(const std::string& mcode, const std::string& name,
                       const std::vector<std::pair<std::string, std::string>>& fields = {}) {
  NaRecord r;
  r.set("mcode", mcode);
  r.set("aok", "Y");
  r.set("per_ent", "P");
  r.set("name", name);
  r.set("ccode", "AU");
  r.set("notes", "N");
  r.set("hit_yymd", "20130101");
  for (const auto& [f, v] : fields) r.set(f, v);
  std::string comms;
  for (const auto& c : r.comm) comms += c.empty() ? ' ' : c[0];
  r.set("comms", comms);
  return r.fitted();
}

// An alias record of ALIAS pointing to TARGET.
inline NaRecord alias_of(const std::string& alias, const std::string& target) {
  return alias_record(alias, target, "20130101").fitted();
}

class SampleFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    reference::install_reference_tables(s.home(), KREV_DATA_DIR);
    folder = s.enter_folder("Parvane");
    shell::build_skeleton(fs::path(KREV_DATA_DIR) / "skeleton", folder);
    s.app().vars = shell::installation_settings();
    mem_restore_adding(folder / "krev70a.mem", s.app().vars);
    s.app().vars.set("m_mths", default_month_table());
  }

  // The N&A table holds ROWS (in this record order) and nothing else.
  void members(const std::vector<NaRecord>& rows) {
    table::Table t(folder / "krevN&A.dbf", true, "Na");
    t.zap();
    for (const NaRecord& r : rows) append_na(t, r);
    t.close();
  }

  // The stored record of MCODE (the first real one), blank fields when there is none.
  NaRecord stored(const std::string& mcode) {
    table::Table t(folder / "krevN&A.dbf", false, "Na_");
    for (uint32_t i = 1; i <= t.reccount(); ++i) {
      t.go_to(i);
      NaRecord r = read_na(t);
      if (rtrim(r.mcode) == mcode && !is_alias(r)) return r;
    }
    return NaRecord().fitted();
  }

  ui::App& app() { return s.app(); }
  test::Session s;
  fs::path folder;
};

}  // namespace krev::names::testing
