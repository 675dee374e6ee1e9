/*
 * Tests the zone checks, offset texts and period rules by direct calls, and the screen by typing
 * keys into it. The TzScreenTest fixture installs the tables in a session's home folder, sets a
 * fixed working date and writes its own periods, so the expected dates do not depend on the day of
 * the run. After the keys, the tests read the screen, the printed file, or the table and
 * krevtz.mem from disk. The last test checks that installing again leaves a folder's own periods
 * alone.
 */
#include "reference/krevtz1_tz_screen.h"

#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/settings/mem_file.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "platform/value/text.h"
#include "reference/reference_tables.h"
#include "shell/install.h"
#include "support/driver.h"

namespace krev::reference {
namespace {

using table::Table;

// Periods: 1 the southern rule of 2013-14, 2 the European of 2014; the rest undefined.
const std::string kPeriods = std::string("131006140406") + "140330141026" + std::string(60, ' ');

TEST(ZoneChecks, EachFaultHasItsWord) {
  test::Session s;
  install_reference_tables(s.home(), KREV_DATA_DIR);
  Table tz(s.home() / "krevtz.dbf", true, "tz");
  tz.open_index({s.home() / "krevtz.idx"});
  tz.set_order(1);
  ASSERT_GT(tz.reccount(), 100u);
  // Stands in for the country table, so the cases depend only on these three codes.
  auto known = [](const std::string& c) { return c == "AU" || c == "NZ" || c == "US"; };
  struct Case {
    TzValues in;
    long except;
    const char* errors;
  } cases[] = {
      {{"AU", "5", "", 100, "1", "Nowhere"}, 0, ""},
      {{"au", "5", "", -140, "", "Nowhere"}, 0, ""},         // -14.0 is accepted
      {{"AU", "5", "", 145, "", "Nowhere"}, 0, "GMT, "},      // 14.5 is not
      {{"AU", "5", "", -141, "", "Nowhere"}, 0, "GMT, "},
      {{"AU", "5", "", 100, "3", "Nowhere"}, 0, "STC, "},     // period 3 is not defined
      {{"AU", "5", "", 100, "8", "Nowhere"}, 0, "STC, "},
      {{"QQ", "5", "", 100, "", "Nowhere"}, 0, "ccode, "},
      {{"AU", "7", "", 100, "", "Nowhere"}, 0, "duplicate, "},  // AU 7 is shipped
      {{"AU", "5", "", 100, "", "No\"where"}, 0, "punctuation, "},
      {{"QQ", "7", "\"", 150, "9", "x"}, 0, "ccode, GMT, STC, punctuation, "},
  };
  for (auto& c : cases) {
    // Works on a copy, as check_zone changes the values it is given.
    TzValues v = c.in;
    EXPECT_EQ(check_zone(v, tz, c.except, known, kPeriods), c.errors) << c.in.ccode << c.in.ac1 << c.in.stc;
  }
  // The row itself may keep its key.
  tz.set_order(1);
  // The index key has the phone start at its full four characters, hence the three blanks.
  ASSERT_TRUE(tz.seek(Value("AU7   ")));
  TzValues own{"AU", "7", " QLD", 100, "", "  Brisbane"};
  // With its own record number as the exception, AU 7 is no duplicate of itself, though the same
  // key is refused in the cases above.
  EXPECT_EQ(check_zone(own, tz, tz.recno(), known, kPeriods), "");
  EXPECT_EQ(own.state, "QLD");
  EXPECT_EQ(own.zone.substr(0, 8), "Brisbane");

  // Offsets in tenths. Below ten hours the list text has a blank after the sign and the screen
  // text has not.
  for (auto [t, screen, list] : std::vector<std::tuple<long, const char*, const char*>>{
           {100, "+10.0", "+10.0"}, {-50, "-5.0", "- 5.0"}, {0, "+0.0", "+ 0.0"}, {-140, "-14.0", "-14.0"}, {55, "+5.5", "+ 5.5"}}) {
    EXPECT_EQ(gmt_screen_text(t), screen);
    EXPECT_EQ(gmt_list_text(t), list);
  }
}

// Each case gives the working date, the two days as typed and the 12 characters expected. The same
// typed pair appears with several working dates to show it kept or moved a year.
TEST(ZonePeriods, CheckedAndMovedToTheYearThatMatters) {
  struct Case {
    const char* working;
    const char* first;
    const char* last;
    bool ok;
    const char* stored;
  } cases[] = {
      {"20150615", "05oct14", "05apr15", true, "151004160403"},  // past its end: a year on, by the rules
      {"20150115", "05oct14", "05apr15", true, "141005150405"},  // current
      {"20140615", "05oct14", "05apr15", true, "141005150405"},  // next
      {"20150915", "04oct15", "03apr16", true, "151004160403"},
      {"20160101", "02oct16", "02apr17", true, "151004160403"},  // a year ahead: moved back
      {"20150915", "02oct16", "02apr17", false, ""},             // before the first day a year earlier
      {"20150615", "01mar15", "27mar15", false, ""},             // 26 days
      {"20150615", "01mar15", "29mar15", true, "160306160327"},  // 28 days, then a year on by its rules
      {"20150615", "01jan15", "10sep15", false, ""},             // 252 days
      {"20150615", "05oct14", "       ", false, ""},             // one field blank
      {"20150615", "       ", "       ", true, "            "},  // undefined
      {"20150615", "30feb15", "05apr15", false, ""},             // no such day
      {"20150615", "05oct11", "05apr12", false, ""},             // too far from the working date
  };
  for (const Case& c : cases) {
    Vars v = test::working_vars(c.working);
    std::string period = "unchanged";
    EXPECT_EQ(accept_period(v, c.first, c.last, period), c.ok) << c.first << " " << c.last;
    // A refused period has no stored text to compare.
    if (c.ok) {
      EXPECT_EQ(period, c.stored) << c.first << " " << c.last;
    }
  }
  Vars v = test::working_vars("20140601");
  // 5 October 2014 and 5 April 2015 are both the first Sunday of their month, which the rule texts
  // say.
  EXPECT_EQ(period_line(v, "141005150405"), " 05oct14 - 05apr15     1st  Sun Oct - 1st  Sun Apr.");
  EXPECT_EQ(period_line(v, std::string(12, ' ')), "");
}

class TzScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    install_reference_tables(s.home(), KREV_DATA_DIR);
    folder = s.enter_folder("Parvane");
    Vars& v = s.app().vars;
    // Replaces the whole set of variables, so the settings below must come after it.
    v = shell::installation_settings();
    v.set("m_mths", default_month_table());
    v.set("m_yymd", "20140601");
    v.set("m_dmmy", "01jun14");
    v.set("m_coy", "Parvane Inc");
    Vars p;
    p.set("tz_stcs", kPeriods);
    // Written after the installation, so that these periods replace the shipped ones.
    mem_save(s.home() / "krevtz.mem", p);
  }
  // Keys left over mean that the screen closed or took a different path before the end of the
  // string, so that fails the test too.
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    test::Session::Result r = s.run([](ui::App& a) { krevtz1(a); });
    EXPECT_EQ(r.keys_left, 0u) << keys;
    return r;
  }
  // Reads the file and not the session's variables, to prove that the periods were saved.
  std::string periods() {
    Vars v;
    mem_restore(s.home() / "krevtz.mem", v);
    return v.text("tz_stcs");
  }
  test::Session s;
  fs::path folder;
};

TEST_F(TzScreenTest, ShowsARowItsCountryAndThePeriodLines) {
  // No x at the end, so the row found is still on show when the screen is read.
  run("fAU7{Enter}");
  EXPECT_TRUE(s.contains("Maintain TIME ZONES file"));
  EXPECT_NE(s.row(TzRows::ccode).find("AU  Australia"), std::string::npos) << s.dump();
  EXPECT_NE(s.row(TzRows::gmt).find("+10.0  hours"), std::string::npos);
  EXPECT_NE(s.row(TzRows::zone).find("Australia/Brisbane"), std::string::npos);
  EXPECT_NE(s.row(TzRows::first_period).find("STC  1  =   06oct13 - 06apr14     1st  Sun Oct - 1st  Sun Apr."),
            std::string::npos);
  EXPECT_NE(s.row(TzRows::first_period + 2).find("STC  3  =  "), std::string::npos);
  EXPECT_NE(s.row(24).find("Find   Add"), std::string::npos);
  // A zone with STC 3 gets its connector down to period 3's line.
  run("fAU3{Enter}");
  // Period 3 is undefined in kPeriods, but the connector is drawn all the same, since show_values
  // looks only at the digit.
  EXPECT_NE(s.row(TzRows::stc).find("3 ──────"), std::string::npos) << s.dump();
  EXPECT_NE(s.row(TzRows::first_period + 2).find("◄─┘"), std::string::npos);
  EXPECT_EQ(s.row(TzRows::first_period + 1).find("◄"), std::string::npos);
}

TEST_F(TzScreenTest, EditingAZoneReportsItsErrors) {
  // STC 8 and GMT 14.5 on a new row copied from the first.
  run("a{Down}{Down}{Down}{Ctrl-Y}14.5{Enter}8{Enter}{Enter}");
  // The copied row keeps its code and phone start (duplicate), 14.5 is above 14.0, and 8 is no
  // period number.
  EXPECT_TRUE(s.showed("Errors: duplicate, GMT, STC.  Retry   eXit")) << s.dump();
  const uint32_t rows = Table(s.home() / "krevtz.dbf", false, "t").reccount();
  // The first x answers the error prompt and the second leaves the screen. The row count must not
  // have changed.
  run("a{Down}{Down}{Down}{Ctrl-Y}14.5{Enter}8{Enter}{Enter}xx");
  EXPECT_EQ(Table(s.home() / "krevtz.dbf", false, "t").reccount(), rows);
  // A good new row is written with all six fields.
  run("aAU0123VIC-5.5{Enter}2{Ctrl-Y}Testzone{Enter}x");
  Table t(s.home() / "krevtz.dbf", false, "t");
  ASSERT_EQ(t.reccount(), rows + 1);
  // An added row goes to the end of the file, whatever the index order.
  t.go_to(rows + 1);
  EXPECT_EQ(t.get("tz_ac1").text(), "0123");
  EXPECT_EQ(t.get("tz_state").text(), "VIC");
  EXPECT_DOUBLE_EQ(t.get("tz_gmt").number(), -5.5);
  EXPECT_EQ(t.get("tz_stc").text(), "2");
  EXPECT_EQ(rtrim(t.get("tz_zone").text()), "Testzone");
}

TEST_F(TzScreenTest, DeleteUndeleteAndTheOnlyRow) {
  // D is a toggle: the first run marks the row, and the same keys below take the mark off. The
  // inner block closes the table before the screen opens it again.
  run("fAU7{Enter}dx");
  {
    Table t(s.home() / "krevtz.dbf", false, "t");
    t.open_index({s.home() / "krevtz.idx"});
    ASSERT_TRUE(t.seek(Value("AU7")));
    EXPECT_TRUE(t.deleted());
  }
  run("fAU7{Enter}dx");
  Table t(s.home() / "krevtz.dbf", false, "t");
  t.open_index({s.home() / "krevtz.idx"});
  ASSERT_TRUE(t.seek(Value("AU7")));
  EXPECT_FALSE(t.deleted());
}

TEST_F(TzScreenTest, TheOnlyUnmarkedRowIsNotDeleted) {
  {
    Table t(s.home() / "krevtz.dbf", true, "t");
    // Marks every row but the first, so that the count in toggle_deleted stops at one.
    for (uint32_t r = 2; r <= t.reccount(); ++r) {
      t.go_to(r);
      t.delete_record();
    }
  }
  run("dx");
  EXPECT_TRUE(s.showed("Can't delete the only record on file.  Any key"));
  {
    Table t(s.home() / "krevtz.dbf", false, "t");
    t.go_to(1);
    EXPECT_FALSE(t.deleted());
  }
  // Trim packs the marked rows away and stays on the row shown.
  run("tx");
  Table after(s.home() / "krevtz.dbf", false, "t2");
  // Only the row that could not be deleted is left after packing.
  EXPECT_EQ(after.reccount(), 1u);
}

TEST_F(TzScreenTest, PeriodsAreEditedSavedAndEscKeepsThoseDone) {
  // Period 1 accepted as it is, period 2 typed shorter than 28 days (refused, the bell), then
  // right; period 3 defined; Esc on period 4.
  const int bells = s.bells();
  // Period 1 ended before the working date: it moves a year on by its rules.
  run("s{Enter}{Enter}{Ctrl-Y}30mar14{Ctrl-Y}10apr14{Ctrl-Y}30mar14{Ctrl-Y}26oct1405oct1405apr15{Esc}x");
  EXPECT_GT(s.bells(), bells);
  // Three slots are filled and the four blank ones make up the last 48 characters.
  EXPECT_EQ(periods(), std::string("141005150405") + "140330141026" + "141005150405" + std::string(48, ' '));
  EXPECT_TRUE(s.showed("STC  3  =   05oct14 - 05apr15     1st  Sun Oct - 1st  Sun Apr."));
}

TEST_F(TzScreenTest, ListsInEachOrder) {
  struct Case {
    const char* keys;
    const char* title;
    const char* heading;
  } cases[] = {
      {"l{Enter}", "KREV time zones in country + phone-start sequence.", "code name           start /prov = GMT"},
      {"lg", "KREV time zones in GMT + country + zone-name sequence.", "= GMT code name            name"},
      {"ls", "KREV time zones in STC + country + zone-name sequence.", "summer time code (STC) and period                 code"},
      {"lz", "KREV time zones in country + zone-name sequence.", "code name           name                     start"},
  };
  for (const Case& c : cases) {
    // Removes earlier print files, so that the one read below comes from this run.
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".prn") fs::remove(e.path());
    run(std::string(c.keys) + "{Esc}x");
    std::string printed;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().extension() == ".prn") printed = os::read_file(e.path());
    EXPECT_NE(printed.find(c.title), std::string::npos) << c.keys;
    EXPECT_NE(printed.find(c.heading), std::string::npos) << c.keys;
    EXPECT_NE(printed.find("Australia/Brisbane"), std::string::npos) << c.keys;
    // The temporary index must be gone after each order, the one that never builds it included.
    EXPECT_FALSE(fs::exists(s.home() / "temp.idx")) << c.keys;
  }
  // The GMT order: the most westerly zone first; a detail line of the phone-start order.
  std::string by_gmt;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".prn") fs::remove(e.path());
  run("lg{Esc}x");
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".prn") by_gmt = os::read_file(e.path());
  // An offset of -11.0 sorts as 39.0 in the index, and in this layout it stands before the country
  // code.
  EXPECT_NE(by_gmt.find("-11.0  AS American Samoa"), std::string::npos) << by_gmt.substr(0, 2000);
  // X at the sequence prompt returns without printing.
  run("lx");
  EXPECT_TRUE(s.showed("Sequence on  ccode+Phone-start  GMT  STC  ccode+Zone-name   eXit"));
}

TEST(ZoneInstall, PeriodsAreWrittenOnceFromTheShippedFile) {
  test::Session s;
  install_reference_tables(s.home(), KREV_DATA_DIR);
  Vars v;
  mem_restore(s.home() / "krevtz.mem", v);
  const std::string shipped = v.text("tz_stcs");
  ASSERT_EQ(shipped.size(), 84u);
  // 30 March to 26 October 2014, as yymmdd.
  EXPECT_EQ(shipped.substr(0, 12), "140330141026");  // the European rule of 2014
  // A home folder's own periods stay.
  Vars mine;
  // Blank periods are a folder's own choice too, so the second installation must not fill them in.
  mine.set("tz_stcs", std::string(84, ' '));
  mem_save(s.home() / "krevtz.mem", mine);
  install_reference_tables(s.home(), KREV_DATA_DIR);
  Vars after;
  mem_restore(s.home() / "krevtz.mem", after);
  EXPECT_EQ(after.text("tz_stcs"), std::string(84, ' '));
}

}  // namespace
}  // namespace krev::reference
