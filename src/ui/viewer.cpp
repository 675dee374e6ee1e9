/*
 * Shows text lines in a window of their own, either read-only with Find or in a small line editor.
 * text_lines turns file bytes into the lines that both take. Each of the two opens its window
 * through WindowScope, then loops: draw everything from the current position, read one key, change
 * the position or the text. The editor works on a copy and hands it back only when the changes are
 * kept; edit_text_file puts reading and writing a file around it.
 */
#include "ui/viewer.h"

#include <algorithm>
#include <cctype>

#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "ui/colours.h"
#include "ui/draw.h"

namespace krev::ui {

namespace {

const screen::Attr kBlackOnWhite{0, 7};
const screen::Attr kWhiteOnBlack{7, 0};

std::string lower_text(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// A window covering the main screen; closed with the scope.
class WindowScope {
 public:
  // The active window has to be noted before the new one is opened, because the destructor gives
  // control back to it. The destructor looks it up again first, since it may have been closed in
  // the meantime.
  WindowScope(App& app, const screen::WindowSpec& desc) : app_(app), was_(app.scr.active_window()) {
    id_ = app.scr.open_window(desc);
  }
  ~WindowScope() {
    app_.scr.close_window(id_);
    if (was_ != 0 && app_.scr.window(was_)) app_.scr.activate(was_);
  }

 private:
  App& app_;
  int id_;
  int was_;
};

// Reads a text on the first row of the active target after PROMPT; "" after Esc.
std::string read_line(App& app, const std::string& prompt, const std::string& initial, int width) {
  const int row = 0;
  std::string text = initial;
  for (;;) {
    app.scr.clear_rect(row, 0, row, app.scr.cols() - 1, kWhiteOnBlack);
    app.scr.say(row, 0, prompt, kWhiteOnBlack);
    std::string shown = text.substr(0, static_cast<size_t>(width));
    app.scr.say(row, static_cast<int>(prompt.size()), shown + std::string(width - shown.size(), ' '),
                kBlackOnWhite);
    app.scr.move_cursor(row, static_cast<int>(prompt.size() + shown.size()));
    app.scr.show_cursor(true);
    auto k = app.kb.read(0, false);
    app.scr.show_cursor(false);
    if (!k) continue;
    if (k->code == keys::kEsc) return "";
    if (k->code == keys::kEnter) return text;
    if (k->code == keys::kBackspace || k->code == 8) {
      if (!text.empty()) text.pop_back();
    } else if (k->code >= 32 && k->code <= 254 && k->code != 127 &&
               static_cast<int>(text.size()) < width) {
      text += static_cast<char>(k->code);
    }
  }
}

}  // namespace

std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> out;
  std::string cur;
  bool open = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\x1A') break;
    // The CR of a CR LF pair is skipped and the LF ends the line; a CR on its own ends the line
    // itself. "a\r\nb\rc" gives a, b and c.
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') continue;
      c = '\n';
    }
    if (c == '\n') {
      out.push_back(cur);
      cur.clear();
      open = false;
      continue;
    }
    cur += c;
    open = true;
  }
  // OPEN is set only while characters wait for their line end, so "a\r\n" gives one line and not a
  // second, empty one. Text in front of the end-of-file mark is kept this way too.
  if (open) out.push_back(cur);
  return out;
}

int view_text(App& app, const std::vector<std::string>& lines, const ViewerOptions& options) {
  ModuleScope scope(app, "kr_view");  // F1 here lists the viewer's keys
  screen::WindowSpec desc;
  desc.top = 0;
  desc.left = 0;
  desc.bottom = app.scr.main_rows() - 1;
  desc.right = app.scr.main_cols() - 1;
  desc.border = screen::Border::none;
  desc.attr = kBlackOnWhite;
  desc.font_scale_pct = std::clamp(options.font_scale_pct, 50, 400);
  WindowScope window(app, desc);
  const bool cursor = app.scr.cursor_shown();
  app.scr.show_cursor(false);

  const int rows = app.scr.rows(), cols = app.scr.cols();
  // Row 0 belongs to the title, so a page is one row less than the window, and at least 1 to keep
  // paging moving.
  const int page = std::max(1, rows - 1);
  const long count = static_cast<long>(lines.size());
  long top = 0;
  int left = 0;
  // -1 means that nothing has been found yet. The line, column and length are kept across keys, so
  // the hit stays highlighted while the text scrolls.
  long found_line = -1;
  size_t found_col = 0, found_len = 0;
  std::string last_find;
  std::string note;  // shown on the last row until the next key

  auto draw = [&] {
    app.scr.clear(kBlackOnWhite);
    app.scr.say(0, 0, options.title.substr(0, static_cast<size_t>(cols)), kBlackOnWhite);
    for (int r = 1; r < rows; ++r) {
      long i = top + r - 1;
      if (i >= count) break;
      const std::string& l = lines[static_cast<size_t>(i)];
      if (static_cast<int>(l.size()) > left) app.scr.say(r, 0, l.substr(static_cast<size_t>(left), cols), kBlackOnWhite);
      if (i == found_line && found_len > 0) {
        int c = static_cast<int>(found_col) - left;
        std::string hit = l.substr(found_col, found_len);
        // A hit that begins left of the visible columns loses its hidden part and is drawn from
        // column 0: found at column 5 with LEFT at 8, it drops its first three characters.
        if (c < 0) { hit = hit.substr(std::min<size_t>(hit.size(), static_cast<size_t>(-c))); c = 0; }
        if (c < cols) app.scr.say(r, c, hit, kWhiteOnBlack);
      }
    }
    // The note covers the title for one drawing only, as the loop empties it right after draw.
    if (!note.empty()) {
      app.scr.clear_rect(0, 0, 0, cols - 1, kWhiteOnBlack);
      app.scr.say(0, 0, note, kWhiteOnBlack);
    }
  };
  auto clamp_top = [&] {
    top = std::clamp(top, 0L, std::max(0L, count - page));
  };

  int result = keys::kEsc;
  for (;;) {
    draw();
    note.clear();
    auto k = app.kb.read(0, true);
    if (!k) continue;
    int code = k->code;
    if (code >= 'a' && code <= 'z') code -= 32;
    if (code == keys::kEsc) { result = keys::kEsc; break; }
    if (options.close_on_ctrl_x && code == keys::ctrl_letter('x')) { result = 'X'; break; }
    // Tested before the switch, so a closing letter wins over a viewer key: with F among them, F
    // would close the window and not search. The range check keeps codes of 256 and more from
    // being cut down to a letter by the cast.
    if (code > 0 && code < 256 && options.close_letters.find(static_cast<char>(code)) != std::string::npos) {
      result = code;
      break;
    }
    switch (code) {
      case keys::kUp: --top; break;
      case keys::kDown: ++top; break;
      case keys::kPgUp: top -= page; break;
      case keys::kPgDn: top += page; break;
      case keys::kHome: case keys::kCtrlPgUp: case keys::kCtrlHome: top = 0; left = 0; break;
      case keys::kEnd: case keys::kCtrlPgDn: case keys::kCtrlEnd: top = count; break;
      case keys::kLeft: left = std::max(0, left - 8); break;
      case keys::kRight: left += 8; break;
      case 'F': {
        std::string what = read_line(app, "Find: ", last_find, std::min(50, cols - 7));
        if (what.empty()) break;
        last_find = what;
        const std::string needle = lower_text(what);
        // The search resumes on the line after the last hit, or at the top line shown when there
        // is none. It tries COUNT lines, going round the end, so the last hit's own line comes up
        // again at the very end; further hits on the same line are not visited.
        long from = found_line >= 0 ? found_line + 1 : top;
        bool hit = false;
        for (long n = 0; n < count && !hit; ++n) {
          long i = (from + n) % count;
          size_t at = lower_text(lines[static_cast<size_t>(i)]).find(needle);
          if (at != std::string::npos) {
            hit = true;
            found_line = i;
            found_col = at;
            found_len = what.size();
            if (found_line < top || found_line >= top + page) top = found_line;
            if (static_cast<int>(at) < left || static_cast<int>(at + what.size()) > left + cols)
              left = std::max(0, static_cast<int>(at) - 8);
          }
        }
        if (!hit) {
          ring_bell(app);
          note = "Not found: " + what;
        }
        break;
      }
      default:
        break;
    }
    clamp_top();
  }
  app.scr.show_cursor(cursor);
  return result;
}

bool edit_lines(App& app, std::vector<std::string>& lines, const std::string& title, int rows,
                int cols, int font_scale_pct) {
  ModuleScope scope(app, "kr_view");  // F1 here lists the editor's keys
  screen::WindowSpec desc;
  const int pct = std::clamp(font_scale_pct, 50, 400);
  desc.top = 1;
  desc.left = 1;
  // ROWS and COLS count cells of the scaled font, while the window is placed in main-screen cells:
  // 40 rows at 200 percent take 20 screen rows, from 1 to 20.
  desc.bottom = 1 + std::max(1, rows * 100 / pct) - 1;
  desc.right = 1 + std::max(1, cols * 100 / pct) - 1;
  desc.font_scale_pct = pct;
  desc.attr = kBlackOnWhite;
  WindowScope window(app, desc);
  const bool cursor = app.scr.cursor_shown();

  std::vector<std::string> text = lines;
  // From here on TEXT holds at least one line and R is a valid index into it, which the reference
  // taken after each key needs. C may lie beyond the end of its line; the keys that change text
  // deal with that themselves.
  if (text.empty()) text.emplace_back();
  const int h = std::max(2, app.scr.rows()), w = std::max(1, app.scr.cols());
  const int page = h - 1;
  size_t r = 0, c = 0;
  long top = 0;
  int left = 0;
  bool changed = false;
  bool kept = false;

  for (;;) {
    // Keep the cursor in view.
    if (static_cast<long>(r) < top) top = static_cast<long>(r);
    if (static_cast<long>(r) >= top + page) top = static_cast<long>(r) - page + 1;
    if (static_cast<int>(c) < left) left = static_cast<int>(c);
    if (static_cast<int>(c) >= left + w) left = static_cast<int>(c) - w + 1;
    app.scr.clear(kBlackOnWhite);
    app.scr.say(0, 0, (title + "    ^W save  Esc abandon").substr(0, static_cast<size_t>(w)), kWhiteOnBlack);
    for (int i = 1; i < h; ++i) {
      long n = top + i - 1;
      if (n >= static_cast<long>(text.size())) break;
      const std::string& l = text[static_cast<size_t>(n)];
      if (static_cast<int>(l.size()) > left) app.scr.say(i, 0, l.substr(static_cast<size_t>(left), w), kBlackOnWhite);
    }
    app.scr.move_cursor(static_cast<int>(static_cast<long>(r) - top + 1), static_cast<int>(c) - left);
    app.scr.show_cursor(true);
    auto k = app.kb.read(0, true);
    if (!k) continue;
    const int code = k->code;
    std::string& line = text[r];
    if (code == keys::ctrl_letter('w') || code == keys::kCtrlEnd) { kept = true; break; }
    // Anything but Y, a read without a key included, goes back to editing. CHANGED is never reset,
    // so the question comes even when the edits were undone by hand.
    if (code == keys::kEsc) {
      if (!changed) break;
      app.scr.clear_rect(h - 1, 0, h - 1, w - 1, kWhiteOnBlack);
      app.scr.say(h - 1, 0, "Abandon your changes?  Y/N", kWhiteOnBlack);
      auto a = app.kb.read(0, false);
      if (a && (a->code == 'Y' || a->code == 'y')) break;
      continue;
    }
    switch (code) {
      case keys::kUp: if (r > 0) --r; break;
      case keys::kDown: if (r + 1 < text.size()) ++r; break;
      // R is unsigned, so it is compared before the page is taken off; subtracting first would
      // wrap round near the top.
      case keys::kPgUp: r = r > static_cast<size_t>(page) ? r - page : 0; break;
      case keys::kPgDn: r = std::min(text.size() - 1, r + page); break;
      case keys::kLeft: if (c > 0) --c; else if (r > 0) { --r; c = text[r].size(); } break;
      case keys::kRight: ++c; break;
      case keys::kHome: c = 0; break;
      case keys::kEnd: c = line.size(); break;
      case keys::kIns: app.kb.toggle_insert(); break;
      case keys::kEnter: {
        if (c > line.size()) c = line.size();
        // The tail is copied and the line cut before the insert, because inserting may move the
        // strings and leave LINE dangling.
        std::string rest = line.substr(c);
        line.resize(c);
        text.insert(text.begin() + static_cast<long>(r) + 1, rest);
        ++r;
        c = 0;
        changed = true;
        break;
      }
      case keys::kBackspace: case 8:
        if (c > line.size()) c = line.size();
        if (c > 0) { line.erase(c - 1, 1); --c; changed = true; }
        else if (r > 0) {
          // The column is taken before the lines are joined, so the cursor lands on the seam
          // between them.
          c = text[r - 1].size();
          text[r - 1] += line;
          text.erase(text.begin() + static_cast<long>(r));
          --r;
          changed = true;
        }
        break;
      case keys::kDel:
        if (c < line.size()) { line.erase(c, 1); changed = true; }
        else if (r + 1 < text.size()) {
          // With the cursor beyond the end, blanks fill the gap first and the next line is joined
          // at the cursor's column.
          line.resize(c, ' ');
          line += text[r + 1];
          text.erase(text.begin() + static_cast<long>(r) + 1);
          changed = true;
        }
        break;
      case keys::ctrl_letter('y'): case keys::ctrl('y'):
        // The only line left is emptied and not erased, so that TEXT never becomes empty.
        if (text.size() > 1) text.erase(text.begin() + static_cast<long>(r));
        else text[0].clear();
        if (r >= text.size()) r = text.size() - 1;
        c = 0;
        changed = true;
        break;
      default:
        if (code >= 32 && code <= 254 && code != 127) {
          // Typing beyond the end fills the gap with blanks. Overwriting replaces a character only
          // inside the line; at its end the character is added in either mode.
          if (c > line.size()) line.resize(c, ' ');
          if (!app.kb.insert_mode() && c < line.size()) line[c] = static_cast<char>(code);
          else line.insert(c, 1, static_cast<char>(code));
          ++c;
          changed = true;
        }
        break;
    }
  }
  app.scr.show_cursor(cursor);
  // Empty lines at the end go first and blanks at line ends after that, so a last line of blanks
  // stays as an empty line.
  if (kept) {
    while (text.size() > 1 && text.back().empty()) text.pop_back();
    for (auto& l : text)
      while (!l.empty() && l.back() == ' ') l.pop_back();
    lines = text;
  }
  return kept;
}

bool edit_text_file(App& app, const std::filesystem::path& path, const std::string& title,
                    int rows, int cols, int font_scale_pct) {
  std::vector<std::string> lines;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) lines = text_lines(os::read_file(path));
  // The editor types over nothing: insert mode is its natural way of working.
  const bool ins = app.kb.insert_mode();
  if (!ins) app.kb.toggle_insert();
  bool kept = edit_lines(app, lines, title, rows, cols, font_scale_pct);
  // Ins may have been pressed while editing, so the mode is compared with the one noted before and
  // not simply toggled back.
  if (app.kb.insert_mode() != ins) app.kb.toggle_insert();
  if (!kept) return false;
  std::string out;
  for (const auto& l : lines) out += l + "\r\n";
  os::write_atomic(path, out);
  return true;
}

}  // namespace krev::ui
