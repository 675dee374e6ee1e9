// Print files, their preview and printing. A report never goes straight to a printer:
//   1. kr_pr1(app, font, title) starts the print file <m_pr_file>.prn in the current folder,
//      registers it in the catalogue and sets the page length m_pr_lns;
//   2. the report writes its lines with pr_say at rows and columns, counting them itself; a
//      write at a row above the last one written ends the page with a form feed;
//   3. kr_pr2(app) closes the file, previews it in the viewer and prints it on the printer the
//      user chooses: a CUPS destination of the machine or "PDF file", which writes the job as a
//      PDF into the current folder and registers it in the catalogue.
//
// A print file is text in code page 437, one line per report line ended by CR LF, with a form
// feed as the last character of the last line of every page but the last.
#pragma once
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/print/paper.h"
#include "ui/app.h"

namespace krev::output {

namespace fs = std::filesystem;

// The print file being written, from kr_pr1 until kr_pr2 (app.print_job).
struct PrintJob {
  fs::path path;
  std::ofstream out;
  std::string line;  // the line of ROW, not yet written
  int row = 0;
  // Writes TEXT from (ROW, COL) of the page: a row above the current one ends the page with a
  // form feed and starts the next from row 0; rows below it are reached with line ends; a column
  // past the line's end is reached with blanks, an earlier one writes over the line. Throws
  // os::FileError when the file cannot be written (a full disk).
  void say(int row, int col, const std::string& text);
  void close();  // writes the pending line and closes the file
};

// The fifteen screen glyphs that m_pr_grf replaces when printing, in order, and the folder
// open's value of m_pr_grf (the same glyphs).
inline constexpr const char* kScreenGlyphs = "\xC4\xB3\xDA\xC2\xBF\xC3\xC5\xB4\xC0\xC1\xD9\xAE\x55\xEF\xAF";

// A line as it is printed: right-trimmed, each of the screen glyphs replaced by the character of
// the same place in GRF (a GRF of another length replaces nothing), "{" and "}" as "(" and ")".
std::string printer_text(const std::string& line, const std::string& grf);

// Whether a line belongs to a box: its first non-blank character is one of the bytes C4 B3 C0
// C3 DC DB, or its last one of C4 B3 D9 B4 DC DB.
bool is_box_line(const std::string& line);

// The pagination of a document of lines (the name FILE_NAME gives its heading) for N lines a
// page: the first page takes N - 6 lines, every later one a heading, a blank line and N - 8
// lines; a break that would start a page inside a box moves up to the box's first line (back to
// the full share when the box fills the page); at each break a form-feed line, the heading (the
// name from its "kr_" in lower case without extension, "  Page " and the number from 2,
// right-aligned in 76 columns) and a blank line are inserted.
std::vector<std::string> paginate_document(const std::vector<std::string>& lines, int n,
                                           const std::string& file_name);

// The paper of the "PDF file" printer and of a machine without a default printer: the system's
// paper setting (/etc/papersize) when it names letter, legal or executive paper, else A4.
print::Paper local_paper();

// The page length for PAPER and a font of SIZE_PT points, as m_pr_lns holds it.
int page_length(print::Paper paper, double size_pt);

// The printer choice's name for the PDF file printer.
inline constexpr const char* kPdfPrinter = "PDF file";

// Writes TEXT from (ROW, COL): into the print file while one is open, else on the screen in the
// normal colour.
void pr_say(ui::App& app, double row, double col, const std::string& text);
bool printing(const ui::App& app);

// The print file being written (kr_pr1 until kr_pr2); null while output goes to the screen.
std::shared_ptr<PrintJob> print_job(const ui::App& app);

// Ends the print file being written, if any: a started page is fed out, so that the next report
// begins on a fresh one, and the file is closed; a file that cannot be written stays as far as
// it was written. Output goes back to the screen. The error window's Go-to-MainMenu calls it.
void end_print_file(ui::App& app);

// Starts a print file. LFONT "N" or "n" chooses the normal print font, anything else the small
// one ("C"); LTITLE is trimmed, an empty one becomes "Unknown print file". Sets m_pr_lns from the
// default printer's paper (local_paper() without one) and the font's size, forms m_pr_file (eight
// digits and capitals from the clock, never the name of a file of the folder), opens
// <m_pr_file>.prn, registers it in the catalogue (held when the title begins with "OLDs"), sends
// output to it and writes every setting to the folder's krev70a.mem. The selected work area stays.
void kr_pr1(ui::App& app, const std::string& lfont = "C", const std::string& ltitle = "");

// Previews and prints a catalogued file of the current folder (or of the home folder, where
// bare names are also found). LFILE is a name with extension ("" for m_pr_file); without a file
// of exactly that name ".prn" is added. LSHOW "N" or "n" skips the viewer. Without a catalogue
// row of that folder and name one bell rings and nothing more happens. Otherwise the viewer
// shows it (unless skipped); Esc there ends without printing; else the printer choice opens, and
// the file is printed on the printer chosen in the row's font (documents paginated, every line
// through printer_text). Afterwards output is back on the screen, the current folder and the
// selected work area are as before, every setting is written to krev70a.mem and the Escape
// interrupt is as it was.
void kr_pr2(ui::App& app, const std::string& lfile = "", const std::string& lshow = "");

// The same for the file FILE (name and extension) of FOLDER, as file browsing asks for it.
void preview_and_print(ui::App& app, const fs::path& folder, const std::string& file,
                       bool show_viewer = true);

// TEXT of the file FILE as previews and prints may show it: the website's subscribers file
// (krevK2W1.txt, comma-delimited) with the bank account and card numbers of its columns 29 and 32
// shown by their last four characters only, the others as "*"; every other file unchanged.
std::string shown_text(const std::string& file, const std::string& text);

// The printer choice: the machine's CUPS destinations and "PDF file", the default printer
// highlighted first ("PDF file" when there is none); when no print server answers it offers the
// PDF file alone and says why. Up and Down move, Enter chooses, Esc cancels (nullopt).
std::optional<std::string> choose_printer(ui::App& app);

}  // namespace krev::output
