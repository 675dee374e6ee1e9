// The full-window read-only text viewer with Find, which previews print files and shows the
// catalogue's documents, and the small text editor of file browsing. Both work on code page 437
// lines in a window of their own (a window in a smaller font is a grid with more cells).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/screen/screen.h"
#include "ui/app.h"

namespace krev::ui {

// The lines of TEXT: split at LF (a CR before it, or a lone CR, is dropped); an end-of-file mark
// (byte 26) ends the text; a last line without its line end still counts.
std::vector<std::string> text_lines(std::string_view text);

struct ViewerOptions {
  std::string title;            // row 0 of the window
  int font_scale_pct = 100;     // cells per screen area, as WindowSpec has it
  std::string close_letters;    // letters that close the viewer besides Esc (upper case)
  bool close_on_ctrl_x = false; // Ctrl+X closes it too (reported as 'X')
};

// Shows LINES read-only in a window covering the main screen, black on white, without border:
// the title on row 0, the text below it. Up/Down scroll a line, PgUp/PgDn a page, Home/End
// (and Ctrl+PgUp/Ctrl+PgDn) go to the top and the bottom, Left/Right scroll sideways by 8
// columns. F asks for a text on the title row ("Find: ") and shows the next line that holds it
// (any case; from the line after the last one found, going round to the top), the text
// highlighted; a text not found rings the bell and says "Not found". Returns the key that closed
// it: a letter of CLOSE_LETTERS (upper case), or keys::kEsc. The window is closed before it
// returns and the key bindings are left as they were.
int view_text(App& app, const std::vector<std::string>& lines, const ViewerOptions& options);

// Edits LINES in a window with ROWS x COLS cells at (1, 1) of the main screen in FONT_SCALE_PCT,
// black on white, titled TITLE. Typing inserts (Ins toggles overwriting), Enter splits the line,
// Backspace and Del join lines at their ends, Ctrl+Y removes the line, the arrows, Home, End,
// PgUp and PgDn move. Ctrl+W or Ctrl+End keeps the changes and leaves (true); Esc leaves without
// them (false), asking "Abandon your changes?  Y/N" first when anything was changed.
bool edit_lines(App& app, std::vector<std::string>& lines, const std::string& title, int rows,
                int cols, int font_scale_pct);

// Edits the text file PATH (code page 437) as edit_lines does and, when the changes are kept,
// writes it anew with CR LF line ends in one step. A file that does not exist starts empty.
// Answers whether it was written; throws os::FileError when it cannot be read or written.
bool edit_text_file(App& app, const std::filesystem::path& path, const std::string& title,
                    int rows, int cols, int font_scale_pct);

}  // namespace krev::ui
