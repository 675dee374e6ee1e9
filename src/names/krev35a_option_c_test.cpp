/*
 * Drives the krev35a menu with scripted keys over a sample data folder, then checks both the
 * screen and what the tables hold. Each test builds its tables and queues its keys before the run
 * starts. A run whose keys give out while the menu still waits ends with finished false; here a
 * closing X makes it true. The table helpers close what they open, because the menu needs the
 * current file exclusively.
 */
#include "names/krev35a_option_c.h"

#include <gtest/gtest.h>

#include <fstream>

#include "names/test_folder.h"
#include "platform/table/dbf.h"

namespace krev::names {
namespace {

using testing::alias_of;
using testing::member;

class OptionC : public testing::SampleFolder {
 protected:
  // Another table of the N&A layout in the data folder, holding ROWS.
  void na_copy(const std::string& name, const std::vector<NaRecord>& rows) {
    create_na_table(folder, name);
    table::Table t(folder / (name + ".dbf"), true, "X");
    for (const NaRecord& r : rows) append_na(t, r);
    t.close();
  }
  Vars& v() { return app().vars; }
  // The TRANs are exactly one of each MCODE, with blank copies.
  void trans(const std::vector<std::string>& mcodes) {
    table::Table t(folder / "krevtr.dbf", true, "tr");
    t.zap();
    for (const std::string& m : mcodes) t.append({{"mcode", Value(m)}, {"cat", Value(std::string("A"))}});
    t.close();
  }
  std::string tran_field(const std::string& mcode, const char* field) {
    table::Table t(folder / "krevtr.dbf", false, "tr_");
    for (t.go_top(); !t.eof(); t.skip())
      if (rtrim(t.get("mcode").text()) == mcode) return rtrim(t.get(field).text());
    // No TRAN has the code. A blank field comes back as an empty string, so the two cases stay
    // apart.
    return "?";
  }
};

TEST_F(OptionC, WithOneFileTheArrowsOnlyRingTheBell) {
  members({member("AAAAA1", "An A"), member("BBBBB1", "Bo B"), alias_of("CCCCC1", "AAAAA1")});
  s.keys("{Down}{PgUp}");
  auto r = s.run([](ui::App& a) { krev35a(a); });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("Choice 1 of 1"));
  EXPECT_TRUE(s.contains("KREVN&A is current file -      2 records"));  // the alias not counted
  EXPECT_TRUE(s.contains("1  Cen-&-Flags  browse/maintain LookUp file"));
  EXPECT_EQ(s.row(24).find("\u2193"), std::string::npos);
  // One bell for each of the two keys: with a single file neither direction has anywhere to go.
  EXPECT_EQ(s.bells(), 2);
}

TEST_F(OptionC, TheArrowsGoRoundTheFilesThatExist) {
  members({member("AAAAA1", "An A")});
  na_copy("krevnai", {member("IIIII1", "Ia I"), member("JJJJJ1", "Jo J")});
  na_copy("krevnax", {member("XXXXX1", "Xa X"), member("YYYYY1", "Yo Y"), member("ZZZZZ1", "Zu Z")});
  // The list is KREVN&A, KREVNAI, KREVNAX. Up from the first wraps to 3, Down from 3 wraps to 1,
  // and PgDn goes on to 2, so the order of the steps matters.
  struct Step {
    const char* key;
    const char* choice;
    const char* file;
  } steps[] = {
      {"{Up}", "Choice 3 of 3", "KREVNAX is current file -      3 records"},
      {"{Down}", "Choice 1 of 3", "KREVN&A is current file -      1 records"},
      {"{PgDn}", "Choice 2 of 3", "KREVNAI is current file -      2 records"},
  };
  // Each step from a fresh visit: m_file keeps where the last one ended.
  for (const Step& st : steps) {
    s.keys(st.key);
    s.run([](ui::App& a) { krev35a(a); });
    EXPECT_TRUE(s.contains(st.choice)) << st.key << "\n" << s.dump();
    EXPECT_TRUE(s.contains(st.file)) << st.key;
    EXPECT_TRUE(s.contains("P  Phone/Fax    standardize format"));
  }
}

TEST_F(OptionC, AStoredFileThatIsGoneFallsBackToTheNaTable) {
  members({member("AAAAA1", "An A")});
  // No krevnax.dbf is made here, so the stored name is not in the list and must be replaced in
  // m_file itself.
  v().set("m_file", std::string("KREVNAX"));
  s.keys("X");
  auto r = s.run([](ui::App& a) { krev35a(a); });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(v().text("m_file"), "KREVN&A");
}

TEST_F(OptionC, AnImportTableOfTheWrongVersionIsMovedAsideNotDeleted) {
  members({member("AAAAA1", "An A")});
  {
    // These two fields give a record of 37 bytes with the deletion mark. Only the record size
    // tells the wrong version from an N&A table.
    table::Structure st = {{"MCODE", 'C', 6, 0}, {"NAME", 'C', 30, 0}};
    table::DbfFile::create(folder / "krevnai.dbf", st);
  }
  std::ofstream(folder / "krevnai.idx") << "x";
  s.keys("{Enter}");
  auto r = s.run([](ui::App& a) { krev35a(a); });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.showed("wrong version"));
  EXPECT_TRUE(s.contains("Choice 1 of 1"));
  EXPECT_FALSE(fs::exists(folder / "krevnai.dbf"));
  EXPECT_TRUE(fs::exists(folder / "krevnai_old.dbf"));
  EXPECT_TRUE(fs::exists(folder / "krevnai_old.idx"));
}

TEST_F(OptionC, CheckAndSortTakesTheCentreOutOfTheFlags) {
  // KEW is the record's own centre, so :X:KEW:A: loses it and is sorted to :A:X:. The date must
  // survive, as tidying flags does not touch it.
  members({member("AAAAA1", "An A", {{"cen", "KEW"}, {"flags", ":X:KEW:A:"}, {"hit_yymd", "20120505"}}),
           member("BBBBB1", "Bo B", {{"flags", ":*B:C:"}})});
  trans({"AAAAA1"});
  s.keys("3X");
  auto r = s.run([](ui::App& a) { krev35a(a); });
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("At record number ........      2"));
  EXPECT_EQ(rtrim(stored("AAAAA1").flags), ":A:X:");
  EXPECT_EQ(stored("AAAAA1").hit_yymd, "20120505");
  // The starred flag sorts after the plain one, although * comes before the letters in ASCII.
  EXPECT_EQ(rtrim(stored("BBBBB1").flags), ":C:*B:");
  // The TRAN copies follow at once, without waiting for a reindex.
  EXPECT_EQ(tran_field("AAAAA1", "flags"), ":A:X:");
  EXPECT_EQ(tran_field("AAAAA1", "cen"), "KEW");
}

TEST_F(OptionC, ATableHeldElsewhereIsReportedAndNothingChanges) {
  members({member("AAAAA1", "An A", {{"flags", ":B:A:"}})});
  table::Table held(folder / "krevN&A.dbf", true, "Held");
  s.keys("3X");
  EXPECT_THROW(s.run([](ui::App& a) { krev35a(a); }), table::TableBusy);
  // The exclusive hold must end before the record can be read back from the same table.
  held.close();
  EXPECT_EQ(rtrim(stored("AAAAA1").flags), ":B:A:");
}

TEST_F(OptionC, MChecksTheCurrentFileAndCountsTheSuspects) {
  members({member("AAAAA1", "An A"), member("SMITJ1", "John SMITH")});
  // No X follows, so the run ends with the result still on the screen for the checks below.
  s.keys("M");
  auto r = s.run([](ui::App& a) { krev35a(a); });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("\"N&A suspect entries\" file.")) << s.dump();
  EXPECT_TRUE(s.contains("line(s) of suspects.")) << s.dump();
  EXPECT_TRUE(s.contains(":?: in their Flags.")) << s.dump();
  EXPECT_TRUE(fs::exists(folder / "krev-na2.txt"));
}

TEST(OptionCText, CountsInTheFormOfTheScreens) {
  EXPECT_EQ(form_999999(0), "      0");
  EXPECT_EQ(form_999999(1234), "  1,234");
  EXPECT_EQ(form_999999(999999), "999,999");
}

}  // namespace
}  // namespace krev::names
