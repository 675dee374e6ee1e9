/*
 * Runs the name and path checks against a real folder tree, since links and letter case can only
 * be tried on disk. Each fixture test gets a fresh folder with ordinary entries, one link that
 * stays inside and several that lead out, next to a file that must stay out of reach. The
 * plain-name test looks at strings alone and needs no tree.
 */
#include "platform/os/inside.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <vector>

namespace krev::os {
namespace {

class InsideTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // trees.
    root_ = fs::temp_directory_path() /
            ("inside_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers must go first: create_symlink fails when its name already exists.
    fs::remove_all(root_);
    fs::create_directories(dir() / "sub");
    std::ofstream(dir() / "Report.PRN") << "x";
    std::ofstream(dir() / "sub" / "deep.txt") << "x";
    std::ofstream(root_ / "precious.txt") << "keep";
    fs::create_symlink(root_ / "precious.txt", dir() / "out.txt");                 // leaves DIR
    fs::create_symlink("../precious.txt", dir() / "up.txt");                        // leaves DIR
    // The target does not exist, yet making a file through this link would put it outside the
    // folder.
    fs::create_symlink(root_ / "nothing-yet.txt", dir() / "dangling.txt");         // leaves DIR
    fs::create_symlink("Report.PRN", dir() / "same.prn");                          // stays in DIR
    fs::create_directory_symlink(root_, dir() / "outdir");                          // leaves DIR
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path dir() const { return root_ / "folder"; }
  fs::path root_;
};

// Dots matter only when they are the whole name, so "..." and "a..b.txt" are plain. The NUL case
// passes its length 3, as a bare literal would end at the NUL and become the plain name "a".
TEST(PlainNames, OnlyANameOfOneEntryIsPlain) {
  struct Case {
    std::string name;
    bool plain;
  } cases[] = {
      {"report.prn", true},     {"krevN&A.dbf", true},  {"...", true},       {".hidden", true},
      {"a..b.txt", true},       {"", false},            {".", false},        {"..", false},
      {"../x.txt", false},      {"..\\x.txt", false},   {"/etc/passwd", false}, {"\\x.txt", false},
      {"C:x.txt", false},       {"sub/deep.txt", false}, {"sub\\deep.txt", false},
      {std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_plain_name(c.name), c.plain) << c.name;
    EXPECT_EQ(plain_name_fault(c.name).empty(), c.plain) << c.name;
  }
  // The first ".." only undoes "a"; the second one leaves the folder.
  EXPECT_EQ(plain_name_fault("a/../../x"), "climbs out of its folder");
}

TEST_F(InsideTest, NamesAreFoundOnlyInsideTheirFolder) {
  // Found in any letter case; absent names are not found; a link inside the folder is followed.
  EXPECT_EQ(find_inside(dir(), "report.prn"), dir() / "Report.PRN");
  // The answer is the link's own path, not that of Report.PRN behind it.
  EXPECT_EQ(find_inside(dir(), "SAME.PRN"), dir() / "same.prn");
  EXPECT_EQ(find_inside(dir(), "gone.prn"), std::nullopt);
  EXPECT_EQ(place_inside(dir(), "new.prn"), dir() / "new.prn");
  // Everything else is refused, by find_inside with a reason and by find_nocase as not there.
  for (const std::string& name : std::vector<std::string>{"/etc/passwd", (root_ / "precious.txt").string(), std::string("../precious.txt"),
                                 std::string("sub/deep.txt"), std::string("out.txt"), std::string("UP.TXT"),
                                 std::string("dangling.txt"), std::string("outdir"), std::string(".."),
                                 std::string("")}) {
    EXPECT_THROW(find_inside(dir(), name), NameRefused) << name;
    // A refused name must not pass for an absent one here, or the caller would be given a path at
    // which to make it.
    EXPECT_THROW(place_inside(dir(), name), NameRefused) << name;
    EXPECT_EQ(find_nocase(dir(), name), std::nullopt) << name;
  }
  try {
    find_inside(dir(), "out.txt");
  } catch (const NameRefused& e) {
    EXPECT_NE(std::string(e.what()).find("outside its folder"), std::string::npos) << e.what();
  }
}

TEST_F(InsideTest, LiesInsideResolvesLinksAndDots) {
  EXPECT_TRUE(lies_inside(dir(), dir() / "sub" / "deep.txt"));
  EXPECT_TRUE(lies_inside(dir(), dir() / "not-yet.txt"));
  EXPECT_FALSE(lies_inside(dir(), dir()));
  EXPECT_FALSE(lies_inside(dir(), dir() / "sub" / ".." / ".." / "precious.txt"));
  EXPECT_FALSE(lies_inside(dir(), dir() / "outdir" / "precious.txt"));
  // "folder2" begins with "folder", so comparing the paths as plain text would wrongly count it as
  // inside.
  EXPECT_FALSE(lies_inside(dir(), root_ / "folder2" / "x"));
}

}  // namespace
}  // namespace krev::os
