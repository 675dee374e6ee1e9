// Print jobs rendered to PDF: the text of a print file, in code page 437, laid out on pages of
// fixed-pitch lines, ready for a printer or kept as the "PDF file" printer's output.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print/fonts.h"
#include "platform/print/paper.h"
#include "platform/print/print_error.h"

namespace krev::print {

struct PdfOptions {
  std::string face = kDefaultFace;  // a face not installed falls back to kDefaultFace
  double size_pt = 9;               // the font's size; also the distance between lines
  Paper paper = Paper::a4;
  std::string title{};              // the document's title in the PDF
};

// The pages of a print job: each page its lines, in code page 437, without line ends.
// Lines end at LF (a CR before it, or a lone CR, is dropped); a form feed (byte 12) ends the
// page it stands on, together with its line, and a line end right after it belongs to it. An
// end-of-file mark (byte 26) ends the text. A page left empty at the very end (the text ends
// with a form feed) is no page; an empty text is one empty page.
std::vector<std::vector<std::string>> split_pages(std::string_view text);

// What render_pdf made.
struct PdfLayout {
  int pages = 0;         // pages written, overflow pages included
  std::string face;      // the face used
  double x_scale = 1.0;  // below 1 when lines were narrowed to fit the paper's width
};

// Writes the job TEXT to the PDF file OUT: one page per page of split_pages, lines from the top
// at a pitch of size_pt, characters in fixed columns. A page with more lines than
// lines_per_page(paper, size_pt) goes on over further pages, so that no line is lost. When the
// widest line does not fit between the side margins, every line is narrowed alike. Tabs stop
// every 8 columns; every other byte is drawn as its code page 437 glyph (boxes, blocks,
// arrows, the symbols of bytes 1-31), byte 0 as a blank. The file is written whole beside OUT
// and renamed into place. Throws PrintError when it cannot be made or written.
PdfLayout render_pdf(std::string_view text, const std::filesystem::path& out,
                     const PdfOptions& options = {});

}  // namespace krev::print
