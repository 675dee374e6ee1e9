/*
 * Turns a label form's text into a checked LabelForm, works out where each text stands in points,
 * and draws the result as a PDF. The layout step does no drawing: it takes the font's character
 * width as a number, which the renderer measures first. It relies on the limits the parser
 * enforces, such as a matrix of at least 1 x 1 and an inset that leaves room. The PDF is built up
 * in memory and reaches the disk only once it is complete.
 */
#include "platform/print/label_sheet.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/os/files.h"
#include "platform/print/fonts.h"
#include "platform/screen/cp437.h"
#include "platform/value/text.h"

namespace krev::print {

namespace {

// An inch is 72 points or 25.4 mm, so 210 mm comes to about 595.3 points.
constexpr double kPtPerMm = 72.0 / 25.4;

std::optional<double> number(std::string_view s) {
  double v = 0;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  // The whole text must be a number, so "9pt" fails. from_chars also reads "inf" and "nan", and a
  // nan would slip through range checks made with < and >.
  if (ec != std::errc() || p != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

// "W x H", "WxH" or "W X H": two numbers.
std::optional<std::pair<double, double>> pair_of(std::string text) {
  // With each x turned into a blank, "2x8" and "2 X 8" both split into the words 2 and 8; a third
  // word is refused below.
  for (char& c : text)
    if (c == 'x' || c == 'X') c = ' ';
  std::istringstream in(text);
  std::string a, b, more;
  if (!(in >> a >> b) || (in >> more)) return std::nullopt;
  auto x = number(a), y = number(b);
  if (!x || !y) return std::nullopt;
  return std::make_pair(*x, *y);
}

// Cairo calls this for each piece of the PDF; closure is the string that collects them.
cairo_status_t append_to(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void check(cairo_status_t s, const std::filesystem::path& out) {
  if (s != CAIRO_STATUS_SUCCESS)
    throw PrintError("Cannot make the PDF file " + out.string() + ": " + cairo_status_to_string(s) + ".");
}

}  // namespace

int LabelForm::lines() const {
  int n = 0;
  for (const LabelField& f : fields) n = std::max(n, f.line + 1);
  return n;
}

std::string LabelForm::matrix_text() const {
  return std::to_string(across) + " x " + std::to_string(down) + " ";
}

LabelForm parse_label_form(std::string_view text) {
  LabelForm f;
  bool paper = false, matrix = false, label = false, origin = false, pitch = false;
  std::istringstream in{std::string(text)};
  int n = 0;
  for (std::string raw; std::getline(in, raw);) {
    // Blank and comment lines are counted too, so that messages name the line as an editor shows
    // it.
    ++n;
    const size_t hash = raw.find('#');
    std::string line = trim(hash == std::string::npos ? raw : raw.substr(0, hash));
    if (line.empty()) continue;
    const size_t sp = line.find_first_of(" \t");
    const std::string key = ascii_lower(line.substr(0, sp));
    const std::string rest = sp == std::string::npos ? "" : trim(line.substr(sp));
    auto bad = [&](const std::string& what) {
      return PrintError("Label form, line " + std::to_string(n) + ": " + what + ".");
    };
    if (key == "description") {
      f.description = rest;
    } else if (key == "paper") {
      const std::string p = ascii_lower(rest);
      if (p == "a4") {
        f.page_w = 210.0;
        f.page_h = 297.0;
      } else if (p == "letter") {
        f.page_w = 215.9;
        f.page_h = 279.4;
      } else if (auto wh = pair_of(rest); wh && wh->first > 0 && wh->second > 0) {
        f.page_w = wh->first;
        f.page_h = wh->second;
        // Only a size given in numbers makes a roll: "210 x 297" prints one label a page, while
        // "A4" fills the sheet by the matrix.
        f.roll = true;
      } else {
        throw bad("the paper is A4, Letter or a roll's width x depth");
      }
      paper = true;
    } else if (key == "matrix") {
      auto m = pair_of(rest);
      // Whole numbers only, so "2.5 x 8" is refused. The upper limits also keep the casts below
      // within int.
      if (!m || m->first < 1 || m->second < 1 || m->first != std::floor(m->first) ||
          m->second != std::floor(m->second) || m->first > 20 || m->second > 50)
        throw bad("the matrix is labels across x labels down");
      f.across = static_cast<int>(m->first);
      f.down = static_cast<int>(m->second);
      matrix = true;
    } else if (key == "label" || key == "origin" || key == "pitch" || key == "inset") {
      auto v = pair_of(rest);
      // Zero passes here because an origin, an inset or the pitch of a single row may be 0; a
      // label's own size is checked more strictly below.
      if (!v || v->first < 0 || v->second < 0) throw bad("the " + key + " is two lengths in mm, W x H");
      if (key == "label") {
        if (v->first <= 0 || v->second <= 0) throw bad("a label has a width and a depth");
        f.label_w = v->first;
        f.label_h = v->second;
        label = true;
      } else if (key == "origin") {
        f.left = v->first;
        f.top = v->second;
        origin = true;
      } else if (key == "pitch") {
        f.pitch_x = v->first;
        f.pitch_y = v->second;
        pitch = true;
      } else {
        f.inset_x = v->first;
        f.inset_y = v->second;
      }
    } else if (key == "font") {
      auto pt = number(rest);
      if (!pt || *pt < 4 || *pt > 36) throw bad("the font is a size in points from 4 to 36");
      f.font_pt = *pt;
    } else if (key == "field") {
      std::istringstream w(rest);
      std::string name, l, c, wd, more;
      if (!(w >> name >> l >> c >> wd) || (w >> more)) throw bad("a field is NAME LINE COLUMN WIDTH");
      auto ln = number(l), col = number(c), width = number(wd);
      if (!ln || !col || !width || *ln < 0 || *col < 0 || *width < 1 || *ln > 40 || *col > 200 ||
          *width > 200)
        throw bad("a field is NAME LINE COLUMN WIDTH");
      // The name is lowered because lay_out_labels looks it up as a key of LabelValues, which are
      // lower case.
      f.fields.push_back({ascii_lower(name), static_cast<int>(*ln), static_cast<int>(*col), static_cast<int>(*width)});
    } else {
      throw bad("\"" + key + "\" is no setting of a label form");
    }
  }
  const char* missing = !paper ? "paper" : !matrix ? "matrix" : !label ? "label" : !origin ? "origin" : !pitch ? "pitch" : nullptr;
  if (missing) throw PrintError(std::string("Label form: the setting \"") + missing + "\" is missing.");
  if (f.fields.empty()) throw PrintError("Label form: no field is placed on the label.");
  const double tol = 0.5;
  // The 0.01 mm absorbs rounding where pitch and label are equal, as with 33.9 and 33.9. A single
  // column or row never uses its pitch, so that one is not checked.
  if ((f.across > 1 && f.pitch_x + 0.01 < f.label_w) || (f.down > 1 && f.pitch_y + 0.01 < f.label_h))
    throw PrintError("Label form: the pitch is smaller than the label, so labels overlap.");
  // The far edge of the last label counts. With origin 4.65, pitch 101.6, label 99.1 and two
  // across it lies at 205.35 mm, within A4's 210.
  if (f.left + (f.across - 1) * f.pitch_x + f.label_w > f.page_w + tol ||
      f.top + (f.down - 1) * f.pitch_y + f.label_h > f.page_h + tol)
    throw PrintError("Label form: the labels do not fit on the paper.");
  // The inset is taken off both sides. This keeps the room that lay_out_labels divides up above
  // zero.
  if (2 * f.inset_x >= f.label_w || 2 * f.inset_y >= f.label_h)
    throw PrintError("Label form: the inset leaves no room on the label.");
  return f;
}

LabelLayout lay_out_labels(const LabelForm& form, const std::vector<LabelValues>& labels, double cell_per_pt) {
  LabelLayout out;
  out.page_w_pt = form.page_w * kPtPerMm;
  out.page_h_pt = form.page_h * kPtPerMm;
  const int lines = std::max(1, form.lines());
  const double room_h = (form.label_h - 2 * form.inset_y) * kPtPerMm;
  // With a depth of 33.9 mm and an inset of 2 the room is about 84.8 points: nine lines keep a 9
  // point font, ten bring it down to about 8.48.
  out.line_pt = std::min(form.font_pt, room_h / lines);
  out.font_pt = out.line_pt;
  out.cell_pt = out.font_pt * (cell_per_pt > 0 ? cell_per_pt : 0.6);
  int widest = 0;
  for (const LabelField& f : form.fields) widest = std::max(widest, f.column + f.width);
  const double room_w = (form.label_w - 2 * form.inset_x) * kPtPerMm;
  if (widest * out.cell_pt > room_w) {
    // For example, 258.2 points of room and 60 columns of 5.4 points (324 in all) give a scale of
    // 0.797 and cells of about 4.3 points.
    out.x_scale = room_w / (widest * out.cell_pt);
    out.cell_pt *= out.x_scale;
  }
  const int per_page = form.roll ? 1 : form.per_sheet();
  // Rounds up: 17 labels at 16 a sheet take (17 + 15) / 16 = 2 pages. A run without labels still
  // gets one empty page.
  const size_t pages = std::max<size_t>(1, (labels.size() + per_page - 1) / per_page);
  out.pages.resize(pages);
  for (size_t n = 0; n < labels.size(); ++n) {
    // On a 2 x 8 sheet, label 19 (counted from 0) goes to page 1 with at = 3, which is row 1,
    // column 1.
    const int at = static_cast<int>(n % per_page);
    const int row = at / form.across, col = at % form.across;
    const double x0 = (form.left + col * form.pitch_x + form.inset_x) * kPtPerMm;
    const double y0 = (form.top + row * form.pitch_y + form.inset_y) * kPtPerMm;
    LabelPage& page = out.pages[n / per_page];
    for (const LabelField& f : form.fields) {
      auto it = labels[n].find(f.name);
      if (it == labels[n].end()) continue;
      // In code page 437 a byte is a character, so cutting by bytes cuts by columns.
      std::string t = rtrim(it->second.substr(0, static_cast<size_t>(f.width)));
      if (t.empty()) continue;
      page.texts.push_back({x0 + f.column * out.cell_pt, y0 + f.line * out.line_pt, t});
    }
  }
  return out;
}

int render_labels_pdf(const LabelForm& form, const std::vector<LabelValues>& labels,
                      const std::filesystem::path& out, const std::string& face, const std::string& title) {
  const std::string used = face_to_use(face.empty() ? kDefaultFace : face);
  // The font's own character width decides the cells.
  double cell_per_pt = 0.6;
  {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> probe(
        cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1), &cairo_surface_destroy);
    std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(probe.get()), &cairo_destroy);
    cairo_select_font_face(cr.get(), used.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    // Measured large so that an advance rounded to whole units shifts the ratio by 0.005 at most;
    // at size 9 it could be 0.05.
    cairo_set_font_size(cr.get(), 100);
    cairo_text_extents_t te;
    cairo_text_extents(cr.get(), "M", &te);
    if (te.x_advance > 0) cell_per_pt = te.x_advance / 100;
  }
  const LabelLayout layout = lay_out_labels(form, labels, cell_per_pt);

  // Declared before the surface so that it is destroyed after it: a surface destroyed early by a
  // throw may still write through append_to.
  std::string data;
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_pdf_surface_create_for_stream(append_to, &data, layout.page_w_pt, layout.page_h_pt),
      &cairo_surface_destroy);
  check(cairo_surface_status(surface.get()), out);
  if (!title.empty()) cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface.get(), CAIRO_PDF_METADATA_CREATOR, "krev");
  std::unique_ptr<cairo_t, decltype(&cairo_destroy)> cr(cairo_create(surface.get()), &cairo_destroy);
  cairo_t* c = cr.get();
  cairo_select_font_face(c, used.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_matrix_t m;
  // Only the width is scaled, so narrowed characters keep their height.
  cairo_matrix_init_scale(&m, layout.font_pt * layout.x_scale, layout.font_pt);
  cairo_set_font_matrix(c, &m);
  cairo_font_extents_t fe;
  cairo_font_extents(c, &fe);
  // The line's text sits in the middle of its line's height.
  const double baseline = (layout.line_pt - (fe.ascent + fe.descent)) / 2 + fe.ascent;
  cairo_set_source_rgb(c, 0, 0, 0);
  // Borrowed from the context, so it is not freed here. It must be fetched after the font matrix
  // is set, as it carries that size.
  cairo_scaled_font_t* sf = cairo_get_scaled_font(c);
  for (const LabelPage& page : layout.pages) {
    for (const PlacedText& t : page.texts) {
      std::string utf8;
      std::vector<char32_t> cols;
      for (unsigned char b : t.text) {
        const char32_t u = b == 0 ? U' ' : cp437::to_unicode(b);
        // One entry per byte of the text, so the size of cols is the number of cells, whereas utf8
        // may be longer.
        cols.push_back(u);
        cp437::append_utf8(utf8, u);
      }
      cairo_glyph_t* glyphs = nullptr;
      int num = 0;
      const double y = t.y + baseline;
      if (cairo_scaled_font_text_to_glyphs(sf, t.x, y, utf8.data(), static_cast<int>(utf8.size()), &glyphs, &num,
                                           nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        continue;
      // Glyphs can be put on the cell grid only when each stands for one character; otherwise the
      // text is drawn with the font's own spacing.
      if (num == static_cast<int>(cols.size())) {
        for (int i = 0; i < num; ++i) {
          cairo_text_extents_t ext;
          cairo_scaled_font_glyph_extents(sf, &glyphs[i], 1, &ext);
          // Each glyph is centred in its cell, so columns line up even where an advance differs:
          // in a 4.3 point cell an advance of 4.1 moves it right by 0.1.
          glyphs[i].x = t.x + i * layout.cell_pt + (layout.cell_pt - ext.x_advance) / 2;
          glyphs[i].y = y;
        }
        cairo_show_glyphs(c, glyphs, num);
      } else {
        cairo_move_to(c, t.x, y);
        cairo_show_text(c, utf8.c_str());
      }
      cairo_glyph_free(glyphs);
    }
    cairo_show_page(c);
  }
  cr.reset();
  // Finishing sends the rest of the PDF to append_to. Only then is data complete, and the status
  // is asked again before the file is written.
  cairo_surface_finish(surface.get());
  check(cairo_surface_status(surface.get()), out);
  surface.reset();
  try {
    os::write_atomic(out, data);
  } catch (const std::exception& e) {
    // Callers thus meet file errors as PrintError, like those of the drawing.
    throw PrintError(e.what());
  }
  return static_cast<int>(layout.pages.size());
}

}  // namespace krev::print
