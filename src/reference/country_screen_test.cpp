/*
 * Checks the country validation on its own with a table of inputs, then drives the country screen
 * with scripted keys and compares what stands on the screen, the bell count and the rows stored in
 * krevctry.dbf. Every screen test goes through run, which sets m_test, queues the keys and starts
 * krevctry again at its first row. The table files live as long as the fixture, so a run sees what
 * earlier runs of the same test added, changed or marked, and the order of the runs matters. The
 * last test prints the list to a file and reads the file back line by line.
 */
#include "reference/country_screen.h"

#include <cups/cups.h>
#include <gtest/gtest.h>

#include "names/text.h"
#include "platform/os/files.h"
#include "platform/table/table.h"
#include "reference/country_checks.h"
#include "reference/reference_tables.h"
#include "support/driver.h"
#include "ui/colours.h"
#include "output/print_files.h"

namespace krev::reference {
namespace {

using names::rtrim;
using test::Session;

// The cases fix both the normalising and the order of the error words. An area code size of "2-2"
// shrinks to "2" and "1-0" to "1", while "3-2" is refused because it descends. A local number size
// of "6-07" becomes "6-7"; "5-13" passes and "4-14" does not. A trunk prefix that is valid by
// itself can still clash with the area code, which gives the joint word "TrunkAcc/AreaCode, ".
TEST(CountryChecks, NormalisedValuesAndErrorWords) {
  struct Case {
    CountryValues in;
    bool taken;
    const char* errors;
    CountryValues out;  // checked only where not empty
  } cases[] = {
      {{"AU", "Australia", "Australia", "0011", "61", "0", "1  ", "8   "}, false, "", {}},
      {{"A1", "X", "X", "00", "1", "0", "1", "7"}, false, "ctry code, ", {}},
      {{"au", "X", "X", "00", "1", "0", "1", "7"}, false, "ctry code, ", {}},
      {{"AU", "X", "X", "00", "1", "0", "1", "7"}, true, "duplicate, ", {}},
      {{"QQ", "  ", "  Qland", "00", "1", "0", "1", "7"}, false, "", {"QQ", "Qland", "Qland"}},
      {{"QQ", "Qland", "", "00", "1", "0", "1", "7"}, false, "", {"QQ", "Qland", "Qland"}},
      {{"QQ", "", "", "00", "1", "0", "1", "7"}, false, "name(s), ", {}},
      {{"QQ", "Q\"land", "Q", "00", "1", "0", "1", "7"}, false, "name(s), ", {}},
      {{"QQ", "Q", "Q", "  00", " 44", "0", "1", "7"}, false, "", {"", "", "", "00  ", "44 "}},
      {{"QQ", "Q", "Q", "0 1", "1", "0", "1", "7"}, false, "IntAcc, ", {}},
      {{"QQ", "Q", "Q", "", "", "0", "1", "7"}, false, "IntAcc, IDD, ", {}},
      {{"QQ", "Q", "Q", "00", "1\"", "0", "1", "7"}, false, "IDD, ", {}},
      {{"QQ", "Q", "Q", "00", "1", "NA", "0", "7"}, false, "", {"", "", "", "", "", "na", "0  "}},
      {{"QQ", "Q", "Q", "00", "1", "na", "1-3", "7"}, false, "TrunkAcc/AreaCode, ", {}},
      {{"QQ", "Q", "Q", "00", "1", "0", "0", "7"}, false, "TrunkAcc/AreaCode, ", {}},
      {{"QQ", "Q", "Q", "00", "1", "x", "1", "7"}, false, "TrunkAcc, ", {}},
      {{"QQ", "Q", "Q", "00", "1", " 01", "1", "7"}, false, "", {"", "", "", "", "", "01"}},
      {{"QQ", "Q", "Q", "00", "1", "0", "2-2", "7"}, false, "", {"", "", "", "", "", "", "2  "}},
      {{"QQ", "Q", "Q", "00", "1", "0", "1-0", "7"}, false, "", {"", "", "", "", "", "", "1  "}},
      {{"QQ", "Q", "Q", "00", "1", "na", "0-3", "7"}, false, "AreaCode, ", {}},
      {{"QQ", "Q", "Q", "00", "1", "na", " - ", "7"}, false, "", {"", "", "", "", "", "", "0  "}},
      {{"QQ", "Q", "Q", "00", "1", "0", "3-2", "7"}, false, "AreaCode, ", {}},
      {{"QQ", "Q", "Q", "00", "1", "0", "6", "7"}, false, "AreaCode, ", {}},
      {{"QQ", "Q", "Q", "00", "1", "0", "1-5", "6-07"}, false, "", {"", "", "", "", "", "", "1-5", "6-7 "}},
      {{"QQ", "Q", "Q", "00", "1", "0", "1", "6-6"}, false, "", {"", "", "", "", "", "", "", "6   "}},
      {{"QQ", "Q", "Q", "00", "1", "0", "1", "5-13"}, false, "", {"", "", "", "", "", "", "", "5-13"}},
      {{"QQ", "Q", "Q", "00", "1", "0", "1", "4-14"}, false, "LocalNum, ", {}},
      {{"QQ", "Q", "Q", "00", "1", "0", "1", "4-21"}, false, "LocalNum, ", {}},
      {{"QQ", "Q", "Q", "00", "1", "0", "1", "3"}, false, "LocalNum, ", {}},
      {{"QQ", "Q", "Q", "00", "1", "0", "1", "7-5"}, false, "LocalNum, ", {}},
      {{"QQ", "Q", "Q", "00", "1", "0", "1", "7-x"}, false, "LocalNum, ", {}},
      {{"", "", "", "", "", "", "", ""}, false, "ctry code, name(s), IntAcc, IDD, TrunkAcc, LocalNum, ",
       {}},
  };
  // check_country rewrites its argument, so each case works on a copy and the failure texts can
  // still quote the values as typed.
  for (auto& c : cases) {
    CountryValues v = c.in;
    // The callback stands in for the table lookup: it ignores the code and answers the case's
    // fixed flag, so no table is needed here.
    std::string errs = check_country(v, [&](const std::string&) { return c.taken; });
    EXPECT_EQ(errs, c.errors) << c.in.ccode << "|" << c.in.trunkacc << "|" << c.in.areacode << "|" << c.in.localnum;
    const std::string CountryValues::*fields[] = {&CountryValues::ccode,  &CountryValues::cname,   &CountryValues::cname_tl,
                                                  &CountryValues::intacc, &CountryValues::idd,     &CountryValues::trunkacc,
                                                  &CountryValues::areacode, &CountryValues::localnum};
    // An empty expected value means "not checked", so a case cannot assert that a field ends up
    // empty. Both sides lose their trailing blanks first, which leaves padding out of the
    // comparison.
    for (auto f : fields)
      if (!(c.out.*f).empty()) EXPECT_EQ(rtrim(v.*f), rtrim(c.out.*f)) << c.in.ccode << " " << c.in.localnum;
  }
  // The final ", " of the error words turns into a full stop. The "~" and "^" are marks for the
  // message line: the screen itself shows "Retry  eXit".
  EXPECT_EQ(country_errors_message("IDD, LocalNum, "), "*Errors: IDD, LocalNum.  ~Retry  e^Xit");
}

// Gives the screen its country and format tables and the globals that the printed list needs:
// company, day and date appear in its heading, and the 130 dashes are its last line.
struct CountryScreenTest : ::testing::Test {
  Session s;
  CountryScreenTest() {
    install_reference_tables(s.home(), KREV_DATA_DIR);
    s.enter_folder("Parvane");
    app().vars.set("m_coy", std::string("Parvane Inc"));
    app().vars.set("m_dmmy", std::string("15mar24"));
    app().vars.set("m_dow", std::string("Friday"));
    app().vars.set("m_dashes", std::string(130, '-'));
  }
  ui::App& app() { return s.app(); }
  // When the keys run out before the screen is left, the result is not finished and the last
  // picture stays up for the checks. A test that expects an ending therefore has to supply the key
  // that ends it.
  Session::Result run(const std::string& keys, bool maintainer) {
    app().vars.set("m_test", Value(maintainer));
    s.keys(keys);
    return s.run([](ui::App& a) { krevctry(a); });
  }
  // Takes a fixed width from the value column and keeps trailing blanks, so callers trim unless
  // the blanks themselves are the point.
  std::string value(int row, int width) { return s.row(row).substr(kCountryValueCol, static_cast<size_t>(width)); }
  // The country table's row of CODE as "cname|intacc|idd|trunkacc|areacode|localnum", "*" first
  // when marked for deletion; "" when there is none.
  std::string table_row(const std::string& code) {
    // Reads the file itself, not what the screen shows, and walks the rows by record number so
    // that rows marked for deletion are found too. Each value keeps its field padding before the
    // "|", hence expected texts such as "|0 |2  |".
    table::Table t(s.home() / "krevctry.dbf", false, "C");
    for (uint32_t r = 1; r <= t.reccount(); ++r) {
      t.go_to(r);
      if (t.get("ccode").text() != code) continue;
      std::string out = t.deleted() ? "*" : "";
      for (const char* f : {"cname", "cname_tl", "intacc", "idd", "trunkacc", "areacode", "localnum"})
        out += t.get(f).text() + "|";
      return out;
    }
    return "";
  }
};

// Each run starts the screen afresh; what it changed stays in the table.
TEST_F(CountryScreenTest, ViewingStepsFindsAndSwitchesOrder) {
  // With no keys the screen only draws itself and waits, standing on the first row in code order.
  auto r = run("", false);
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("View COUNTRY file"));
  EXPECT_TRUE(s.contains("Find   List   Phone/Fax formats   eXit"));
  EXPECT_FALSE(s.contains("Add"));
  EXPECT_TRUE(s.contains("International Direct Dial"));
  EXPECT_EQ(value(CountryRows::ccode, 2), "AD");

  run("{Up}", false);  // before the first, the last
  EXPECT_EQ(value(CountryRows::ccode, 2), "ZW");
  // The start is AD again, not the ZW of the run before, so two steps down reach AF.
  run("{Down}{Down}", false);
  EXPECT_EQ(value(CountryRows::ccode, 2), "AF");

  // The two letters fill the code field, so Find needs no Enter here, and lower case finds DE. A
  // name shorter than its field does need the Enter, as in the name-order runs below.
  run("fde", false);
  EXPECT_EQ(value(CountryRows::ccode, 2), "DE");
  EXPECT_EQ(rtrim(value(CountryRows::cname, 16)), "Germany");
  EXPECT_EQ(rtrim(value(CountryRows::cname_tl, 16)), "Deutschland");
  EXPECT_EQ(s.cell(CountryRows::ccode, kCountryValueCol).attr, ui::colours::inv(app()));
  EXPECT_EQ(rtrim(value(CountryRows::idd, 3)), "49");
  EXPECT_EQ(rtrim(value(CountryRows::localnum, 4)), "4-13");

  // Name order: the name is the highlighted key; Find takes a name, upper-cased; the arrows step
  // in name order from the same row.
  run("{Right}ffrance{Enter}", false);
  EXPECT_EQ(value(CountryRows::ccode, 2), "FR");
  EXPECT_EQ(s.cell(CountryRows::cname, kCountryValueCol).attr, ui::colours::inv(app()));
  EXPECT_NE(s.cell(CountryRows::ccode, kCountryValueCol).attr, ui::colours::inv(app()));
  // Going back to code order keeps the row: FR was found by name and is still shown when the code
  // becomes the highlighted key.
  run("{Right}ffrance{Enter}{Left}", false);
  EXPECT_EQ(value(CountryRows::ccode, 2), "FR");
  EXPECT_EQ(s.cell(CountryRows::ccode, kCountryValueCol).attr, ui::colours::inv(app()));
  // Their name equal to ours is not shown.
  run("{Right}fAustralia{Enter}", false);
  EXPECT_EQ(value(CountryRows::cname_tl, 16), std::string(16, ' '));

  // Maintenance keys are refused outside maintainer mode; X leaves and closes the table.
  int bells = s.bells();
  // The bell count runs on through the whole session, so it is compared with the value taken just
  // before. Each of the four refused keys adds exactly one.
  run("amdt", false);
  EXPECT_EQ(s.bells(), bells + 4);
  EXPECT_TRUE(run("x", false).finished);
  // The alias must be gone after X, which shows that the screen closed the table it opened.
  EXPECT_EQ(app().tables.find("Ctry"), nullptr);
  EXPECT_TRUE(run("{Esc}", false).finished);
}

TEST_F(CountryScreenTest, AddModifyWithChecks) {
  run("", true);
  EXPECT_TRUE(s.contains("Maintain COUNTRY file"));
  EXPECT_TRUE(s.contains("Find   AddModDel   List   Phone/Fax formats   Trim   eXit"));

  // Add from a copy of Australia: the code exists, a duplicate; X abandons.
  const std::string enter8 = "{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}";
  // A country has eight values, so eight Enters accept the copy unchanged and bring on the check.
  // The code is still AU, which is already in the table.
  run("fau" "a" + enter8, true);
  EXPECT_TRUE(s.contains("*Errors: duplicate.  Retry  eXit") || s.contains("Errors: duplicate.  Retry  eXit"));
  // After X the screen is back on the row that was copied, with the error message cleared away.
  run("fau" "a" + enter8 + "x", true);
  EXPECT_EQ(value(CountryRows::ccode, 2), "AU");
  EXPECT_FALSE(s.contains("Errors"));

  // A code with a digit and the trunk prefix "na" with area codes are reported together; Retry
  // goes back to the values; then a good row is added.
  run("fau" "aQ1{Enter}{Enter}{Enter}{Enter}na{Enter}{Enter}"
      "{Enter}QQ{Ctrl-Y}Qland{Enter}{Ctrl-Y}{Enter}{Enter}{Enter}{Enter}00607",
      true);
  // The message has left the screen by the end of the run, so the question is whether it was shown
  // at some point, not whether it stands there now.
  EXPECT_TRUE(s.showed("Errors: ctry code, TrunkAcc/AreaCode."));
  EXPECT_EQ(table_row("QQ"), "Qland           |Qland           |0011|61 |na|0  |6-7 |");
  EXPECT_EQ(value(CountryRows::ccode, 2), "QQ");

  // Modify: trunk access 0 with area code size 2-2, stored as 2.
  run("fqq" "m{Enter}{Enter}{Enter}{Enter}{Enter}{Ctrl-Y}0{Enter}22{Enter}", true);
  EXPECT_EQ(table_row("QQ"), "Qland           |Qland           |0011|61 |0 |2  |6-7 |");
  // Esc leaves the edit without change.
  run("fqq" "mZZ{Esc}", true);
  EXPECT_EQ(value(CountryRows::ccode, 2), "QQ");
  EXPECT_EQ(table_row("ZZ"), "");
  // NA typed is stored as na.
  run("fqq" "m{Enter}{Enter}{Enter}{Enter}{Enter}NA00{Enter}", true);
  EXPECT_EQ(table_row("QQ"), "Qland           |Qland           |0011|61 |na|0  |6-7 |");
}

TEST_F(CountryScreenTest, DeleteUndeleteAndTrim) {
  int bells = s.bells();
  // D asks for the country code as confirmation. The first letter of the stored row tells the
  // outcome: "G" of Germany while it is unmarked, "*" once it is marked.
  run("fde" "dxx", true);  // a confirmation that does not match: the bell, nothing marked
  EXPECT_EQ(s.bells(), bells + 1);
  EXPECT_EQ(table_row("DE").substr(0, 1), "G");
  // The mark set here must last through the next two runs, which need a marked DE for the refused
  // edit and for the duplicate. The same keys take it off again afterwards.
  run("fde" "dde", true);
  EXPECT_EQ(table_row("DE").substr(0, 1), "*");
  EXPECT_TRUE(s.contains("<\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500 Deleted"));
  bells = s.bells();
  run("fde" "m", true);  // modify on a marked row: the bell only
  EXPECT_EQ(s.bells(), bells + 1);
  // A marked code still counts as a duplicate.
  run("fau" "aDE{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}", true);
  EXPECT_TRUE(s.contains("Errors: duplicate."));
  run("fde" "dde", true);  // undelete
  EXPECT_EQ(table_row("DE").substr(0, 1), "G");
  // DE is marked and the screen moves to FR before the trim. An empty answer for DE means that the
  // row is gone, where "*" would mean that it was only marked, and the screen must still stand on
  // FR.
  run("fde" "dde" "ffr" "t", true);
  EXPECT_EQ(table_row("DE"), "");
  EXPECT_EQ(value(CountryRows::ccode, 2), "FR");
  // Trim in name order goes back to the row by its name.
  run("{Right}fgreece{Enter}t", true);
  EXPECT_EQ(value(CountryRows::ccode, 2), "GR");
  EXPECT_EQ(s.cell(CountryRows::cname, kCountryValueCol).attr, ui::colours::inv(app()));
}

TEST_F(CountryScreenTest, ListPrintsEveryRowAndEndsTheScreen) {
  const std::string sock = (s.home().parent_path() / "nobody.sock").string();
  // Points the CUPS library at a socket in the test's own directory under a name meant to have no
  // server, so that the list does not go to a real print queue. The null pointer after the run
  // puts the library's default server back.
  cupsSetServer(sock.c_str());
  Array font = Array::one(9);
  const Value f[] = {"DejaVu Sans Mono", "B", 12.0, "DejaVu Sans Mono", "N", 9.0, "DejaVu Sans Mono", "N", 8.0};
  // Array elements count from 1 and the C array from 0, hence the shift. Each font takes three
  // elements: face, style code and size.
  for (int i = 0; i < 9; ++i) font.at(i + 1) = f[i];
  app().vars.set("m_font", Value(font));
  app().vars.set("m_pr_grf", Value(output::kScreenGlyphs));
  app().vars.set("m_yymd", std::string("20240315"));
  // A row marked for deletion is listed too.
  run("fde" "dde", true);
  auto r = run("l{Esc}", true);
  cupsSetServer(nullptr);
  EXPECT_TRUE(r.finished);
  std::string prn = os::read_file(app().cwd / (app().vars.text("m_pr_file") + ".prn"));
  std::vector<std::string> lines;
  // Splits at CR LF and steps over both characters; text after the last pair is dropped. A form
  // feed is not a separator, so it stays at the end of the line before it.
  for (size_t a = 0, b; a < prn.size(); a = b + 2) {
    b = prn.find("\r\n", a);
    if (b == std::string::npos) break;
    lines.push_back(prn.substr(a, b - a));
  }
  ASSERT_GT(lines.size(), 10u);
  EXPECT_EQ(lines[0].substr(0, 11), "Parvane Inc");
  EXPECT_EQ(lines[0].substr(27, 43), "KREV country file in Country-code sequence.");
  EXPECT_EQ(lines[0].substr(93, 14), "Friday 15mar24");
  EXPECT_EQ(lines[0].substr(122), "Page 1");
  EXPECT_EQ(lines[2].substr(0, 22), "Ccode Our-country-name");
  bool de = false, au = false;
  int pages = 0, waits = 0;
  // The rows may fall on any page, so each line is tried against the two known countries, the
  // heading and the legend.
  for (const auto& l : lines) {
    if (l.rfind("DE    Germany", 0) == 0) {
      de = true;
      EXPECT_EQ(l.substr(62, 11), "Deutschland");
      // The literal is split because "D" is a hexadecimal digit and would otherwise be read as
      // part of the last \xC4. Taking the rest of the line also proves that nothing follows the
      // mark.
      EXPECT_EQ(l.substr(82), "<\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4" "Deleted");
    }
    if (l.rfind("AU    Australia", 0) == 0) {
      au = true;
      EXPECT_EQ(l.substr(23, 4), "0011");
      EXPECT_EQ(l.substr(30, 2), "61");
      EXPECT_EQ(rtrim(l).size(), 54u);  // nothing after the local number size
    }
    pages += l.find("KREV country file") != std::string::npos;
    std::string bare = l;
    if (!bare.empty() && bare.back() == '\f') bare.pop_back();  // the page's last line ends it
    waits += bare == std::string(29, ' ') + "\",\" means \"wait\"";
  }
  // The checks inside the loop run only when their row turns up, so both flags are needed to catch
  // a list that lacks one.
  EXPECT_TRUE(de && au);
  EXPECT_GT(pages, 1);
  // With more than one page printed, equal totals show that the legend is repeated along with the
  // heading and not printed just once.
  EXPECT_EQ(waits, pages);
  EXPECT_EQ(lines.back(), std::string(130, '-'));
}

}  // namespace
}  // namespace krev::reference
