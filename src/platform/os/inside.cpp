/*
 * Ties a name to an entry directly in one folder. find_inside() refuses a name that
 * plain_name_fault() objects to, looks for it exactly and then without regard to case, and refuses
 * a link whose target fails lies_inside(). A refused name throws, while an absent one gives
 * nullopt, from which place_inside() makes a new path.
 */
#include "platform/os/inside.h"

#include <cctype>

#include "platform/value/text.h"

namespace krev::os {

namespace {

NameRefused refused(const std::string& name, const std::string& why) {
  return NameRefused("The name \"" + name + "\" " + why + "; it is left alone.");
}

// Where the symbolic link LINK of folder DIR leads, as far as it can be resolved on disk.
fs::path link_target(const fs::path& dir, const fs::path& link) {
  std::error_code ec;
  fs::path to = fs::read_symlink(link, ec);
  if (ec) return link;
  // A relative link counts from the folder that holds it, not from the working directory.
  if (to.is_relative()) to = dir / to;
  fs::path resolved = fs::weakly_canonical(to, ec);
  return ec ? to.lexically_normal() : resolved;
}

}  // namespace

// The answer is a phrase that refused() puts after the name; empty means no fault.
std::string plain_name_fault(const std::string& name) {
  if (name.empty()) return "is empty";
  if (name == "." || name == "..") return "names a folder, not a file in it";
  if (name.find('\0') != std::string::npos) return "holds a NUL byte";
  if (name[0] == '/' || name[0] == '\\') return "names a place from the top of the disk";
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    return "names a drive";
  if (name.find_first_of("/\\") != std::string::npos) {
    for (size_t a = 0; a <= name.size();) {
      size_t b = name.find_first_of("/\\", a);
      if (b == std::string::npos) b = name.size();
      // Whole elements are compared: "a/../b" climbs, but "..a/b" only names another folder.
      if (name.compare(a, b - a, "..") == 0) return "climbs out of its folder";
      a = b + 1;
    }
    return "names a place in another folder";
  }
  return "";
}

bool is_plain_name(const std::string& name) { return plain_name_fault(name).empty(); }

bool lies_inside(const fs::path& dir, const fs::path& p) {
  std::error_code ec;
  fs::path d = fs::weakly_canonical(dir, ec);
  if (ec) d = fs::absolute(dir, ec).lexically_normal();
  fs::path q = fs::weakly_canonical(p, ec);
  if (ec) q = fs::absolute(p, ec).lexically_normal();
  // For folder /d, /d/x gives "x" and is inside; /d2 gives "../d2" and /d itself ".", both
  // outside.
  const fs::path rel = q.lexically_relative(d);
  return !rel.empty() && *rel.begin() != ".." && rel != ".";
}

std::optional<fs::path> find_inside(const fs::path& dir, const std::string& name) {
  if (std::string why = plain_name_fault(name); !why.empty()) throw refused(name, why);
  std::error_code ec;
  std::optional<fs::path> found;
  fs::path exact = dir / name;
  // symlink_status does not follow links, so a dangling link is found too and still has its target
  // tested below.
  if (fs::exists(fs::symlink_status(exact, ec))) {
    found = exact;
  } else {
    // A folder that cannot be listed ends the loop and counts as holding no match.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (equals_ascii_nocase(it->path().filename().string(), name)) {
        found = it->path();
        break;
      }
    }
  }
  if (found && fs::is_symlink(fs::symlink_status(*found, ec)) &&
      !lies_inside(dir, link_target(dir, *found)))
    throw refused(name, "is a link to a place outside its folder");
  return found;
}

fs::path place_inside(const fs::path& dir, const std::string& name) {
  if (auto f = find_inside(dir, name)) return *f;
  return dir / name;
}

}  // namespace krev::os
