#include "reference/home_index.h"

#include <gtest/gtest.h>

#include "output/catalogue.h"
#include "platform/os/files.h"
#include "platform/table/index.h"
#include "platform/table/table.h"
#include "reference/reference_tables.h"
#include "support/driver.h"

namespace krev::reference {
namespace {

namespace fs = std::filesystem;

// Every index file of the installed home tables is built anew, a missing or damaged one
// included, with the key of the list; tables a later release ships are passed over until they
// exist; a table held by another copy is reported and the rest go on.
TEST(HomeIndexes, EveryIndexOfTheHomeTablesIsBuiltAnew) {
  test::Session s;
  install_reference_tables(s.home(), KREV_DATA_DIR);
  output::ensure_catalogue(s.home());
  fs::remove(s.home() / "krevcn.idx");
  os::write_atomic(s.home() / "kr_nse_u.idx", "damaged");
  HomeIndexResult r;
  s.run([&](ui::App& app) { r = krevfx2(app); });
  EXPECT_TRUE(r.failed.empty()) << r.failed.front();
  int expected = 0;
  for (const HomeIndex& h : home_indexes()) {
    if (!fs::exists(s.home() / (std::string(h.table) + ".dbf"))) continue;
    ++expected;
    auto head = table::Index::read_header(s.home() / (std::string(h.file) + ".idx"));
    ASSERT_TRUE(head) << h.file;
    table::Table t(s.home() / (std::string(h.table) + ".dbf"), false, "T");
    t.open_index({s.home() / (std::string(h.file) + ".idx")});
    EXPECT_EQ(t.index(1).key_text(), h.key) << h.file;
  }
  EXPECT_EQ(r.built, expected);
  EXPECT_EQ(home_indexes().size(), 16u);

  table::Table held(s.home() / "kr_nse.dbf", false, "Held");
  s.run([&](ui::App& app) { r = krevfx2(app); });
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_EQ(r.failed[0].rfind("kr_nse: ", 0), 0u) << r.failed[0];
  EXPECT_EQ(r.built, expected - 4);
}

}  // namespace
}  // namespace krev::reference
