/*
 * Resolves names against the home and current folders; a failed folder comparison answers false
 * without throwing.
 */
#include "ui/app.h"

#include "platform/os/files.h"

namespace krev::ui {

fs::path App::path(const std::string& name) const { return os::resolve(home, cwd, name); }

bool App::in_home_folder() const {
  std::error_code ec;
  return fs::equivalent(home, cwd, ec);
}

}  // namespace krev::ui
