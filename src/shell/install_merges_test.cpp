/*
 * Runs the merge steps against a scratch home folder and checks the tables and files they leave on
 * disk. A test first writes the old and new files with make_table, add_rows or write_atomic, then
 * calls one step through Merges::run inside an application session, and reads the result back with
 * rows_of or read_file after that session. Some tests run their step again to show that a settled
 * folder stays as it is, or that a second old file is handled differently from the first.
 */
#include "shell/install_merges.h"

#include <gtest/gtest.h>

#include <set>

#include "names/name_tables.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/reference_tables.h"
#include "shell/test_folder.h"

namespace krev::shell {
namespace {

using table::Table;
using Row = std::vector<std::pair<std::string, Value>>;

void make_table(const fs::path& path, const table::Structure& s, const std::vector<Row>& rows) {
  // Whatever stands under this name is removed first, so the table holds exactly ROWS. It is
  // closed before returning so that the step under test can open it itself.
  fs::remove(path);
  table::DbfFile::create(path, table::checked_structure(s, path.filename().string()));
  Table t(path, true, "T");
  for (const Row& r : rows) t.append(r);
  t.close();
}

void add_rows(const fs::path& path, const std::vector<Row>& rows) {
  // Unlike make_table this keeps the rows already in the table, so installed rows and test rows
  // stand side by side.
  Table t(path, true, "T");
  for (const Row& r : rows) t.append(r);
  t.close();
}

// The rows of a table, each as its trimmed fields FIELDS joined by "|".
std::multiset<std::string> rows_of(const fs::path& path, const std::vector<std::string>& fields) {
  // A multiset ignores the order of rows but keeps duplicates, so a row merged twice shows as a
  // count of 2.
  std::multiset<std::string> out;
  Table t(path, false, "T");
  for (uint32_t r = 1; r <= t.reccount(); ++r) {
    t.go_to(r);
    if (t.deleted()) continue;
    std::string s;
    for (const auto& f : fields) s += (s.empty() ? "" : "|") + trim(t.get(f).text());
    out.insert(s);
  }
  return out;
}

class Merges : public testing::FolderTest {
 protected:
  template <class F>
  void run(F f) {
    // The keys are queued before the session starts, so that a message box raised by a step finds
    // an answer instead of waiting for one.
    s_.keys("{Enter}{Enter}{Enter}");
    s_.run([&](ui::App& app) {
      app.cwd = folder_;
      f(app);
    });
  }
  fs::path home(const std::string& name) const { return s_.home() / name; }
};

TEST_F(Merges, TheOldCatalogueGivesTheUsersRowsAndTheNewKeepsItsOwn) {
  // The new catalogue gets two rows that must go: one of a data folder and one of section 8. The
  // old one offers a replacement for each, and a home row of section 1 that must not be taken.
  const fs::path cat = home("kr_texts.dbf");
  add_rows(cat, {{{"fdir", Value("\\krev02\\testco\\")}, {"fname", Value("stale")}, {"fdesc", Value("New's folder row")}},
                 {{"fdir", Value("\\krev02\\")}, {"fname", Value("kr_usr8a")}, {"fdesc", Value("8a   Installed")}}});
  make_table(home("kr_texts.old"), output::catalogue_structure(),
             {{{"fdir", Value("\\krev02\\testco\\")}, {"fname", Value("letters")}, {"fdesc", Value("My letters")}},
              {{"fdir", Value("\\krev02\\")}, {"fname", Value("kr_usr8a")}, {"fdesc", Value("8a   My own list")}},
              {{"fdir", Value("\\krev02\\")}, {"fname", Value("kr_doc1a")}, {"fdesc", Value("1a   Old text")}}});
  // Taken after the test rows are added and before the merge, so the loop below can demand that
  // each kr_doc row of the new catalogue is still there exactly once.
  const auto before = rows_of(cat, {"fname", "fdesc"});
  run([](ui::App& app) { merge_old_catalogue(app); });
  EXPECT_FALSE(fs::exists(home("kr_texts.old")));
  const auto after = rows_of(cat, {"fname", "fdesc"});
  EXPECT_EQ(after.count("letters|My letters"), 1u);
  EXPECT_EQ(after.count("kr_usr8a|8a   My own list"), 1u);
  EXPECT_EQ(after.count("kr_usr8a|8a   Installed"), 0u);
  EXPECT_EQ(after.count("stale|New's folder row"), 0u);
  EXPECT_EQ(after.count("kr_doc1a|1a   Old text"), 0u);
  for (const auto& r : before)
    if (r.rfind("kr_doc", 0) == 0) {
      EXPECT_EQ(after.count(r), 1u) << r;
    }
  // Nothing left to do: a second run changes nothing.
  const std::string bytes = os::read_file(cat);
  run([](ui::App& app) { merge_old_catalogue(app); });
  // The whole file is compared, not just its rows, so a needless rewrite that altered a single
  // byte would be noticed.
  EXPECT_EQ(os::read_file(cat), bytes);
}

// Rows of a folder that is not on disk go, also when another folder's name begins with its
// name; rows of every folder on disk stay, however many folders there are.
TEST_F(Merges, ThePurgeComparesAgainstEveryFolderOnDisk) {
  std::vector<Row> rows;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "FOLD" + std::to_string(i);
    // The folders are made in capitals while the rows name them in lower case, so the test also
    // covers the comparison without regard to case.
    fs::create_directories(s_.home() / name);
    rows.push_back({{"fdir", Value("\\krev02\\" + ascii_lower(name) + "\\")}, {"fname", Value("f" + std::to_string(i))}});
  }
  rows.push_back({{"fdir", Value("\\krev02\\test\\")}, {"fname", Value("gone1")}});  // TESTCO exists, TEST not
  rows.push_back({{"fdir", Value("\\krev02\\nowhere\\")}, {"fname", Value("gone2")}});
  rows.push_back({{"fdir", Value("\\krev02\\testco\\")}, {"fname", Value("kept")}});
  add_rows(home("kr_texts.dbf"), rows);
  long dropped = 0;
  run([&](ui::App& app) { dropped = purge_catalogue(app); });
  // Only gone1 and gone2 have no folder: TEST must not pass because TESTCO exists, and NOWHERE
  // resembles nothing on disk.
  EXPECT_EQ(dropped, 2);
  const auto after = rows_of(home("kr_texts.dbf"), {"fname"});
  EXPECT_EQ(after.count("gone1") + after.count("gone2"), 0u);
  EXPECT_EQ(after.count("kept"), 1u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(after.count("f" + std::to_string(i)), 1u) << i;
  run([&](ui::App& app) { dropped = purge_catalogue(app); });
  // With the two rows gone the counting pass finds none, and the step answers 0.
  EXPECT_EQ(dropped, 0);
}

TEST_F(Merges, TheUsersNoiseWordClassificationWins) {
  const fs::path nse = home("kr_nse.dbf");
  make_table(nse, names::kr_nse_structure(),
             {{{"word", Value("van")}, {"per_ent", Value("P")}, {"attr", Value("P")}},
              {{"word", Value("newonly")}, {"per_ent", Value("E")}, {"attr", Value("J")}}});
  // The old table holds one word the new one has with other values, one it lacks, and VAN, which
  // differs from van in letter case alone.
  make_table(home("kr_nse.old"), names::kr_nse_structure(),
             {{{"word", Value("van")}, {"per_ent", Value("E")}, {"attr", Value("S")}, {"attrib", Value("x")}},
              {{"word", Value("Mine")}, {"per_ent", Value("P")}, {"attr", Value("J")}},
              {{"word", Value("VAN")}, {"per_ent", Value("P")}, {"attr", Value("J")}}});
  run([](ui::App& app) { merge_noise_words(app); });
  EXPECT_FALSE(fs::exists(home("kr_nse.old")));
  // van takes E, S and x from the old row, newonly keeps its installed values, and Mine and VAN
  // are appended. A trailing bar stands for a blank attrib.
  EXPECT_EQ(rows_of(nse, {"word", "per_ent", "attr", "attrib"}),
            (std::multiset<std::string>{"van|E|S|x", "newonly|E|J|", "Mine|P|J|", "VAN|P|J|"}));
}

TEST_F(Merges, PostalDivisionsAndTimeZonesTakeTheRowsTheNewTablesLack) {
  struct Case {
    int old_name_width;  // 28 makes the older 51-byte layout
    std::multiset<std::string> want;
  };
  // At width 28 the old AU rows are passed over, so AU 3000 is missing from the result; at width
  // 30 they take part and it is appended. In both cases AU 2000 keeps SYD, because the new table
  // already has that key.
  const Case cases[] = {
      {28, {"AU|2000|SYD", "NZ|0600|AKL"}},
      {30, {"AU|2000|SYD", "AU|3000|MEL", "NZ|0600|AKL"}},
  };
  for (const Case& c : cases) {
    // Both tables are rebuilt for each case, since the merge changes the new one and deletes the
    // old one.
    make_table(home("krevpd.dbf"), reference::krevpd_structure(),
               {{{"pd_ccode", Value("AU")}, {"pd_pc1", Value("2000")}, {"pd_pdiv", Value("SYD")}}});
    table::Structure old = reference::krevpd_structure();
    // Only the last field's width changes: 28 gives a record of 51 bytes, and 30 gives one of 53,
    // which the step does not treat as the older layout.
    old.back().len = c.old_name_width;
    make_table(home("krevpd.old"), old,
               {{{"pd_ccode", Value("AU")}, {"pd_pc1", Value("2000")}, {"pd_pdiv", Value("OLD")}},
                {{"pd_ccode", Value("AU")}, {"pd_pc1", Value("3000")}, {"pd_pdiv", Value("MEL")}},
                {{"pd_ccode", Value("NZ")}, {"pd_pc1", Value("0600")}, {"pd_pdiv", Value("AKL")}}});
    run([](ui::App& app) { merge_postal_divisions(app); });
    EXPECT_FALSE(fs::exists(home("krevpd.old")));
    EXPECT_EQ(rows_of(home("krevpd.dbf"), {"pd_ccode", "pd_pc1", "pd_pdiv"}), c.want) << c.old_name_width;
    Table t(home("krevpd.dbf"), false, "Pd");
    t.open_index({home("krevpd1.idx")});
    // The key joins country and first postcode. Finding NZ0600 through the index shows that the
    // appended row was entered there and not just in the table.
    EXPECT_TRUE(t.seek(Value("NZ0600")));
  }
  make_table(home("krevtz.dbf"), reference::krevtz_structure(),
             {{{"tz_ccode", Value("AU")}, {"tz_ac1", Value("02")}, {"tz_zone", Value("Sydney")}}});
  // Area code 02 is in both tables and must keep Sydney; 08 is only in the old one and must be
  // appended.
  make_table(home("krevtz.old"), reference::krevtz_structure(),
             {{{"tz_ccode", Value("AU")}, {"tz_ac1", Value("02")}, {"tz_zone", Value("Old")}},
              {{"tz_ccode", Value("AU")}, {"tz_ac1", Value("08")}, {"tz_zone", Value("Perth")}}});
  run([](ui::App& app) { merge_time_zones(app); });
  EXPECT_FALSE(fs::exists(home("krevtz.old")));
  EXPECT_EQ(rows_of(home("krevtz.dbf"), {"tz_ac1", "tz_zone"}), (std::multiset<std::string>{"02|Sydney", "08|Perth"}));
}

TEST_F(Merges, ARenamedFileNeverOverwritesOneThere) {
  os::write_atomic(home("kr_pc_aa.txt"), "old postcodes");
  run([](ui::App& app) { rename_old_postcode_file(app); });
  EXPECT_EQ(os::read_file(home("kr_pc_au.txt")), "old postcodes");
  EXPECT_FALSE(fs::exists(home("kr_pc_aa.txt")));

  // The second round starts with kr_pc_au.txt in place, which forces the way through kr_pc_aa.old
  // and the message to the user.
  os::write_atomic(home("kr_pc_aa.txt"), "another old one");
  run([](ui::App& app) { rename_old_postcode_file(app); });
  EXPECT_EQ(os::read_file(home("kr_pc_au.txt")), "old postcodes");
  EXPECT_EQ(os::read_file(home("kr_pc_aa.old")), "another old one");
  EXPECT_TRUE(s_.showed("kr_pc_au.txt is already there"));
}

TEST_F(Merges, TheUsersDocumentsTakeThePlaceOfTheInstalledOnes) {
  os::write_atomic(home("kr_usr8b.txt"), "installed text");
  os::write_atomic(home("kr_usr8b.olt"), "my own text");
  // Document c has no .olt file beside it, so the step must leave its text alone while it replaces
  // document b.
  os::write_atomic(home("kr_usr8c.txt"), "installed, no user's copy");
  const std::string other = os::read_file(home("kr_usr8c.txt"));
  run([](ui::App& app) { take_in_user_documents(app); });
  EXPECT_EQ(os::read_file(home("kr_usr8b.txt")), "my own text");
  EXPECT_FALSE(fs::exists(home("kr_usr8b.olt")));
  EXPECT_EQ(os::read_file(home("kr_usr8c.txt")), other);
}

}  // namespace
}  // namespace krev::shell
