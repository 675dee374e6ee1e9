// The character-cell screen. Everything the program shows is drawn into grids of code page 437
// cells with a colour pair each; a back end (in-memory for tests, the terminal for users) shows
// the composed picture and delivers the keys. Nothing outside platform/screen and platform/keys
// knows which back end runs.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krev::screen {

// A colour pair: foreground and background numbered 0-15 (0 black ... 7 white, 8-15 bright).
struct Attr {
  uint8_t fg = 7;
  uint8_t bg = 0;
  bool operator==(const Attr&) const = default;
};

// A colour setting of the system: "W+ /B  ,B  /W* ", two pairs in the codes N B G BG R RB GR W
// with "+" (bright foreground) or "*" (bright background). The first pair draws text, the
// second edit fields. A code that is not understood gives white on black.
struct ColourSetting {
  Attr text;
  Attr field;
  static ColourSetting parse(std::string_view setting);
  // The same, or nullopt when either pair is not understood.
  static std::optional<ColourSetting> try_parse(std::string_view setting);
  // One pair "W+ /B  " (foreground/background), or nullopt when not understood.
  static std::optional<Attr> parse_pair(std::string_view pair);
  // One colour code "GR " for colour N (0-15): its letters, then "+" when bright, blank-padded
  // to 3 characters; "" for a number outside 0-15.
  static std::string code(int n);
};

struct Cell {
  uint8_t ch = ' ';  // a code page 437 byte
  Attr attr;
  bool operator==(const Cell&) const = default;
};

// A rectangle of cells, row by row, rows and columns counted from 0.
class Grid {
 public:
  Grid() = default;
  Grid(int rows, int cols, Cell fill = Cell{});
  int rows() const { return rows_; }
  int cols() const { return cols_; }
  bool contains(int r, int c) const { return r >= 0 && r < rows_ && c >= 0 && c < cols_; }
  Cell& at(int r, int c) { return cells_[static_cast<size_t>(r) * cols_ + c]; }
  const Cell& at(int r, int c) const { return cells_[static_cast<size_t>(r) * cols_ + c]; }
  // Writes TEXT from (r, c) on one row, clipped at the edges.
  void put(int r, int c, std::string_view cp437, Attr a);
  void fill(int r1, int c1, int r2, int c2, Cell cell);  // corners included, clipped
  std::string row_text(int r) const;                      // the row's bytes, code page 437
  bool operator==(const Grid&) const = default;

 private:
  int rows_ = 0, cols_ = 0;
  std::vector<Cell> cells_;
};

enum class Border { none, single, double_ };

// A window opened over the main screen: its own grid of cells (a window in a smaller font is a
// grid with more cells than the screen area it covers), placed with its outer frame at
// (top, left)-(bottom, right) of the main screen.
struct WindowSpec {
  double top = 0, left = 0, bottom = 24, right = 79;
  std::string title;        // shown centred on the top border when there is one
  std::string name;         // the window's name, which help keys read ("" for none)
  Border border = Border::none;
  bool shadow = false;
  Attr attr;                // colour of the frame and of cleared cells
  int font_scale_pct = 100; // 100: the screen font; larger values give more cells per area
};

// A saved picture of the whole screen with its open windows, for restoring it later.
struct Image;

// What a back end must provide.
class Backend {
 public:
  virtual ~Backend() = default;
  // Shows the composed picture; CURSOR_ROW/COL < 0 hides the cursor.
  virtual void present(const Grid& picture, int cursor_row, int cursor_col) = 0;
  // The next key as a key code of platform/keys, or nullopt when none came within TIMEOUT_MS
  // (< 0: wait without limit; 0: only look).
  virtual std::optional<int> read_key(int timeout_ms) = 0;
  virtual void bell() = 0;
  // Whether the back end can show the code page 437 glyphs (box drawing, blocks, arrows).
  virtual bool can_show_cp437() const = 0;
  // The largest picture it can show, in cells.
  virtual int max_rows() const = 0;
  virtual int max_cols() const = 0;
  // The title of the window the picture is shown in, where the back end has one.
  virtual void set_title(const std::string& title) {}
};

// The screen the program draws on: the main grid (25 x 80 unless a screen asks for more),
// windows over it, the active drawing target, the cursor and the output device.
class Screen {
 public:
  explicit Screen(Backend& backend, int rows = 25, int cols = 80);
  ~Screen();
  Backend& backend() { return backend_; }

  int rows() const;          // of the active target (main screen or active window)
  int cols() const;
  int main_rows() const;
  int main_cols() const;
  void resize_main(int rows, int cols);  // wide screens; contents are cleared

  // Drawing on the active target. Fractional rows and columns are cut to whole cells.
  void say(double row, double col, std::string_view cp437, Attr a);
  void clear(Attr a);                                       // whole target, cursor to 0,0
  void clear_rect(double r1, double c1, double r2, double c2, Attr a);  // corners included
  Cell cell(int row, int col) const;                        // of the active target
  std::string row_text(int row) const;                      // of the active target

  // Cursor of the active target.
  void move_cursor(int row, int col);
  int cursor_row() const;
  int cursor_col() const;
  void show_cursor(bool on);
  bool cursor_shown() const;

  // Windows: open makes the new window active; close removes it and activates the main screen.
  int open_window(const WindowSpec& desc);
  void close_window(int id);
  void activate(int id);          // 0 = the main screen
  int active_window() const;      // 0 = the main screen
  const WindowSpec* window(int id) const;
  void move_window(int id, double top, double left, double bottom, double right);

  // Output device: while output goes to the printer, the screen drawing commands that have no
  // meaning on paper (clear) check this and do nothing.
  enum class Device { screen, print };
  Device device() const { return device_; }
  void set_device(Device d) { device_ = d; }

  // Save and restore the whole picture (main grid, windows, active target, cursor).
  std::shared_ptr<const Image> save_image() const;
  void restore_image(const std::shared_ptr<const Image>& img);

  // The composed picture: the main grid with every window drawn over it, as the back end shows.
  Grid compose() const;
  // Text of row R of the composed picture, code page 437 bytes.
  std::string picture_row(int r) const;
  // Sends the picture to the back end. Drawing calls do not show anything until this runs;
  // platform/keys calls it before every wait for a key.
  void refresh();

  void bell() { backend_.bell(); }

 private:
  friend struct Image;
  struct State;
  Backend& backend_;
  std::unique_ptr<State> st_;
  Device device_ = Device::screen;
};

}  // namespace krev::screen
