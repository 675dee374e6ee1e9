/*
 * Checks the label texts first as plain functions (bill text, bill line, address lines, alignment
 * and trailer rows), then whole runs of krevrp10 driven by scripted keys. A run test writes
 * members and TRANs, defines and builds an extract, queues the keys and only then starts the run,
 * which reads them as it goes. The outcome is judged from the screen messages, from the rows left
 * in kr_lab01 and, where a PDF was made, from the text pdftotext finds inside each label's
 * rectangle. The PDF checks come last in their tests, so a machine without pdftotext still makes
 * the table checks before the test is skipped.
 */
#include "reports/labels.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "reports/extract_build.h"
#include "reports/testing.h"
#include "transactions/records.h"

namespace krev::reports {
namespace {

using names::testing::member;

// PDF points per millimetre: 72 points to the inch, 25.4 mm to the inch.
constexpr double kPt = 72.0 / 25.4;

// The text pdftotext reads inside a rectangle (mm from the page's top-left corner) of page PAGE:
// its lines squeezed, empty ones left out, joined by "|".
std::string text_in(const fs::path& pdf, int page, double x, double y, double w, double h) {
  char crop[200];
  // At -r 72 one pixel is one point, so millimetres times kPt give the crop box directly. The
  // casts cut off fractions: a label of 99.1 x 33.9 mm becomes 280 x 96.
  std::snprintf(crop, sizeof crop, "-r 72 -x %d -y %d -W %d -H %d", static_cast<int>(x * kPt), static_cast<int>(y * kPt),
                static_cast<int>(w * kPt), static_cast<int>(h * kPt));
  // The same page number as first and last limits the output to one page, and -layout keeps the
  // left and right bill parts, which stand side by side, on one line of text.
  const std::string text = testing::command_output("pdftotext -layout -f " + std::to_string(page) + " -l " +
                                                   std::to_string(page) + " " + crop + " '" + pdf.string() + "' - 2>/dev/null");
  std::string out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    // pdftotext ends a page with a form feed; it is removed so that it cannot count as text of a
    // line or make an empty cell look filled.
    l = testing::squeezed(std::regex_replace(l, std::regex("\f"), ""));
    if (!l.empty()) out += (out.empty() ? "" : "|") + l;
  }
  return out;
}

// One TRAN row for trans(). The amount due is in whole units with decimals (45.5), whereas
// LabelCategory counts cents (4550); a stat of blanks makes a TRAN that the labels do not note.
struct Tran {
  const char* mcode;
  char cat;
  const char* stat;
  int copies;
  double due;
};

// Gives each test a home folder with the installed label forms and kr_lbxs already in it, since
// the options screen checks the chosen form against its file.
class LabelsTest : public testing::ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    install_label_forms(s.home(), KREV_DATA_DIR);
  }
  // Replaces the TRANs rather than adding to them: the table is emptied first, so trans({}) leaves
  // members without any TRAN. The index is opened before the rows change. Rate and period are the
  // same for each row, as the tests vary only status, copies and amount.
  void trans(const std::vector<Tran>& rows) {
    table::Table tr(folder / "krevtr.dbf", true, "Tr");
    tr.open_index({folder / "krevtr.idx", ""});
    tr.zap();
    for (const Tran& t : rows)
      tr.append({{"mcode", Value(t.mcode)}, {"cat", Value(std::string(1, t.cat))}, {"stat", Value(t.stat)},
                 {"copies", Value(t.copies)}, {"tot_due", Value(t.due)}, {"rate", Value(10.0)}, {"per", Value(12)}});
  }
  // The rows of kr_lab01 in order, each as its eleven fields right-trimmed and joined by "|".
  std::vector<std::string> label_rows() {
    // No index is opened, so the rows come in the order the run wrote them: row 0 is the alignment
    // label and the last row the trailer. Empty fields still give their separator, so a member
    // without bill lines starts with "||||".
    std::vector<std::string> out;
    table::Table t(s.home() / "kr_lab01.dbf", false, "L");
    for (t.go_top(); !t.eof(); t.skip()) {
      std::string r;
      for (size_t i = 0; i < t.fields().size(); ++i) r += (i ? "|" : "") + rtrim(t.get(t.fields()[i].name).text());
      out.push_back(r);
    }
    return out;
  }
  // Taken from the running program's m_cats, so the expected bill lines follow the category names
  // in force instead of repeating them.
  std::string cat_name(char c) { return rtrim(transactions::category_name(app().vars.text("m_cats"), c)); }
  // The keys of the options screen: the form id as it stands, the home countries as they stand,
  // then the postal division, the categories, the minimum bill and the option.
  static std::string options(const std::string& pdiv, const std::string& cats, const std::string& bill,
                             const std::string& option) {
    // Ctrl-Y clears a field before typing. The categories field holds two characters and moves on
    // by itself when full, so Enter is sent only for a shorter entry; an extra one would land in
    // the next field. For example ("N", "AB", "20", "C") gives
    // {Enter}{Enter}N{Ctrl-Y}AB{Ctrl-Y}20{Enter}C.
    return "{Enter}{Enter}" + pdiv + "{Ctrl-Y}" + cats + (cats.size() < 2 ? "{Enter}" : "") + "{Ctrl-Y}" + bill +
           "{Enter}" + option;
  }
};

// The width stays 22: 10 for the amount, 5 for " due " and 7 for the date. $99,999.99 fills the 10
// positions exactly, with no blank left before the dollar sign.
TEST(BillText, FloatingDollarThousandsAndTheStatDate) {
  EXPECT_EQ(bill_text(4550, "20jan14"), "    $45.50 due 20jan14");
  EXPECT_EQ(bill_text(123456, "20jan14"), " $1,234.56 due 20jan14");
  EXPECT_EQ(bill_text(9999999, "20jan14"), "$99,999.99 due 20jan14");
  EXPECT_EQ(bill_text(5, "20jan14"), "     $0.05 due 20jan14");
  EXPECT_EQ(bill_text(4550, "20jan14").size(), 22u);
}

// The minimum is in whole units and the amount in cents: 45.50 passes a minimum of 45 but not one
// of 46. A minimum of 0 still leaves out zero and negative amounts. Copies above 9 print as 9 to
// stay one digit, and a category not noted gives no text even with an amount due.
TEST(BillLine, TheRightPartOnlyForAnAmountDueFromTheMinimumUp) {
  struct Case {
    LabelCategory c;
    long min_bill;
    const char *left, *right;
  } cases[] = {
      {{true, "Member", 4550, 2}, 0, "2x Member", "    $45.50 due 01jan14"},
      {{true, "Member", 4550, 2}, 45, "2x Member", "    $45.50 due 01jan14"},
      {{true, "Member", 4550, 2}, 46, "2x Member", ""},
      {{true, "Member", 0, 1}, 0, "1x Member", ""},
      {{true, "Member", -500, 1}, 0, "1x Member", ""},
      {{true, "Benefactor12", 100, 12}, 0, "9x Benefactor12", "     $1.00 due 01jan14"},
      {{false, "Member", 4550, 2}, 0, "", ""},
  };
  for (const Case& c : cases) {
    const auto [left, right] = bill_line(c.c, c.min_bill, "01jan14");
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right) << c.left << " " << c.min_bill;
  }
}

// The division starts after 26 characters. A last row of 20 characters is padded with 6 blanks;
// one of 26 is past the limit of 23, so the division gets a new row; the country row takes it
// whatever its length. In the last case 9 rows must become 7, so the last person goes twice, first
// Cy and then Bob, while Ann, the name and the address rows stay.
TEST(LabelLines, PostalDivisionAtTheFootAndPersonsDroppedPastSevenLines) {
  using names::AddressBlock;
  auto block = [](std::vector<names::AddressRow> rows) { return AddressBlock{std::move(rows)}; };
  const std::string twenty = "Springfield VIC 3000";               // 20 characters
  const std::string twenty_five = "Upper Springfield VIC 3000";    // 26 characters
  struct Case {
    const char* why;
    AddressBlock b;
    std::string pdiv;
    bool on;
    std::array<std::string, 7> want;
  } cases[] = {
      {"on the last line", block({{'N', "Ann SMITH"}, {'N', twenty}}), "V1", true,
       {"Ann SMITH", "Springfield VIC 3000      V1", "", "", "", "", ""}},
      {"a long last line: on a line of its own", block({{'N', "Ann SMITH"}, {'N', twenty_five}}), "V1", true,
       {"Ann SMITH", twenty_five, std::string(26, ' ') + "V1", "", "", "", ""}},
      {"on the country line", block({{'N', "Ann SMITH"}, {'N', twenty_five}, {'C', "New Zealand"}}), "NZ9", true,
       {"Ann SMITH", twenty_five, "New Zealand               NZ9", "", "", "", ""}},
      {"a division equal to the country code", block({{'N', "Ann SMITH"}, {'N', twenty}}), "AU", true,
       {"Ann SMITH", twenty, "", "", "", "", ""}},
      {"divisions off", block({{'N', "Ann SMITH"}, {'N', twenty}}), "V1", false, {"Ann SMITH", twenty, "", "", "", "", ""}},
      {"three persons, a name, four lines and a country",
       block({{'P', "Ann"}, {'P', "Bob"}, {'P', "Cy"}, {'N', "SMITH & Co"}, {'N', "a1"}, {'N', "a2"}, {'N', "a3"},
              {'N', "a4"}, {'C', "Japan"}}),
       "", true, {"Ann", "SMITH & Co", "a1", "a2", "a3", "a4", "Japan"}},
  };
  for (const Case& c : cases) EXPECT_EQ(label_lines(c.b, c.pdiv, "AU", c.on), c.want) << c.why;
}

TEST(LabelRows, TheAlignmentPatternShowsEachFieldsWidthAndTheTrailerRecordsTheRun) {
  const LabelRow a = alignment_row();
  EXPECT_EQ(a.b1_lft.size(), 16u);
  EXPECT_EQ(a.b2_rgt, "$99999.99 due ddmmmyy");
  EXPECT_EQ(a.naddr[0], "1...5....0....5....0....5....0");
  EXPECT_EQ(a.naddr[6], "1...5....0.....6          9999");
  // The last two values are the minimum bill and then the label count; both are long, so swapping
  // them would compile and show only in the texts below.
  const LabelRow t = trailer_row({"ALL", "All members", "20jan14", "AU,NZ   ", "A ", "C", 1250, 1234});
  EXPECT_EQ(t.naddr[0], "NA/ALL/LAB1 - N&A labels");
  EXPECT_EQ(t.naddr[1], "All members");
  EXPECT_EQ(t.naddr[2], "Labels used 20jan14   1,234");
  // Each heading is padded to 22 characters so the values line up. The countries keep their
  // trailing blanks here, while the categories are trimmed.
  EXPECT_EQ(t.naddr[3], "Ctry names not shown  AU,NZ   ");
  EXPECT_EQ(t.naddr[4], "Categories            A");
  EXPECT_EQ(t.naddr[5], "Minimum bill          $1,250");
  EXPECT_EQ(t.naddr[6], "Labels per N&A option C");
  EXPECT_EQ(t.b1_lft + t.b1_rgt + t.b2_lft + t.b2_rgt, "");
}

// The forms of the installation cover the common sheets; each one prints every cell of a sheet
// with the alignment pattern whole inside the cell.
TEST_F(LabelsTest, EveryInstalledFormPrintsTheWholePatternInEachCellOfItsSheet) {
  table::Table t(s.home() / "kr_lbxs.dbf", false, "Lbx");
  std::map<std::string, std::string> sheets;
  // Keyed by id, so the comparison does not depend on row order. The width is compared in tenths
  // of a millimetre as a whole number, rounded because a product such as 99.1 * 10 need not be
  // exact in floating point.
  for (t.go_top(); !t.eof(); t.skip())
    sheets[rtrim(t.get("id").text())] = rtrim(t.get("matrix").text()) + " " +
                                          std::to_string(static_cast<int>(std::lround(t.get("wide_mm").number() * 10)));
  EXPECT_EQ(sheets, (std::map<std::string, std::string>{{"kr_a4_14", "2 x 7 991"}, {"kr_a4_21", "3 x 7 635"},
                                                        {"kr_a4_24", "3 x 8 635"}, {"kr_a4_30", "3 x 10 700"},
                                                        {"kr_lab01", "2 x 8 991"}, {"kr_roll", "1 x 1 890"},
                                                        {"kr_us_14", "2 x 7 1016"}, {"kr_us_30", "3 x 10 667"}}));
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  const LabelRow a = alignment_row();
  for (const auto& [id, sheet] : sheets) {
    SCOPED_TRACE(id);
    const auto file = label_form_file(s.home(), id);
    ASSERT_TRUE(file);
    const print::LabelForm form = print::parse_label_form(os::read_file(*file));
    std::vector<print::LabelValues> labels;
    // A sheet form gets exactly one full sheet, so the page count must be 1. A roll prints one
    // label to a page, and two labels show that the second starts a new page.
    const int n = form.roll ? 2 : form.per_sheet();
    for (int i = 0; i < n; ++i)
      labels.push_back({{"b1_lft", a.b1_lft}, {"b1_rgt", a.b1_rgt}, {"b2_lft", a.b2_lft}, {"b2_rgt", a.b2_rgt},
                        {"naddr1", "Cell " + std::to_string(i)}, {"naddr2", a.naddr[1]}, {"naddr7", a.naddr[6]}});
    const fs::path pdf = folder / (id + ".pdf");
    ASSERT_EQ(print::render_labels_pdf(form, labels, pdf, ""), form.roll ? 2 : 1);
    for (int i = 0; i < n; ++i) {
      const int at = form.roll ? 0 : i;
      // Cells run across, then down: with 3 across, cell 4 is column 1, row 1. The step is the
      // pitch, not the label size, because sheets may have gaps between labels. On a roll the
      // place is the same on each page.
      const double x = form.left + (at % form.across) * form.pitch_x, y = form.top + (at / form.across) * form.pitch_y;
      EXPECT_EQ(text_in(pdf, form.roll ? i + 1 : 1, x, y, form.label_w, form.label_h),
                "9x xxxxxxxxxxxxx $99999.99 due ddmmmyy|9x xxxxxxxxxxxxx $99999.99 due ddmmmyy|Cell " +
                    std::to_string(i) + "|1...5....0....5....0....5....0|1...5....0.....6 9999")
          << "cell " << i;
    }
  }
}

TEST_F(LabelsTest, ARunPrintedToThePdfFileShowsEachAddressInItsCell) {
  std::vector<names::NaRecord> ms;
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    // Member 3 lives outside the home country AU, so its label alone must show a country name. The
    // "@" in addr2 is where the postcode goes, giving "Springfield VIC 3000". The division V1 must
    // not appear, because the run answers N to it.
    ms.push_back(member("MEMB." + n, "Member " + n,
                        {{"ccode", i == 3 ? "NZ" : "AU"}, {"aok", i == 5 ? "D" : "Y"}, {"addr1", n + " Main Rd"},
                         {"addr2", "Springfield VIC @"}, {"pcode", "3000"}, {"pdiv", "V1"}}));
  }
  members(ms);
  trans({});
  define(Kind::na, "TEN", "Ten members", "", "mcode&");
  ASSERT_EQ(extract(Kind::na, "TEN"), 10);
  app().vars.set("m_homes", std::string("AU      "));
  s.keys(options("N", "", "0", "A") + "{Enter}{Enter}");
  auto r = s.run(krevrp10);
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("12 labels printed")) << s.dump();
  const auto rows = label_rows();
  ASSERT_EQ(rows.size(), 12u) << "the pattern, ten members (the deleted one too) and the trailer";
  EXPECT_EQ(rows[0], "9x xxxxxxxxxxxxx|$99999.99 due ddmmmyy|9x xxxxxxxxxxxxx|$99999.99 due ddmmmyy|"
                     "1...5....0....5....0....5....0|1...5....0....5....0....5....0|1...5....0....5....0....5....0|"
                     "1...5....0....5....0....5....0|1...5....0....5....0....5....0|1...5....0....5....0....5....0|"
                     "1...5....0.....6          9999");
  // The alignment label is row 0, so member i stands in row i + 1.
  EXPECT_EQ(rows[4], "||||Member 3|3 Main Rd|Springfield VIC 3000|New Zealand|||");
  EXPECT_EQ(rows[11], "||||NA/TEN/LAB1 - N&A labels|Ten members|Labels used 20jan14   12|"
                      "Ctry names not shown  AU|Categories|Minimum bill          $0|Labels per N&A option A");
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext is not installed";
  const fs::path pdf = folder / "kr_lab01.pdf";
  ASSERT_TRUE(fs::exists(pdf));
  // The default form: A4, 2 x 8 labels of 99.1 x 33.9 mm from (4.65, 12.9), across then down.
  auto cell = [&](int n) { return text_in(pdf, 1, 4.65 + (n % 2) * 101.6, 12.9 + (n / 2) * 33.9, 99.1, 33.9); };
  // The first 38 characters are one whole bill line: 16 for the left part, a blank and 21 for the
  // right part.
  EXPECT_EQ(cell(0).substr(0, 38), "9x xxxxxxxxxxxxx $99999.99 due ddmmmyy");
  for (int i = 0; i < 10; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_EQ(cell(i + 1), "Member " + n + "|" + n + " Main Rd|Springfield VIC 3000" + (i == 3 ? "|New Zealand" : ""))
        << "cell " << i + 1;
  }
  EXPECT_EQ(cell(11).rfind("NA/TEN/LAB1 - N&A labels|Ten members|Labels used 20jan14 12|", 0), 0u) << cell(11);
  // The sheet has 16 cells and the run fills 12, so cell 12 is the first that must be blank.
  EXPECT_EQ(cell(12), "") << "the sheet ends with the trailer";
}

TEST_F(LabelsTest, CopiesAndBillLinesComeFromTheTransWithAStatus) {
  members({member("SMITJ1", "John SMITH", {{"addr1", "1 Main Rd"}}),
           member("BROWP1", "Peter BROWN", {{"addr1", "2 Side St"}})});
  // Smith: 2 copies and 45.50 due in A, 0 copies and 12.00 due in B (below the minimum of 20);
  // Brown's TRAN has no status: no bill line, 0 copies.
  trans({{"SMITJ1", 'A', "+1", 2, 45.5}, {"SMITJ1", 'B', "-1", 0, 12.0}, {"BROWP1", 'A', "  ", 3, 20.0}});
  define(Kind::na, "TWO", "Two", "", "mcode&");
  ASSERT_EQ(extract(Kind::na, "TWO"), 2);
  // The second category keeps its left part, "0x" and the name, although 12.00 is below the
  // minimum of 20; only the amount is left out.
  const std::string smith = "2x " + cat_name('A') + "|    $45.50 due 01jan14|0x " + cat_name('B') + "||John SMITH|1 Main Rd|||||";
  struct Case {
    const char* option;
    // The row counts include the alignment and trailer labels. A gives each member one label (4
    // rows), B gives Smith one and Brown none (3), C and D give Smith two and Brown none (4).
    size_t smiths, rows;
  } cases[] = {{"A", 1, 4}, {"B", 1, 3}, {"C", 2, 4}, {"D", 2, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    open_as_hub(Kind::na, "TWO");
    s.keys(options("N", "AB", "20", c.option) + "{Esc}{Enter}");  // no printer: nothing printed
    auto r = s.run(krevrp10);
    ASSERT_TRUE(r.finished) << s.dump();
    EXPECT_TRUE(s.showed("Nothing printed")) << s.dump();
    const auto rows = label_rows();
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(static_cast<size_t>(std::count(rows.begin(), rows.end(), smith)), c.smiths) << rows[1];
    if (*c.option == 'A') {
      // Brown comes first because the extract is in mcode order, BROWP1 before SMITJ1.
      EXPECT_EQ(rows[1], "||||Peter BROWN|2 Side St|||||");
    }
    EXPECT_NE(rows.back().find("Labels used 20jan14   " + std::to_string(c.rows)), std::string::npos) << rows.back();
    EXPECT_NE(rows.back().find("Minimum bill          $20"), std::string::npos);
  }
}

TEST_F(LabelsTest, ARunThatCannotBePrintedSaysSoAndIsNotReportedDone) {
  members({member("SMITJ1", "John SMITH", {{"addr1", "1 Main Rd"}})});
  trans({});
  define(Kind::na, "ONE", "One", "", "mcode&");
  ASSERT_EQ(extract(Kind::na, "ONE"), 1);
  // The form has a file, so the options screen accepts its id; with no label sizes in it, the
  // failure comes only when the labels are to be printed.
  os::write_atomic(s.home() / "kr_bad.lbx", "paper A4\nmatrix 2 x 8\n");
  s.keys("{Ctrl-Y}kr_bad{Enter}{Enter}N{Ctrl-Y}{Enter}{Ctrl-Y}0{Enter}A{Enter}{Enter}");
  auto r = s.run(krevrp10);
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("The labels were NOT printed")) << s.dump();
  EXPECT_FALSE(s.showed("labels printed to")) << s.dump();
  EXPECT_FALSE(fs::exists(folder / "kr_lab01.pdf"));
  // The alignment label, the member and the trailer.
  EXPECT_EQ(label_rows().size(), 3u) << "the rows stay in kr_lab01";
}

// kr_lab01 holds only the last run's rows: a damaged one, or one of another layout, is made anew.
TEST_F(LabelsTest, ADamagedOrOldLabelRowsTableIsMadeAnew) {
  members({member("SMITJ1", "John SMITH", {{"addr1", "1 Main Rd"}})});
  trans({});
  define(Kind::na, "ONE", "One", "", "mcode&");
  ASSERT_EQ(extract(Kind::na, "ONE"), 1);
  // The first pass leaves a readable table with a single field of another width, the second a file
  // that is no table at all.
  for (int damaged = 0; damaged < 2; ++damaged) {
    if (damaged) {
      os::write_atomic(s.home() / "kr_lab01.dbf", "garbage");
    } else {
      fs::remove(s.home() / "kr_lab01.dbf");
      table::DbfFile::create(s.home() / "kr_lab01.dbf", {{"NADDR1", 'C', 25, 0}});
    }
    open_as_hub(Kind::na, "ONE");
    s.keys(options("N", "", "0", "A") + "{Esc}{Enter}");
    auto r = s.run(krevrp10);
    ASSERT_TRUE(r.finished) << s.dump();
    const auto rows = label_rows();
    ASSERT_EQ(rows.size(), 3u) << damaged;
    EXPECT_EQ(rows[1], "||||John SMITH|1 Main Rd|||||");
  }
}

TEST_F(LabelsTest, StandInRowsOfAnExtractOfTheTranExtractGetNoLabelAndAreListed) {
  members({member("SMITJ1", "John SMITH", {{"addr1", "1 Main Rd"}}),
           member("JONEA1", "Ann JONES", {{"aok", "D"}, {"addr1", "3 Back Ln"}})});
  trans({{"SMITJ1", 'A', "+1", 1, 0}, {"JONEA1", 'A', "+1", 1, 0}, {"GHOST1", 'A', "+1", 1, 0}});
  define(Kind::tran, "T1", "All TRANs", "", "mcode&");
  ASSERT_EQ(extract(Kind::tran, "T1"), 3);
  ui::kr_close(app());
  define(Kind::na, "FRT", "From the TRANs", "TRX", "mcode&");
  {
    table::Table na(folder / "krevN&A.dbf", false, "Na");
    ASSERT_EQ(build_na_of_extract(na, {Kind::tran, true, "20140101"}, folder, extract_index_key(Kind::na, "mcode")), 3);
  }
  open_as_hub(Kind::na, "FRT");
  s.keys(options("N", "", "0", "A"));
  // The keys end at the options, so the run stops at the list, waiting for a key. The second run
  // starts over and sends X to leave the list, then Esc for no printer.
  auto r = s.run(krevrp10);
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("No label for 2 members")) << s.dump();
  EXPECT_TRUE(s.contains("GHOST1  No N&A record")) << s.dump();
  EXPECT_TRUE(s.contains("JONEA1  Deleted N&A record")) << s.dump();
  s.keys(options("N", "", "0", "A") + "X{Esc}{Enter}");
  r = s.run(krevrp10);
  ASSERT_TRUE(r.finished) << s.dump();
  const auto rows = label_rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], "||||John SMITH|1 Main Rd|||||");
  EXPECT_NE(rows[2].find("Labels used 20jan14   3"), std::string::npos) << rows[2];
}

TEST_F(LabelsTest, TheFormMustHaveItsFileAndEscOnTheOptionsKeepsTheFormButNotTheOptions) {
  members({member("SMITJ1", "John SMITH", {{"addr1", "1 Main Rd"}})});
  define(Kind::na, "ONE", "One", "", "mcode&");
  ASSERT_EQ(extract(Kind::na, "ONE"), 1);
  app().vars.set("m_homes", std::string("AU      "));
  app().vars.set("m_lab_sta", std::string("A "));
  app().vars.set("m_lab_cop", std::string("C"));
  s.keys("{Ctrl-Y}nosuch{Enter}");
  auto r = s.run(krevrp10);
  // An id without a form file is refused and the screen goes on waiting, so the run has not
  // finished when the keys are used up.
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("No label form nosuch.lbx in the home folder.")) << s.dump();
  // The 3 x 7 sheet, chosen on the first read, stays chosen when the second read is left by Esc.
  s.keys("{Ctrl-Y}kr_a4_21{Enter}{Ctrl-Y}NZ{Enter}Y{Esc}");
  r = s.run(krevrp10);
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.contains("3 x 7 labels/sheet,")) << s.dump();
  EXPECT_TRUE(s.contains("each 63.5 x 38.1mm")) << s.dump();
  EXPECT_EQ(app().vars.text("m_lab_lbx"), "kr_a4_21");
  // The matrix keeps the six-character width of its field, hence the trailing blank. The width
  // below can be compared exactly because 63.5 has an exact binary value.
  EXPECT_EQ(app().vars.text("m_lbl_ax"), "3 x 7 ");
  EXPECT_EQ(app().vars.get("m_lbl_wd").number(), 63.5);
  EXPECT_EQ(app().vars.text("m_homes"), "AU      ");
  EXPECT_EQ(app().vars.text("m_lab_sta"), "A ");
  EXPECT_EQ(app().vars.text("m_lab_cop"), "C");
}

}  // namespace
}  // namespace krev::reports
