// Helpers for tests of code that writes files.
#pragma once
#include <sys/resource.h>

#include <csignal>

namespace krev::os {

// Writes of the running process above BYTES fail as on a full disk (EFBIG) while it is in
// scope: for tests that need the real system calls to fail rather than the Env's double.
class FullDisk {
 public:
  explicit FullDisk(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit r = old_;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  ~FullDisk() { setrlimit(RLIMIT_FSIZE, &old_); }

 private:
  rlimit old_{};
};

}  // namespace krev::os
