// Names that come from tables, archives and users, checked before they reach the file system: a
// name stands for one entry of one folder and never for a place outside that folder.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/os/files.h"

namespace krev::os {

// A name refused by the checks below; what() says which name and why, fit for the user.
struct NameRefused : FileError {
  using FileError::FileError;
};

// Whether NAME can stand for an entry of a folder: not empty, not "." or "..", without "/", "\"
// or a NUL byte. An absolute name or one with a drive letter ("C:x") is never plain.
bool is_plain_name(const std::string& name);

// Why NAME cannot stand for an entry of a folder ("" when it is plain): words for a message.
std::string plain_name_fault(const std::string& name);

// Whether P (which need not exist) lies inside folder DIR once both are resolved on disk,
// symbolic links followed: DIR itself does not count as inside.
bool lies_inside(const fs::path& dir, const fs::path& p);

// The entry NAME of folder DIR, found without regard to letter case (as find_nocase finds it):
// NAME must be a plain name, and an entry that is a symbolic link must lead to a place inside
// DIR. Answers the entry found, or nullopt when DIR has no entry of that name. Throws NameRefused
// for a name that is not plain or a link that leads out of DIR.
std::optional<fs::path> find_inside(const fs::path& dir, const std::string& name);

// Same, but answers DIR/NAME when there is no such entry yet: the place to make it.
fs::path place_inside(const fs::path& dir, const std::string& name);

}  // namespace krev::os
