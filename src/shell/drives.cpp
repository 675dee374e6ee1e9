/*
 * Keeps the table from backup drive letters to real folders and works out where an archive lies on
 * such a drive. The map passes between disk and memory as 26 text variables. A letter is resolved
 * with drive_folder() first, and the folder found is then given to archive_path().
 */
#include "shell/drives.h"

#include "platform/os/files.h"
#include "platform/settings/mem_file.h"
#include "platform/value/vars.h"

namespace krev::shell {

namespace {

std::string var_name(char letter) {
  return std::string("drv_") + static_cast<char>(letter - 'A' + 'a');
}

}  // namespace

bool is_drive_letter(char c) { return c >= 'A' && c <= 'Z'; }

fs::path drive_map_file(const fs::path& home) { return home / kDriveMapFile; }

DriveMap read_drive_map(const fs::path& home) {
  DriveMap map;
  std::error_code ec;
  if (!fs::exists(drive_map_file(home), ec)) return map;
  Vars v;
  mem_restore(drive_map_file(home), v);
  for (char c = 'A'; c <= 'Z'; ++c) map.at(c) = v.text(var_name(c));
  return map;
}

void write_drive_map(const fs::path& home, const DriveMap& map) {
  Vars v;
  for (char c = 'A'; c <= 'Z'; ++c) v.set(var_name(c), map.at(c));
  mem_save(drive_map_file(home), v);
}

DriveMap default_drive_map(const fs::path& home) {
  // A trailing slash survives lexically_normal and leaves an empty filename, so it is dropped
  // first. Both /data/krev02 and /data/krev02/ then give the parent /data, with C as /data and A
  // as /data/krev02-drives/A.
  fs::path h = fs::absolute(home).lexically_normal();
  if (!h.has_filename()) h = h.parent_path();
  fs::path parent = h.parent_path();
  DriveMap map;
  for (char c : {'A', 'B', 'D'}) map.at(c) = (parent / "krev02-drives" / std::string(1, c)).string();
  map.at('C') = parent.string();
  return map;
}

void install_drive_map(const fs::path& home) {
  std::error_code ec;
  if (fs::exists(drive_map_file(home), ec)) return;
  DriveMap map = default_drive_map(home);
  // The folders are made before the map is written: if one cannot be made, the exception leaves no
  // map file and the next call tries again.
  for (const auto& f : map.folders)
    if (!f.empty()) fs::create_directories(f);
  write_drive_map(home, map);
}

std::optional<fs::path> drive_folder(const fs::path& home, const DriveMap& map, char letter) {
  // Tested before map.at(), whose array access throws for an index outside 0 to 25.
  if (!is_drive_letter(letter)) return std::nullopt;
  const std::string& f = map.at(letter);
  if (f.empty()) return std::nullopt;
  fs::path p = fs::path(f).is_absolute() ? fs::path(f) : home / f;
  std::error_code ec;
  if (!fs::is_directory(p, ec)) return std::nullopt;
  return p;
}

std::string archive_display_name(char letter, const std::string& name) {
  std::string s = std::string(1, letter) + ":\\";
  if (letter != 'A' && letter != 'B') s += "krev02\\";
  return s + name + ".zip";
}

fs::path archive_path(const fs::path& drive_dir, char letter, const std::string& name) {
  fs::path p = drive_dir;
  if (letter != 'A' && letter != 'B') {
    // The folder krev02 of the drive in whatever letter case it has there.
    std::optional<fs::path> k = os::find_nocase(drive_dir, "krev02");
    p = k ? *k : drive_dir / "krev02";
  }
  std::optional<fs::path> a = os::find_nocase(p, name + ".zip");
  // Without an existing archive the plain name is returned, so the path may name a file that is
  // not there yet.
  return a ? *a : p / (name + ".zip");
}

}  // namespace krev::shell
