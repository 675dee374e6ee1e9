#include "names/na_delete.h"

#include <gtest/gtest.h>

#include "names/krevna0_na_screen.h"
#include "names/test_folder.h"
#include "platform/table/table.h"

namespace krev::names {
namespace {

using testing::alias_of;
using testing::member;

class Deleting : public testing::SampleFolder {
 protected:
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    test::Session::Result r = s.run([](ui::App& a) { krevna0(a); });
    EXPECT_EQ(r.keys_left, 0u) << keys;
    return r;
  }
  // Every record of the N&A table in record order as "mcode/aok".
  std::string all() {
    table::Table t(folder / "krevN&A.dbf", false, "Na_");
    std::string out;
    for (uint32_t i = 1; i <= t.reccount(); ++i) {
      t.go_to(i);
      NaRecord r = read_na(t);
      out += rtrim(r.mcode) + "/" + r.aok + " ";
    }
    return out;
  }
};

TEST_F(Deleting, RefusalsDeleteAndUndelete) {
  members({member("ABLEA1", "Al Able", {{"stat_m", "-2"}}), member("BAKEB1", "Bo Baker", {{"notes", "P"}}),
           member("COOKC1", "Cy Cook", {{"alias1", "CHEF", }, {"aok", "N"}}), member("DEANX1", "Di Dean", {{"notes", "Y"}}),
           member("EADEE1", "Ed Eade"), alias_of("CHEF", "COOKC1")});
  struct Refusal {
    const char* lkey;
    const char* message;
  } refusals[] = {{"ABLEA1", "This member has current TRANsactions.  Any key to continue"},
                  {"BAKEB1", "This member has Notes.  Any key to continue"}};
  for (const Refusal& c : refusals) {
    app().vars.set("m_lkey", c.lkey);
    const int bells = s.bells();
    run("d{Space}x");
    EXPECT_TRUE(s.showed(c.message)) << c.lkey;
    EXPECT_GT(s.bells(), bells);
    EXPECT_EQ(app().vars.text("m_lkey"), c.lkey);
  }
  const std::string before = all();
  // A changed code, or Esc: nothing changes.
  app().vars.set("m_lkey", "COOKC1");
  run("dX{Enter}x");
  run("d{Esc}x");
  EXPECT_EQ(all(), before);

  // Confirmed: "N" becomes "D", the alias record "d", and the screen skips the member with notes.
  app().vars.set("m_lkey", "COOKC1");
  run("d{Enter}x");
  EXPECT_TRUE(s.showed("Press <┘ to confirm delete and skip to next \"delete-able\""));
  EXPECT_EQ(stored("COOKC1").aok, "D");
  EXPECT_EQ(stored("COOKC1").hit_yymd, app().vars.text("m_yymd"));
  EXPECT_EQ(all(), "ABLEA1/Y BAKEB1/Y COOKC1/D DEANX1/Y EADEE1/Y CHEF/d ");
  EXPECT_EQ(app().vars.text("m_lkey"), "EADEE1");
  // Past the end: the first real N&A.
  run("d{Enter}x");
  EXPECT_EQ(app().vars.text("m_lkey"), "ABLEA1");

  // Undelete: active again, the alias record reused, no record added.
  app().vars.set("m_lkey", "COOKC1");
  run("d{Enter}x");
  EXPECT_TRUE(s.showed("to confirm undelete"));
  EXPECT_EQ(all(), "ABLEA1/Y BAKEB1/Y COOKC1/Y DEANX1/Y EADEE1/D CHEF/y ");
}

TEST_F(Deleting, TrimKeepsActiveRecordsOnceAndOneRealRecordAlways) {
  NaRecord old_alias = alias_of("OLDY", "ABLEA1");
  old_alias.set("aok", "n");
  NaRecord gone_alias = alias_of("GONE", "BAKEB1");
  gone_alias.set("aok", "d");
  members({member("ABLEA1", "Al Able"), member("BAKEB1", "Bo Baker", {{"aok", "D"}}),
           member("COOKC1", "Cy Cook", {{"aok", "N"}}), alias_of("ALLY", "ABLEA1"), old_alias, gone_alias});
  // Enter or Esc at the question: nothing changes.
  const std::string before = all();
  run("t{Enter}t{Esc}x");
  EXPECT_TRUE(s.showed("Trimming is not reversible!"));
  EXPECT_EQ(all(), before);

  app().vars.set("m_par_na", "aok = \"Y\" or aok$[ynd]");
  app().vars.set("m_par_na_v", "1 N&As: aok = \"Y\"");
  app().vars.set("m_lkey", "COOKC1");
  run("tc{Space}x");
  EXPECT_TRUE(s.showed("N&As trimmed.  Any key"));
  EXPECT_EQ(all(), "ABLEA1/Y COOKC1/N ALLY/y ");
  EXPECT_EQ(app().vars.text("m_lkey"), "ABLEA1");
  EXPECT_EQ(app().vars.text("m_par_na"), "");
  EXPECT_EQ(app().vars.text("m_par_na_v"), "");
  EXPECT_FALSE(fs::exists(folder / "Temp1.dbf"));
  // The index files were built again: Find still reaches by code.
  run("fCOOKCx");
  EXPECT_EQ(app().vars.text("m_lkey"), "COOKC1");

  // Every real N&A deleted: the first of them stays, as "N".
  members({alias_of("ALLY", "BAKEB1"), member("BAKEB1", "Bo Baker", {{"aok", "D"}}),
           member("COOKC1", "Cy Cook", {{"aok", "D"}})});
  run("tc{Space}x");
  EXPECT_EQ(all(), "ALLY/y BAKEB1/N ");
}

}  // namespace
}  // namespace krev::names
