/*
 * Tests the page splitter on strings and the PDF writer on real files, which are read back with
 * the poppler tools instead of relying on the returned layout alone. PdfTest gives each test a
 * folder of its own, named by process id and test name, emptied before the test and removed after
 * it. The checks cover page counts, page sizes, the text found on each page, and what is left on
 * disk after a failure. The last test covers the list of fonts.
 */
#include "platform/print/pdf_job.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <memory>

#include "platform/os/env.h"
#include "platform/os/fault_env.h"
#include "platform/os/files.h"
#include "platform/screen/cp437.h"

namespace krev::print {
namespace {

namespace fs = std::filesystem;

// The shell's "command -v" looks a tool up without running it.
bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// The standard output of CMD.
std::string output_of(const std::string& cmd) {
  std::string out;
  // pclose closes the pipe and also waits for the command to end; it is skipped when popen gave
  // null.
  std::unique_ptr<FILE, decltype(&pclose)> p(popen(cmd.c_str(), "r"), &pclose);
  std::array<char, 4096> buf;
  size_t n;
  while (p && (n = fread(buf.data(), 1, buf.size(), p.get())) > 0) out.append(buf.data(), n);
  return out;
}

TEST(SplitPages, FormFeedsEndPagesAndLineEndsEndLines) {
  using Pages = std::vector<std::vector<std::string>>;
  struct Case {
    const char* why;
    // The literal is split after \x1a because the b that follows would otherwise be read as
    // another hex digit.
    std::string text;
    // A page written {} has no lines, while "" is a blank line, so {{"", "", "a"}} is one page of
    // three lines.
    Pages pages;
  } cases[] = {
      {"empty text", "", {{}}},
      {"no form feed", "a\r\nb\r\n", {{"a", "b"}}},
      {"last line without end", "a\nb", {{"a", "b"}}},
      {"form feed ends the last line of a page", "a\r\nb\f\r\nc\r\n", {{"a", "b"}, {"c"}}},
      {"form feed on a line of its own", "a\r\n\f\r\nc\r\n", {{"a"}, {"c"}}},
      {"trailing form feed makes no empty page", "a\fb\f", {{"a"}, {"b"}}},
      {"trailing form feed and line end", "a\f\r\n", {{"a"}}},
      {"empty page between two", "a\f\fb", {{"a"}, {}, {"b"}}},
      {"blank lines kept", "\n\na\n", {{"", "", "a"}}},
      {"end-of-file mark ends the text", "a\r\n\x1a" "b\r\n", {{"a"}}},
      {"lone carriage return dropped", "a\rb\n", {{"ab"}}},
  };
  for (const auto& c : cases) EXPECT_EQ(split_pages(c.text), c.pages) << c.why;
}

class PdfTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running.
    if (!have("pdfinfo") || !have("pdftotext")) GTEST_SKIP() << "poppler-utils is not installed";
    dir_ = fs::temp_directory_path() / ("krev_pdf_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Leftovers of an earlier run would upset the test that counts the files in the folder.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string info(const fs::path& pdf) { return output_of("pdfinfo '" + pdf.string() + "'"); }
  // The value of pdfinfo's line NAME, without the blanks before it.
  std::string info_field(const fs::path& pdf, const std::string& name) {
    const std::string i = info(pdf);
    // The line end before the name and the colon after it keep the name from matching inside
    // another line. The first line has no line end before it, so it is tried separately, and the
    // increment steps from the line end to the name.
    size_t at = i.find("\n" + name + ":");
    if (at == std::string::npos && i.rfind(name + ":", 0) == 0) at = 0; else if (at != std::string::npos) ++at;
    if (at == std::string::npos) return "";
    // "Pages:    2" gives "2". A value left blank stops at the line end and gives an empty string.
    size_t from = i.find_first_not_of(' ', at + name.size() + 1);
    return i.substr(from, i.find('\n', from) - from);
  }
  int pages(const fs::path& pdf) {
    const std::string n = info_field(pdf, "Pages");
    // Without a page count, as when pdfinfo cannot read the file, -1 fails the comparison where
    // stoi would throw.
    return n.empty() ? -1 : std::stoi(n);
  }
  // The text of page N (from 1), as UTF-8, laid out as on the page.
  std::string page_text(const fs::path& pdf, int n) {
    return output_of("pdftotext -layout -f " + std::to_string(n) + " -l " + std::to_string(n) +
                     " '" + pdf.string() + "' -");
  }

  fs::path dir_;
};

// A small report in code page 437: a boxed heading on page 1, a form feed, a second page.
std::string two_page_job() {
  // Code page 437 bytes for the box: corners and 20 horizontals, which span the heading's 18
  // characters and a blank on each side.
  std::string box_top = "\xDA" + std::string(20, '\xC4') + "\xBF";
  std::string box_mid = "\xB3 Members of Parvane \xB3";
  std::string box_end = "\xC0" + std::string(20, '\xC4') + "\xD9";
  // The form feed ends the "Total 2" line as well as the page, and the line end after it adds no
  // blank line to page 2.
  return box_top + "\r\n" + box_mid + "\r\n" + box_end + "\r\n" + "ABBOTT   Jane    \xDB\xDB\xB0\r\n" +
         "Total 2\f\r\n" + "Second page starts here\r\n" + "\x10 end \x11\r\n";
}

TEST_F(PdfTest, TwoPageJobHasItsPagesTextAndBoxLines) {
  fs::path pdf = dir_ / "job.pdf";
  // Settings not named keep their defaults, so this is A4 at 9 points.
  auto layout = render_pdf(two_page_job(), pdf, {.title = "Members"});
  EXPECT_EQ(layout.pages, 2);
  EXPECT_EQ(layout.face, "DejaVu Sans Mono");
  EXPECT_DOUBLE_EQ(layout.x_scale, 1.0);
  EXPECT_EQ(pages(pdf), 2);
  EXPECT_NE(info(pdf).find("595.28 x 841.89 pts (A4)"), std::string::npos) << info(pdf);
  EXPECT_EQ(info_field(pdf, "Title"), "Members");

  const std::string p1 = page_text(pdf, 1), p2 = page_text(pdf, 2);
  // The box bytes must come back as the matching Unicode characters, in unbroken columns.
  EXPECT_NE(p1.find("┌────────────────────┐"), std::string::npos) << p1;
  EXPECT_NE(p1.find("│ Members of Parvane │"), std::string::npos) << p1;
  EXPECT_NE(p1.find("└────────────────────┘"), std::string::npos) << p1;
  EXPECT_NE(p1.find("ABBOTT   Jane    ██░"), std::string::npos) << p1;
  EXPECT_NE(p1.find("Total 2"), std::string::npos);
  EXPECT_EQ(p1.find("Second page"), std::string::npos);
  EXPECT_NE(p2.find("Second page starts here"), std::string::npos) << p2;
  // Bytes 16 and 17 are control codes in ASCII but arrows in code page 437.
  EXPECT_NE(p2.find("► end ◄"), std::string::npos) << p2;
}

TEST_F(PdfTest, PaperFontAndOverflowDecideThePages) {
  struct Case {
    const char* why;
    Paper paper;
    double size;
    // The line counts sit on the edge: 86 lines fill an A4 page at 9 points and 87 need a second.
    // Letter at 12 points holds 61, so 123 = 2 x 61 + 1 takes a third sheet.
    int lines;        // lines on one page of the job
    int sheets;       // pages expected
    const char* box;  // pdfinfo's page size
  } cases[] = {
      {"A4 9pt holds 86", Paper::a4, 9, 86, 1, "595.28 x 841.89"},
      {"A4 9pt, one line more", Paper::a4, 9, 87, 2, "595.28 x 841.89"},
      {"Letter 9pt holds 81", Paper::letter, 9, 81, 1, "612 x 792"},
      {"Letter 9pt, one line more", Paper::letter, 9, 82, 2, "612 x 792"},
      {"Letter 12pt over three sheets", Paper::letter, 12, 123, 3, "612 x 792"},
  };
  for (const auto& c : cases) {
    // Adds the case's name to any failure reported in this round.
    SCOPED_TRACE(c.why);
    std::string text;
    for (int i = 1; i <= c.lines; ++i) text += "line " + std::to_string(i) + "\r\n";
    fs::path pdf = dir_ / "over.pdf";
    auto layout = render_pdf(text, pdf, {.size_pt = c.size, .paper = c.paper});
    EXPECT_EQ(layout.pages, c.sheets);
    EXPECT_EQ(pages(pdf), c.sheets);
    EXPECT_NE(info(pdf).find(c.box), std::string::npos);
    // The last line must stand on the last sheet, which shows that overflow goes on and drops
    // nothing at the end.
    const std::string last = page_text(pdf, c.sheets);
    EXPECT_NE(last.find("line " + std::to_string(c.lines)), std::string::npos) << "last line lost";
  }
}

TEST_F(PdfTest, WideLinesAreNarrowedNotCut) {
  std::string wide(126, '=');
  wide = "START" + wide + "W-END";  // 136 columns
  fs::path pdf = dir_ / "wide.pdf";
  auto layout = render_pdf(wide + "\r\nshort\r\n", pdf, {.size_pt = 8});
  // A4 leaves 523.28 points between the margins, or 3.85 for each of 136 columns, against about
  // 4.8 for the default face at 8 points. The scale is therefore near 0.8, well inside both
  // bounds.
  EXPECT_LT(layout.x_scale, 1.0);
  EXPECT_GT(layout.x_scale, 0.5);
  const std::string text = page_text(pdf, 1);
  EXPECT_NE(text.find("START"), std::string::npos);
  // The tail of the line is what would be lost if it were cut at the margin.
  EXPECT_NE(text.find("W-END"), std::string::npos) << text;
}

TEST_F(PdfTest, FaceNotInstalledFallsBackToTheDefault) {
  fs::path pdf = dir_ / "face.pdf";
  auto layout = render_pdf("x\r\n", pdf, {.face = "Tilefont"});
  EXPECT_EQ(layout.face, kDefaultFace);
  // pdffonts shows which font the file really holds, not just the name the layout reports; without
  // the tool this part is left out.
  if (have("pdffonts")) {
    EXPECT_NE(output_of("pdffonts '" + pdf.string() + "'").find("DejaVuSansMono"), std::string::npos);
  }
  // A face is found whatever its letter case and comes back in its proper spelling.
  EXPECT_EQ(face_to_use("dejavu sans mono"), "DejaVu Sans Mono");
}

TEST_F(PdfTest, UnwritablePlaceOrBadSizeIsAPrintErrorAndLeavesNoFile) {
  // The missing folder is not created on the way; the write fails.
  EXPECT_THROW(render_pdf("x", dir_ / "no_such_folder" / "a.pdf"), PrintError);
  EXPECT_THROW(render_pdf("x", dir_ / "a.pdf", {.size_pt = 0}), PrintError);
  EXPECT_FALSE(fs::exists(dir_ / "a.pdf"));
  // A PDF already there is replaced whole.
  os::write_atomic(dir_ / "b.pdf", "old");
  render_pdf("new", dir_ / "b.pdf");
  // pdfinfo finds a page only in a real PDF, so the text "old" must be gone.
  EXPECT_EQ(pages(dir_ / "b.pdf"), 1);
  // On a full disk the PDF there stays whole and the error says why.
  const std::string before = os::read_file(dir_ / "b.pdf");
  os::FaultEnv env;
  // Put in place only now, since the PDF had to be written and read while the disk still worked.
  // It lasts to the end of the test.
  os::ScopedEnv use(env);
  env.fill_disk_after(100);
  try {
    render_pdf(two_page_job(), dir_ / "b.pdf");
    ADD_FAILURE() << "no error";
  } catch (const PrintError& e) {
    EXPECT_NE(std::string(e.what()).find("disk full"), std::string::npos) << e.what();
  }
  EXPECT_EQ(os::read_file(dir_ / "b.pdf"), before);
  // One entry means b.pdf alone: a part file left beside it by the failed write would make two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST(Fonts, FixedPitchFacesHoldTheDefaultWithItsBoxGlyphs) {
  auto faces = fixed_pitch_faces();
  auto it = std::find_if(faces.begin(), faces.end(),
                         [](const FontFace& f) { return f.family == kDefaultFace; });
  // ASSERT and not EXPECT, because the next line reads through the iterator, which must not be the
  // end.
  ASSERT_NE(it, faces.end()) << "fonts-dejavu-core is not installed";
  EXPECT_TRUE(it->box_glyphs);
  for (const auto& f : faces) EXPECT_NE(f.family, "DejaVu Sans") << "a proportional face listed";
  // Comparing neighbours finds every repeat only in a list sorted by family without regard to
  // case. Starting at 1 leaves a list of one face with nothing to compare.
  for (size_t i = 1; i < faces.size(); ++i)
    EXPECT_NE(os::lower(faces[i - 1].family), os::lower(faces[i].family)) << "listed twice";
}

}  // namespace
}  // namespace krev::print
