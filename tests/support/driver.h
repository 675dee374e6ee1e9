// The test driver: runs any screen, or the whole program, on the in-memory screen and drives it
// with keys the way a user does, then reads back what the screen shows.
//
//   krev::test::Session s;                  // fresh home folder .../krev02, App on a MemoryBackend
//   s.keys("15oct97{Enter}{F2}{Down}x");    // the keys the user will press, in order
//   auto r = s.run([](krev::App& app) { some_screen(app); });
//   EXPECT_TRUE(r.finished);                // the routine returned (false: the script ran out)
//   EXPECT_TRUE(s.contains("Calendar"));
//
// Key script syntax for keys(): plain characters are typed as their bytes (code page 437; a
// byte above 127 may be written as "\xAE"). Names in braces stand for one key each (case does
// not matter):
//   {Enter} {Esc} {Tab} {ShiftTab} {Bksp} {Del} {Ins} {Home} {End} {PgUp} {PgDn}
//   {Up} {Down} {Left} {Right} {CtrlLeft} {CtrlRight} {CtrlHome} {CtrlEnd} {CtrlPgUp} {CtrlPgDn}
//   {F1} ... {F10} {Click} {Space}
//   {Ctrl-A} ... {Ctrl-Z}      the control letters (they share codes with the keys above)
//   {#N}                       the key code N (any integer, e.g. {#255}, {#-2})
//   {NoKey}                    no key within the wait: a timed read times out here
//   {{} and {}}                the braces themselves
// An unknown name or an unclosed brace throws std::invalid_argument.
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/screen/memory_backend.h"
#include "ui/app.h"

namespace krev::test {

// The key codes of a key script (syntax above).
std::vector<int> parse_keys(const std::string& script);

class Session {
 public:
  // What a run came to.
  struct Result {
    bool finished = false;      // the routine returned
    bool script_ended = false;  // the routine waited for a key after the last one of the script
    size_t keys_left = 0;       // keys of the script not read
  };

  // A unique temporary folder holding an empty home folder named krev02; the App's home and
  // current folder are that folder. The whole temporary folder is removed by the destructor.
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  ui::App& app() { return *app_; }
  screen::MemoryBackend& backend() { return backend_; }
  const std::filesystem::path& home() const { return home_; }

  // Makes the folder NAME under the home folder (if missing) and makes it the current folder.
  std::filesystem::path enter_folder(const std::string& name);

  // Appends keys to the script.
  Session& keys(const std::string& script);
  Session& keys(const std::vector<int>& codes);
  size_t keys_left() const { return backend_.keys_left(); }

  // Runs ROUTINE until it returns or waits for a key after the script ran out. Other exceptions
  // pass through to the test.
  Result run(const std::function<void(ui::App&)>& routine);

  // The picture, each row as UTF-8: after a run that ended with the script, what the screen
  // showed while the routine waited for the missing key (windows that the routine would close
  // on its way out included); otherwise the picture as composed now (main screen and windows).
  std::vector<std::string> screen() const;
  std::string row(int n) const;            // "" outside the picture
  std::string raw_row(int n) const;        // the same as code page 437 bytes, one per column
  std::string dump() const;                // all rows, each ended by "\n", for failure messages
  bool contains(const std::string& utf8) const;
  screen::Cell cell(int row, int col) const;  // a blank cell outside the picture
  int bells() const { return backend_.bells(); }

  // Whether TEXT (UTF-8) was on any picture the screen showed (at a wait for a key, or at an
  // explicit refresh) since the last run started: for what a routine showed before it cleared
  // the screen and returned.
  bool showed(const std::string& utf8) const;

 private:
  // The in-memory back end, keeping the pictures shown during the current run.
  class Recorder : public screen::MemoryBackend {
   public:
    void present(const screen::Grid& picture, int cursor_row, int cursor_col) override;
    std::vector<screen::Grid> shown;
  };

  std::filesystem::path root_;  // the unique temporary folder
  std::filesystem::path home_;  // root_/krev02
  Recorder backend_;
  std::unique_ptr<ui::App> app_;
  std::optional<screen::Grid> ended_picture_;  // set by a run that ended with the script

  screen::Grid picture() const;
};

// The settings that date routines read: the installer's month table and the working date YYMD.
Vars working_vars(const std::string& yymd = "20140601");

}  // namespace krev::test
