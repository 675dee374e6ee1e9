#include "platform/archive/entry_names.h"

#include <sys/stat.h>

#include <cctype>

#include "platform/archive/archive.h"
#include "platform/os/env.h"
#include "platform/os/files.h"

namespace krev::archive {

namespace {

ArchiveError unsafe(const std::string& name, const std::string& why) {
  return ArchiveError(ArchiveError::Kind::unsafe,
                      "The archive holds \"" + name + "\", " + why + "; nothing was restored.");
}

}  // namespace

std::vector<std::string> safe_elements(const std::string& name) {
  if (!name.empty() && (name[0] == '/' || name[0] == '\\'))
    throw unsafe(name, "which names a place from the top of the disk");
  if (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0])))
    throw unsafe(name, "which names a drive");
  std::vector<std::string> out;
  std::string cur;
  auto flush = [&] {
    if (cur == "..") throw unsafe(name, "which climbs out of the folder");
    if (!cur.empty() && cur != ".") out.push_back(cur);
    cur.clear();
  };
  for (char c : name) {
    if (c == '/' || c == '\\')
      flush();
    else
      cur += c;
  }
  flush();
  return out;
}

fs::path place_under(const fs::path& target, const std::vector<std::string>& elements,
                     bool is_dir) {
  fs::path p = target;
  bool on_disk = true;  // whether P exists so far
  for (size_t i = 0; i < elements.size(); ++i) {
    const bool last = i + 1 == elements.size();
    if (on_disk) {
      auto found = os::find_nocase(p, elements[i]);
      if (found) {
        p = *found;
        struct stat lst{};
        if (os::current().lstat(p, lst) != 0) lst.st_mode = 0;
        const bool link = S_ISLNK(lst.st_mode), folder = S_ISDIR(lst.st_mode);
        if (link && !last)
          throw unsafe(elements[i], "which would be written through a link");
        if (!last && !folder)
          throw ArchiveError(ArchiveError::Kind::write,
                             "Cannot restore into " + p.string() + ": it is a file, not a folder.");
        if (last && !is_dir && folder)
          throw ArchiveError(ArchiveError::Kind::write,
                             "Cannot restore " + p.string() + ": a folder of that name exists.");
        if (last && is_dir && link)
          throw unsafe(elements[i], "which would be written through a link");
        if (last && is_dir && !folder)
          throw ArchiveError(ArchiveError::Kind::write,
                             "Cannot restore into " + p.string() + ": it is a file, not a folder.");
        continue;
      }
      on_disk = false;
    }
    p /= elements[i];
  }
  return p;
}

}  // namespace krev::archive
