/*
 * Merges settings in memory with what another copy has since written to the same file, name by
 * name. remember stores a snapshot under the file's canonical path and find hands it back as the
 * base. merged_with_file then reads the file afresh and takes its value only where memory still
 * agrees with the base and the file does not.
 */
#include "platform/settings/settings_base.h"

#include "platform/settings/mem_file.h"

namespace krev {

namespace fs = std::filesystem;

namespace {

std::string file_key(const fs::path& file) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(file, ec);
  return (ec ? file : p).string();
}

// Compares the encoded texts, so type and content both count. A value that cannot be encoded
// differs even from itself.
bool same_value(const Value& a, const Value& b) {
  Vars x, y;
  x.set("v", a);
  y.set("v", b);
  try {
    return mem_encode(x) == mem_encode(y);
  } catch (const MemFileError&) {
    return false;
  }
}

}  // namespace

void SettingsBase::remember(const fs::path& file, const Vars& content) { files[file_key(file)] = content; }

const Vars* SettingsBase::find(const fs::path& file) const {
  auto it = files.find(file_key(file));
  return it == files.end() ? nullptr : &it->second;
}

Vars merged_with_file(const Vars& ours, const Vars* base, const fs::path& file,
                      bool (*belongs)(const std::string& name)) {
  if (!base) return ours;
  Vars now;
  std::error_code ec;
  if (fs::exists(file, ec)) {
    try {
      mem_restore(file, now);
    } catch (const MemFileError&) {
      return ours;
    }
  }
  Vars out = ours;
  auto merge = [&](const std::string& n) {
    if (!belongs(n)) return;
    const bool mine = ours.has(n), was = base->has(n), there = now.has(n);
    // base is asked for the value only when both sides hold the name.
    const bool changed_here = mine != was || (mine && !same_value(ours.get(n), base->get(n)));
    const bool changed_there = there != was || (there && !same_value(now.get(n), base->get(n)));
    if (changed_here || !changed_there) return;
    if (there) out.set(n, now.get(n));
    else out.release(n);
  };
  for (const auto& [n, v] : now.all()) merge(n);
  // Names gone from the file since the base was taken turn up only here.
  for (const auto& [n, v] : base->all())
    if (!now.has(n)) merge(n);
  return out;
}

}  // namespace krev
