// What a settings file held when this copy of the program last read or wrote it, so that a
// later write merges what another copy saved to the same file in the meantime instead of
// dropping it. Each name that this copy did not change since keeps the value the file has now,
// also when the other copy added or removed it; each name it changed gets its own value.
#pragma once
#include <filesystem>
#include <map>
#include <string>

#include "platform/value/vars.h"

namespace krev {

// What each settings file held when this copy last read or wrote it, by the file's path.
struct SettingsBase {
  std::map<std::string, Vars> files;
  void remember(const std::filesystem::path& file, const Vars& content);
  const Vars* find(const std::filesystem::path& file) const;
};

// What is written to FILE when this copy would write OURS, merged with what FILE holds now
// against BASE (what it held when this copy read it; null: unknown, OURS is written as it is).
// Only names for which BELONGS is true take part in the merge. A file that cannot be read now
// merges nothing.
Vars merged_with_file(const Vars& ours, const Vars* base, const std::filesystem::path& file,
                      bool (*belongs)(const std::string& name));

}  // namespace krev
