#include "shell/drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/os/files.h"

namespace krev::shell {
namespace {

TEST(Drives, TheDefaultMapAndTheArchiveNames) {
  fs::path root = fs::temp_directory_path() / ("drives_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::path home = root / "krev02";
  fs::create_directories(home);
  EXPECT_FALSE(drive_folder(home, read_drive_map(home), 'A'));  // no map: nothing is a drive
  install_drive_map(home);
  DriveMap map = read_drive_map(home);
  EXPECT_EQ(drive_folder(home, map, 'A'), root / "krev02-drives" / "A");
  EXPECT_EQ(drive_folder(home, map, 'C'), root);
  EXPECT_EQ(drive_folder(home, map, 'D'), root / "krev02-drives" / "D");
  EXPECT_FALSE(drive_folder(home, map, 'E'));  // maps nowhere
  EXPECT_FALSE(drive_folder(home, map, 'a'));
  // A mapped folder that is not there does not exist as a drive; a kept map is not replaced.
  map.at('E') = "../elsewhere";
  write_drive_map(home, map);
  install_drive_map(home);
  EXPECT_FALSE(drive_folder(home, read_drive_map(home), 'E'));
  fs::create_directories(root / "elsewhere");
  EXPECT_EQ(drive_folder(home, read_drive_map(home), 'E'), home / "../elsewhere");

  struct Case {
    char letter;
    const char* name;
    const char* shown;
  } cases[] = {{'A', "PARVANE", "A:\\PARVANE.zip"},
               {'B', "krev02", "B:\\krev02.zip"},
               {'D', "PARVANE", "D:\\krev02\\PARVANE.zip"},
               {'D', "krev02", "D:\\krev02\\krev02.zip"}};
  for (const auto& c : cases) EXPECT_EQ(archive_display_name(c.letter, c.name), c.shown);
  EXPECT_EQ(archive_path(root / "a", 'A', "PARVANE"), root / "a" / "PARVANE.zip");
  EXPECT_EQ(archive_path(root, 'C', "PARVANE"), home / "PARVANE.zip");  // C:\krev02 is the home folder
  os::write_atomic(home / "parvane.ZIP", "old");
  EXPECT_EQ(archive_path(root, 'C', "PARVANE"), home / "parvane.ZIP");  // an older one in any case
  fs::remove_all(root);
}

}  // namespace
}  // namespace krev::shell
