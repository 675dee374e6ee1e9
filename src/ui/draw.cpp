/*
 * Draws boxes, title lines, pop-up messages and a percentage counter on the screen of the App it
 * is given. Box coordinates are floored and ordered first, then drawn piece by piece, and thin
 * lines merge with thin lines already on the screen. Pop-ups wrap their message, place the window
 * by the number of lines and wait for a key inside with_popup, which undoes the window and the
 * bindings afterwards.
 */
#include "ui/draw.h"
#include "platform/value/text.h"

#include <algorithm>
#include <cmath>

#include "ui/colours.h"
#include "ui/menu.h"
#include "ui/scopes.h"

namespace krev::ui {

namespace {

// Floors, so -0.5 becomes -1 and lies off the screen, where a plain cast would pull it to 0.
int cut(double x) { return static_cast<int>(std::floor(x)); }

// Thin single-line glyphs by the arms they reach out with.
enum Arm : int { kUp = 1, kDown = 2, kLeft = 4, kRight = 8 };

struct ThinGlyph {
  uint8_t ch;
  int arms;
};

// Each set of two or more arms has exactly one row, so the table can be searched by glyph or by
// arms.
constexpr ThinGlyph kThin[] = {
    {0xB3, kUp | kDown},          {0xC4, kLeft | kRight},        {0xDA, kDown | kRight},
    {0xBF, kDown | kLeft},        {0xC0, kUp | kRight},          {0xD9, kUp | kLeft},
    {0xC3, kUp | kDown | kRight}, {0xB4, kUp | kDown | kLeft},   {0xC2, kDown | kLeft | kRight},
    {0xC1, kUp | kLeft | kRight}, {0xC5, kUp | kDown | kLeft | kRight},
};

// 0 means CH is no thin line; OR-ing it in then adds no arms.
int arms_of(uint8_t ch) {
  for (const auto& g : kThin)
    if (g.ch == ch) return g.arms;
  return 0;
}

// No glyph has a single arm, so a lone arm is widened to the full line in its direction. No arms
// at all gives a horizontal line.
uint8_t glyph_of(int arms) {
  if (arms == kUp || arms == kDown) arms = kUp | kDown;
  if (arms == kLeft || arms == kRight || arms == 0) arms = kLeft | kRight;
  for (const auto& g : kThin)
    if (g.arms == arms) return g.ch;
  return 0xC5;
}

// Puts a thin-line junction with ARMS at (R, C), joining a thin line already there.
void put_thin(App& app, int r, int c, int arms, screen::Attr a) {
  // Cells off the screen are skipped before cell() is asked for them.
  if (r < 0 || c < 0 || r >= app.scr.rows() || c >= app.scr.cols()) return;
  int have = arms_of(app.scr.cell(r, c).ch);
  app.scr.say(r, c, std::string(1, static_cast<char>(glyph_of(arms | have))), a);
}

// Needs r1 <= r2 and c1 <= c2, which kr_box arranges.
void thin_box(App& app, int r1, int c1, int r2, int c2, screen::Attr a) {
  if (r1 == r2 && c1 == c2) {
    put_thin(app, r1, c1, kLeft | kRight, a);
  } else if (r1 == r2) {
    // End cells carry only the inward arm, so a line ending on a vertical one makes a tee and not
    // a cross.
    put_thin(app, r1, c1, kRight, a);
    for (int c = c1 + 1; c < c2; ++c) put_thin(app, r1, c, kLeft | kRight, a);
    put_thin(app, r1, c2, kLeft, a);
  } else if (c1 == c2) {
    put_thin(app, r1, c1, kDown, a);
    for (int r = r1 + 1; r < r2; ++r) put_thin(app, r, c1, kUp | kDown, a);
    put_thin(app, r2, c1, kUp, a);
  } else {
    put_thin(app, r1, c1, kDown | kRight, a);
    put_thin(app, r1, c2, kDown | kLeft, a);
    put_thin(app, r2, c1, kUp | kRight, a);
    put_thin(app, r2, c2, kUp | kLeft, a);
    for (int c = c1 + 1; c < c2; ++c) {
      put_thin(app, r1, c, kLeft | kRight, a);
      put_thin(app, r2, c, kLeft | kRight, a);
    }
    for (int r = r1 + 1; r < r2; ++r) {
      put_thin(app, r, c1, kUp | kDown, a);
      put_thin(app, r, c2, kUp | kDown, a);
    }
  }
}

// S runs clockwise from the top left corner: corner, top, corner, right side, corner, bottom,
// corner, left side. One character serves for all eight, a shorter string is padded with blanks,
// and anything past the eighth is dropped, so the inside is left as it was.
void string_box(App& app, int r1, int c1, int r2, int c2, std::string s, screen::Attr a) {
  if (s.size() == 1) s = std::string(8, s[0]);
  s.resize(8, ' ');
  // A single column uses the right side's character throughout and a single row the top's.
  if (c1 == c2) s = std::string(8, s[3]);
  if (r1 == r2) s = std::string(8, s[1]);
  auto put = [&](int r, int c, char ch) { app.scr.say(r, c, std::string(1, ch), a); };
  auto row_line = [&](int r, char left, char mid, char right) {
    put(r, c1, left);
    if (c2 - c1 > 1) app.scr.say(r, c1 + 1, std::string(static_cast<size_t>(c2 - c1 - 1), mid), a);
    if (c2 != c1) put(r, c2, right);
  };
  row_line(r1, s[0], s[1], s[2]);
  for (int r = r1 + 1; r < r2; ++r) {
    put(r, c1, s[7]);
    if (c2 != c1) put(r, c2, s[3]);
  }
  if (r2 != r1) row_line(r2, s[6], s[5], s[4]);
}

// Opens a pop-up window with the key bindings set aside, runs BODY in it, and puts back the
// window that was active and the bindings.
template <typename Body>
void with_popup(App& app, const screen::WindowSpec& desc, Body body) {
  // Destructors run in reverse, so the window closes before the bindings come back, also when BODY
  // throws.
  BindingsScope bindings(app, BindingsScope::clear);
  WindowScope window(app, desc);
  body();
}

}  // namespace

void ring_bell(App& app) {
  if (app.ring_bell)
    app.ring_bell(app);
  else
    app.scr.bell();
}

// Breaks at the last blank that fits and drops the blanks around the break: "hello world" at width
// 5 gives "hello" and "world".
std::vector<std::string> wrap_text(const std::string& text, int width) {
  std::vector<std::string> lines;
  width = std::max(width, 1);
  size_t w = static_cast<size_t>(width);
  std::string rest = text;
  while (rest.size() > w) {
    size_t brk = rest.rfind(' ', w);  // a blank at position W breaks just after a full line
    std::string line;
    // Without a usable blank the word is cut at the full width; breaking at a blank in position 0
    // would only give an empty line.
    if (brk == std::string::npos || brk == 0) {
      line = rest.substr(0, w);
      rest = rest.substr(w);
    } else {
      line = rest.substr(0, brk);
      rest = rest.substr(brk);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    size_t next = rest.find_first_not_of(' ');
    rest = next == std::string::npos ? "" : rest.substr(next);
    lines.push_back(line);
  }
  // Empty text still gives one line, which kr_pop_m needs when it looks at lines[0].
  if (!rest.empty() || lines.empty()) lines.push_back(rest);
  return lines;
}

void kr_clear(App& app) {
  if (app.scr.device() != screen::Screen::Device::screen) return;
  app.scr.clear(colours::nor(app));
}

void kr_clrto(App& app, double lfrow, double lfcol, double ltrow, double ltcol) {
  app.scr.clear_rect(lfrow, lfcol, ltrow, ltcol, colours::nor(app));
}

void kr_box(App& app, double lfrow, double lfcol, double ltrow, double ltcol,
            const std::string& lchrs) {
  kr_box(app, lfrow, lfcol, ltrow, ltcol, lchrs, colours::hdg(app));
}

void kr_box(App& app, double lfrow, double lfcol, double ltrow, double ltcol,
            const std::string& lchrs, screen::Attr attr) {
  int r1 = cut(lfrow), c1 = cut(lfcol), r2 = cut(ltrow), c2 = cut(ltcol);
  if (r1 > r2) std::swap(r1, r2);
  if (c1 > c2) std::swap(c1, c2);
  // Drawing must not disturb the caller's cursor, so its position is put back at the end.
  int keep_r = app.scr.cursor_row(), keep_c = app.scr.cursor_col();
  if (lchrs.empty())
    thin_box(app, r1, c1, r2, c2, attr);
  else
    string_box(app, r1, c1, r2, c2, lchrs, attr);
  app.scr.move_cursor(keep_r, keep_c);
}

void kr_stit(App& app, int lrow, const std::string& lhd, int llen) {
  app.scr.clear_rect(lrow, 0, lrow, std::max(llen, app.scr.cols()) - 1, colours::nor(app));
  app.vars.set("m_cmenu", std::string());
  bool starred = !lhd.empty() && lhd[0] == '*';
  std::string title = starred ? lhd.substr(1) : lhd;
  std::string dow = trim(app.vars.text("m_dow"));
  // An empty caption matches nothing, so it cannot match an empty title.
  auto is_caption = [&](const char* name) {
    std::string cap = trim(app.vars.text(name));
    return !cap.empty() && cap == trim(title);
  };
  // The three-part line needs room beside the title for company and date: with llen 80 and a
  // three-letter day, the title may have up to 46 characters.
  bool main_style = starred &&
                    static_cast<int>(title.size()) <= llen - 31 - static_cast<int>(dow.size()) &&
                    !is_caption("m_par_na_v") && !is_caption("m_par_tr_v");
  if (main_style) {
    app.scr.say(lrow, 1, app.vars.text("m_coy"), colours::hdg(app));
    int len = static_cast<int>(title.size());
    // The extra 1 makes up for the leading blank: a title of 10 in 80 columns starts at column 35,
    // its blank at 34.
    app.scr.say(lrow, (llen - len) / 2 - 1, " " + title + " ", colours::inv(app));
    std::string date = dow + " " + app.vars.text("m_dmmy");
    app.scr.say(lrow, llen - static_cast<int>(date.size()), date, colours::hdg(app));
  } else {
    if (static_cast<int>(title.size()) > llen) title.resize(static_cast<size_t>(std::max(llen, 0)));
    std::string line(static_cast<size_t>((llen - static_cast<int>(title.size())) / 2), ' ');
    line += title;
    line.resize(static_cast<size_t>(std::max(llen, 0)), ' ');
    app.scr.say(lrow, 0, line, colours::inv(app));
  }
}

bool kr_pop_e(App& app, const std::string& err_mess) {
  std::vector<std::string> lines = wrap_text(err_mess, 34);
  int n = static_cast<int>(lines.size());
  // The bottom edge stays at row 23 and the top rises with the text. Up to 20 lines this leaves n
  // + 2 rows inside, so the prompt at n + 1 is on the last one.
  const screen::WindowSpec desc = screen::WindowSpec::at(std::max(0, 20 - n), 42, 23, 79)
      .with_border(screen::Border::double_)
      .with_shadow()
      .with_attr(colours::fls(app));
  with_popup(app, desc, [&] {
    screen::Attr a = colours::fls(app);
    if (n == 1) {
      std::string line = trim(lines[0]);
      app.scr.say(0, 1 + (34 - static_cast<int>(line.size())) / 2, line, a);
    } else {
      for (int i = 0; i < n; ++i) app.scr.say(i, 1, ltrim(lines[i]), a);
    }
    app.scr.say(n == 1 ? 2 : n + 1, 0, " <Any key>", colours::inv(app));
    ring_bell(app);
    app.kb.read(0, false);
  });
  return true;
}

bool kr_pop_m(App& app, const std::string& popmess) { return kr_pop_m(app, 0, 46, popmess); }

bool kr_pop_m(App& app, double row, const std::string& popmess) {
  return kr_pop_m(app, row, 46, popmess);
}

bool kr_pop_m(App& app, double row, double col, const std::string& popmess) {
  std::vector<std::string> lines = wrap_text(popmess, 30);
  int n = static_cast<int>(lines.size());
  // 76 leaves three columns for border and margin: 30 characters at column 46 just fit, with the
  // right edge at 79.
  if (col + static_cast<double>(lines[0].size()) > 76) col = 46;
  // Moves a low window up so that its bottom edge is at row 22 at most. The check for a negative
  // row must follow, since a long message can push the top above the screen.
  if (row + n > 21) row = 21 - n;
  if (row < 0) row = 0;
  const screen::WindowSpec desc = screen::WindowSpec::at(row, col, row + 1 + n, col + std::min(33, static_cast<int>(popmess.size()) + 3))
      .with_border(screen::Border::double_)
      .with_shadow()
      .with_attr(colours::hdg(app));
  with_popup(app, desc, [&] {
    for (int i = 0; i < n; ++i) app.scr.say(i + 0.3, 1, ltrim(lines[i]), colours::fls(app));
    // with_popup does not look after the cursor's visibility, so it is saved and put back here.
    bool cursor = app.scr.cursor_shown();
    app.scr.show_cursor(false);
    kr_beep(app);
    app.kb.read(0, false);
    app.scr.show_cursor(cursor);
  });
  return true;
}

// Fills the 9s of PIC from the right and blanks those left over, keeping other characters: 7 in
// "999%" gives "  7%". A number too long for the 9s turns them into asterisks, and a minus sign
// takes up one place.
std::string number_pattern(long n, const std::string& pic) {
  std::string digits = std::to_string(n);
  size_t room = static_cast<size_t>(std::count(pic.begin(), pic.end(), '9'));
  std::string out = pic;
  if (digits.size() > room) {
    std::replace(out.begin(), out.end(), '9', '*');
    return out;
  }
  size_t d = digits.size();
  for (size_t i = out.size(); i-- > 0;) {
    if (out[i] != '9') continue;
    out[i] = d > 0 ? digits[--d] : ' ';
  }
  return out;
}

void kr_pcnt1(App& app, long& lrec_ctr, long reccount, double lrow, double lcol,
              const std::string& lpic) {
  ++lrec_ctr;
  // Draws about once per hundredth of the records; below 100 the step must be 1, as a step of 0
  // would divide by zero.
  long step = reccount < 100 ? 1 : reccount / 100;
  if (lrec_ctr % step != 0) return;
  // The added 1 keeps the divisor above zero for an empty table. Record 124 of 250 shows 12400 /
  // 251 = 49.
  long pct = lrec_ctr == reccount ? 100 : lrec_ctr * 100 / (1 + reccount);
  auto device = app.scr.device();
  // The counter goes to the screen even while output is directed elsewhere, and the caller's
  // device is then put back.
  app.scr.set_device(screen::Screen::Device::screen);
  app.scr.say(lrow, lcol, number_pattern(pct, lpic), colours::nor(app));
  app.scr.set_device(device);
}

// The total is asked for again on each call.
void kr_pcnt1(App& app, long& lrec_ctr, double lrow, double lcol, const std::string& lpic) {
  kr_pcnt1(app, lrec_ctr, app.tables.reccount(), lrow, lcol, lpic);
}

}  // namespace krev::ui
