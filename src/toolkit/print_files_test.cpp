#include "toolkit/print_files.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>

#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/table/workareas.h"
#include "support/driver.h"
#include "toolkit/catalogue.h"

namespace krev {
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
  App& app() { return s.app(); }
  std::string prn() { return app().vars.text("m_pr_file") + ".prn"; }
  // Closes the print file without the viewer, leaving the printer choice with Esc.
  void close_print() {
    s.keys("{Esc}");
    ASSERT_TRUE(s.run([](App& a) { kr_pr2(a, "", "N"); }).finished);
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
  auto r = s.run([&](App& a) { kr_pr1(a, "n", "   "); });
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
  auto r = s.run([](App& a) { kr_pr2(a); });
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
  s.run([](App& a) { kr_pr2(a); });
  EXPECT_TRUE(s.showed("Not found: nowhere"));
  EXPECT_EQ(s.bells(), 1);
}

TEST_F(PrintTest, PrintingToThePdfFileKeepsThePagesAndRegistersIt) {
  write_report(3, 5, "Three pages");
  pr_say(app(), 5, 0, "{braces} \xDA\xC4\xC4\xBF");
  s.keys("P").keys("{Enter}").keys("{Enter}");  // print, the PDF file, the pop-up
  auto r = s.run([](App& a) { kr_pr2(a); });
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
  auto r = s.run([&](App& a) { kr_pr2(a, name); });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(s.bells(), bells + 1);
  EXPECT_FALSE(s.showed("e<X>it/<P>rint"));
  // No such file at all: the same.
  r = s.run([](App& a) { kr_pr2(a, "nothere.txt"); });
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(s.bells(), bells + 2);
  // A catalogued print file that is gone is said so, and its row stays for file browsing.
  app().cwd = s.home() / "other";
  fs::remove(app().cwd / (name + ".prn"));
  s.keys("{Enter}");
  r = s.run([&](App& a) { kr_pr2(a, name); });
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("is not there")) << s.dump();
  EXPECT_EQ(rows().size(), 1u);
}

TEST_F(PrintTest, CancellingThePrinterChoicePrintsNothingAndPutsThingsBack) {
  write_report(1, 2);
  app().tables.select(3);
  s.keys("P{Esc}");
  auto r = s.run([](App& a) { kr_pr2(a); });
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("PDF file"));
  EXPECT_FALSE(fs::exists(folder / (app().vars.text("m_pr_file") + ".pdf")));
  EXPECT_EQ(app().tables.selected(), 3);
  EXPECT_EQ(app().cwd, folder);
  EXPECT_FALSE(app().kb.escape_armed());
}

}  // namespace
}  // namespace krev
