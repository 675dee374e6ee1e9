// The in-memory back end: what tests drive the program with. Keys come from a script; the last
// picture shown is kept for reading back as text.
#pragma once
#include <climits>
#include <deque>
#include <exception>
#include <string>
#include <vector>

#include "platform/screen/screen.h"

namespace krev::screen {

// Thrown by read_key when the key script has run out, so that a test never waits for ever. A
// look (read_key(0)) at an ended script answers nullopt instead.
struct ScriptEnded : std::exception {
  const char* what() const noexcept override { return "the key script has ended"; }
};

class MemoryBackend : public Backend {
 public:
  // A script entry meaning "no key came within this wait": read_key answers nullopt.
  static constexpr int kNoKey = INT_MIN;

  MemoryBackend() = default;

  // Key script: keys are taken from the front, one per read_key. A wait (timeout not 0) at the
  // end of the script throws ScriptEnded; a look (timeout 0) there, or before a kNoKey entry,
  // answers nullopt and leaves the script as it is.
  void push_keys(const std::vector<int>& codes);
  void push_text(const std::string& cp437);  // each byte as a key
  size_t keys_left() const { return script_.size(); }
  void clear_keys() { script_.clear(); }

  // Backend.
  void present(const Grid& picture, int cursor_row, int cursor_col) override;
  std::optional<int> read_key(int timeout_ms) override;
  void bell() override { ++bells_; }
  bool can_show_cp437() const override { return cp437_; }
  void set_title(const std::string& title) override { title_ = title; }
  const std::string& title() const { return title_; }
  int max_rows() const override { return max_rows_; }
  int max_cols() const override { return max_cols_; }

  // Switches for tests.
  void set_can_show_cp437(bool on) { cp437_ = on; }
  void set_max_size(int rows, int cols) { max_rows_ = rows; max_cols_ = cols; }

  // What was shown last (an empty picture before the first present).
  const Grid& picture() const { return picture_; }
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  int presents() const { return presents_; }
  std::string text(int row) const;           // row ROW as UTF-8
  std::string raw(int row) const;            // row ROW as code page 437 bytes
  std::vector<std::string> lines() const;    // every row as UTF-8
  std::string dump() const;                  // every row as UTF-8, each ended by "\n"
  Cell cell(int row, int col) const;         // a blank cell outside the picture
  // Whether TEXT (UTF-8) shows anywhere on the picture.
  bool shows(const std::string& utf8) const;

  int bells() const { return bells_; }
  void reset_bells() { bells_ = 0; }

 private:
  std::deque<int> script_;
  Grid picture_;
  int cursor_row_ = -1, cursor_col_ = -1;
  int presents_ = 0;
  int bells_ = 0;
  std::string title_;
  bool cp437_ = true;
  int max_rows_ = 60, max_cols_ = 160;
};

}  // namespace krev::screen
