/*
 * Drives both stacks through a test session: saves, deliberate changes, restores, and misuse that
 * must end in the orderly quit. The screen tests read back rows of the picture and the public
 * variables. The environment tests share a fixture with a small indexed table in its own folder,
 * and look at the level files on disk as well as at the restored state. Cases that end the program
 * go through ended_with, which recognises the quit by its message.
 */
#include "ui/stacks.h"

#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/mem_file.h"
#include "support/driver.h"
#include "ui/quit.h"

namespace krev::ui {
namespace {

// Runs ROUTINE in the session with no key to give; answers "ended" when it stopped in the
// orderly quit, waiting for the key under its message (the quit's own tests see the rest).
std::string ended_with(test::Session& s, const std::function<void(App&)>& routine) {
  // Set only when the routine comes back normally, so a call that wrongly carries on cannot pass
  // for a quit.
  bool returned = false;
  auto r = s.run([&](App& app) {
    try {
      routine(app);
      returned = true;
    } catch (const ProgramEnd&) {
    }
  });
  // All three must hold: the routine did not return, the session ran out of keys, and the message
  // is on the screen.
  return !returned && r.script_ended && s.contains("Please contact Ulvan.") ? "ended" : "";
}

TEST(ScreenStack, FiveSavesAndRestoresComeBackInReverseWithTheirMenuLines) {
  test::Session s;
  App& app = s.app();
  screen_stack_reset(app);
  for (int i = 1; i <= 5; ++i) {
    app.scr.clear({7, 0});
    app.scr.say(3, 0, "screen " + std::to_string(i), {7, 0});
    app.vars.set("m_cmenu", "menu " + std::to_string(i));
    // Whole words and single small letters alternate, since only the first letter counts, in
    // either case.
    kr_ssave(app, i % 2 ? "Save" : "s");
    EXPECT_EQ(app.vars.number("m_sctr"), i);
  }
  app.scr.clear({7, 0});
  // Screen and menu line now differ from all five saved ones, so even the first restore has
  // something to change.
  app.vars.set("m_cmenu", "other");
  for (int i = 5; i >= 1; --i) {
    kr_ssave(app, i % 2 ? "Restore" : "r");
    EXPECT_EQ(app.scr.picture_row(3).substr(0, 8), "screen " + std::to_string(i));
    EXPECT_EQ(app.vars.text("m_cmenu"), "menu " + std::to_string(i));
    EXPECT_EQ(app.vars.number("m_sctr"), i - 1);
  }
  // Nothing saved: a restore and an unknown action do nothing.
  app.scr.say(3, 0, "untouched", {7, 0});
  kr_ssave(app, "R");
  kr_ssave(app, "X");
  EXPECT_EQ(app.scr.picture_row(3).substr(0, 9), "untouched");
  EXPECT_EQ(app.vars.number("m_sctr"), 0);
}

TEST(ScreenStack, ASixthSaveOrAnUnknownActionWhileSavedEndsTheProgram) {
  for (const char* last : {"S", "Q"}) {
    test::Session s;
    // S fails only on a full stack, so five saves go first; Q fails as soon as one screen is
    // saved.
    const int saves = std::string(last) == "S" ? 5 : 1;
    std::string r = ended_with(s, [&](App& app) {
      screen_stack_reset(app);
      for (int i = 0; i < saves; ++i) kr_ssave(app, "S");
      kr_ssave(app, last);
    });
    EXPECT_EQ(r, "ended") << last;
    EXPECT_TRUE(s.contains("Screen saving error, Kr_scr.")) << s.dump();
  }
}

TEST(ScreenStack, WorksWithoutDeclaredArrays) {
  test::Session s;
  App& app = s.app();
  app.scr.say(0, 0, "first", {7, 0});
  // No screen_stack_reset here: the save itself has to make the arrays and treat the missing
  // m_sctr as 0.
  kr_ssave(app, "S");
  app.scr.clear({7, 0});
  kr_ssave(app, "R");
  EXPECT_EQ(app.scr.picture_row(0).substr(0, 5), "first");
}

// Gives each test a folder with a five-record table open in area 1 under the alias Tst, with two
// indexes and order 1 in force.
class EnvStack : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = s_.enter_folder("PARVANE");
    table::DbfFile::create(folder_ / "krevtest.dbf",
                           {{"NAME", 'C', 10, 0, 0}, {"NUM", 'N', 5, 0, 0}});
    App& app = s_.app();
    app.tables.select(1);
    table::Table& t = app.tables.open(folder_ / "krevtest.dbf", {}, "Tst");
    // The names are out of step with the record numbers: by name the records run 2, 4, 1, 5, 3,
    // while by NUM they run 1 to 5.
    const char* names[] = {"c", "a", "e", "b", "d"};
    for (int i = 0; i < 5; ++i) t.append({{"name", Value(names[i])}, {"num", Value(i + 1)}});
    t.index_on("NUM", folder_ / "krevtst1.idx");
    t.index_on("NAME", folder_ / "krevtst2.idx");
    app.tables.set_order(1);
  }
  // Looks for all nine names itself, because env_level reports only the highest and would not show
  // a gap.
  std::vector<int> files() const {
    std::vector<int> out;
    for (int n = 1; n <= 9; ++n)
      if (fs::exists(folder_ / ("kr_esv" + std::to_string(n) + ".mem"))) out.push_back(n);
    return out;
  }
  test::Session s_;
  fs::path folder_;
};

TEST_F(EnvStack, SaveAndRestoreBringBackAreaOrderFilterRecordAndSwitches) {
  App& app = s_.app();
  app.tables.set_order(2);
  app.tables.set_filter("NUM > 1");
  // Record 4 has NUM 4, so it passes the filter NUM > 1 and can be returned to with the filter
  // set.
  app.tables.go_to(4);
  app.tables.set_exclusive_default(false);
  app.kb.arm_escape(true);
  app.scr.show_cursor(true);
  bool f1_ran = false;
  app.kb.bind(keys::kF1, [&] { f1_ran = true; });

  kr_esave(app, "Save");
  EXPECT_EQ(env_level(app), 1);
  EXPECT_TRUE(app.kb.bound(keys::kF1));  // set aside, still in force
  // A routine that changes everything.
  app.kb.unbind(keys::kF1);
  app.tables.set_filter("");
  app.tables.set_order(0);
  app.tables.go_to(1);
  // Leaves the table's area as well, so the restore must select area 1 before it can set order,
  // filter and record.
  app.tables.select(0);
  app.tables.set_exclusive_default(true);
  app.kb.arm_escape(false);
  app.scr.show_cursor(false);
  app.scr.set_device(screen::Screen::Device::print);

  kr_esave(app, "Restore");
  EXPECT_EQ(env_level(app), 0);
  EXPECT_EQ(app.tables.selected(), 1);
  EXPECT_EQ(app.tables.order(), 2);
  EXPECT_EQ(app.tables.filter(), "NUM > 1");
  EXPECT_EQ(app.tables.recno(), 4);
  EXPECT_FALSE(app.tables.exclusive_default());
  EXPECT_TRUE(app.kb.escape_armed());
  EXPECT_TRUE(app.scr.cursor_shown());
  EXPECT_EQ(app.scr.device(), screen::Screen::Device::screen);
  ASSERT_TRUE(app.kb.bound(keys::kF1));
  // Running the key shows that the saved action itself came back, not merely some binding for F1.
  app.kb.run_binding(keys::kF1);
  EXPECT_TRUE(f1_ran);
}

TEST_F(EnvStack, PastTheEndStaysPastTheEndAndAShrunkTableGoesPastTheEnd) {
  App& app = s_.app();
  // Past the end is saved as record 0; after the restore recno() is the count plus one, here 6.
  app.tables.go_past_end();
  kr_esave(app);
  app.tables.go_to(2);
  kr_esave(app, "R");
  EXPECT_TRUE(app.tables.eof());
  EXPECT_EQ(app.tables.recno(), app.tables.reccount() + 1);

  // Saved on record 5; then records are removed so that 5 lies beyond the count.
  app.tables.set_order(0);
  app.tables.go_to(5);
  kr_esave(app);
  table::Table* t = app.tables.current();
  // Deleting records 3 to 5 and packing leaves 2, so the saved record 5 no longer exists and the
  // restore goes past the end instead.
  for (long r = 3; r <= 5; ++r) {
    t->go_to(static_cast<uint32_t>(r));
    t->delete_record();
  }
  t->pack();
  ASSERT_EQ(app.tables.reccount(), 2);
  kr_esave(app, "R");
  EXPECT_TRUE(app.tables.eof());
}

TEST_F(EnvStack, NoTableOpenSavesAreaZero) {
  App& app = s_.app();
  app.tables.select(0);
  kr_esave(app);
  // Reads the level file directly. The default of -1 tells a value that is missing from a stored
  // 0.
  Vars v;
  mem_restore(folder_ / "kr_esv1.mem", v);
  EXPECT_EQ(v.number("sv_area", -1), 0);
  EXPECT_EQ(v.number("sv_recno", -1), 0);
  EXPECT_EQ(v.text("sv_order"), "0");
  EXPECT_EQ(v.text("sv_dvc"), "SCREEN");
  kr_esave(app, "R");
  EXPECT_EQ(app.tables.current(), nullptr);
}

TEST_F(EnvStack, NineLevelsThenATenthSaveEnds) {
  App& app = s_.app();
  const size_t depth = app.kb.binding_depth();
  for (int i = 1; i <= 9; ++i) {
    // Levels 1 to 5 stand on records 1 to 5 and levels 6 to 9 on record 5, so the way back shows
    // that each level reads its own file.
    app.tables.go_to(i <= 5 ? i : 5);
    kr_esave(app, "S");
  }
  EXPECT_EQ(files(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  // Each save pushes one set of bindings; the depth must return to its start once all nine are
  // restored.
  EXPECT_EQ(app.kb.binding_depth(), depth + 9);
  for (int i = 9; i >= 1; --i) {
    kr_esave(app, "R");
    EXPECT_EQ(env_level(app), i - 1);
    EXPECT_EQ(app.tables.recno(), i <= 5 ? i : 5);
  }
  EXPECT_EQ(app.kb.binding_depth(), depth);
  EXPECT_TRUE(files().empty());

  for (int i = 1; i <= 9; ++i) kr_esave(app, "S");
  EXPECT_EQ(ended_with(s_, [](App& a) { kr_esave(a, "S"); }), "ended");
  EXPECT_TRUE(s_.contains("Environment save/restore error.")) << s_.dump();
  // The level is checked before anything is written, so the refused save leaves no tenth file.
  EXPECT_FALSE(fs::exists(folder_ / "kr_esv10.mem"));
}

TEST_F(EnvStack, MisuseEndsTheProgram) {
  struct Case {
    const char* what;
    std::function<void(App&)> run;
  } cases[] = {
      {"restore with nothing saved", [](App& a) { kr_esave(a, "R"); }},
      {"unknown action", [](App& a) { kr_esave(a, "Q"); }},
      {"damaged level file",
       [this](App& a) {
         // The file's presence makes the level 1, so the restore gets past the check for an empty
         // stack and fails on reading.
         os::write_atomic(folder_ / "kr_esv1.mem", "garbage\n");
         kr_esave(a, "R");
       }},
  };
  for (const auto& c : cases) {
    test::Session s;
    // The damaged-file case writes through folder_, so it must point at this session's folder and
    // not the fixture's.
    folder_ = s.enter_folder("PARVANE");
    EXPECT_EQ(ended_with(s, c.run), "ended") << c.what;
    EXPECT_TRUE(s.contains("Environment save/restore error.")) << c.what << "\n" << s.dump();
  }
}

TEST_F(EnvStack, ClearDeletesEveryLevel) {
  App& app = s_.app();
  for (int i = 0; i < 3; ++i) kr_esave(app);
  env_stack_clear(app);
  // Checked on disk too, so that no lower level is left behind.
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(env_level(app), 0);
}

}  // namespace
}  // namespace krev::ui
