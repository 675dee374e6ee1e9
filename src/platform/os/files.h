// Files and folders as the system sees them: names compared without regard to letter case,
// Windows-style relative names resolved against a folder, and writes that replace a file whole.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "platform/value/error.h"

namespace krev::os {

namespace fs = std::filesystem;

// A failed file operation; what() is a message fit for the user, naming the file. ERR is the
// system's error number when one caused it (0 otherwise).
struct FileError : Error {
  explicit FileError(const std::string& what, int err = 0) : Error(ErrorKind::io, what), err(err) {}
  int err;
};

// The cause of a failure with error number ERR in the user's words: "disk full" for a full disk
// (or a used-up quota), otherwise the system's text.
std::string reason(int err);

// Finds NAME in DIR without regard to letter case: the exact name when it exists, otherwise the
// first entry whose name equals it case-insensitively; nullopt when there is none. Only a plain
// name inside DIR is found (find_inside of inside.h): nullopt for a name that is absolute, holds
// a separator or "..", or names a link that leads out of DIR.
std::optional<fs::path> find_nocase(const fs::path& dir, const std::string& name);

// The path that a name given in the system's own notation stands for, seen from folder CWD with
// home folder HOME: "\krev02\x" and "..\x" (from a data folder) name HOME/x, "x" names CWD/x;
// both "\" and "/" separate. Each element that exists under another letter case is found as it
// is on disk; elements that do not exist keep the case given.
fs::path resolve(const fs::path& home, const fs::path& cwd, const std::string& name);

// Same, element by element, under BASE only.
fs::path resolve_under(const fs::path& base, const std::string& relative);

// Writes DATA to a new file beside PATH, flushes it to disk and renames it over PATH, so that a
// crash leaves the old file or the new one, never a half-written one. Throws FileError.
void write_atomic(const fs::path& path, const std::string& data);

// Reads a whole file; throws FileError when it cannot be read.
std::string read_file(const fs::path& path);

// Creates PATH with DATA only when no file of that name exists, in one step that no other
// process can come between (O_CREAT|O_EXCL), and fills it whole before returning true. Returns
// false when the file exists already. Throws FileError on any other failure.
bool create_exclusive(const fs::path& path, const std::string& data);

// Reads up to N bytes at offset AT of the open file FD, going on after interrupted and short
// reads; answers how many it read (fewer at the end of the file or on an error).
size_t pread_some(int fd, void* data, size_t n, long long at);

// Writes all N bytes at offset AT of the open file FD, going on after interrupted and short
// writes; false (errno set) when a write fails.
bool pwrite_all(int fd, const void* data, size_t n, long long at);

// A name beside PATH for a scratch file: PATH with TAG, this process's id and a number no other
// call in this process has had. Safe to call from many threads at once.
fs::path scratch_name(const fs::path& path, const std::string& tag);

// Removes a file when present; no error when absent. Throws FileError when it cannot be removed.
void remove_file(const fs::path& path);

}  // namespace krev::os
