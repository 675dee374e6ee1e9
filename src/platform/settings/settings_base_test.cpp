#include "platform/settings/settings_base.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

#include "platform/settings/mem_file.h"

namespace krev {
namespace {

bool any_name(const std::string&) { return true; }

// One name as the base had it, as this copy has it and as the file has it now (nullopt: absent):
// what is written.
TEST(SettingsBaseMerge, NamesThisCopyDidNotChangeKeepTheFilesNewerValue) {
  using O = std::optional<std::string>;
  struct Case {
    O base, ours, file, written;
  } cases[] = {
      {"a", "a", "a", "a"},          // nobody changed it
      {"a", "b", "a", "b"},          // changed here
      {"a", "a", "c", "c"},          // changed there
      {"a", "b", "c", "b"},          // changed by both: this copy's, which saves last
      {std::nullopt, std::nullopt, "c", "c"},  // added there
      {"a", "a", std::nullopt, std::nullopt},  // removed there
      {"a", std::nullopt, "a", std::nullopt},  // removed here
      {"a", std::nullopt, "c", std::nullopt},  // removed here, changed there
      {std::nullopt, "b", std::nullopt, "b"},  // added here
  };
  const std::filesystem::path f =
      std::filesystem::temp_directory_path() / ("settings_base_" + std::to_string(::getpid()) + ".mem");
  for (const auto& c : cases) {
    Vars base, ours, now;
    if (c.base) base.set("m_x", *c.base);
    if (c.ours) ours.set("m_x", *c.ours);
    if (c.file) now.set("m_x", *c.file);
    now.set("m_other", "kept");
    base.set("m_other", "kept");
    ours.set("m_other", "kept");
    mem_save(f, now);
    Vars out = merged_with_file(ours, &base, f, any_name);
    EXPECT_EQ(out.has("m_x") ? O(out.text("m_x")) : std::nullopt, c.written)
        << c.base.value_or("-") << " " << c.ours.value_or("-") << " " << c.file.value_or("-");
    EXPECT_EQ(out.text("m_other"), "kept");
    // Without a base, or for names that do not belong, this copy's values are written.
    EXPECT_EQ(merged_with_file(ours, nullptr, f, any_name).all().size(), ours.all().size());
    Vars only_ours = merged_with_file(ours, &base, f, [](const std::string&) { return false; });
    EXPECT_EQ(only_ours.has("m_x"), c.ours.has_value());
  }
  // The base is found by the file's path however it is spelled.
  SettingsBase b;
  b.remember(f.parent_path() / "." / f.filename(), Vars());
  EXPECT_NE(b.find(f), nullptr);
  EXPECT_EQ(b.find(f.parent_path() / "other.mem"), nullptr);
  std::filesystem::remove(f);
}

}  // namespace
}  // namespace krev
