#include "platform/os/marker_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace krev::os {
namespace {

// Each hold stands for a running copy; a copy that ends without the orderly quit (a crash) drops
// its hold with its process, which destroying the hold stands for here.
TEST(MarkerLock, TheMarkerGoesOnlyWithTheLastCopyThatHoldsIt) {
  const fs::path dir = fs::temp_directory_path() / ("marker_lock_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path m = dir / "kr_in.use";
  EXPECT_FALSE(marker_held(m));
  EXPECT_EQ(join_marker(m), nullptr);
  auto first = create_marker(m, "flag table");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(read_file(m), "flag table");
  EXPECT_EQ(create_marker(m, "again"), nullptr);  // made once only
  EXPECT_TRUE(marker_held(m));
  auto second = join_marker(m);
  ASSERT_NE(second, nullptr);
  // The first ends: the second still holds it.
  EXPECT_FALSE(remove_marker_unless_held(m, first.get()));
  EXPECT_TRUE(fs::exists(m));
  EXPECT_TRUE(marker_held(m));
  // The second crashes: the marker stays, held by nobody, as after any abnormal end.
  second.reset();
  EXPECT_TRUE(fs::exists(m));
  EXPECT_FALSE(marker_held(m));
  // A copy that ends after that removes it; an absent marker is no error.
  EXPECT_TRUE(remove_marker_unless_held(m, nullptr));
  EXPECT_FALSE(fs::exists(m));
  EXPECT_FALSE(remove_marker_unless_held(m, nullptr));
  // No private files are left beside it.
  EXPECT_TRUE(fs::is_empty(dir));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace krev::os
