// Drive letters of backups. The letter the user types at Backup and Restore (A to Z) names a
// folder through the drive map of the home folder, krevdrv.mem: one text per letter, drv_a to
// drv_z, holding the folder that the letter stands for ("" for a letter that maps nowhere). A
// relative folder is taken from the home folder. The installer sets up a default for every
// letter, so that a letter always means the same place until the map is changed.
#pragma once
#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace krev::shell {

namespace fs = std::filesystem;

inline constexpr const char* kDriveMapFile = "krevdrv.mem";

struct DriveMap {
  std::array<std::string, 26> folders;  // index 0 is A
  std::string& at(char letter) { return folders.at(static_cast<size_t>(letter - 'A')); }
  const std::string& at(char letter) const { return folders.at(static_cast<size_t>(letter - 'A')); }
};

bool is_drive_letter(char c);  // A to Z (capitals only)

fs::path drive_map_file(const fs::path& home);

// The map of HOME; a missing map file maps every letter nowhere. A damaged file throws
// MemFileError.
DriveMap read_drive_map(const fs::path& home);
// Writes the map, replacing the file in one step.
void write_drive_map(const fs::path& home, const DriveMap& map);

// The installation's map: A, B and D name the folders A, B and D of "krev02-drives" beside the
// home folder (the removable disks and a second disk), C names the folder that holds the home
// folder (so that C:\krev02 is the home folder itself); E to Z map nowhere.
DriveMap default_drive_map(const fs::path& home);

// Writes the default map and makes its folders, unless HOME already has a map (which is kept).
void install_drive_map(const fs::path& home);

// The folder that LETTER stands for, when the letter is mapped and that folder exists; nullopt
// otherwise (the drive "does not exist").
std::optional<fs::path> drive_folder(const fs::path& home, const DriveMap& map, char letter);

// The backup archive of NAME ("PARVANE", or "krev02" for the home folder) on drive LETTER, as
// the user reads it: "A:\PARVANE.zip" on A and B, "D:\krev02\PARVANE.zip" on the others.
std::string archive_display_name(char letter, const std::string& name);
// The same archive on disk under the drive's folder DRIVE_DIR.
fs::path archive_path(const fs::path& drive_dir, char letter, const std::string& name);

}  // namespace krev::shell
