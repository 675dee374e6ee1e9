/*
 * Checks label forms from their text to the printed sheet: parsing, refusal of forms that cannot
 * be printed, placing of texts, and the finished PDF. Most of it starts from one sample form,
 * kTwoByEight, and spoils its text before parsing or changes the parsed form before layout.
 * Layouts are checked by their numbers in points. The PDF is checked from outside, by cropping the
 * cell of each label with pdftotext and comparing the words found there, so that test is skipped
 * where the tool is absent.
 */
#include "platform/print/label_sheet.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>
#include <random>
#include <regex>

#include "platform/value/text.h"

namespace krev::print {
namespace {

namespace fs = std::filesystem;

// Points per millimetre. Forms measure in millimetres, layouts and PDF pages in points.
constexpr double kPt = 72.0 / 25.4;

std::string output_of(const std::string& cmd) {
  std::string out;
  // unique_ptr calls its deleter only on a pointer that is not null, so a failed popen never
  // reaches pclose and the result is just empty.
  std::unique_ptr<FILE, decltype(&pclose)> p(popen(cmd.c_str(), "r"), &pclose);
  std::array<char, 4096> buf;
  size_t n;
  while (p && (n = fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
  return out;
}

// The shell returns a nonzero status for a command it cannot find, so zero means the tool is there
// and runs.
bool have_pdftotext() { return std::system("pdftotext -v >/dev/null 2>&1") == 0; }

// The text pdftotext reads inside the rectangle (mm from the top-left corner) of page PAGE, its
// lines squeezed and the empty ones left out, joined by "|".
std::string text_in(const fs::path& pdf, int page, double x, double y, double w, double h) {
  char crop[200];
  // At 72 dots per inch one crop pixel is one point, so millimetres times kPt serve directly. The
  // casts drop the fraction: 4.65 mm is 13.18 points and becomes 13.
  std::snprintf(crop, sizeof crop, "-r 72 -x %d -y %d -W %d -H %d", static_cast<int>(x * kPt),
                static_cast<int>(y * kPt), static_cast<int>(w * kPt), static_cast<int>(h * kPt));
  const std::string text = output_of("pdftotext -layout -f " + std::to_string(page) + " -l " + std::to_string(page) +
                                     " " + crop + " '" + pdf.string() + "' - 2>/dev/null");
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    // pdftotext puts a form feed after a page, so it splits the text just as a line end does.
    size_t nl = text.find_first_of("\n\f", at);
    // A last piece without an end runs to the end of the text, and stepping past it stops the
    // loop.
    if (nl == std::string::npos) nl = text.size();
    std::string l = std::regex_replace(text.substr(at, nl - at), std::regex("\\s+"), " ");
    l = trim(l);
    if (!l.empty()) out += (out.empty() ? "" : "|") + l;
    at = nl + 1;
  }
  return out;
}

// The sheet just fits A4: the second label ends at 4.65 + 101.6 + 99.1 = 205.35 mm of 210, the
// eighth row at 12.9 + 8 x 33.9 = 284.1 of 297. A field gives its line, first column and width, so
// b1_rgt ends the widest line at 17 + 22 = 39 columns.
const char* kTwoByEight =
    "# a test sheet\n"
    "description  A4 sheet of 16 labels\n"
    "paper        A4\n"
    "matrix       2 x 8\n"
    "label        99.1 x 33.9\n"
    "origin       4.65 x 12.9   # the first label\n"
    "pitch        101.6 x 33.9\n"
    "inset        5 x 2\n"
    "font         9\n"
    "field b1_lft 0 0 16\n"
    "field b1_rgt 0 17 22\n"
    "field naddr1 1 0 30\n"
    "field naddr2 2 0 30\n";

TEST(LabelForm, ReadsEverySetting) {
  const LabelForm f = parse_label_form(kTwoByEight);
  EXPECT_EQ(f.description, "A4 sheet of 16 labels");
  EXPECT_EQ(f.page_w, 210.0);
  EXPECT_EQ(f.page_h, 297.0);
  EXPECT_FALSE(f.roll);
  EXPECT_EQ(f.matrix_text(), "2 x 8 ");
  EXPECT_EQ(f.per_sheet(), 16);
  EXPECT_DOUBLE_EQ(f.label_w, 99.1);
  EXPECT_DOUBLE_EQ(f.top, 12.9);
  EXPECT_DOUBLE_EQ(f.pitch_x, 101.6);
  EXPECT_EQ(f.lines(), 3);
  ASSERT_EQ(f.fields.size(), 4u);
  EXPECT_EQ(f.fields[1].name, "b1_rgt");
  EXPECT_EQ(f.fields[1].column, 17);
  EXPECT_EQ(f.fields[1].width, 22);
  // Paper given by its measures instead of a name reads as a roll here. The label setting also
  // shows that the blanks around the x may be left out.
  const LabelForm roll = parse_label_form(
      "paper 89 x 36\nmatrix 1 x 1\nlabel 89x36\norigin 0 x 0\npitch 89 x 36\nfield naddr1 0 0 30\n");
  EXPECT_TRUE(roll.roll);
  EXPECT_EQ(roll.page_w, 89.0);
}

TEST(LabelForm, RefusesWhatItCannotPrint) {
  const std::string base = "paper A4\nmatrix 2 x 8\nlabel 99.1 x 33.9\norigin 4.65 x 12.9\npitch 101.6 x 33.9\n";
  // Three labels across would need 4.65 + 2 x 101.6 + 99.1 = 306.95 mm of a 210 mm sheet; a pitch
  // of 90 is less than the label's 99.1; insets of 50 on both sides take 100 of 99.1.
  struct Case {
    std::string text;
    const char* says;
  } cases[] = {
      {base, "no field"},
      {base + "field naddr1 0 0\n", "line 6"},
      {base + "field naddr1 x 0 30\n", "line 6"},
      {base + "colour red\n", "\"colour\" is no setting"},
      {"paper A5\n", "line 1"},
      {"paper A4\nmatrix 2.5 x 8\n", "line 2"},
      {"paper A4\nmatrix 2 x 8\nlabel 99.1 x 33.9\npitch 101.6 x 33.9\nfield naddr1 0 0 30\n", "\"origin\" is missing"},
      {"paper A4\nmatrix 3 x 8\nlabel 99.1 x 33.9\norigin 4.65 x 12.9\npitch 101.6 x 33.9\nfield a 0 0 3\n",
       "do not fit"},
      {"paper A4\nmatrix 2 x 8\nlabel 99.1 x 33.9\norigin 4.65 x 12.9\npitch 90 x 33.9\nfield a 0 0 3\n", "overlap"},
      {base + "inset 50 x 2\nfield a 0 0 3\n", "no room"},
      {base + "font 100\nfield a 0 0 3\n", "line 6"},
  };
  for (const Case& c : cases) {
    try {
      parse_label_form(c.text);
      // Reached only when parsing did not throw. It records the form, and the loop goes on to the
      // next case.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const PrintError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// A form file is text that a user may edit: whatever it holds, reading it either gives a form
// whose labels stand on the paper or fails with PrintError.
TEST(LabelForm, DamagedFormsAreRefusedNeverMisread) {
  // The fixed seed gives the same damaged forms in every run, so a failure can be repeated.
  std::mt19937 rng(27);
  const std::string good = kTwoByEight;
  // Mostly characters that forms are made of, so that damage often gives a nearly valid form, with
  // one byte outside ASCII.
  const std::string bytes = "0123456789 x.-#\n\tAZaz\xff";
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string t = good;
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      const size_t at = rng() % t.size();
      switch (rng() % 3) {
        case 0: t[at] = bytes[rng() % bytes.size()]; break;
        case 1: t.erase(at, 1 + rng() % 8); break;
        default: t.insert(at, 1, bytes[rng() % bytes.size()]); break;
      }
      // The next edit takes a remainder by t.size(), which must not be zero.
      if (t.empty()) t = "x";
    }
    try {
      const LabelForm f = parse_label_form(t);
      ++accepted;
      // The right edge of the last label in a row: the left margin, one pitch less than the labels
      // across, and a label's width. Half a millimetre past the paper is allowed.
      EXPECT_LE(f.left + (f.across - 1) * f.pitch_x + f.label_w, f.page_w + 0.5) << t;
      EXPECT_LE(f.top + (f.down - 1) * f.pitch_y + f.label_h, f.page_h + 0.5) << t;
      EXPECT_FALSE(f.fields.empty());
      const LabelLayout l = lay_out_labels(f, {{{"naddr1", "x"}}});
      EXPECT_GT(l.line_pt, 0) << t;
    } catch (const PrintError&) {
    }
  }
  // Without one accepted form, the checks on positions above would never have run.
  EXPECT_GT(accepted, 0) << "some edits (in comments, in blanks) leave a good form";
}

TEST(LabelLayout, LabelsFillASheetAcrossThenDownThenTheNextSheet) {
  const LabelForm f = parse_label_form(kTwoByEight);
  std::vector<LabelValues> labels;
  // Seventeen labels are one more than a sheet holds. With naddr2 blank each label leaves one
  // text, so text i of a page is label i of that page.
  for (int i = 0; i < 17; ++i) labels.push_back({{"naddr1", "Label " + std::to_string(i)}, {"naddr2", "   "}});
  const LabelLayout l = lay_out_labels(f, labels, 0.6);
  ASSERT_EQ(l.pages.size(), 2u);
  ASSERT_EQ(l.pages[0].texts.size(), 16u) << "blank texts are left out";
  ASSERT_EQ(l.pages[1].texts.size(), 1u);
  EXPECT_DOUBLE_EQ(l.line_pt, 9);
  EXPECT_DOUBLE_EQ(l.x_scale, 1.0);
  auto at = [&](size_t page, size_t i) { return l.pages[page].texts[i]; };
  const double line = 9;
  EXPECT_NEAR(at(0, 0).x, (4.65 + 5) * kPt, 1e-9);
  // 14.9 mm is 42.24 points, and one line of 9 brings y to 51.24.
  EXPECT_NEAR(at(0, 0).y, (12.9 + 2) * kPt + line, 1e-9);  // naddr1 is line 1
  EXPECT_NEAR(at(0, 1).x, (4.65 + 101.6 + 5) * kPt, 1e-9) << "the second label stands beside the first";
  EXPECT_NEAR(at(0, 1).y, at(0, 0).y, 1e-9);
  EXPECT_NEAR(at(0, 2).x, at(0, 0).x, 1e-9) << "the third starts the second row";
  EXPECT_NEAR(at(0, 2).y, at(0, 0).y + 33.9 * kPt, 1e-9);
  // Label 15 stands in row 15 / 2 = 7, counted from zero.
  EXPECT_NEAR(at(0, 15).y, at(0, 0).y + 7 * 33.9 * kPt, 1e-9);
  EXPECT_EQ(at(1, 0).text, "Label 16");
  EXPECT_NEAR(at(1, 0).x, at(0, 0).x, 1e-9);
  EXPECT_NEAR(at(1, 0).y, at(0, 0).y, 1e-9);
}

TEST(LabelLayout, TextsAreCutToTheirFieldAndTightLabelsGetCloserLinesAndNarrowerCharacters) {
  LabelForm f = parse_label_form(kTwoByEight);
  const LabelLayout wide = lay_out_labels(f, {{{"b1_lft", "1x Member and much more text"}}}, 0.6);
  ASSERT_EQ(wide.pages[0].texts.size(), 1u);
  // The field has 16 columns: "1x Member and " takes 14 and leaves room for two letters of "much".
  EXPECT_EQ(wide.pages[0].texts[0].text, "1x Member and mu");
  // 39 columns at 9 points do not fit a label 50 mm wide with 5 mm insets: narrower characters.
  f.label_w = 50;
  const LabelLayout narrow = lay_out_labels(f, {{}}, 0.6);
  // The insets leave 50 - 2 x 5 = 40 mm, or 113.39 points, so each of the 39 columns gets 2.91. No
  // text is given, so the form's columns alone decide the scale.
  EXPECT_NEAR(39 * narrow.cell_pt, 40 * kPt, 1e-9);
  EXPECT_LT(narrow.x_scale, 1.0);
  // Three lines of 9 points need 9.5 mm with the insets; a label 8 mm deep gets closer lines.
  f.label_h = 8;
  const LabelLayout flat = lay_out_labels(f, {{}}, 0.6);
  // The insets leave 8 - 2 x 2 = 4 mm, or 11.34 points, so the three lines stand 3.78 apart.
  EXPECT_NEAR(3 * flat.line_pt, 4 * kPt, 1e-9);
  EXPECT_EQ(flat.font_pt, flat.line_pt);
}

TEST(LabelPdf, EachAddressPrintsInsideItsOwnCell) {
  if (!have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  const LabelForm f = parse_label_form(kTwoByEight);
  std::vector<LabelValues> labels;
  for (int i = 0; i < 18; ++i)
    labels.push_back({{"b1_lft", "2x Member"}, {"b1_rgt", "   $12.50 due 15mar14"},
                      {"naddr1", "Member " + std::to_string(i)}, {"naddr2", "Street " + std::to_string(i)}});
  // The process id keeps test runs side by side from writing the same file.
  const fs::path pdf = fs::temp_directory_path() / ("krev-labels-" + std::to_string(::getpid()) + ".pdf");
  ASSERT_EQ(render_labels_pdf(f, labels, pdf, ""), 2);
  for (int i = 0; i < 18; ++i) {
    const int page = i / 16 + 1, at = i % 16;
    // Works the cell out afresh from the form's numbers: label 17 is on page 2 at place 1, so x is
    // 106.25 and y is 12.9.
    const double x = 4.65 + (at % 2) * 101.6, y = 12.9 + (at / 2) * 33.9;
    // The crop covers one cell only, so a text that strays is missing here or turns up in a
    // neighbour's cell.
    EXPECT_EQ(text_in(pdf, page, x, y, 99.1, 33.9),
              "2x Member $12.50 due 15mar14|Member " + std::to_string(i) + "|Street " + std::to_string(i))
        << "label " << i;
  }
  EXPECT_EQ(text_in(pdf, 2, 4.65, 12.9 + 33.9, 200, 33.9), "") << "the third row of the second sheet is empty";
  fs::remove(pdf);
}

}  // namespace
}  // namespace krev::print
