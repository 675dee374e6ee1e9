// The label-form printer: label forms (the .lbx files of the home folder) and the label engine
// that lays a run of labels out on sheets and renders them as a PDF for a printer or the
// "PDF file" printer.
//
// A label form is readable text, one setting a line, "#" starting a comment (to the line's end);
// lengths in millimetres:
//   description  A4 sheet, 2 x 8 labels of 99.1 x 33.9 mm
//   paper        A4 | Letter | W x H             (W x H: a roll, one label a page of that size)
//   matrix       2 x 8                           (labels across x labels down)
//   label        99.1 x 33.9                     (a label's width x depth)
//   origin       4.65 x 12.9                     (the first label's left and top edges)
//   pitch        101.6 x 33.9                    (from one label's edge to the next, across x down)
//   inset        4 x 2                           (where the text begins inside a label)
//   font         9                               (points; also the distance between lines)
//   field        NAME LINE COLUMN WIDTH          (a field of the label rows: its line from 0,
//                                                 its column from 0, at most WIDTH characters)
// Every setting but description, inset and font must be given; at least one field.
//
// Labels fill a sheet across, then down: label n of a run stands on sheet n / (across x down),
// in row (n mod that) / across and column n mod across. When the lines do not fit a label's
// depth the lines are drawn closer (and the font made smaller to match); when the widest field
// does not fit its width the characters are drawn narrower, alike for every field, so that
// nothing is cut that fits its field's width.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/print/print_error.h"

namespace krev::print {

struct LabelField {
  std::string name;  // lower case
  int line = 0;
  int column = 0;
  int width = 30;
};

struct LabelForm {
  std::string description;
  double page_w = 0, page_h = 0;   // the paper, mm
  bool roll = false;               // a continuous roll: each label a page of its own
  int across = 1, down = 1;
  double label_w = 0, label_h = 0;
  double left = 0, top = 0;
  double pitch_x = 0, pitch_y = 0;
  double inset_x = 2, inset_y = 2;
  double font_pt = 9;
  std::vector<LabelField> fields;

  int per_sheet() const { return across * down; }
  int lines() const;  // the number of text lines a label has (the last field's line + 1)
  // The matrix as kr_lbxs and m_lbl_ax hold it: "2 x 8 " (across, " x ", down, a blank).
  std::string matrix_text() const;
};

// Reads a label form. Throws PrintError naming the line of a setting it cannot read, or naming
// the setting that is missing, or when the labels do not fit on the paper.
LabelForm parse_label_form(std::string_view text);

// One label: its fields' texts (code page 437) by lower-case field name; fields it lacks print
// nothing.
using LabelValues = std::map<std::string, std::string>;

// Where one field's text stands: its first character's cell has its left edge at X and the
// line's top at Y (points from the page's top-left corner).
struct PlacedText {
  double x = 0, y = 0;
  std::string text;
};

struct LabelPage {
  std::vector<PlacedText> texts;
};

// The layout of a run on the form's sheets: the page size in points, the line distance and font
// size used, the horizontal scale of the characters, and each page's texts (each text cut to its
// field's width, trailing blanks removed, empty texts left out). CELL_PT is the width of one
// character of the font at FONT_PT points (0.6 of the size when not given).
struct LabelLayout {
  double page_w_pt = 0, page_h_pt = 0;
  double line_pt = 0, font_pt = 0;
  double x_scale = 1.0;
  double cell_pt = 0;
  std::vector<LabelPage> pages;
};
LabelLayout lay_out_labels(const LabelForm& form, const std::vector<LabelValues>& labels,
                           double cell_per_pt = 0.6);

// Renders LABELS on FORM's sheets into the PDF file OUT in the fixed-pitch face FACE (one that is
// not installed falls back on kDefaultFace), written whole beside OUT and renamed into place.
// Returns the number of pages. Throws PrintError when the file cannot be made or written.
int render_labels_pdf(const LabelForm& form, const std::vector<LabelValues>& labels,
                      const std::filesystem::path& out, const std::string& face,
                      const std::string& title = "");

}  // namespace krev::print
