/*
 * Runs the bulk delete through the N&A output menu and compares the table before and after, then
 * checks the deciding rule on single records without a table. The fixture builds twelve members,
 * extracts them all and afterwards changes one, so that the extract and the N&A table disagree
 * about it. The menu tests read the result back through table_now instead of relying on the screen
 * counts alone.
 */
#include "reports/bulk_delete.h"

#include <gtest/gtest.h>

#include <map>

#include "names/na_table.h"
#include "reports/output_menus.h"
#include "reports/testing.h"

namespace krev::reports {
namespace {

using names::testing::alias_of;
using names::testing::member;

// Of the twelve members five qualify (PLAIN1, NOTNO1, LOWER1, BLANK1, NEWCO1), five are kept for
// notes or a status, GONED1 is deleted already and MOVED1 is not found: 5 + 5 + 1 + 1 = 12.
class BulkDeleteTest : public testing::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    members({member("PLAIN1", "Plain ONE"),
             member("NOTNO1", "Aok N", {{"aok", "N"}}),
             member("LOWER1", "Lower n", {{"notes", "n"}}),
             member("BLANK1", "Blank notes", {{"notes", " "}}),
             member("NOTES1", "Has notes", {{"notes", "Y"}}),
             member("BANGS1", "Has a ! note", {{"notes", "!"}}),
             member("PATRO1", "Pays for others", {{"notes", "P"}}),
             member("LIVEM1", "Live TRAN", {{"stat_m", "+1"}}),
             member("OWING1", "Owing", {{"stat_s", "-2"}}),
             member("GONED1", "Deleted already", {{"aok", "D"}, {"hit_yymd", "20120101"}}),
             member("MOVED1", "Moved away"),
             member("NEWCO1", "New code")});
    define(Kind::na, "ALL", "All", "", "mcode&");
    ASSERT_EQ(extract(Kind::na, "ALL"), 12);
    // After the extract: MOVED1 became an alias of NEWCO1 (its real record marked for deletion),
    // and the extract's code is then found only as that alias record.
    table::Table t(folder / "krevN&A.dbf", true, "N");
    // The scan ends before the alias is appended, because the alias carries the code MOVED1 too
    // and would otherwise be marked for deletion with the real record.
    for (t.go_top(); !t.eof(); t.skip())
      if (t.get("mcode").text() == "MOVED1") t.delete_record();
    names::append_na(t, alias_of("MOVED1", "NEWCO1"));
  }
  // Every record's mcode + aok as status, hit_yymd.
  std::map<std::string, std::pair<std::string, std::string>> table_now() {
    // With aok in the key, a change of aok moves a record to another key: PLAIN1Y disappears and
    // PLAIN1D takes its place. Records marked for deletion are left out, so the old MOVED1 does
    // not show.
    std::map<std::string, std::pair<std::string, std::string>> m;
    table::Table t(folder / "krevN&A.dbf", false, "N");
    for (t.go_top(); !t.eof(); t.skip()) {
      if (t.deleted()) continue;
      const names::NaRecord r = names::read_na(t);
      m[r.mcode + r.aok] = {r.aok, r.hit_yymd};
    }
    return m;
  }
};

TEST_F(BulkDeleteTest, MembersWithoutNotesOrStatusesBecomeDeletedWithTheDateOfChange) {
  // F picks the bulk delete, C continues, and Enter answers the wait after the counts.
  s.keys("FC{Enter}");
  auto r = s.run(krevrp07);
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("This option sets AOK to D (deleted) on"));
  EXPECT_TRUE(s.showed("you need to run an N&A Trim (MainMenu | N | T)."));
  EXPECT_TRUE(s.showed("5 N&As set to AOK D,")) << s.dump();
  EXPECT_TRUE(s.showed("5 kept for their Notes or live Transactions,"));
  EXPECT_TRUE(s.showed("1 deleted already,"));
  EXPECT_TRUE(s.showed("1 not found as members in krevN&A."));
  const auto now = table_now();
  struct Case {
    const char* key;
    const char* aok;
    const char* hit;
  } cases[] = {
      {"PLAIN1Y", nullptr, nullptr}, {"PLAIN1D", "D", "20140120"}, {"NOTNO1D", "D", "20140120"},
      {"LOWER1D", "D", "20140120"},  {"BLANK1D", "D", "20140120"}, {"NEWCO1D", "D", "20140120"},
      {"NOTES1Y", "Y", "20130101"},  {"BANGS1Y", "Y", "20130101"}, {"PATRO1Y", "Y", "20130101"},
      {"LIVEM1Y", "Y", "20130101"},  {"OWING1Y", "Y", "20130101"}, {"GONED1D", "D", "20120101"},
      // The alias record of the moved member stays an alias record.
      {"MOVED1y", "y", "20130101"},  {"MOVED1D", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto it = now.find(c.key);
    // A null aok means that the key must be absent: the member no longer stands under its old aok,
    // or no deleted record was made for the alias.
    if (!c.aok) {
      EXPECT_EQ(it, now.end()) << c.key;
      continue;
    }
    ASSERT_NE(it, now.end()) << c.key;
    EXPECT_EQ(it->second, std::make_pair(std::string(c.aok), std::string(c.hit))) << c.key;
  }
}

TEST_F(BulkDeleteTest, ExitChangesNothing) {
  const auto before = table_now();
  // X, Esc and a bare Enter must each leave every aok and date of change as they were; Enter alone
  // does not count as consent.
  for (const char* keys : {"FX", "F{Esc}", "F{Enter}"}) {
    s.keys(keys);
    auto r = s.run(krevrp07);
    ASSERT_TRUE(r.finished) << keys << s.dump();
    EXPECT_EQ(table_now(), before) << keys;
    extract(Kind::na, "ALL");
  }
}

TEST(BulkDeletes, OnlyRealMembersWithoutNotesAndStatuses) {
  EXPECT_TRUE(bulk_deletes(member("A", "a")));
  EXPECT_FALSE(bulk_deletes(alias_of("A", "B")));
  EXPECT_FALSE(bulk_deletes(member("A", "a", {{"aok", "D"}})));
  // A status of "+0" is not blank, so it keeps the member although its number is zero.
  EXPECT_FALSE(bulk_deletes(member("A", "a", {{"stat_b", "+0"}})));
  EXPECT_FALSE(bulk_deletes(member("A", "a", {{"notes", "Y"}})));
}

}  // namespace
}  // namespace krev::reports
