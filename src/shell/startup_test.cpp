/*
 * Drives krev_startup on a freshly installed home folder with scripted keys, then judges it by its
 * exit code, the screen, the bell count and the files left on disk. When a script runs out of
 * keys, the run stops with the current screen still showing, which is how the tests look at a
 * message before it is cleared. Running the same session again starts krev_startup from its first
 * step, so a refusal seen in one run can be answered in the next. The last test calls the bell
 * functions directly and needs no start-up.
 */
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/os/files.h"
#include "platform/value/mem_file.h"
#include "shell/install.h"
#include "support/driver.h"

namespace krev::shell {
namespace {

const char* kNoManager = "Krev Folders";  // the folder manager runs
// Leaves the folder manager of a home folder without a skeleton: the key for the message that
// the first folder cannot be made, then X and the exit screens.
const char* kLeave = "{Esc}x{NoKey}{NoKey}";

// Each test gets its own session and installed home folder. A failed installation in SetUp is a
// fatal failure, so the test body is then not run.
class Startup : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string msg;
    ASSERT_EQ(install_home(s_.home(), msg), 0) << msg;
  }
  // Runs the start-up with the keys of SCRIPT; answers its exit code, or -1 while it still
  // waits for a key at the end of the script.
  int start(const std::string& script = "") {
    if (!script.empty()) s_.keys(script);
    // The assignment below is reached only if krev_startup returns. A run that stops for want of a
    // key leaves the -1 standing.
    int rc = -1;
    s_.run([&](ui::App& app) { rc = krev_startup(app); });
    return rc;
  }
  fs::path marker() const { return s_.home() / "kr_in.use"; }
  // Reads krev.mem from disk on each call, so a test sees what the start-up wrote and not what its
  // variables held in memory.
  Vars global() const {
    Vars v;
    mem_restore(s_.home() / "krev.mem", v);
    return v;
  }
  test::Session s_;
};

TEST_F(Startup, FreshHomeFolderMakesTheMarkerAndEndsInOrder) {
  // Stopping for want of a key is not the orderly quit, so the marker made on the way is still
  // there to be examined below.
  EXPECT_EQ(start(), -1);  // waits on the closing message
  EXPECT_TRUE(s_.contains(kNoManager)) << s_.dump();
  EXPECT_FALSE(s_.contains("There's a problem!"));
  EXPECT_EQ(s_.backend().title(), "Krev02");
  ASSERT_TRUE(fs::exists(marker()));
  // The start-up fills the marker with the bytes it read from krevflg.dbf.
  EXPECT_EQ(os::read_file(marker()), os::read_file(s_.home() / "krevflg.dbf"));
  s_.keys("x");
}

TEST_F(Startup, AfterAnOrderlyEndTheNextStartDoesNotWarn) {
  EXPECT_EQ(start(kLeave), 0);
  EXPECT_FALSE(fs::exists(marker()));
  test::Session again;  // a new program on the same home folder
  int rc = -1;
  again.run([&](ui::App& app) {
    // The new session has a home folder of its own, so both paths are turned to the first one
    // before the start-up looks at them.
    app.home = app.cwd = s_.home();
    rc = krev_startup(app);
  });
  EXPECT_EQ(rc, -1);
  EXPECT_TRUE(again.contains(kNoManager)) << again.dump();
}

// The comparison with "Proceed" is exact after the first character has been made a capital. So
// "proceed" becomes "Proceed" and passes, while "pROCEED" becomes "PROCEED" and fails. "xproceed"
// fills the field with "Xprocee" and is refused, and "Procee" with Enter keeps a trailing blank
// and is refused too.
TEST_F(Startup, MarkerPresentAsksAndGoesOnOnlyForProceed) {
  struct Case {
    const char* keys;
    bool passes;
  } cases[] = {
      {"Proceed", true},         {"proceed", true},       {"pROCEED{Enter}", false},
      {"PROCEED{Enter}", false}, {"{Enter}", false},      {"{Esc}", false},
      {"Procee{Enter}", false},  {"Pro{Esc}", false},     {"xproceed", false},
  };
  // The field is left when it is full, so a seven-letter word needs no Enter.
  for (const auto& c : cases) {
    // A session for each case keeps the screen, the keys and the marker of one case out of the
    // next.
    test::Session s;
    std::string msg;
    ASSERT_EQ(install_home(s.home(), msg), 0);
    os::write_atomic(s.home() / "kr_in.use", "old marker");
    s.keys(c.keys);
    int rc = -1;
    s.run([&](ui::App& app) { rc = krev_startup(app); });
    if (c.passes) {
      EXPECT_EQ(rc, -1) << c.keys << "\n" << s.dump();
      EXPECT_TRUE(s.contains(kNoManager)) << c.keys << "\n" << s.dump();
      // After Proceed the old marker is removed and made again, so its text must have changed.
      // After a refusal it must still be the old text.
      EXPECT_EQ(os::read_file(s.home() / "kr_in.use"), os::read_file(s.home() / "krevflg.dbf"))
          << c.keys;
    } else {
      EXPECT_EQ(rc, 1) << c.keys << "\n" << s.dump();
      EXPECT_EQ(os::read_file(s.home() / "kr_in.use"), "old marker") << c.keys;
      EXPECT_FALSE(s.contains("There's a problem!")) << c.keys;  // cleared
    }
  }
}

TEST_F(Startup, ProceedThenAKeyEndsInOrderWithoutTheMarker) {
  os::write_atomic(marker(), "old");
  // The seventh letter leaves the field, so the keys of kLeave go straight on to the folder
  // manager.
  EXPECT_EQ(start(std::string("proceed") + kLeave), 0);
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(Startup, ProblemScreenLayout) {
  os::write_atomic(marker(), "old");
  EXPECT_EQ(start("Pro"), -1);
  // The title has 18 characters and starts at (80 - 18) / 2 = 31, which leaves 31 blanks on its
  // right as well.
  EXPECT_EQ(s_.row(7), std::string(31, ' ') + "There's a problem!" + std::string(31, ' '));
  // A find result of 10 is the starting column. The blank at the end of the sought text shows that
  // nothing follows it directly.
  EXPECT_EQ(s_.row(11).find("o  <Esc>ape if Krev is already running on your PC or network. "), 10u);
  EXPECT_EQ(s_.row(14).find("o  Type in Proceed if you want to start Krev. "), 10u);
  EXPECT_EQ(s_.row(16).substr(21, 7), "Pro    ");
  // "Proceed" on row 14 and the field below it are in the edit-field colours.
  const auto word = s_.cell(14, 21).attr, field = s_.cell(16, 21).attr, text = s_.cell(14, 10).attr;
  EXPECT_EQ(word, field);
  EXPECT_NE(word, text);
  // The screen rings twice, and without Chimes.wav each ring is a beep that the back end counts.
  EXPECT_EQ(s_.bells(), 2);
}

TEST_F(Startup, OutsideAKrev02FolderShowsTheThreeLinesAndChangesNothing) {
  fs::path other = s_.home().parent_path() / "elsewhere";
  fs::create_directories(other);
  // A readable settings file without m_font: in a home folder the start-up would add the font
  // defaults to it, so unchanged bytes prove that the name check came first.
  os::write_atomic(other / "krev.mem", "krev-mem 1\n.end 0\n");
  int rc = -2;
  // This key is for the second run, in s_. The session below has none, so it stops while the lines
  // are showing; refuse clears them as soon as a key comes.
  s_.keys("x");
  // Stops at the key first, to see the lines.
  test::Session look;
  look.run([&](ui::App& app) {
    app.home = app.cwd = other;
    krev_startup(app);
  });
  EXPECT_EQ(look.row(0).find("Krev02 must ... "), 0u) << look.dump();
  EXPECT_EQ(look.row(1).find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(look.row(2).find("       have \\krev02 as its working directory. "), 0u);
  EXPECT_EQ(look.row(4).find("Please press any key to quit. "), 0u);
  EXPECT_EQ(look.bells(), 1);
  s_.run([&](ui::App& app) {
    app.home = app.cwd = other;
    rc = krev_startup(app);
  });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(s_.row(0).find_first_not_of(' '), std::string::npos);  // cleared
  EXPECT_FALSE(fs::exists(other / "kr_in.use"));
  EXPECT_EQ(os::read_file(other / "krev.mem"), "krev-mem 1\n.end 0\n");  // no font defaults written
}

// Just the last part of the path counts, and a slash at its end makes no difference.
TEST_F(Startup, HomeFolderNameInAnyLetterCase) {
  EXPECT_TRUE(is_home_folder_name("/x/KREV02"));
  EXPECT_TRUE(is_home_folder_name("/x/Krev02/"));
  EXPECT_TRUE(is_home_folder_name("krev02"));
  EXPECT_FALSE(is_home_folder_name("/x/krev02a"));
  EXPECT_FALSE(is_home_folder_name("/krev02/x"));
}

TEST_F(Startup, WithoutTheScreenFontItRefuses) {
  s_.backend().set_can_show_cp437(false);
  EXPECT_EQ(start(), -1);
  EXPECT_EQ(s_.row(0).find("Tilefont does not appear to be installed. "), 0u);
  EXPECT_EQ(s_.row(2).find("Any key to exit Krev & install font. "), 0u);
  EXPECT_EQ(s_.bells(), 1);
  // The font is checked before the marker is made, so neither the waiting run nor the finished one
  // leaves a marker behind.
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_EQ(start("x"), 1);
  EXPECT_FALSE(fs::exists(marker()));
}

TEST_F(Startup, MissingFontSettingIsWrittenBackWithTheDefaults) {
  Vars v = global();
  v.release("m_font");
  // A second setting shows that writing the font defaults back keeps the rest of the file.
  v.set("m_prvfldr", "PARVANE");
  mem_save(s_.home() / "krev.mem", v);
  EXPECT_EQ(start(kLeave), 0);
  Vars after = global();
  ASSERT_TRUE(after.get("m_font").is_array());
  EXPECT_EQ(after.get("m_font").array(), font_defaults());
  EXPECT_EQ(after.elem("m_font", 1).text(), "Tilefont");
  EXPECT_EQ(after.elem("m_font", 3).number(), 12);
  EXPECT_EQ(after.elem("m_font", 9).number(), 8);
  EXPECT_EQ(after.text("m_prvfldr"), "PARVANE");
  // A font setting that is there is left alone.
  Vars changed = after;
  // 14 differs from the default of 12, so a start-up that wrote the defaults again would be
  // noticed.
  changed.set_elem("m_font", 3, Value(14));
  mem_save(s_.home() / "krev.mem", changed);
  EXPECT_EQ(start(kLeave), 0);
  EXPECT_EQ(global().elem("m_font", 3).number(), 14);
}

TEST_F(Startup, UnreadableGlobalSettingsAreReportedAndNothingIsWritten) {
  struct Case {
    const char* what;
    bool remove;
    std::string text;
  } cases[] = {
      {"missing", true, ""},
      {"garbage", false, "not ours\n"},
      {"truncated", false, "krev-mem 1\nm_font A 9\nm_font(1) C \"Tilefont\"\n"},
  };
  for (const auto& c : cases) {
    test::Session s;
    std::string msg;
    ASSERT_EQ(install_home(s.home(), msg), 0);
    if (c.remove) fs::remove(s.home() / "krev.mem");
    else os::write_atomic(s.home() / "krev.mem", c.text);
    int rc = -2;
    // No key is given, so the run ends at the message and script_ended is true. The second run
    // gets the key and returns 1.
    EXPECT_TRUE(s.run([&](ui::App& app) { rc = krev_startup(app); }).script_ended) << c.what;
    EXPECT_TRUE(s.contains("Krev cannot start: the settings cannot be used.")) << c.what << s.dump();
    EXPECT_TRUE(s.contains("krev.mem")) << c.what << s.dump();
    s.keys("x");
    s.run([&](ui::App& app) { rc = krev_startup(app); });
    EXPECT_EQ(rc, 1) << c.what;
    EXPECT_FALSE(fs::exists(s.home() / "kr_in.use")) << c.what;
    // A missing file must not be created and a damaged one must keep its exact bytes.
    if (c.remove) EXPECT_FALSE(fs::exists(s.home() / "krev.mem")) << c.what;
    else EXPECT_EQ(os::read_file(s.home() / "krev.mem"), c.text) << c.what;
  }
}

TEST_F(Startup, OrphansAreDeletedAndTheirAbsenceIsNoError) {
  os::write_atomic(s_.home() / "krevex1.dbf", "x");
  // The start-up names its orphans in small letters, so this one also tests that letter case is
  // ignored. krevex2.dbf is not on its list and must stay.
  os::write_atomic(s_.home() / "KREV-EX1.TXT", "x");
  os::write_atomic(s_.home() / "krevex2.dbf", "kept");
  EXPECT_EQ(start(kLeave), 0);
  EXPECT_FALSE(fs::exists(s_.home() / "krevex1.dbf"));
  EXPECT_FALSE(fs::exists(s_.home() / "KREV-EX1.TXT"));
  EXPECT_TRUE(fs::exists(s_.home() / "krevex2.dbf"));
  // The orphans are gone by now, and the start must still end with 0.
  EXPECT_EQ(start(kLeave), 0);
}

TEST_F(Startup, InstallationMergesRunBeforeTheEnd) {
  // The values of each .olm file are carried into the .mem file of the same name, and the .olm
  // file is then deleted.
  Vars old;
  old.set("m_clr_nor", "N  /W  ,W  /N  ");
  old.set("m_prvfldr", "PARVANE");
  mem_save(s_.home() / "krev.olm", old);
  Vars tz_old;
  tz_old.set("m_tz", "old");
  mem_save(s_.home() / "krevtz.olm", tz_old);
  EXPECT_EQ(start(kLeave), 0);
  Vars g = global();
  EXPECT_EQ(g.text("m_clr_nor"), "N  /W  ,W  /N  ");
  EXPECT_EQ(g.text("m_prvfldr"), "PARVANE");
  EXPECT_EQ(g.text("m_ver"), "14.4");  // the installation's own value stays
  EXPECT_FALSE(fs::exists(s_.home() / "krev.olm"));
  Vars tz;
  mem_restore(s_.home() / "krevtz.mem", tz);
  EXPECT_EQ(tz.text("m_tz"), "old");
  EXPECT_FALSE(fs::exists(s_.home() / "krevtz.olm"));
}

TEST_F(Startup, DamagedInstallationFileEndsInOrderAndKeepsIt) {
  os::write_atomic(s_.home() / "krev.olm", "garbage\n");
  // Kept for comparison: a merge that fails must leave krev.mem as it was and must not delete
  // krev.olm.
  const std::string before = os::read_file(s_.home() / "krev.mem");
  EXPECT_EQ(start(), -1);
  EXPECT_TRUE(s_.contains("An installation file cannot be merged.")) << s_.dump();
  EXPECT_EQ(start("x"), -1);  // the marker is gone, so the second start also stops there
  s_.keys("x");
  EXPECT_TRUE(fs::exists(s_.home() / "krev.olm"));
  EXPECT_EQ(os::read_file(s_.home() / "krev.mem"), before);
}

TEST_F(Startup, BellIsTheBeepWithoutChimesOrPlayer) {
  fs::path bin = s_.home().parent_path() / "bin";
  fs::create_directories(bin);
  EXPECT_EQ(find_sound_player(bin.string()), std::nullopt);
  os::write_atomic(bin / "paplay", "#!/bin/sh\n");
  EXPECT_EQ(find_sound_player("/nonexistent:" + bin.string()), std::nullopt);  // not executable
  ::chmod((bin / "paplay").c_str(), 0755);
  EXPECT_EQ(find_sound_player("/nonexistent:" + bin.string()), bin / "paplay");
  fs::path marker_file = bin / "played";
  os::write_atomic(bin / "aplay", "#!/bin/sh\necho \"$@\" > " + marker_file.string() + "\n");
  ::chmod((bin / "aplay").c_str(), 0755);
  // The whole path is searched for aplay before paplay is tried, so aplay wins when both are
  // there.
  EXPECT_EQ(find_sound_player(bin.string()), bin / "aplay");

  ui::App& app = s_.app();
  set_bell(app, bin / "aplay");  // no Chimes.wav: the beep
  app.ring_bell(app);
  EXPECT_EQ(s_.bells(), 1);
  EXPECT_FALSE(fs::exists(marker_file));

  os::write_atomic(s_.home() / "Chimes.wav", "RIFF");
  set_bell(app, std::nullopt);  // no player: the beep
  app.ring_bell(app);
  EXPECT_EQ(s_.bells(), 2);

  set_bell(app, bin / "aplay");  // both: the player plays the file
  app.ring_bell(app);
  EXPECT_EQ(s_.bells(), 2);
  // The file can be read at once because the bell waits for the player to end. "-q" is there
  // because the player is named aplay.
  EXPECT_EQ(os::read_file(marker_file), "-q " + (s_.home() / "Chimes.wav").string() + "\n");
}

}  // namespace
}  // namespace krev::shell
