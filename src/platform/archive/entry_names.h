// Checks of entry names read from an archive, so that an extract never leaves its target folder.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace krev::archive {

// The elements of entry NAME, split at "/" and "\" alike, with empty and "." elements dropped.
// Throws ArchiveError (unsafe) for a name that is absolute ("/x", "\x"), begins with a drive
// letter ("C:x"), or holds a ".." element; the result is empty for a name of no elements ("./").
std::vector<std::string> safe_elements(const std::string& name);

// The place under TARGET for an entry of ELEMENTS (not empty). Each element that exists under
// another letter case is found as it is on disk, so that a restore overwrites the file the
// archive names. Throws ArchiveError: unsafe when an element on the way is a link; write when
// a file stands where a folder is needed, or (unless IS_DIR) a folder where the file would go.
std::filesystem::path place_under(const std::filesystem::path& target,
                                  const std::vector<std::string>& elements, bool is_dir);

}  // namespace krev::archive
