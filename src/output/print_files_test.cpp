#include "output/print_files.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

#include "platform/os/files.h"
#include "platform/screen/cp437.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "support/cups_server.h"
#include "support/driver.h"
#include "output/catalogue.h"
#include "ui/error_handler.h"

namespace krev::output {
namespace {

using test::Session;

std::string run_output(const std::string& cmd) {
  std::string out;
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// The pages of a PDF as pdftotext reads them, each as its non-blank lines with every run of
// blanks made one and the ends trimmed.
std::vector<std::vector<std::string>> pdf_pages(const fs::path& pdf) {
  const std::string text = run_output("pdftotext -layout '" + pdf.string() + "' - 2>/dev/null");
  std::vector<std::vector<std::string>> pages;
  size_t at = 0;
  for (size_t ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1) {
    pages.emplace_back();
    std::istringstream in(text.substr(at, ff - at));
    for (std::string l; std::getline(in, l);) {
      l = std::regex_replace(l, std::regex("\\s+"), " ");
      l = std::regex_replace(l, std::regex("^ | $"), "");
      if (!l.empty()) pages.back().push_back(l);
    }
  }
  return pages;
}

// A print file of WIDTH columns in FONT as the system's reports write it: on every page a
// heading (the organisation, the title, "Page N" and a rule), then lines, on the first page to
// its last row, on later ones to a margin of three rows above it; on page 2 a box of members by
// kind. Returns each page's lines as pdf_pages gives them.
std::vector<std::vector<std::string>> write_members_report(ui::App& app, int pages,
                                                           const std::string& font = "N",
                                                           int width = 80) {
  kr_pr1(app, font, "Members by kind");
  const int n = static_cast<int>(app.vars.number("m_pr_lns"));
  const std::vector<std::string> box = {
      "\xDA" + std::string(30, '\xC4') + "\xBF",
      "\xB3 Members at the end of 1997   \xB3",
      "\xC3" + std::string(15, '\xC4') + "\xC2" + std::string(14, '\xC4') + "\xB4",
      "\xB3 Full          \xB3          213 \xB3",
      "\xB3 Associate     \xB3           41 \xB3",
      "\xC0" + std::string(15, '\xC4') + "\xC1" + std::string(14, '\xC4') + "\xD9",
  };
  const std::string rule(static_cast<size_t>(width - 8), '-');
  std::vector<std::vector<std::string>> want(static_cast<size_t>(pages));
  int member = 0;
  auto put = [&](int p, int row, int col, const std::string& text) {
    pr_say(app, row, col, text);
    const std::string shown = cp437::to_utf8(text);
    want[static_cast<size_t>(p)].push_back(
        std::regex_replace(std::regex_replace(shown, std::regex(" +"), " "), std::regex("^ | $"), ""));
  };
  for (int p = 0; p < pages; ++p) {
    put(p, 0, 0, "Parvane Society");
    want[static_cast<size_t>(p)].back() += " Members by kind Page " + std::to_string(p + 1);
    pr_say(app, 0, 30, "Members by kind");
    pr_say(app, 0, width - 14, "Page " + std::to_string(p + 1));
    put(p, 1, 0, rule);
    for (int row = 2; row < (p == 0 ? n : n - 3); ++row) {
      if (p == 1 && row >= 20 && row < 20 + static_cast<int>(box.size())) {
        put(p, row, 10, box[static_cast<size_t>(row - 20)]);
        continue;
      }
      char line[80];
      ++member;
      std::snprintf(line, sizeof line, "%04d  Surname-%04d      Full      12.50", member, member);
      put(p, row, 2, line);
    }
  }
  return want;
}

// A data folder with the font settings, and no print server: the PDF file is the only printer.
struct PrintTest : ::testing::Test {
  Session s;
  fs::path folder;
  PrintTest() {
    const std::string sock = (s.home().parent_path() / "nobody.sock").string();
    cupsSetServer(sock.c_str());
    folder = s.enter_folder("parvane");
    Array font = Array::one(9);
    const Value f[] = {"DejaVu Sans Mono", "B", 12.0, "DejaVu Sans Mono", "N", 9.0,
                       "DejaVu Sans Mono", "N", 8.0};
    for (int i = 0; i < 9; ++i) font.at(i + 1) = f[i];
    app().vars.set("m_font", Value(font));
    app().vars.set("m_pr_grf", Value(kScreenGlyphs));
    app().vars.set("m_dmmy", "22jan14");
    app().vars.set("m_yymd", "20140122");
  }
  ~PrintTest() override { cupsSetServer(nullptr); }
  ui::App& app() { return s.app(); }
  std::string prn() { return app().vars.text("m_pr_file") + ".prn"; }
  // Closes the print file without the viewer, leaving the printer choice with Esc.
  void close_print() {
    s.keys("{Esc}");
    ASSERT_TRUE(s.run([](ui::App& a) { kr_pr2(a, "", "N"); }).finished);
  }

  // The catalogue rows: folder|name|ext|description|font|hold, deletion mark "*" first.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    table::Table t(catalogue_path(s.home()), false, "T");
    for (uint32_t r = 1; r <= t.reccount(); ++r) {
      t.go_to(r);
      auto f = [&](const char* n) {
        std::string v = t.get(n).text();
        while (!v.empty() && v.back() == ' ') v.pop_back();
        return v;
      };
      out.push_back(std::string(t.deleted() ? "*" : "") + f("fdir") + "|" + f("fname") + "|" +
                    f("fext") + "|" + f("fdesc") + "|" + f("ffont") + "|" + f("fhold"));
    }
    return out;
  }

  // A report of PAGES pages of LINES lines each, "p<page> line <n>" at column 4, through kr_pr1.
  void write_report(int pages, int lines, const std::string& title = "Test report") {
    kr_pr1(app(), "N", title);
    for (int p = 1; p <= pages; ++p)
      for (int l = 0; l < lines; ++l)
        pr_say(app(), l, 4, "p" + std::to_string(p) + " line " + std::to_string(l));
  }
};

TEST_F(PrintTest, StartingAPrintFileNamesCataloguesAndSetsThePageLength) {
  auto r = s.run([&](ui::App& a) { kr_pr1(a, "n", "   "); });
  ASSERT_TRUE(r.finished);
  const std::string name = app().vars.text("m_pr_file");
  EXPECT_TRUE(std::regex_match(name, std::regex("[0-9A-Z]{8}"))) << name;
  EXPECT_TRUE(fs::exists(folder / prn()));
  EXPECT_TRUE(printing(app()));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0], "\\krev02\\parvane\\|" + name + "|prn|Unknown print file|N|");
  EXPECT_EQ(app().vars.number("m_pr_lns"), print::lines_per_page(local_paper(), 9));
  EXPECT_TRUE(fs::exists(folder / "krev70a.mem"));

  // The small font by default and for any other letter; an "OLDs" title is held.
  for (const char* font : {"C", "x", ""}) {
    kr_pr1(app(), font, "OLDs list");
    EXPECT_EQ(rows().back().substr(rows().back().size() - 4), "|C|H") << font;
    EXPECT_EQ(app().vars.number("m_pr_lns"), print::lines_per_page(local_paper(), 8));
  }
  // Every print file has a name of its own.
  std::set<std::string> names;
  for (const auto& row : rows()) names.insert(row);
  EXPECT_EQ(names.size(), 4u);
}

TEST_F(PrintTest, RowsAndColumnsMakeLinesAndAHigherRowStartsANewPage) {
  kr_pr1(app(), "C", "Pages");
  pr_say(app(), 0, 0, "Head");
  pr_say(app(), 0, 10, "right");
  pr_say(app(), 2, 3, "third");
  pr_say(app(), 2, 0, "ab");        // over the start of the same line
  pr_say(app(), 1, 0, "next page"); // above the last row: a new page
  pr_say(app(), 1, 2, "\xC4\xC4");
  close_print();
  EXPECT_EQ(os::read_file(folder / prn()),
            "Head      right\r\n\r\nab third\x0C\r\n\r\nne\xC4\xC4 page\r\n");
  EXPECT_FALSE(printing(app()));
}

TEST(PrinterText, GlyphsThroughTheTableAndBracesAsParentheses) {
  const std::string table = "-|+++++++++<U^>";  // 15 characters
  struct Case { std::string line, grf, want; } cases[] = {
      {"{a} \xC4\xB3 U  ", kScreenGlyphs, "(a) \xC4\xB3 U"},
      {"\xDA\xC4\xBF \xAE\xEF\xAF U", table, "+-+ <^> U"},
      {"\xC4{x}", table + "?", "\xC4(x)"},  // not a table of 15: only the braces change
      {"plain", "", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(printer_text(c.line, c.grf), c.want) << c.line;
}

// Lines "L0".."L<n-1>", with the lines FROM..TO a box.
std::vector<std::string> doc(int n, int from = -1, int to = -1) {
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) {
    if (i == from) v.push_back("\xDA\xC4\xC4\xBF");
    else if (i == to) v.push_back("\xC0\xC4\xC4\xD9");
    else if (i > from && i < to) v.push_back("\xB3 L" + std::to_string(i) + " \xB3");
    else v.push_back("L" + std::to_string(i));
  }
  return v;
}

TEST(Pagination, DocumentsBreakWithHeadingsAndKeepBoxesWhole) {
  const int n = 20;  // first page 14 lines, later pages the blank line and 12 lines
  // Shorter than a page: unchanged.
  EXPECT_EQ(paginate_document(doc(14), n, "kr_doc1b.txt"), doc(14));
  // Plain lines: breaks after 14, then after 12 more.
  auto p = paginate_document(doc(40), n, "KR_DOC1B.TXT");
  ASSERT_GE(p.size(), 17u);
  EXPECT_EQ(p[13], "L13");
  EXPECT_EQ(p[14], "\x0C");
  EXPECT_EQ(p[15], std::string(76 - 16, ' ') + "kr_doc1b  Page 2");
  EXPECT_EQ(p[16], "");
  EXPECT_EQ(p[17], "L14");
  EXPECT_EQ(p[28], "L25");  // the blank line and 12 lines: n - 5 rows with the form feed
  EXPECT_EQ(p[29], "\x0C");
  EXPECT_EQ(p[30].substr(p[30].size() - 6), "Page 3");
  // A box from line 10 to 19 spanning the end of page 1: page 2 starts at its top line.
  p = paginate_document(doc(40, 10, 19), n, "kr_usr8a.txt");
  EXPECT_EQ(p[10], "\x0C");
  EXPECT_EQ(p[13], "\xDA\xC4\xC4\xBF");
  // A box from the first line past the page's end is cut at the full page.
  p = paginate_document(doc(40, 0, 30), n, "kr_doc4a.txt");
  EXPECT_EQ(p[14], "\x0C");
  // The check log's heading has the page words alone.
  p = paginate_document(doc(20), n, "krev-na2.txt");
  EXPECT_EQ(p[15], std::string(76 - 6, ' ') + "Page 2");
}

TEST_F(PrintTest, PreviewShowsThePagesAndFindsAText) {
  write_report(2, 3);
  s.keys("F").keys("P2 LINE 1{Enter}").keys("{Esc}");
  auto r = s.run([](ui::App& a) { kr_pr2(a); });
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("e<X>it/<P>rint    <Esc>ape    <F>ind"));
  EXPECT_TRUE(s.showed("    p2 line 1"));
  EXPECT_FALSE(fs::exists(folder / "kr_fb1.txt"));
  EXPECT_EQ(s.bells(), 0);
  // Esc in the viewer: no printer choice, nothing printed.
  EXPECT_FALSE(s.showed(" Print to "));
  EXPECT_FALSE(fs::exists(folder / (app().vars.text("m_pr_file") + ".pdf")));
  // A text that is not there rings the bell and says so.
  s.keys("F").keys("nowhere{Enter}").keys("{Esc}");
  s.run([](ui::App& a) { kr_pr2(a); });
  EXPECT_TRUE(s.showed("Not found: nowhere"));
  EXPECT_EQ(s.bells(), 1);
}

TEST_F(PrintTest, PrintingToThePdfFileKeepsThePagesAndRegistersIt) {
  write_report(3, 5, "Three pages");
  pr_say(app(), 5, 0, "{braces} \xDA\xC4\xC4\xBF");
  s.keys("P").keys("{Enter}").keys("{Enter}");  // print, the PDF file, the pop-up
  auto r = s.run([](ui::App& a) { kr_pr2(a); });
  ASSERT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("No print server answers"));
  const fs::path pdf = folder / (app().vars.text("m_pr_file") + ".pdf");
  ASSERT_TRUE(fs::exists(pdf));
  const std::string info = run_output("pdfinfo '" + pdf.string() + "'");
  EXPECT_TRUE(std::regex_search(info, std::regex("Pages: +3\\n"))) << info;
  const std::string text = run_output("pdftotext -layout '" + pdf.string() + "' -");
  std::vector<std::string> pages;
  size_t at = 0;
  for (size_t ff; (ff = text.find('\f', at)) != std::string::npos; at = ff + 1) pages.push_back(text.substr(at, ff - at));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_NE(pages[0].find("p1 line 4"), std::string::npos);
  EXPECT_NE(pages[1].find("p2 line 0"), std::string::npos);
  EXPECT_EQ(pages[1].find("p3"), std::string::npos);
  EXPECT_NE(pages[2].find("(braces) ┌──┐"), std::string::npos) << pages[2];
  EXPECT_EQ(rows().back(), "\\krev02\\parvane\\|" + app().vars.text("m_pr_file") + "|pdf|Three pages|N|");
}

TEST_F(PrintTest, AFileWithoutARowOfItsFolderRingsOnce) {
  // A row of the same name in another folder does not count.
  s.enter_folder("other");
  write_report(1, 2);
  const std::string name = app().vars.text("m_pr_file");
  close_print();
  fs::copy_file(s.home() / "other" / (name + ".prn"), folder / (name + ".prn"));
  app().cwd = folder;
  const int bells = s.bells();
  auto r = s.run([&](ui::App& a) { kr_pr2(a, name); });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(s.bells(), bells + 1);
  EXPECT_FALSE(s.showed("e<X>it/<P>rint"));
  // No such file at all: the same.
  r = s.run([](ui::App& a) { kr_pr2(a, "nothere.txt"); });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(s.bells(), bells + 2);
  // A catalogued print file that is gone is said so, and its row stays for file browsing.
  app().cwd = s.home() / "other";
  fs::remove(app().cwd / (name + ".prn"));
  s.keys("{Enter}");
  r = s.run([&](ui::App& a) { kr_pr2(a, name); });
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("is not there")) << s.dump();
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(PrintTest, CancellingThePrinterChoicePrintsNothingAndPutsThingsBack) {
  write_report(1, 2);
  app().tables.select(3);
  s.keys("P{Esc}");
  auto r = s.run([](ui::App& a) { kr_pr2(a); });
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("PDF file"));
  EXPECT_FALSE(fs::exists(folder / (app().vars.text("m_pr_file") + ".pdf")));
  EXPECT_EQ(app().tables.selected(), 3);
  EXPECT_EQ(app().cwd, folder);
  EXPECT_FALSE(app().kb.escape_armed());
}

TEST_F(PrintTest, AReportPrintedToThePdfFileKeepsItsPagesAndItsBoxWhole) {
  // A report of 80 columns in the normal font, and one of 132 in the small font, which is
  // narrowed to fit the paper.
  struct Case { std::string font; int width; double size; } cases[] = {{"N", 80, 9}, {"C", 132, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.font);
    auto want = write_members_report(app(), 3, c.font, c.width);
    ASSERT_EQ(app().vars.number("m_pr_lns"), print::lines_per_page(local_paper(), c.size));
    s.keys("P").keys("{Enter}").keys("{Enter}");  // print, the PDF file, the pop-up
    ASSERT_TRUE(s.run([](ui::App& a) { kr_pr2(a); }).finished);
    const fs::path pdf = folder / (app().vars.text("m_pr_file") + ".pdf");
    ASSERT_TRUE(fs::exists(pdf)) << s.dump();
    // Every page on a sheet of its own, a full one too, every line where the report put it.
    const auto pages = pdf_pages(pdf);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t p = 0; p < pages.size(); ++p) EXPECT_EQ(pages[p], want[p]) << "page " << p + 1;
    // The box's lines whole, in order, on page 2.
    const std::vector<std::string> box = {"┌──────────────────────────────┐",
                                          "│ Members at the end of 1997 │",
                                          "├───────────────┬──────────────┤",
                                          "│ Full │ 213 │",
                                          "│ Associate │ 41 │",
                                          "└───────────────┴──────────────┘"};
    auto top = std::find(pages[1].begin(), pages[1].end(), box[0]);
    ASSERT_NE(top, pages[1].end());
    EXPECT_EQ(std::vector<std::string>(top, top + std::min<long>(6, pages[1].end() - top)), box);
  }
}

// A report printed through the printer choice on a printer of a print server started here.
struct CupsPrintTest : PrintTest {
  test::CupsServer server;
  void SetUp() override {
    if (auto why = server.start()) GTEST_SKIP() << *why;
    ASSERT_FALSE(HasFailure()) << "the printers cannot be set up";
  }
};

TEST_F(CupsPrintTest, AReportReachesTheChosenPrinterOnItsPaper) {
  auto want = write_members_report(app(), 2);
  const std::string name = app().vars.text("m_pr_file");
  // The choice: the server's printers and the PDF file, the default highlighted; Up to letterjet.
  s.keys("P").keys("{Up}{Enter}");
  ASSERT_TRUE(s.run([](ui::App& a) { kr_pr2(a); }).finished);
  EXPECT_TRUE(s.showed("office  (Front office)")) << s.dump();
  EXPECT_FALSE(s.showed("No print server answers"));

  auto jobs = server.completed_jobs("letterjet");
  ASSERT_EQ(jobs.size(), 1u) << "no job reached letterjet";
  EXPECT_EQ(jobs[0].title, "Members by kind");
  EXPECT_TRUE(server.completed_jobs("office", 1, std::chrono::milliseconds(0)).empty());
  // What the printer was sent: the report's pages on Letter paper, at the Letter page length.
  const fs::path sent = server.document_of(jobs[0].id);
  EXPECT_NE(run_output("pdfinfo '" + sent.string() + "'").find("612 x 792"), std::string::npos);
  EXPECT_EQ(app().vars.number("m_pr_lns"), print::lines_per_page(print::Paper::letter, 9));
  // The report's pages were made for the default printer's A4: on the shorter sheets they go
  // on over further ones, and no line is lost.
  const auto pages = pdf_pages(sent);
  EXPECT_GT(pages.size(), 2u);
  std::vector<std::string> got_lines, want_lines;
  for (const auto& p : pages) got_lines.insert(got_lines.end(), p.begin(), p.end());
  for (const auto& p : want) want_lines.insert(want_lines.end(), p.begin(), p.end());
  EXPECT_EQ(got_lines, want_lines);
  // Nothing left behind but the print file and its row.
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename() != "krev70a.mem") files.push_back(e.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{name + ".prn"});
  ASSERT_EQ(rows().size(), 1u);
}

TEST_F(CupsPrintTest, APrinterThatRefusesTheJobIsSaidAndNothingIsLost) {
  write_report(1, 3, "Refused");
  const std::string name = app().vars.text("m_pr_file");
  ASSERT_EQ(server.admin("office", "cupsreject"), 0);
  s.keys("P").keys("{Enter}").keys("{Enter}");  // print, office (the default), the message
  ASSERT_TRUE(s.run([](ui::App& a) { kr_pr2(a); }).finished);
  EXPECT_TRUE(s.showed("The printer office did not take")) << s.dump();
  EXPECT_TRUE(fs::exists(folder / (name + ".prn")));
  EXPECT_EQ(rows().size(), 1u);
  EXPECT_TRUE(server.completed_jobs("", 1, std::chrono::milliseconds(200)).empty());
}

TEST_F(PrintTest, GoWhilePrintingFeedsOutTheStartedPageAndALogThatCannotBeWrittenIsPassedOver) {
  s.app().vars.set("m_ver", "14.4");
  fs::create_directories(s.home() / "kr_errs.txt");  // the log cannot be written
  auto job = std::make_shared<PrintJob>();
  job->path = folder / "report.prn";
  job->out.open(job->path, std::ios::binary);
  job->say(0, 0, "first line");
  job->say(2, 4, "third");
  s.app().slots.set(job);
  s.app().end_print_file = end_print_file;  // as the start-up installs it
  s.app().scr.set_device(screen::Screen::Device::print);
  bool to_menu = false;
  s.keys("G");
  auto r = s.run([&](ui::App& app) {
    try {
      ui::guarded(app, "krev30a", 3, [&] { throw os::FileError("The disk is full."); });
    } catch (const ui::GoToMainMenu&) {
      to_menu = true;
    }
  });
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(to_menu);
  EXPECT_TRUE(s.showed("ERROR 5. The disk is full."));
  EXPECT_EQ(print_job(s.app()), nullptr);
  EXPECT_EQ(s.app().scr.device(), screen::Screen::Device::screen);
  std::string printed = os::read_file(folder / "report.prn");
  ASSERT_FALSE(printed.empty());
  EXPECT_NE(printed.find("third\x0C"), std::string::npos) << printed;
}

}  // namespace
}  // namespace krev::output
