/*
 * Checks the shared report parts in two ways. The first tests call subtotal_key, same_group, the
 * trailer and the country list check directly with fixed values. The tests on Frame work on
 * definitions and extracts: they call the loader, run the output menus with scripted keys, or
 * print reports to pages. In those an extract has to be made before a menu or report runs on it,
 * and open_as_hub puts the tables where the outputs expect them.
 */
#include "reports/report_frame.h"

#include "reports/changes_directory.h"
#include "reports/na_detail_report.h"
#include "reports/na_oneline_reports.h"
#include "reports/na_subtotal_reports.h"
#include "reports/output_menus.h"
#include "reports/phone_list.h"
#include "reports/testing.h"

namespace krev::reports {
namespace {

// The two modes differ only for a sequence that starts with an ampersand: &mcode gives no key in
// NOR and mcode in SUB.
TEST(SubtotalKey, NorAndSubModes) {
  struct Case {
    const char* seq;
    const char* nor;
    const char* sub;
  } cases[] = {
      {"ccode&mcode", "ccode", "ccode"},
      {"mcode&", "mcode", "mcode"},
      {"&mcode", "", "mcode"},
      {"", "", ""},
      {"ccode+pdiv&name", "ccode+pdiv", "ccode+pdiv"},
      {"+cen&name", "cen", "cen"},
      {"hit_dmy&mcode", "hit_dmy", "hit_dmy"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(subtotal_key(c.seq, KeyMode::nor), c.nor) << c.seq;
    EXPECT_EQ(subtotal_key(c.seq, KeyMode::sub), c.sub) << c.seq;
  }
}

TEST(Groups, TextsCompareOverTheGroupsLength) {
  EXPECT_TRUE(same_group(Value("AU"), Value("AU")));
  EXPECT_TRUE(same_group(Value("AB"), Value("ABC")));
  EXPECT_FALSE(same_group(Value("ABC"), Value("AB")));
  EXPECT_FALSE(same_group(Value("AU"), Value("NZ")));
  EXPECT_TRUE(same_group(Value(3.0), Value(3)));
  EXPECT_FALSE(same_group(Value(3.0), Value(4.0)));
}

TEST(Trailer, ContentBreaksIntoAtMostThreeLines) {
  // Four lines' worth of 59-character words: only three print.
  const std::string w(44, 'w');
  const std::string inc = w + " " + w + " " + w + " " + w;
  // Four words of 44 and three blanks make 179 characters. Two words with their blank would need
  // 89, more than the 60 of a line, so every word gets its own line and the fourth is dropped.
  ASSERT_LE(inc.size(), 180u);
  ReportDefinition d;
  d.mtid = "A  ";
  d.linc = inc;
  d.lseq = "mcode&";
  d.mcnt = 1234;
  const auto lines = trailer_middle(d, "NA", "REP1", "N&A detail report");
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], "report-id ....... NA/A  /REP1 - N&A detail report");
  EXPECT_EQ(lines[1], "content ......... " + w);
  EXPECT_EQ(lines[2], "        ......... " + w);
  EXPECT_EQ(lines[3], "        ......... " + w);
  EXPECT_EQ(lines[4], "sub-tot & seq ... mcode&");
  EXPECT_EQ(lines[5], "count ........... 1,234");
  d.mcnt = 0;
  EXPECT_EQ(trailer_middle(d, "NA", "REP1", "x").back(), "count ........... ");
}

TEST(CountryList, ChecksCodesSeparatorsAndRepeats) {
  // This lookup knows four codes, so Q9 fails as unknown, while AUNZ already fails on its third
  // character, which is not a comma.
  auto known = [](const std::string& c) { return c == "AU" || c == "NZ" || c == "US" || c == "UK"; };
  struct Case {
    const char* typed;
    bool ok;
    const char* value;
  } cases[] = {
      {"AU, NZ", true, "AU,NZ   "},
      {"", true, "        "},
      {"AU,AU", false, "AU,AU   "},
      {"AUNZ", false, "AUNZ    "},
      {"AU,Q9", false, "AU,Q9   "},
      {"AU,NZ,US", true, "AU,NZ,US"},
  };
  for (const Case& c : cases) {
    const CountryListCheck r = check_country_list(c.typed, known);
    EXPECT_EQ(r.ok, c.ok) << c.typed;
    EXPECT_EQ(r.value, c.value) << c.typed;
    EXPECT_EQ(r.message.empty(), c.ok) << c.typed;
  }
  // A fourth code does not fit: refused with a message, not cut to the first three.
  const CountryListCheck four = check_country_list("AU,NZ,US,UK", known);
  // Without blanks the list has 11 characters against a width of 8, so it is refused before a
  // single code is looked up.
  EXPECT_FALSE(four.ok);
  EXPECT_NE(four.message.find("too long"), std::string::npos);
  EXPECT_EQ(trim(four.value), "AU,NZ,US,UK");
}

struct Frame : testing::ReportTest {};

TEST_F(Frame, LoaderTakesTheKeyAndTheSourceOfAnExtractOfAnExtract) {
  define(Kind::tran, "DUE", "TRANs behind", "left(stat,1)=\"-\"", "cat&mcode");
  define(Kind::na, "TRN", "N&As of the TRANs", "TRX", "&mcode");
  extract(Kind::na, "ALL");
  // The loader finds the source through the current id of the kind that TRX names, so DUE must be
  // set here; the joined id puts the source first.
  set_current_id(app().vars, Kind::tran, "DUE");
  open_as_hub(Kind::na, "TRN");
  ReportDefinition nor = krevrp99(app());
  EXPECT_EQ(nor.mtid, "DUE - TRN");
  EXPECT_EQ(rtrim(nor.linc), "left(stat,1)=\"-\"");
  EXPECT_EQ(nor.msub, "");
  // The second call reads the right definition only because the first put the table back on the
  // N&A row after its search for DUE.
  ReportDefinition sub = krevrp99(app(), "sub");
  EXPECT_EQ(sub.msub, "mcode");
  EXPECT_EQ(app().vars.text("msub"), "mcode");
  // The source definition gone: the N&A definition's own id and content.
  set_current_id(app().vars, Kind::tran, "...");
  EXPECT_EQ(krevrp99(app()).mtid, "TRN");
}

TEST_F(Frame, MenuOfAnEmptyExtractSaysSo) {
  define(Kind::na, "NON", "Nobody", "mcode=\"NOBODY\"", "mcode&");
  extract(Kind::na, "NON");
  s.keys("{Enter}");
  auto r = s.run(krevrp07);
  EXPECT_TRUE(r.finished);
  EXPECT_TRUE(s.showed("NO RECORDS EXTRACTED"));
  EXPECT_FALSE(s.showed("Print N&A detail report"));
}

TEST_F(Frame, NaMenuListsEveryOutputAndEachHasItsRun) {
  for (Kind k : {Kind::na, Kind::tran, Kind::pr, Kind::notes})
    for (const OutputEntry& e : output_entries(k)) EXPECT_TRUE(bool(e.run)) << e.text;
  define(Kind::na, "A", "Everybody", "", "mcode&");
  const long n = extract(Kind::na, "A");
  s.keys("X");
  auto r = s.run(krevrp07);
  EXPECT_TRUE(r.finished);
  EXPECT_EQ(trim(s.row(1)), "Everybody - " + std::to_string(n) + " on 20jan14");
  EXPECT_EQ(definition_line("T", 1234, "20jan14"), std::string(29, ' ') + "T - 1,234 on 20jan14");
  // The code shows the one-letter id alone between the slashes, right-aligned at column 67.
  EXPECT_EQ(s.row(3).substr(12, 56), output_line(output_entries(Kind::na)[0], "NA", "A  "));
  // NA/A/REP1 has 9 characters, so the 11 columns from 57 to 67 hold it after two blanks; the
  // blanks stored with the id A are not shown.
  EXPECT_EQ(s.row(3).substr(12 + 56 - 11, 11), "  NA/A/REP1");
  EXPECT_EQ(s.row(22).substr(12, 30), "I  View current N&As  on scree");
}

// The TRAN menu's longest texts leave no room for a code of a three-letter id before column 67:
// every code of the menu then ends one column further right, each after at least one blank.
TEST_F(Frame, EveryCodeOfAMenuEndsInOneColumn) {
  define(Kind::tran, "MEM", "Members", "", "mcode&");
  ASSERT_GT(extract(Kind::tran, "MEM"), 0);
  open_as_hub(Kind::tran, "MEM");
  s.keys("X");
  ASSERT_TRUE(s.run(krevrp47).finished);
  for (const OutputEntry& e : output_entries(Kind::tran)) {
    const std::string row = rtrim(s.row(e.row));
    const std::string code = "TR/MEM/" + e.code;
    // Checked before the substr below, whose start would wrap round to a huge number if the row
    // were shorter than a blank and the code.
    ASSERT_GE(row.size(), code.size() + 1) << e.text;
    EXPECT_EQ(row.substr(row.size() - code.size() - 1), " " + code) << row;
    // The text starts at column 12 and is 57 long here, so its last character stands in column 68.
    EXPECT_EQ(row.size(), 12u + 57u) << row;
  }
}

// Every printed report of every sample N&A extract reaches "PDF file" with its trailer (the phone
// list and the changes directory have none: their last page ends with their own last line).
TEST_F(Frame, EveryReportOfEverySampleExtractPrints) {
  if (!testing::have_pdftotext()) GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  struct Report {
    void (*run)(ui::App&);
    const char* keys;
    const char* trailer;  // the report-id line's end, "" for none
  } reports[] = {
      {krevrp20, "", "/REP1 - N&A detail report"},
      {krevrp22, "{Enter}{Enter}{Enter}{Enter}", "/REP2 - N&A one/line report"},
      {krevrp35, "{Enter}{Enter}{Enter}{Enter}", "/REP3 - N&A faxable/emailable report"},
      {krevrp25, "{Enter}", "/REP4 - N&A sub-total report"},
      {krevrp23, "", ""},
      {krevrp21, "{Enter}{Enter}{Ctrl-Y}A", "/REP6 - Labels/COPIES/N&A PDIV report"},
      {krevrp36, "{Enter}{Enter}", ""},
  };
  for (const char* id : {"ALL", "MEL", "OVD", "VIC", "VOL", "XMS"}) {
    ASSERT_GT(extract(Kind::na, id), 0) << id;
    for (const Report& r : reports) {
      open_as_hub(Kind::na, id);
      const auto pages = print_pages(r.run, r.keys);
      ASSERT_FALSE(pages.empty()) << id << " " << r.trailer;
      // A report without a trailer still had to yield pages; only the search for the report-id
      // line is skipped.
      if (*r.trailer == 0) continue;
      // Only the last page is searched, and exactly one match is wanted, so a trailer printed
      // twice there fails as well. The sample ids have three letters and so bring no trailing
      // blanks into the line.
      int found = 0;
      for (const std::string& l : pages.back())
        if (l == std::string("report-id ....... NA/") + id + r.trailer) ++found;
      EXPECT_EQ(found, 1) << id << " " << r.trailer;
    }
  }
}

}  // namespace
}  // namespace krev::reports
