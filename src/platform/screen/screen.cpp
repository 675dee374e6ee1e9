/*
 * Turns colour codes into attribute pairs, keeps cell grids for a main screen and a stack of
 * windows, and flattens them into one picture for the back end. Drawing calls go through
 * State::target(), which picks the active window's grid or the main one, and they change stored
 * cells only. refresh() runs compose(), which copies the main grid and draws the windows over it
 * from bottom to top, then maps the cursor to picture coordinates and calls present(). Fractional
 * positions pass through cut() before they reach a grid, and Grid::put and Grid::fill do the
 * clipping.
 */
#include "platform/screen/screen.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/value/text.h"

namespace krev::screen {

// ---- colour settings ----------------------------------------------------------------------

namespace {

// A colour code: letters of B (1), G (2), R (4) in any order, or N (0) or W (7), then "+" or
// "*" for the bright form; blanks around are ignored.
std::optional<int> parse_code(std::string_view code) {
  // The view is pointed at this string below, so the string has to live until the function
  // returns.
  const std::string trimmed = trim(code);
  if (trimmed.empty()) return std::nullopt;
  code = trimmed;
  bool bright = false;
  // Takes off a whole run of marks, so "W+*" means the same as "W+"; a mark alone leaves nothing
  // and is refused.
  while (!code.empty() && (code.back() == '+' || code.back() == '*')) {
    bright = true;
    code.remove_suffix(1);
  }
  if (code.empty()) return std::nullopt;
  int n = 0;
  std::string seen;
  for (char ch : code) {
    char c = ascii_upper(ch);
    if (seen.find(c) != std::string::npos) return std::nullopt;
    seen += c;
    switch (c) {
      case 'B': n |= 1; break;
      case 'G': n |= 2; break;
      case 'R': n |= 4; break;
      case 'N': break;
      case 'W': n |= 7; break;
      default: return std::nullopt;
    }
  }
  // N and W each name a whole colour and are valid only alone; without this check "WN" would pass
  // as 7.
  if (seen.size() > 1 && (seen.find('N') != std::string::npos || seen.find('W') != std::string::npos))
    return std::nullopt;
  return n + (bright ? 8 : 0);
}

}  // namespace

std::optional<Attr> ColourSetting::parse_pair(std::string_view pair) {
  size_t slash = pair.find('/');
  if (slash == std::string_view::npos) return std::nullopt;
  auto fg = parse_code(pair.substr(0, slash));
  auto bg = parse_code(pair.substr(slash + 1));
  if (!fg || !bg) return std::nullopt;
  return Attr{static_cast<uint8_t>(*fg), static_cast<uint8_t>(*bg)};
}

std::optional<ColourSetting> ColourSetting::try_parse(std::string_view setting) {
  size_t comma = setting.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  auto t = parse_pair(setting.substr(0, comma));
  auto f = parse_pair(setting.substr(comma + 1));
  if (!t || !f) return std::nullopt;
  return ColourSetting{*t, *f};
}

ColourSetting ColourSetting::parse(std::string_view setting) {
  size_t comma = setting.find(',');
  ColourSetting cs;
  // The pairs fall back separately, so one bad pair does not spoil the other. Without a comma,
  // substr(0, npos) is the whole setting, which is then read as the text pair.
  cs.text = parse_pair(setting.substr(0, comma)).value_or(Attr{});
  cs.field = comma == std::string_view::npos
                 ? Attr{}
                 : parse_pair(setting.substr(comma + 1)).value_or(Attr{});
  return cs;
}

std::string ColourSetting::code(int n) {
  static const char* const kNames[8] = {"N", "B", "G", "BG", "R", "RB", "GR", "W"};
  if (n < 0 || n > 15) return "";
  // The low three bits pick the letters and the 8 bit adds the mark: 11 & 7 = 3 gives "BG", then
  // "BG+".
  std::string s = kNames[n & 7];
  if (n >= 8) s += '+';
  s.resize(3, ' ');
  return s;
}

// ---- grid -----------------------------------------------------------------------------------

Grid::Grid(int rows, int cols, Cell fill)
    : rows_(std::max(rows, 0)), cols_(std::max(cols, 0)),
      cells_(static_cast<size_t>(rows_) * cols_, fill) {}

void Grid::put(int r, int c, std::string_view cp437, Attr a) {
  if (r < 0 || r >= rows_) return;
  for (size_t i = 0; i < cp437.size(); ++i) {
    int cc = c + static_cast<int>(i);
    // Columns left of the grid are skipped rather than ending the loop, so the tail of a text that
    // starts at a negative column still shows.
    if (cc < 0) continue;
    if (cc >= cols_) break;
    at(r, cc) = Cell{static_cast<uint8_t>(cp437[i]), a};
  }
}

void Grid::fill(int r1, int c1, int r2, int c2, Cell cell) {
  if (r1 > r2) std::swap(r1, r2);
  if (c1 > c2) std::swap(c1, c2);
  // After clipping, a rectangle wholly outside the grid has its first row or column past its last,
  // so the loops do nothing. The swaps must come first for this to hold.
  r1 = std::max(r1, 0);
  c1 = std::max(c1, 0);
  r2 = std::min(r2, rows_ - 1);
  c2 = std::min(c2, cols_ - 1);
  for (int r = r1; r <= r2; ++r)
    for (int c = c1; c <= c2; ++c) at(r, c) = cell;
}

std::string Grid::row_text(int r) const {
  std::string s;
  if (r < 0 || r >= rows_) return s;
  s.reserve(cols_);
  for (int c = 0; c < cols_; ++c) s += static_cast<char>(at(r, c).ch);
  return s;
}

// ---- screen ---------------------------------------------------------------------------------

namespace {

// Rounds down, unlike a plain cast: -0.5 becomes -1 and falls off the grid instead of landing in
// cell 0.
int cut(double x) { return static_cast<int>(std::floor(x)); }

// Frame glyphs, clockwise from the top-left corner: corner, top, corner, right, corner, bottom,
// corner, left.
constexpr uint8_t kSingle[8] = {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3};
constexpr uint8_t kDouble[8] = {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA};
constexpr Attr kShadow{8, 0};

// The cursor belongs to the target, so switching between windows keeps each one's position. It is
// not held to the grid and may lie outside it.
struct Target {
  Grid grid;
  int cur_r = 0, cur_c = 0;
};

struct Window {
  int id = 0;
  WindowSpec desc;
  Target t;
};

// The cells a window's frame covers, in main-screen cells.
struct Frame {
  int top, left, bottom, right;
};

Frame frame_of(const WindowSpec& s) {
  return Frame{cut(s.top), cut(s.left), cut(s.bottom), cut(s.right)};
}

// Rows and columns of the window's own grid.
std::pair<int, int> grid_size(const WindowSpec& s) {
  // Both frame corners count, hence the + 1. Rows 0 to 11 with a border give 12 - 2 = 10, which a
  // scale of 150 turns into 15.
  Frame f = frame_of(s);
  int b = s.border == Border::none ? 0 : 1;
  int rows = std::max(0, f.bottom - f.top + 1 - 2 * b);
  int cols = std::max(0, f.right - f.left + 1 - 2 * b);
  int pct = std::max(s.font_scale_pct, 1);
  if (pct != 100) {
    rows = static_cast<int>(std::lround(rows * pct / 100.0));
    cols = static_cast<int>(std::lround(cols * pct / 100.0));
  }
  return {rows, cols};
}

// Keeps the top-left part that both sizes share; cells cut off by a smaller size are lost, and
// growing again brings back only the fill.
Grid resized(const Grid& g, int rows, int cols, Cell fill) {
  Grid n(rows, cols, fill);
  for (int r = 0; r < std::min(rows, g.rows()); ++r)
    for (int c = 0; c < std::min(cols, g.cols()); ++c) n.at(r, c) = g.at(r, c);
  return n;
}

}  // namespace

struct Screen::State {
  Target main;
  std::vector<Window> windows;  // bottom to top
  // An id and not a pointer, because windows change place in the vector when others are closed or
  // one is activated.
  int active = 0;
  int next_id = 1;
  bool cursor_on = false;

  Window* find(int id) {
    for (auto& w : windows)
      if (w.id == id) return &w;
    return nullptr;
  }
  const Window* find(int id) const { return const_cast<State*>(this)->find(id); }
  Target& target() {
    // Ids start at 1, so an active id of 0 finds no window and means the main screen. The
    // reference returned holds only until the window list changes.
    Window* w = find(active);
    return w ? w->t : main;
  }
  const Target& target() const { return const_cast<State*>(this)->target(); }
};

struct Image {
  Screen::State state;
};

Screen::Screen(Backend& backend, int rows, int cols)
    : backend_(backend), st_(std::make_unique<State>()) {
  st_->main.grid = Grid(rows, cols);
}

// Defined here, where State is a complete type, which unique_ptr needs in order to delete it.
Screen::~Screen() = default;

int Screen::rows() const { return st_->target().grid.rows(); }
int Screen::cols() const { return st_->target().grid.cols(); }
int Screen::main_rows() const { return st_->main.grid.rows(); }
int Screen::main_cols() const { return st_->main.grid.cols(); }

void Screen::resize_main(int rows, int cols) {
  st_->main.grid = Grid(rows, cols);
  st_->main.cur_r = st_->main.cur_c = 0;
}

void Screen::say(double row, double col, std::string_view cp437, Attr a) {
  Target& t = st_->target();
  int r = cut(row), c = cut(col);
  t.grid.put(r, c, cp437, a);
  // The cursor moves by the full text length even when put() clips or drops the text, so it can
  // end past the right edge.
  t.cur_r = r;
  t.cur_c = c + static_cast<int>(cp437.size());
}

void Screen::clear(Attr a) {
  Target& t = st_->target();
  t.grid.fill(0, 0, t.grid.rows() - 1, t.grid.cols() - 1, Cell{' ', a});
  t.cur_r = t.cur_c = 0;
}

void Screen::clear_rect(double r1, double c1, double r2, double c2, Attr a) {
  st_->target().grid.fill(cut(r1), cut(c1), cut(r2), cut(c2), Cell{' ', a});
}

Cell Screen::cell(int row, int col) const {
  const Grid& g = st_->target().grid;
  return g.contains(row, col) ? g.at(row, col) : Cell{};
}

std::string Screen::row_text(int row) const { return st_->target().grid.row_text(row); }

void Screen::move_cursor(int row, int col) {
  Target& t = st_->target();
  t.cur_r = row;
  t.cur_c = col;
}
int Screen::cursor_row() const { return st_->target().cur_r; }
int Screen::cursor_col() const { return st_->target().cur_c; }
void Screen::show_cursor(bool on) { st_->cursor_on = on; }
bool Screen::cursor_shown() const { return st_->cursor_on; }

int Screen::open_window(const WindowSpec& desc) {
  Window w;
  w.id = st_->next_id++;
  w.desc = desc;
  auto [rows, cols] = grid_size(desc);
  w.t.grid = Grid(rows, cols, Cell{' ', desc.attr});
  st_->windows.push_back(std::move(w));
  st_->active = st_->windows.back().id;
  return st_->active;
}

void Screen::close_window(int id) {
  auto& ws = st_->windows;
  // An unknown id removes nothing, yet the main screen becomes active all the same.
  ws.erase(std::remove_if(ws.begin(), ws.end(), [id](const Window& w) { return w.id == id; }),
           ws.end());
  st_->active = 0;
}

void Screen::activate(int id) {
  if (id == 0) {
    st_->active = 0;
    return;
  }
  auto& ws = st_->windows;
  auto it = std::find_if(ws.begin(), ws.end(), [id](const Window& w) { return w.id == id; });
  // Checked before anything moves, so a bad id leaves the stacking order and the active window as
  // they were.
  if (it == ws.end()) throw std::out_of_range("no such window");
  Window w = std::move(*it);  // an activated window comes to the top
  ws.erase(it);
  ws.push_back(std::move(w));
  st_->active = id;
}

int Screen::active_window() const { return st_->active; }

const WindowSpec* Screen::window(int id) const {
  const Window* w = st_->find(id);
  return w ? &w->desc : nullptr;
}

void Screen::move_window(int id, double top, double left, double bottom, double right) {
  Window* w = st_->find(id);
  if (!w) throw std::out_of_range("no such window");
  w->desc.top = top;
  w->desc.left = left;
  w->desc.bottom = bottom;
  w->desc.right = right;
  auto [rows, cols] = grid_size(w->desc);
  // A move that keeps the grid size leaves the cells alone. The stacking order and the active
  // window do not change in either case.
  if (rows != w->t.grid.rows() || cols != w->t.grid.cols())
    w->t.grid = resized(w->t.grid, rows, cols, Cell{' ', w->desc.attr});
}

std::shared_ptr<const Image> Screen::save_image() const {
  auto img = std::make_shared<Image>();
  // State holds plain values, so these are full copies: later drawing does not reach the image,
  // and it can be restored more than once.
  img->state.main = st_->main;
  img->state.windows = st_->windows;
  img->state.active = st_->active;
  img->state.next_id = st_->next_id;
  img->state.cursor_on = st_->cursor_on;
  return img;
}

void Screen::restore_image(const std::shared_ptr<const Image>& img) {
  if (!img) return;
  int next = std::max(st_->next_id, img->state.next_id);  // ids stay unique after a restore
  st_->main = img->state.main;
  st_->windows = img->state.windows;
  st_->active = img->state.active;
  st_->cursor_on = img->state.cursor_on;
  st_->next_id = next;
}

namespace {

// Where a window's grid shows on the picture: its top-left cell. A grid larger than its frame's
// inside (a smaller font) shows whole from there, its frame drawn around it.
struct Placement {
  int top, left, bottom, right;  // the frame (or the grid's edges without a border)
  int inner_r, inner_c;
};

Placement place(const Window& w) {
  Frame f = frame_of(w.desc);
  int b = w.desc.border == Border::none ? 0 : 1;
  Placement p;
  p.top = f.top;
  p.left = f.left;
  p.inner_r = f.top + b;
  p.inner_c = f.left + b;
  // The frame grows when the grid is larger than its inside: with frame rows 0 to 11, a border and
  // 15 grid rows, the bottom is max(11, 1 + 15 - 1 + 1) = 16.
  p.bottom = std::max(f.bottom, p.inner_r + w.t.grid.rows() - 1 + b);
  p.right = std::max(f.right, p.inner_c + w.t.grid.cols() - 1 + b);
  return p;
}

void draw_window(Grid& pic, const Window& w) {
  Placement p = place(w);
  const WindowSpec& s = w.desc;
  Cell blank{' ', s.attr};
  // Blanked first, because a grid smaller than the frame's inside, as with a scale below 100,
  // would otherwise let what lies beneath show through.
  pic.fill(p.top, p.left, p.bottom, p.right, blank);
  for (int r = 0; r < w.t.grid.rows(); ++r)
    for (int c = 0; c < w.t.grid.cols(); ++c)
      if (pic.contains(p.inner_r + r, p.inner_c + c)) pic.at(p.inner_r + r, p.inner_c + c) = w.t.grid.at(r, c);
  if (s.border != Border::none) {
    const uint8_t* g = s.border == Border::single ? kSingle : kDouble;
    auto set = [&](int r, int c, uint8_t ch) {
      if (pic.contains(r, c)) pic.at(r, c) = Cell{ch, s.attr};
    };
    for (int c = p.left + 1; c < p.right; ++c) {
      set(p.top, c, g[1]);
      set(p.bottom, c, g[5]);
    }
    for (int r = p.top + 1; r < p.bottom; ++r) {
      set(r, p.left, g[7]);
      set(r, p.right, g[3]);
    }
    set(p.top, p.left, g[0]);
    set(p.top, p.right, g[2]);
    set(p.bottom, p.right, g[4]);
    set(p.bottom, p.left, g[6]);
    if (!s.title.empty()) {
      int width = p.right - p.left - 1;
      // A title too long for the space between the corners is cut. Frame columns 10 to 20 give a
      // width of 9, so "T" goes to 10 + 1 + (9 - 1) / 2 = 15.
      std::string t = s.title.substr(0, static_cast<size_t>(std::max(width, 0)));
      pic.put(p.top, p.left + 1 + (width - static_cast<int>(t.size())) / 2, t, s.attr);
    }
  }
  if (s.shadow) {
    auto shade = [&](int r, int c) {
      if (pic.contains(r, c)) pic.at(r, c).attr = kShadow;
    };
    // The strip below starts two columns in from the left edge, and the one at the side a row
    // below the top. Only the attribute is changed, so the characters stay.
    for (int c = p.left + 2; c <= p.right + 2; ++c) shade(p.bottom + 1, c);
    for (int r = p.top + 1; r <= p.bottom; ++r) {
      shade(r, p.right + 1);
      shade(r, p.right + 2);
    }
  }
}

}  // namespace

Grid Screen::compose() const {
  Grid pic = st_->main.grid;
  for (const auto& w : st_->windows) draw_window(pic, w);
  return pic;
}

std::string Screen::picture_row(int r) const { return compose().row_text(r); }

void Screen::refresh() {
  Grid pic = compose();
  int r = -1, c = -1;
  if (st_->cursor_on) {
    const Target& t = st_->target();
    r = t.cur_r;
    c = t.cur_c;
    // With the main screen active the cursor is already in picture cells. In a bordered window at
    // (3, 10), cursor (1, 2) becomes (5, 13).
    if (const Window* w = st_->find(st_->active)) {
      Placement p = place(*w);
      r += p.inner_r;
      c += p.inner_c;
    }
    // say() and move_cursor() can leave the cursor off the picture; -1 makes the back end hide it.
    if (!pic.contains(r, c)) r = c = -1;
  }
  backend_.present(pic, r, c);
}

}  // namespace krev::screen
