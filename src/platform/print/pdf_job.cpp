/*
 * Renders print text to a PDF in memory with cairo and puts it on disk in one step at the end.
 * Text is split into pages and lines, and each line becomes one Unicode character per column, so
 * the widest line is known before drawing starts and one narrowing serves the whole document. The
 * order matters: measure, set the font, draw, finish the surface, check it, and only then write
 * the file.
 */
#include "platform/print/pdf_job.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/os/files.h"
#include "platform/screen/cp437.h"

namespace krev::print {

namespace {

constexpr double kSideMargin = 36;  // points, left and right

// LINE with its tabs expanded, as Unicode characters, one per column.
std::u32string columns_of(const std::string& line) {
  std::u32string out;
  for (unsigned char b : line) {
    if (b == '\t') {
      // A tab gives at least one blank: from column 3 it goes to 8, from column 8 to 16.
      do out += U' ';
      while (out.size() % 8 != 0);
    } else if (b == 0) {
      // The blank keeps the column, and also keeps a NUL out of the string that cairo_show_text
      // would stop at.
      out += U' ';
    } else {
      out += krev::cp437::to_unicode(b);
    }
  }
  return out;
}

// Cairo hands over the PDF in pieces; CLOSURE is the string that gathers them.
cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t s, const std::filesystem::path& out) {
  if (s != CAIRO_STATUS_SUCCESS)
    throw PrintError("Cannot make the PDF file " + out.string() + ": " +
                     cairo_status_to_string(s) + ".");
}

// Draws one line's COLS with its first cell's left edge at X and its baseline at Y, each
// character centred in a cell of CELL points.
void draw_line(cairo_t* cr, const std::u32string& cols, double x, double y, double cell) {
  std::string utf8;
  for (char32_t c : cols) krev::cp437::append_utf8(utf8, c);
  cairo_scaled_font_t* sf = cairo_get_scaled_font(cr);
  cairo_glyph_t* glyphs = nullptr;
  int num_glyphs = 0;
  // As glyphs is null, cairo allocates the array, and cairo_glyph_free releases it below.
  if (cairo_scaled_font_text_to_glyphs(sf, x, y, utf8.data(), static_cast<int>(utf8.size()), &glyphs,
                                       &num_glyphs, nullptr, nullptr, nullptr) !=
      CAIRO_STATUS_SUCCESS)
    return;
  // Placing by column needs one glyph for each character. When the counts differ, the index no
  // longer tells the column, and the line is drawn with the font's own advances.
  if (num_glyphs == static_cast<int>(cols.size())) {
    for (int i = 0; i < num_glyphs; ++i) {
      // Column I, whatever the glyph's own advance.
      cairo_text_extents_t ext;
      cairo_scaled_font_glyph_extents(sf, &glyphs[i], 1, &ext);
      // With x at 36 and cells of 5.4 points, a glyph 5 points wide in column 10 starts at 36 + 54
      // + 0.2 = 90.2.
      glyphs[i].x = x + i * cell + (cell - ext.x_advance) / 2;
      glyphs[i].y = y;
    }
    cairo_show_glyphs(cr, glyphs, num_glyphs);
  } else {
    cairo_move_to(cr, x, y);
    cairo_show_text(cr, utf8.c_str());
  }
  cairo_glyph_free(glyphs);
}

}  // namespace

std::vector<std::vector<std::string>> split_pages(std::string_view text) {
  // Starting with one page means back() is valid throughout and an empty text still gives a page.
  std::vector<std::vector<std::string>> pages(1);
  std::string line;
  bool in_line = false;  // LINE holds a line begun but not ended
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == 0x1A) break;
    if (c == '\r') continue;
    if (c == '\n') {
      pages.back().push_back(line);
      line.clear();
      in_line = false;
    } else if (c == '\f') {
      // Only a line already begun is added, so a form feed on a line of its own leaves no blank
      // line behind.
      if (in_line) pages.back().push_back(line);
      line.clear();
      in_line = false;
      pages.emplace_back();
      while (i + 1 < text.size() && text[i + 1] == '\r') ++i;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      in_line = true;
    }
  }
  if (in_line) pages.back().push_back(line);
  if (pages.size() > 1 && pages.back().empty()) pages.pop_back();
  return pages;
}

PdfLayout render_pdf(std::string_view text, const std::filesystem::path& out,
                     const PdfOptions& options) {
  // Written as a negation so that NaN is refused too.
  if (!(options.size_pt > 0) || options.size_pt > 200)
    throw PrintError("Cannot print in a font of " + std::to_string(options.size_pt) + " points.");
  PdfLayout layout;
  layout.face = face_to_use(options.face);

  const double width = page_width_pt(options.paper), height = page_height_pt(options.paper);
  const int per_page = lines_per_page(options.paper, options.size_pt);
  // Centres the block of lines: 86 lines of 9 points take 774 of A4's 841.89, which leaves 33.95
  // above.
  const double top = (height - per_page * options.size_pt) / 2;

  // Declared before the surface and so destroyed after it, since cairo may still append while the
  // surface is torn down.
  std::string data;
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_pdf_surface_create_for_stream(append_to, &data, width, height), &cairo_surface_destroy);
  check(cairo_surface_status(surface.get()), out);
  if (!options.title.empty())
    cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, options.title.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "krev");
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), &cairo_destroy);
  cairo_t* c = cr.get();
  cairo_select_font_face(c, layout.face.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c, options.size_pt);
  cairo_font_extents_t fe;
  cairo_font_extents(c, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(c, "M", &te);
  // In a fixed-pitch face one letter's advance stands for all of them.
  double cell = te.x_advance > 0 ? te.x_advance : options.size_pt * 0.6;

  auto pages = split_pages(text);
  size_t widest = 0;
  std::vector<std::vector<std::u32string>> laid;
  for (const auto& page : pages) {
    laid.emplace_back();
    for (const auto& line : page) {
      laid.back().push_back(columns_of(line));
      // Blanks at a line's end take no room on paper.
      auto& cols = laid.back().back();
      while (!cols.empty() && cols.back() == U' ') cols.pop_back();
      widest = std::max(widest, cols.size());
    }
  }
  const double room = width - 2 * kSideMargin;
  if (widest * cell > room) {
    // For example, 136 columns of 4.8 points need 652.8 where A4 has 523.28, which gives 0.80.
    layout.x_scale = room / (widest * cell);
    cairo_matrix_t m;
    // Only the width is scaled, so the ascent measured earlier and the line pitch still hold. The
    // cell must shrink with it, because draw_line places columns by the cell.
    cairo_matrix_init_scale(&m, options.size_pt * layout.x_scale, options.size_pt);
    cairo_set_font_matrix(c, &m);
    cell *= layout.x_scale;
  }
  cairo_set_source_rgb(c, 0, 0, 0);

  for (const auto& page : laid) {
    size_t at = 0;
    // The test comes last so that a page without lines still gives a blank sheet.
    do {  // one sheet per lines_per_page lines of the page
      for (int row = 0; row < per_page && at < page.size(); ++row, ++at)
        draw_line(c, page[at], kSideMargin, top + row * options.size_pt + fe.ascent, cell);
      cairo_show_page(c);
      ++layout.pages;
    } while (at < page.size());
  }
  cr.reset();
  // Finishing sends the rest of the PDF to data, so neither the status nor the bytes are final
  // before it.
  cairo_surface_finish(surface.get());
  check(cairo_surface_status(surface.get()), out);
  surface.reset();
  try {
    os::write_atomic(out, data);
  } catch (const std::exception& e) {
    // Callers then need to catch only PrintError, and the message of the failed write is kept.
    throw PrintError(e.what());
  }
  return layout;
}

}  // namespace krev::print
