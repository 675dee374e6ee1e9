/*
 * Turns program output into print files, and print files into paper or PDF. kr_pr1 creates a file,
 * enters it in the catalogue and keeps the open job in app.slots; while it is there pr_say sends
 * text to the job, and otherwise to the screen. kr_pr2 finds a file by name and gives it to
 * preview_and_print, which closes a job still open, shows the text in the viewer and asks for a
 * printer. print_lines then paginates documents, translates the line-drawing characters and
 * renders a PDF. Page length follows from paper and font size, so both are settled before the text
 * is broken into pages.
 */
#include "output/print_files.h"
#include "platform/value/text.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>

#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/print/pdf_job.h"
#include "platform/print/printers.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "platform/settings/mem_file.h"
#include "platform/settings/settings_base.h"
#include "output/catalogue.h"
#include "ui/colours.h"
#include "ui/draw.h"
#include "ui/menu.h"
#include "ui/viewer.h"

namespace krev::output {

namespace {

// The font of a catalogue font letter: normal (m_font 4-6) for "N", small (7-9) otherwise.
struct PrintFont {
  std::string face;
  double size = 9;
};

// Reads the face from element base of m_font and the size from base + 2, so "C" uses elements 7
// and 9. A size that is missing or not positive becomes 9 for "N" and 8 otherwise; the result is
// therefore always positive and can be divided by.
PrintFont print_font(const ui::App& app, const std::string& letter) {
  const int base = letter == "N" ? 4 : 7;
  PrintFont f;
  const Value& face = app.vars.elem("m_font", base);
  const Value& size = app.vars.elem("m_font", base + 2);
  f.face = face.is_text() ? trim(face.text()) : "";
  f.size = size.is_number() && size.number() > 0 ? size.number() : (base == 4 ? 9 : 8);
  return f;
}

double screen_font_size(const ui::App& app) {
  const Value& v = app.vars.elem("m_font", 3);
  return v.is_number() && v.number() > 0 ? v.number() : 12;
}

// The paper of PRINTER, or the local paper for the PDF file printer and when it cannot be asked.
print::Paper paper_of(const std::optional<std::string>& printer) {
  if (!printer || *printer == kPdfPrinter) return local_paper();
  try {
    return print::printer_paper(*printer);
  } catch (const print::PrintError&) {
    return local_paper();
  }
}

// Every setting in memory into the folder's settings file (not in the home folder).
void write_folder_settings(ui::App& app) {
  if (app.in_home_folder()) return;
  mem_save(app.cwd / "krev70a.mem", app.vars, "m_*");
  // What the file holds now is this copy's own: a later settings save merges against it.
  if (auto base = app.slots.get<SettingsBase>()) {
    // The remembered copy takes the same m_* names that mem_save was given, so the base describes
    // the file just written and not the other variables in memory.
    Vars written;
    for (const auto& [k, v] : app.vars.all())
      if (Vars::matches(k, "m_*")) written.set(k, v);
    base->remember(app.cwd / "krev70a.mem", written);
  }
}

// Eight digits and capitals from the clock, not the stem of any file of DIR.
std::string unique_print_name(const fs::path& dir) {
  using namespace std::chrono;
  // The low eight base-36 digits of the microsecond clock come round again after 36^8
  // microseconds, about 32 days, so the clock alone does not make a name unique and the folder is
  // searched too.
  uint64_t n = static_cast<uint64_t>(
      duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
  static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (;;) {
    std::string s;
    uint64_t v = n;
    for (int i = 0; i < 8; ++i) {
      s.insert(s.begin(), digits[v % 36]);
      v /= 36;
    }
    bool taken = false;
    std::error_code ec;
    // Stems are compared without extension or case: an existing ab12cd34.pdf also rules out
    // AB12CD34 for a new .prn. A folder that cannot be listed ends the search with the name taken
    // as free.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end && !taken; it.increment(ec))
      taken = equals_ascii_nocase(it->path().stem().string(), s);
    if (!taken) return s;
    ++n;
  }
}

// The catalogue row of FOLDER's file NAME.EXT: its font letter and description, or nullopt.
struct RowInfo {
  std::string font;
  std::string desc;
  std::string fname;
};

// Walks the catalogue from the first row and takes the first unmarked one that fits. FDIR must
// come in lower case, as only the row's side is lowered here; the file name is compared without
// case. A font letter other than "N" is returned as "C".
std::optional<RowInfo> find_row(ui::App& app, const std::string& fdir, const std::string& file) {
  CatalogueScope scope(app);
  table::Table& t = scope.table();
  const long was = t.recno();
  const bool was_eof = t.eof();
  std::optional<RowInfo> found;
  for (uint32_t r = 1; r <= t.reccount() && !found; ++r) {
    t.go_to(r);
    if (t.deleted()) continue;
    if (ascii_lower(trim(t.get("fdir").text())) != fdir) continue;
    std::string name = trim(t.get("fname").text());
    std::string ext = trim(t.get("fext").text());
    std::string full = ext.empty() ? name : name + "." + ext;
    if (equals_ascii_nocase(full, file))
      found = RowInfo{trim(t.get("ffont").text()) == "N" ? "N" : "C", rtrim(t.get("fdesc").text()), name};
  }
  // A caller that already had the catalogue open gets its position back. Past the end there is no
  // row to go to, so that state is restored separately.
  if (!scope.opened_here()) {
    if (was_eof) t.go_past_end();
    else t.go_to(static_cast<uint32_t>(was));
  }
  return found;
}

// The folder's FDIR as the catalogue writes it.
std::string fdir_of(const ui::App& app, const fs::path& folder) {
  // Both paths are resolved first, so a link or a dotted path to the home folder still gives the
  // home form. Any other folder, such as Parvane, gives \krev02\parvane\.
  std::error_code ec;
  if (fs::weakly_canonical(folder, ec) == fs::weakly_canonical(app.home, ec)) return "\\krev02\\";
  return "\\krev02\\" + ascii_lower(folder.filename().string()) + "\\";
}

// The text the viewer shows: form feeds as four line ends.
std::vector<std::string> preview_lines(const std::string& data) {
  std::string t;
  t.reserve(data.size() + 64);
  for (char c : data) {
    if (c == '\x0C') t += "\r\n\r\n\r\n\r\n";
    else t += c;
  }
  return ui::text_lines(t);
}

// The job as the PDF renderer takes it: each line through printer_text; a line whose last
// non-blank character is a form feed ends its page.
std::string job_text(const std::vector<std::string>& lines, const std::string& grf) {
  // The form feed comes off before printer_text trims and translates the line, and goes back
  // before the line end: "Total\f" becomes "Total\f\n", so the page ends after its text.
  std::string out;
  for (const auto& raw : lines) {
    std::string l = rtrim(raw);
    bool ff = !l.empty() && l.back() == '\x0C';
    if (ff) l.pop_back();
    out += printer_text(l, grf);
    out += ff ? "\x0C\n" : "\n";
  }
  return out;
}

// Writes the PDF into the current folder even when the file lies in the home folder. Errors are
// not caught here; preview_and_print turns them into messages.
void print_lines(ui::App& app, const fs::path& folder, const std::string& file, const RowInfo& row,
                 const std::string& printer) {
  PrintFont font = print_font(app, row.font);
  print::Paper paper = paper_of(printer);
  const int n = page_length(paper, font.size);
  app.vars.set("m_pr_lns", Value(n));

  // The text goes through shown_text as it does for the viewer, so what is masked on the screen is
  // masked on paper too.
  std::vector<std::string> lines = ui::text_lines(shown_text(file, os::read_file(folder / file)));
  if (is_document_name(file)) lines = paginate_document(lines, n, file);
  // Without a text in m_pr_grf the glyph list is mapped onto itself, which leaves the characters
  // as they are.
  const Value& g = app.vars.get("m_pr_grf");
  const std::string text = job_text(lines, g.is_text() ? g.text() : std::string(kScreenGlyphs));

  print::PdfOptions opt;
  opt.face = font.face.empty() ? print::kDefaultFace : font.face;
  opt.size_pt = font.size;
  opt.paper = paper;
  opt.title = row.desc.empty() ? file : row.desc;

  const std::string stem = fs::path(file).stem().string();
  if (printer == kPdfPrinter) {
    const std::string pdf_name = stem + ".pdf";
    print::render_pdf(text, app.cwd / pdf_name, opt);
    register_file(app, stem, "pdf", row.desc.empty() ? file : row.desc, row.font, false);
    ui::kr_pop_m(app, "Printed to the PDF file " + pdf_name + " in this folder.");
    return;
  }
  const fs::path tmp = app.cwd / (unique_print_name(app.cwd) + ".pdf");
  // Declared before rendering, so the temporary PDF is removed even when render_pdf or print_pdf
  // throws. It is gone when this function returns, so print_pdf must have finished with the file
  // by then.
  struct Remove {
    fs::path p;
    ~Remove() {
      std::error_code ec;
      fs::remove(p, ec);
    }
  } remove{tmp};
  print::render_pdf(text, tmp, opt);
  print::print_pdf(printer, tmp, opt.title);
}

}  // namespace

// Builds the file strictly downwards, with the current row held in line. A row above the current
// one starts a new page: after row 10, say(2, 5, "AB") ends the line with a form feed, writes two
// line ends and leaves five blanks and AB in line. Text for the same row is laid over what is
// there.
void PrintJob::say(int r, int col, const std::string& text) {
  if (r < row) {
    out << line << "\x0C\r\n";
    line.clear();
    row = 0;
  }
  while (row < r) {
    out << line << "\r\n";
    line.clear();
    ++row;
  }
  // A negative column is moved to 0, as the size arithmetic below would turn it into a huge
  // length.
  col = std::max(col, 0);
  if (static_cast<int>(line.size()) < col) line.resize(static_cast<size_t>(col), ' ');
  if (line.size() < col + text.size()) line.resize(col + text.size(), ' ');
  line.replace(static_cast<size_t>(col), text.size(), text);
  // The stream is buffered, so a full disk may show only at a later call or in close.
  if (!out) throw os::FileError("The print file " + path.string() + " cannot be written (is the disk full?).");
}

// The last row exists only in memory until this call. A second call does nothing, and the check
// after closing catches a failure while the buffer is written out.
void PrintJob::close() {
  if (!out.is_open()) return;
  if (!line.empty()) out << line << "\r\n";
  line.clear();
  out.close();
  if (out.fail()) throw os::FileError("The print file " + path.string() + " cannot be written (is the disk full?).");
}

// Replaces each screen glyph by the character at the same position in GRF. This needs two lists of
// equal length; with any other length the glyphs stay. Braces become parentheses in either case,
// so "{x}" gives "(x)".
std::string printer_text(const std::string& line, const std::string& grf) {
  std::string out = rtrim(line);
  const std::string glyphs = kScreenGlyphs;
  const bool table = grf.size() == glyphs.size();
  for (auto& c : out) {
    if (c == '{') c = '(';
    else if (c == '}') c = ')';
    else if (table) {
      size_t at = glyphs.find(c);
      if (at != std::string::npos) c = grf[at];
    }
  }
  return out;
}

// One matching end is enough, the first or the last non-blank character, so a box with text beside
// it still counts. A blank line does not. paginate_document uses this to keep boxes together.
bool is_box_line(const std::string& line) {
  size_t a = line.find_first_not_of(' ');
  if (a == std::string::npos) return false;
  size_t b = line.find_last_not_of(' ');
  const std::string first = "\xC4\xB3\xC0\xC3\xDC\xDB", last = "\xC4\xB3\xD9\xB4\xDC\xDB";
  return first.find(line[a]) != std::string::npos || last.find(line[b]) != std::string::npos;
}

std::vector<std::string> paginate_document(const std::vector<std::string>& lines, int n,
                                           const std::string& file_name) {
  std::vector<std::string> out = lines;
  std::string name = ascii_lower(fs::path(file_name).stem().string());
  size_t kr = name.find("kr_");
  name = kr == std::string::npos ? "" : name.substr(kr);
  const long first_share = std::max(1, n - 6);
  // The lower limits keep the loop moving when n is very small: a later page then still takes the
  // blank line and one line of text.
  const long later_share = std::max(2, n - 7);  // the blank line and n - 8 lines
  long start = 0, share = first_share;
  int page = 1;
  for (;;) {
    long brk = start + share;
    if (brk >= static_cast<long>(out.size())) break;
    long b = brk;
    while (b > start && is_box_line(out[static_cast<size_t>(b)])) --b;
    // The step back has reached the start of the page, so the box is longer than the page and is
    // cut at the full share. Breaking at start would add lines faster than the loop passes them,
    // and it would never end.
    if (b == start) b = brk;
    ++page;
    std::string heading = name + "  Page " + std::to_string(page);
    // Headings end at column 76. The name starts at "kr_", giving for example "kr_usr8a  Page 2";
    // a file name without it leaves only the page number.
    if (heading.size() < 76) heading = std::string(76 - heading.size(), ' ') + heading;
    out.insert(out.begin() + b, {"\x0C", heading, ""});
    start = b + 2;
    share = later_share;
  }
  return out;
}

// Reads the first word of /etc/papersize. The listed North American sizes all count as letter; a
// missing or empty file, or any other word, gives A4.
print::Paper local_paper() {
  std::ifstream in("/etc/papersize");
  std::string word;
  if (in >> word) {
    word = ascii_lower(word);
    if (word == "letter" || word == "legal" || word == "executive" || word == "tabloid")
      return print::Paper::letter;
  }
  return print::Paper::a4;
}

int page_length(print::Paper paper, double size_pt) {
  return print::lines_per_page(paper, size_pt > 0 ? size_pt : 9);
}

std::shared_ptr<PrintJob> print_job(const ui::App& app) { return app.slots.get<PrintJob>(); }

bool printing(const ui::App& app) { return print_job(app) != nullptr; }

// The slot is emptied first, so a failed close cannot leave a dead job current. The last page gets
// its form feed only if something was printed; an unused job leaves an empty file.
void end_print_file(ui::App& app) {
  if (auto job = print_job(app)) {
    app.slots.set<PrintJob>(nullptr);
    try {
      if (job->row > 0 || !job->line.empty()) job->line += '\x0C';
      job->close();
    } catch (const std::exception&) {
      // The print file stays as far as it was written.
    }
  }
}

// A print file has whole rows and columns, so fractions are cut off there (3.9 becomes 3); the
// screen receives the values as they are.
void pr_say(ui::App& app, double row, double col, const std::string& text) {
  if (print_job(app)) {
    print_job(app)->say(static_cast<int>(row), static_cast<int>(col), text);
    return;
  }
  app.scr.say(row, col, text, ui::colours::nor(app));
}

// Starts a new print file, closing one that is still open. m_pr_lns is worked out for the default
// printer, so that the report can break its pages; print_lines sets it again for the printer
// chosen later.
void kr_pr1(ui::App& app, const std::string& lfont, const std::string& ltitle) {
  const std::string font = (lfont == "N" || lfont == "n") ? "N" : "C";
  std::string title = trim(ltitle);
  if (title.empty()) title = "Unknown print file";
  if (print_job(app)) print_job(app)->close();
  app.slots.set<PrintJob>(nullptr);

  app.vars.set("m_pr_lns", Value(page_length(paper_of(print::default_printer()),
                                              print_font(app, font).size)));
  const std::string name = unique_print_name(app.cwd);
  // Stored without ".prn"; kr_pr2 adds the extension when the bare name is not found.
  app.vars.set("m_pr_file", Value(name));

  auto job = std::make_shared<PrintJob>();
  job->path = app.cwd / (name + ".prn");
  // Claims the name on disk before the truncating open, so a file created by someone else since
  // the name was chosen is not overwritten.
  if (!os::create_exclusive(job->path, ""))
    throw os::FileError("The print file " + job->path.string() + " exists already.");
  job->out.open(job->path, std::ios::binary | std::ios::trunc);
  if (!job->out) throw os::FileError("The print file " + job->path.string() + " cannot be written.");
  register_file(app, name, "prn", title, font, title.rfind("OLDs", 0) == 0);
  // The job becomes current only after the file is open and registered; an error before this
  // leaves no job behind. The settings are saved last, so they include the new m_pr_lns and
  // m_pr_file.
  app.slots.set(job);
  app.scr.set_device(screen::Screen::Device::print);
  write_folder_settings(app);
}

// Reads the one named file as comma-separated records and stars out fields 29 and 32 except for
// their last four characters: 1234567890 becomes ******7890. The length of the text does not
// change, and other files come back untouched.
std::string shown_text(const std::string& file, const std::string& text) {
  if (ascii_lower(file) != "krevk2w1.txt") return text;
  std::string out = text;
  size_t field = 1;
  bool quoted = false;
  size_t start = 0;  // where the current field's value begins
  auto mask = [&](size_t from, size_t to) {
    if (field != 29 && field != 32) return;
    // Trailing blanks are not counted, so the four characters kept are the end of the value
    // itself: "123456  " becomes "**3456  ".
    size_t end = to;
    while (end > from && out[end - 1] == ' ') --end;
    for (size_t i = from; i + 4 < end; ++i) out[i] = '*';
  };
  // Runs one step past the end and treats it as a line end, so a last field without one is masked
  // as well.
  for (size_t i = 0; i <= out.size(); ++i) {
    const char c = i < out.size() ? out[i] : '\n';
    if (quoted) {
      // A doubled quote inside a quoted field is text and is skipped as a pair. Commas within
      // quotes do not advance the field count.
      if (c == '"' && i + 1 < out.size() && out[i + 1] == '"') ++i;
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') {
      quoted = true;
      if (i == start) start = i + 1;
    } else if (c == ',' || c == '\n' || c == '\r') {
      size_t to = i;
      if (to > start && out[to - 1] == '"') --to;
      mask(start, to);
      if (c == ',') ++field;
      else field = 1;
      // For a CR LF pair the CR closes the record and the LF closes an empty field 1, so the count
      // still starts at 1 on the next line.
      start = i + 1;
    }
  }
  return out;
}

void preview_and_print(ui::App& app, const fs::path& folder, const std::string& file, bool show_viewer) {
  // The print file is closed and output goes back to the screen.
  if (print_job(app)) {
    // The slot and the screen device are reset before closing, so messages reach the screen even
    // if close throws.
    auto job = print_job(app);
    app.slots.set<PrintJob>(nullptr);
    app.scr.set_device(screen::Screen::Device::screen);
    job->close();
  }
  app.scr.set_device(screen::Screen::Device::screen);

  const fs::path cwd = app.cwd;
  const int area = app.tables.selected();
  // The row supplies the font letter and the title, so a file that is not in the catalogue is
  // neither shown nor printed.
  auto row = find_row(app, fdir_of(app, folder), file);
  if (!row) {
    ui::kr_beep(app, 1);
    return;
  }
  keys::EscapeOff escape_off(app.kb);
  // Puts the folder and the work area back on every way out from here, including the early return
  // and exceptions.
  struct PutBack {
    ui::App& app;
    fs::path cwd;
    int area;
    ~PutBack() {
      app.cwd = cwd;
      app.tables.select(area);
    }
  } put_back{app, cwd, area};

  int last = 0;
  if (show_viewer) {
    std::string data;
    try {
      data = shown_text(file, os::read_file(folder / file));
    } catch (const os::FileError&) {
      ui::kr_pop_e(app, "The file " + file + " cannot be read.");
      return;
    }
    ui::ViewerOptions opt;
    opt.title = "     e<X>it/<P>rint    <Esc>ape    <F>ind";
    // Scales the screen font against the print font: 12 on the screen and 8 in print give 150
    // percent.
    opt.font_scale_pct = static_cast<int>(
        std::lround(100.0 * screen_font_size(app) / print_font(app, row->font).size));
    opt.close_letters = "XP";
    opt.close_on_ctrl_x = true;
    last = ui::view_text(app, preview_lines(data), opt);
  }
  // Esc in the viewer skips printing; the other closing keys go on to the printer list. Without
  // the viewer last stays 0 and the list comes up at once.
  if (last != keys::kEsc) {
    auto printer = choose_printer(app);
    if (printer) {
      try {
        print_lines(app, folder, file, *row, *printer);
      } catch (const print::PrintError& e) {
        ui::kr_pop_e(app, e.what());
      } catch (const os::FileError& e) {
        ui::kr_pop_e(app, e.what());
      } catch (const table::TableError& e) {
        ui::kr_pop_e(app, e.what());
      }
    }
  }
  // write_folder_settings writes into app.cwd, so the folder must be back before the call;
  // put_back would restore it too late.
  app.cwd = cwd;
  write_folder_settings(app);
}

// An empty name means the latest print file, from m_pr_file. The name is tried as given and then
// with ".prn", each time in the current folder before the home folder; a name containing a path is
// not looked for.
void kr_pr2(ui::App& app, const std::string& lfile, const std::string& lshow) {
  std::string file = trim(lfile);
  if (file.empty()) file = trim(app.vars.text("m_pr_file"));
  // Bare names are found in the current folder, then in the home folder.
  auto locate = [&](const std::string& f) -> std::optional<fs::path> {
    if (f.empty() || f.find_first_of("\\/") != std::string::npos) return std::nullopt;
    if (auto p = os::find_nocase(app.cwd, f)) return p->parent_path();
    if (auto p = os::find_nocase(app.home, f)) return p->parent_path();
    return std::nullopt;
  };
  auto folder = locate(file);
  if (!folder) {
    file += ".prn";
    folder = locate(file);
  }
  if (!folder) {
    if (print_job(app)) {
      auto job = print_job(app);
      app.slots.set<PrintJob>(nullptr);
      job->close();
    }
    app.scr.set_device(screen::Screen::Device::screen);
    // A catalogued file that is gone is said so; any other name rings once.
    const std::string bare = file.substr(0, file.size() - 4);
    if (find_row(app, catalogue_folder(app), bare) || find_row(app, catalogue_folder(app), file))
      ui::kr_pop_e(app, "The file " + (os::find_nocase(app.cwd, bare) ? file : bare) + " is not there any more.");
    else
      ui::kr_beep(app, 1);
    return;
  }
  // Takes the spelling found on disk, since the file is opened by exact name and the PDF is named
  // after it.
  if (auto actual = os::find_nocase(*folder, file)) file = actual->filename().string();
  preview_and_print(app, *folder, file, !(lshow == "N" || lshow == "n"));
}

// Returns the chosen name, or nothing after Esc. names and shown run in step, so pick indexes
// both, and the PDF entry at the end keeps the list from being empty.
std::optional<std::string> choose_printer(ui::App& app) {
  print::PrinterList list = print::list_printers();
  std::vector<std::string> names, shown;
  size_t pick = 0;
  for (const auto& p : list.printers) {
    if (p.is_default) pick = names.size();
    names.push_back(p.name);
    shown.push_back(p.description.empty() ? p.name : p.name + "  (" + p.description + ")");
  }
  // With no default printer the highlight starts on the PDF entry, whose index is the size of
  // names just before it is added.
  if (list.printers.empty() || std::none_of(list.printers.begin(), list.printers.end(),
                                            [](const print::Printer& p) { return p.is_default; }))
    pick = names.size();
  names.push_back(kPdfPrinter);
  shown.push_back(std::string(kPdfPrinter) + "  (written into this folder)");

  const int visible = std::min<int>(static_cast<int>(names.size()), 12);
  // Inside the border there is room for the list, a blank row and the key line; a reason from the
  // printer list takes two rows more.
  const screen::WindowSpec desc = screen::WindowSpec::at(5, 12, 5 + visible + (list.reason.empty() ? 3 : 5), 67)
      .with_title(" Print to ")
      .with_border(screen::Border::double_)
      .with_shadow()
      .with_attr(ui::colours::hdg(app));
  const int was = app.scr.active_window();
  const int win = app.scr.open_window(desc);
  const int width = app.scr.cols();
  int top = 0;
  std::optional<std::string> answer;
  for (;;) {
    // Scrolls just far enough to keep the highlight in view: with 12 rows visible, moving to entry
    // 12 sets top to 1.
    if (static_cast<int>(pick) < top) top = static_cast<int>(pick);
    if (static_cast<int>(pick) >= top + visible) top = static_cast<int>(pick) - visible + 1;
    app.scr.clear(ui::colours::nor(app));
    for (int i = 0; i < visible; ++i) {
      size_t n = static_cast<size_t>(top + i);
      std::string t = " " + shown[n];
      t.resize(static_cast<size_t>(width), ' ');
      app.scr.say(i, 0, t, n == pick ? ui::colours::inv(app) : ui::colours::nor(app));
    }
    int r = visible + 1;
    if (!list.reason.empty()) {
      app.scr.say(r, 1, list.reason.substr(0, static_cast<size_t>(width - 2)), ui::colours::fls(app));
      app.scr.say(r + 1, 1, "Only the PDF file can be printed to.", ui::colours::fls(app));
      r += 2;
    }
    app.scr.say(r, 1, "<\xD9 print   Esc cancel", ui::colours::hdg(app));
    auto k = app.kb.read(0, true);
    if (!k) continue;
    if (k->code == keys::kEsc) break;
    if (k->code == keys::kEnter) {
      answer = names[pick];
      break;
    }
    if (k->code == keys::kUp && pick > 0) --pick;
    else if (k->code == keys::kDown && pick + 1 < names.size()) ++pick;
  }
  app.scr.close_window(win);
  // The window that was active before is made active again only if it still exists.
  if (was != 0 && app.scr.window(was)) app.scr.activate(was);
  return answer;
}

}  // namespace krev::output
