/*
 * Runs the three P&R write reports on a small fixture extract and checks what they leave on disk,
 * with a separate check of the week arithmetic. Each report test builds the extract first, queues
 * its keystrokes next and runs the report last, since the run takes its answers from the queue.
 * The results are then read back through the fixture as dbf records, raw text lines and the
 * catalogue entry. Sums are compared in cents, so 59.00 appears as 5900.
 */
#include "reports/pr_write_files.h"

#include <map>
#include <sstream>

#include "output/catalogue.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "reports/pr_testing.h"
#include "transactions/tran_table.h"

namespace krev::reports {
namespace {

using Record = std::map<std::string, std::string>;

// Reading back goes through freshly opened files, not through tables the report had in use, so the
// tests see what was actually written. The helpers can be called once per run; the next run
// replaces the same krevpmm files.
struct PrWriteFiles : testing::PrTest {
  // The records of krevpmm.dbf, each field (lower case) as its trimmed text, amounts in cents.
  std::vector<Record> written() {
    table::Table t(folder / "krevpmm.dbf", false, "C~");
    std::vector<Record> out;
    for (t.go_top(); !t.eof(); t.skip()) {
      Record r;
      for (const table::Field& f : t.fields()) {
        std::string name = f.name;
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Numeric fields go through field_cents, which avoids comparing formatted decimals: 15.00
        // becomes "1500" and a zero amount "0". Other fields are trimmed, so a blank field
        // compares equal to "".
        r[name] = f.type == 'N' ? std::to_string(transactions::field_cents(t, f.name)) : trim(t.get(f.name).text());
      }
      out.push_back(r);
    }
    return out;
  }
  std::vector<std::string> text_lines() {
    // Splitting is at the line feed alone, so the carriage return stays at the end of each line
    // and the expected strings must end in \r.
    std::istringstream in(os::read_file(folder / "krevpmm.txt"));
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
  std::string catalogued() {
    table::Table cat(output::catalogue_path(s.home()), false, "Tx");
    // The first entry that matches both name and extension wins; with no such entry the result is
    // empty, which fails the comparison with the description.
    for (cat.go_top(); !cat.eof(); cat.skip())
      if (rtrim(cat.get("fname").text()) == "krevpmm" && rtrim(cat.get("fext").text()) == "txt")
        return rtrim(cat.get("fdesc").text());
    return "";
  }
};

TEST_F(PrWriteFiles, DetailsListEveryRowAndATotalOfThePaymentsOnly) {
  extract_all("mcode&dmy", "mcode&yymd");
  s.keys("X");
  ASSERT_TRUE(s.run(krevrp95).finished) << s.dump();
  EXPECT_TRUE(s.contains("mcode, name_a, cat, catname, amt, yymd, dmy, eff, ind, sub, via")) << s.dump();
  const std::vector<Record> r = written();
  // Nine extract rows and the "Total" record.
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r[0].at("mcode"), "ADAMR1");
  EXPECT_EQ(r[0].at("name_a"), "Rosa Adamo");
  EXPECT_EQ(r[0].at("catname"), "AAssociate");
  EXPECT_EQ(r[0].at("dmy"), "01-Feb-14");
  EXPECT_EQ(r[0].at("yymd"), "20140201");
  // Several fields are joined into one string to compare them at once: category B, effect N, text
  // USD and 5.00. With effect N this amount stays out of the total.
  EXPECT_EQ(r[1].at("cat") + r[1].at("eff") + r[1].at("sub") + r[1].at("amt"), "BNUSD500");
  EXPECT_EQ(r[2].at("name_a"), "SMITJ1");  // the alias record is the code's first record
  EXPECT_EQ(r[3].at("name_a"), "Gone Away");
  EXPECT_EQ(r[4].at("name_a"), "");        // no record of the code
  EXPECT_EQ(r[5].at("eff") + r[5].at("ind") + r[5].at("sub") + r[5].at("amt"), "//Year6000");  // listed
  EXPECT_EQ(r[7].at("via"), "BROWN1");
  EXPECT_EQ(r[8].at("amt"), "0");          // struck out
  // The 60.00 of the rate line and the 5.00 of the N row are listed above but are not part of
  // these 59.00. The fields between the bars must be blank on the total record.
  EXPECT_EQ(r[9].at("mcode") + "|" + r[9].at("cat") + r[9].at("yymd") + r[9].at("via") + "|" + r[9].at("amt"),
            "Total||5900");
  // The extract keeps the struck-out amount; the text file carries the same rows.
  EXPECT_EQ(extract_amounts()[3], "*9900");
  const auto lines = text_lines();
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[9], "\"Total\",\"\",\"\",\"\",59.00,\"\",\"\",\"\",\"\",\"\",\"\"\r");
  EXPECT_EQ(catalogued(), "P&R text file");
}

// The extract is sorted by payer and then member, so each payer and member pair forms a group of
// its own, even where one member's payments came from two payers.
TEST_F(PrWriteFiles, ReceiptsOfPayerAndMemberCarryBothBlocksTheLatestDatesAndThePayments) {
  extract_all("via+mcode&dmy", "via+mcode&yymd");
  app().vars.set("m_homes", std::string("AU      "));
  s.keys("{Enter}X");
  ASSERT_TRUE(s.run(krevrp96).finished) << s.dump();
  EXPECT_TRUE(s.contains("Three files written suitable for MailMerged receipts...")) << s.dump();
  const std::vector<Record> r = written();
  ASSERT_EQ(r.size(), 6u);
  std::map<std::string, Record> by;
  // Keyed by payer and member for lookup by group. A pair that was not written yields an empty
  // record from the map's operator[], and the at() on it then throws, so a missing group cannot
  // pass unnoticed.
  for (const Record& x : r) by[x.at("via") + "/" + x.at("mcode")] = x;
  ASSERT_EQ(by.count("BROWN1/SMITJ1"), 1u);
  const Record& paid = by["BROWN1/SMITJ1"];
  EXPECT_EQ(paid.at("v_greeting"), "Dear Bob");
  EXPECT_EQ(paid.at("v_name_a"), "Bob Brown");
  EXPECT_EQ(paid.at("v_addr1"), "2 High St");
  EXPECT_EQ(paid.at("v_ctry"), "");  // AU is a home country
  EXPECT_EQ(paid.at("v_ccode"), "AU");
  EXPECT_EQ(paid.at("m_name_a"), "John Smith");
  EXPECT_EQ(paid.at("m_name_p"), "Jane Smith");
  EXPECT_EQ(paid.at("m_addr2"), "Springfield 12345");
  EXPECT_EQ(paid.at("m_ctry"), "United States");
  EXPECT_EQ(paid.at("m_pcode"), "12345");
  EXPECT_EQ(paid.at("amt"), "1500");
  EXPECT_EQ(paid.at("pd_to_dmy"), "01-Jun-14");
  EXPECT_EQ(paid.at("dmy") + " " + paid.at("ymd"), "10-Jan-14 20140110");
  EXPECT_EQ(paid.at("merged"), "");
  // Two categories: "?" and no category name; the paid-to date of the one TRAN there is.
  const Record& adam = by["ADAMR1/ADAMR1"];
  // Eight question marks: one each for cat, eff and ind and five for sub, while catname adds
  // nothing. This group holds the A and the B row of the member.
  EXPECT_EQ(adam.at("cat") + adam.at("catname") + adam.at("eff") + adam.at("ind") + adam.at("sub"), "????????");
  EXPECT_EQ(adam.at("amt"), "2000");
  EXPECT_EQ(adam.at("pd_to_dmy"), "01-Mar-14");
  EXPECT_EQ(adam.at("m_ctry"), "Germany");
  // The rate line and the struck-out payment add nothing; the latest date is that of the last row.
  const Record& own = by["SMITJ1/SMITJ1"];
  EXPECT_EQ(own.at("amt"), "1000");
  EXPECT_EQ(own.at("ymd"), "20140115");
  // The deletion mark stays and the amount becomes zero in the extract, where the details report
  // left the 99.00 standing.
  EXPECT_EQ(extract_amounts()[3], "*0");
  // A deleted member still has a block; an alias record or no record gives none.
  EXPECT_EQ(by["GONEX1/GONEX1"].at("m_name_a"), "Gone Away");
  EXPECT_EQ(by["ALIAS1/ALIAS1"].at("m_name_a") + by["ALIAS1/ALIAS1"].at("v_greeting"), "");
  EXPECT_EQ(by["NOBOD1/NOBOD1"].at("m_greeting"), "");
  EXPECT_EQ(text_lines().size(), 6u);
  EXPECT_EQ(catalogued(), "P&R text file");
}

// Each case groups the same rows by a different key, so the differing fields change while the
// payments stay the same. The codes in `merged` follow the order in which the rows arrive: sorted
// by date SMITJ1 comes first as payer, sorted by payer BROWN1 does.
TEST_F(PrWriteFiles, AReceiptMergingSeveralMembersOrPayersShowsQuestionMarksAndSaysWhom) {
  struct Case {
    std::string seq, fixed;
    std::string mcode, via, amt, merged;
  } cases[] = {
      // payments of 10.00 and 15.00 and a rate line of 60.00: 25.00, whichever comes first
      {"mcode&dmy", "mcode&yymd", "SMITJ1", "??????", "2500", "payers SMITJ1 BROWN1"},
      {"mcode&via", "", "SMITJ1", "??????", "2500", "payers BROWN1 SMITJ1"},
      {"cat&mcode", "", "??????", "??????", "5900", "members ADAMR1 ALIAS1 GONEX1 NOBOD1 SMITJ1; payers ADAMR1 ALIAS1 GONEX1 NOBOD1 SMITJ1 BROWN1"},
  };
  // The extract is built anew for each case because the grouping comes from its sort sequence, and
  // a previous run has already zeroed the struck-out amount.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seq);
    extract_all(c.seq, c.fixed);
    s.keys("{Enter}X");
    ASSERT_TRUE(s.run(krevrp96).finished) << s.dump();
    const std::vector<Record> r = written();
    const Record* found = nullptr;
    // The expected `merged` text is part of the match, so a wrong list of codes shows up as no
    // record found. For SMITJ1 the category must be A as well; in the last case the question marks
    // in mcode identify the group.
    for (const Record& x : r)
      if (x.at("mcode") == c.mcode && (c.mcode != "SMITJ1" || x.at("cat") == "A") && x.at("merged") == c.merged)
        found = &x;
    ASSERT_NE(found, nullptr) << s.dump();
    EXPECT_EQ(found->at("via"), c.via);
    EXPECT_EQ(found->at("amt"), c.amt);
    EXPECT_EQ(found->at("v_name_a"), "");  // no person block for question marks
    // Grouped by category alone, the A group spans all the members, so the member's block is blank
    // too, while the category is common and keeps its letter. The message counts one record, as
    // the B group has a single member.
    if (c.mcode == "??????") {
      EXPECT_EQ(found->at("m_name_a") + found->at("m_greeting"), "");
      EXPECT_EQ(found->at("cat"), "A");
      EXPECT_TRUE(s.contains("1 receipt merges several members or payers")) << s.dump();
    }
  }
}

// The text file is filled beforehand, so that an unwanted write would show as changed content, and
// the homes are edited before Esc, so that their return to the old value is really tested.
TEST_F(PrWriteFiles, EscOnTheReceiptsOptionsPutsTheHomesBackAndWritesNothing) {
  extract_all("via+mcode&dmy", "via+mcode&yymd");
  os::write_atomic(folder / "krevpmm.txt", "old\r\n");
  app().vars.set("m_homes", std::string("AU      "));
  s.keys("{Home}NZ{Esc}");
  ASSERT_TRUE(s.run(krevrp96).finished) << s.dump();
  EXPECT_EQ(app().vars.text("m_homes"), "AU      ");
  EXPECT_EQ(os::read_file(folder / "krevpmm.txt"), "old\r\n");
}

// With week 52 ending on 31 December 1997, week 1 ends 357 days earlier, on 8 January. The cases
// sit on both sides of the boundaries: 8 January is still week 1 and 9 January already week 2; 24
// December ends week 51 and 30 December falls in week 52. Dates beyond either end are held at 1
// and 52.
TEST(PrWeeks, WeekOfADateAndTheWeekEnds) {
  const Date e = Date::from_ymd(1997, 12, 31);
  EXPECT_EQ(week_end(e, 1), Date::from_ymd(1997, 1, 8));
  EXPECT_EQ(week_end(e, 2), Date::from_ymd(1997, 1, 15));
  EXPECT_EQ(week_end(e, 52), e);
  struct Case {
    Date d;
    int week;
  } cases[] = {
      {Date::from_ymd(1997, 1, 8), 1},    {Date::from_ymd(1997, 1, 9), 2},  {Date::from_ymd(1997, 1, 15), 2},
      {Date::from_ymd(1997, 1, 16), 3},   {e - 400, 1},                    {e, 52},
      {e + 30, 52},                       {e - 1, 52},                      {e - 7, 51},
      {e - 8, 51},                        {Date::from_ymd(1997, 12, 23), 51},
  };
  for (const Case& c : cases) EXPECT_EQ(week_of(e, c.d), c.week) << c.d.yyyymmdd();
}

TEST_F(PrWriteFiles, WeeklyTotalsHold52WeeksOfLivePayments) {
  // Each row gives member, category, amount, date, effect, kind, text and payer, with an optional
  // deletion mark. Week 1 gets 10.00 and the early 1.00, together 11.00; week 2 gets 15.00 without
  // the struck-out 99.00 and the N row's 5.00; week 52 gets 2.00 and 4.00. The 60.00 is a rate
  // line and counts nowhere.
  lines({{"SMITJ1", "A", 60, "19970101", "/", "/", "Year ", "SMITJ1"},
         {"SMITJ1", "A", 10, "19970108", "R", "C", "", "SMITJ1"},
         {"SMITJ1", "A", 15, "19970109", "L", "C", "", "SMITJ1"},
         {"SMITJ1", "A", 99, "19970110", "R", "C", "", "SMITJ1", true},
         {"SMITJ1", "A", 5, "19970111", "N", "C", "", "SMITJ1"},
         {"ADAMR1", "A", 1, "19961127", "R", "C", "", "ADAMR1"},
         {"ADAMR1", "A", 2, "19971231", "R", "C", "", "ADAMR1"},
         {"ADAMR1", "A", 4, "19980110", "R", "C", "", "ADAMR1"}});
  extract_all("mcode&dmy", "mcode&yymd");
  s.keys("{Home}31dec97{Enter}X");
  ASSERT_TRUE(s.run(krevrp97).finished) << s.dump();
  EXPECT_TRUE(s.contains("Each file contains 52 records with the following fields ...")) << s.dump();
  const std::vector<Record> r = written();
  ASSERT_EQ(r.size(), 52u);
  EXPECT_EQ(r[0].at("we_dmy") + " " + r[0].at("amt"), "08jan97 1100");  // 400 days before and on the end of week 1
  EXPECT_EQ(r[1].at("we_dmy") + " " + r[1].at("amt"), "15jan97 1500");  // the day after; struck-out and N left out
  // A week without payments still has its record, with a zero amount, which keeps the count at 52.
  EXPECT_EQ(r[2].at("amt"), "0");
  EXPECT_EQ(r[51].at("we_dmy") + " " + r[51].at("amt"), "31dec97 600");  // on E and after it
  EXPECT_EQ(text_lines().size(), 52u);
  EXPECT_EQ(text_lines()[0], "11.00,\"08jan97\"\r");
  // The work table must be gone once the three files are written.
  EXPECT_FALSE(fs::exists(folder / "temp1.dbf"));
}

TEST_F(PrWriteFiles, WeeklyTotalsRefuseAnImpossibleEndingDateAndEscWritesNothing) {
  extract_all("mcode&dmy", "mcode&yymd");
  // The month cannot be read, so Enter does not leave the field and the run stops unfinished when
  // the queued keys are used up. The second run starts afresh and is left with Esc; neither may
  // create the dbf.
  s.keys("{Home}31xyz97{Enter}");
  auto r = s.run(krevrp97);
  EXPECT_FALSE(r.finished);  // still in the field
  s.keys("{Esc}");
  ASSERT_TRUE(s.run(krevrp97).finished) << s.dump();
  EXPECT_FALSE(fs::exists(folder / "krevpmm.dbf"));
}

}  // namespace
}  // namespace krev::reports
