// The single-instance marker shared by copies of the program that run on one home folder at the
// same time: each running copy holds a shared lock on the marker file (flock), and a copy that
// ends removes the marker only when no other copy holds it, so that the marker stays while any
// copy runs. The marker's content is never read; the locks live only as long as the processes.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/os/files.h"

namespace krev::os {

// A running copy's shared lock on the marker; given up when it is destroyed.
class MarkerHold {
 public:
  explicit MarkerHold(int fd) : fd_(fd) {}
  ~MarkerHold();
  MarkerHold(const MarkerHold&) = delete;
  MarkerHold& operator=(const MarkerHold&) = delete;
  void release();

 private:
  int fd_;
};

// Creates the marker PATH with DATA when no file of that name exists, in one step that no other
// process can come between, already locked for this copy: answers its hold, or null when the
// marker exists. Throws FileError on any other failure.
std::unique_ptr<MarkerHold> create_marker(const fs::path& path, const std::string& data);

// Joins the marker PATH as it is: takes a shared lock on the existing file. Null when there is
// no marker (or it went while it was being locked).
std::unique_ptr<MarkerHold> join_marker(const fs::path& path);

// Whether a running copy holds the marker PATH (a hold of this copy counts as well).
bool marker_held(const fs::path& path);

// The end of a run: gives up HOLD (when not null), then removes the marker PATH unless another
// copy holds it. Answers whether it was removed; an absent marker is no error. Throws FileError
// when it cannot be removed.
bool remove_marker_unless_held(const fs::path& path, MarkerHold* hold);

}  // namespace krev::os
