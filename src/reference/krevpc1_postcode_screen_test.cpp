#include "reference/krevpc1_postcode_screen.h"

#include <gtest/gtest.h>

#include "platform/os/files.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/housekeeping.h"
#include "reference/reference_tables.h"
#include "support/driver.h"
#include "ui/colours.h"

namespace krev::reference {
namespace {

using table::Table;

TEST(PostcodeChecks, NamesAndPostcodes) {
  struct Case {
    const char* name;
    const char* fault;
    const char* kept;
  } names[] = {{"BRUNSWICK VIC", "", "BRUNSWICK VIC"},
               {"   ABBOTSFORD VIC", "", "ABBOTSFORD VIC"},  // leading blanks off before the check
               {"A", "name shorter than 2", nullptr},
               {"  ", "no name", nullptr},
               {"O\"BRIEN VIC", "name holds a double quote", nullptr},
               {"Fitzroy North vic", "name already on file", nullptr},  // another row, other case
               {"A VERY LONG TOWN NAME VIC", "name longer than 20", nullptr}};
  for (const auto& c : names) {
    std::string v = c.name;
    EXPECT_EQ(postcode_name_fault(v, [](const std::string& n) { return upper(n) == "FITZROY NORTH VIC"; }), c.fault) << c.name;
    if (c.kept) {
      EXPECT_EQ(rtrim(v), c.kept);
    }
  }
  struct Code {
    const char* pcode;
    const char* fault;
  } codes[] = {{"3056", ""}, {"  3056", ""}, {"", "no postcode"}, {"30\"6", "postcode holds a double quote"},
               {"123456789", "postcode longer than 8"}};
  for (const auto& c : codes) {
    std::string v = c.pcode;
    EXPECT_EQ(postcode_code_fault(v), c.fault) << c.pcode;
  }
  EXPECT_EQ(postcode_file("/h", "au").filename(), "kr_pc_au.txt");
  EXPECT_EQ(postcode_file("/h", "A "), fs::path());
  EXPECT_EQ(postcode_file("/h", "../"), fs::path());
  EXPECT_EQ(postcode_file("/h", "1A"), fs::path());
}

struct Postcodes : ::testing::Test {
  test::Session s;
  Postcodes() {
    install_reference_tables(s.home(), KREV_DATA_DIR);
    s.enter_folder("Parvane");
    s.app().vars.set("m_cpcode", Value("AU"));
    s.app().vars.set("m_pclayout", Value(1.0));
  }
  std::unique_ptr<Table> open() {
    auto t = std::make_unique<Table>(s.home() / "krevpc.dbf", true, "pc");
    t->open_index({s.home() / "krevpca.idx"});
    t->open_index({s.home() / "krevpcn.idx"});
    return t;
  }
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    return s.run([](ui::App& a) { krevpc1(a); });
  }
  // The name on window line I (from 0).
  std::string name_on(int i) { return rtrim(s.row(kPcFirstRow + i).substr(kPcNameCol, 20)); }
  std::string code_on(int i) { return rtrim(s.row(kPcFirstRow + i).substr(kPcCodeCol, 8)); }
  // The window line highlighted: the one whose name (order 1) shows inverse.
  int highlighted(int col = kPcNameCol) {
    for (int i = 0; i < kPcLines; ++i)
      if (s.cell(kPcFirstRow + i, col).attr == ui::colours::inv(s.app()) && s.cell(kPcFirstRow + i, col).ch != ' ') return i;
    return -1;
  }
};

TEST_F(Postcodes, ExportThenImportGiveBackTheShippedFileByteForByte) {
  const std::string shipped = os::read_file(fs::path(KREV_DATA_DIR) / "reference/kr_pc_au.txt");
  auto t = open();
  EXPECT_TRUE(import_postcodes(*t, s.home() / "kr_pc_au.txt").empty());
  t->set_order(1);
  const long rows = export_postcodes(*t, s.home() / "out.txt");
  EXPECT_GT(rows, 700);
  EXPECT_EQ(os::read_file(s.home() / "out.txt"), shipped);
  // A row marked for deletion is not exported.
  t->set_order(1);
  ASSERT_TRUE(t->seek(Value("BRUNSWICK VIC")));
  t->delete_record();
  EXPECT_EQ(export_postcodes(*t, s.home() / "out.txt"), rows - 1);
  EXPECT_EQ(os::read_file(s.home() / "out.txt").find("\"BRUNSWICK VIC\""), std::string::npos);
}

TEST_F(Postcodes, ImportRefusesWhatTheFieldsWouldAndSaysWhich) {
  os::write_atomic(s.home() / "in.txt",
                   "\"BRUNSWICK VIC\",\"3056\"\r\n"
                   "\"A VERY LONG TOWN NAME VIC\",\"3000\"\r\n"   // 2: too long, not cut
                   "\"O\"\"BRIEN VIC\",\"3000\"\r\n"              // 3: a quote inside
                   "\"brunswick vic\",\"3056\"\n"                 // 4: the same name
                   "\"CARLTON VIC\",\"123456789\"\n"              // 5: postcode too long
                   "\"CARLTON VIC\"\n"                            // 6: one value
                   "\"CARLTON VIC,\"3053\"\n"                     // 7: quotes not closed
                   "\n"
                   "\"X\",\"1\"\n"                                // 9: one letter
                   "  \"CARLTON VIC\" ,\"  3053\"");              // no final line end
  auto t = open();
  std::vector<RefusedLine> refused = import_postcodes(*t, s.home() / "in.txt");
  std::vector<std::pair<int, std::string>> got;
  for (const auto& r : refused) got.push_back({r.line, r.reason});
  EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{2, "name longer than 20"},
                                                            {3, "name holds a double quote"},
                                                            {4, "name already on file"},
                                                            {5, "postcode longer than 8"},
                                                            {6, "not two values in quotes"},
                                                            {7, "not two values in quotes"},
                                                            {9, "name shorter than 2"}}));
  EXPECT_EQ(t->reccount(), 2u);
  EXPECT_TRUE(t->seek(Value("CARLTON VIC")));
  EXPECT_EQ(rtrim(t->get("pc_pcode").text()), "3053");
  EXPECT_EQ(refused_message(refused), "*7 lines not loaded: line 2, name longer than 20.  Any ^k^e^y");
}

TEST_F(Postcodes, WindowMovesAndOrders) {
  auto r = run("");
  ASSERT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("Maintain PCODE file"));
  EXPECT_TRUE(s.contains("city/suburb STATE    pcode"));
  EXPECT_TRUE(s.contains("Country AU Australia"));
  EXPECT_TRUE(s.contains("Layout  city/suburb @ state"));
  EXPECT_TRUE(s.contains("used only for Australia."));
  EXPECT_EQ(name_on(0), "ABBOTSFORD VIC");
  EXPECT_EQ(highlighted(), 0);
  run("{Down}{Down}");
  EXPECT_EQ(highlighted(), 2);
  run("{PgDn}");
  EXPECT_EQ(highlighted(), kPcLines - 1);
  const std::string last_line = name_on(kPcLines - 1);
  run("{PgDn}{PgDn}");  // the last line's row becomes the first line
  EXPECT_EQ(name_on(0), last_line);
  EXPECT_EQ(highlighted(), kPcLines - 1);
  run("{PgDn}{Down}B");  // Bar: the highlighted row becomes the first line
  EXPECT_EQ(highlighted(), 0);
  run("{PgDn}{PgDn}{PgUp}{PgUp}");
  EXPECT_EQ(name_on(0), "ABBOTSFORD VIC");
  run("{Up}");  // on the first row: nothing
  EXPECT_EQ(name_on(0), "ABBOTSFORD VIC");
  EXPECT_EQ(highlighted(), 0);
  // The postcode order keeps the highlighted row on its window line.
  run("{Down}{Down}{Right}");
  EXPECT_EQ(highlighted(kPcCodeCol), 2);
  EXPECT_EQ(highlighted(), -1);  // in order 2 the postcode shows inverse
  run("{Right}{Right}Fbrunsw{Enter}");
  EXPECT_EQ(name_on(0), "BRUNSWICK EAST VIC");
  run("{Right}F3220{Enter}");
  EXPECT_EQ(code_on(0), "3220");
  // At the end the down arrow does nothing.
  r = run("{Right}Fzz{Enter}{Down}{Down}{PgDn}");
  const std::string at_end = name_on(0);
  r = run("{Right}Fzz{Enter}{Down}{Down}{PgDn}{Down}{PgDn}");
  EXPECT_EQ(name_on(0), at_end);
  r = run("X");
  EXPECT_TRUE(r.finished);
}

TEST_F(Postcodes, AddNewModifyDeleteAndLayout) {
  // A one-letter name is refused with the bell and the cursor stays in the field.
  int bells = s.bells();
  auto r = run("A{Ctrl-Y}X{Enter}");
  EXPECT_GT(s.bells(), bells);
  EXPECT_FALSE(r.finished);
  r = run("A{Ctrl-Y}abbotsford vic{Enter}");  // an existing name in other letters
  EXPECT_GT(s.bells(), bells + 1);
  r = run("A{Ctrl-Y}AARDVARK VIC{Enter}{Ctrl-Y}3999{Enter}");
  EXPECT_EQ(name_on(0), "AARDVARK VIC");
  EXPECT_EQ(code_on(0), "3999");
  // N keeps the postcode and empties the name.
  r = run("N");
  EXPECT_EQ(name_on(0), "");
  EXPECT_EQ(code_on(0), "3999");
  r = run("N{Ctrl-Y}ZEBRA FLAT VIC{Enter}{Enter}X");
  EXPECT_TRUE(r.finished);
  {
    auto t = open();
    ASSERT_TRUE(t->seek(Value("ZEBRA FLAT VIC")));
    EXPECT_EQ(rtrim(t->get("pc_pcode").text()), "3999");
  }
  // M changes the highlighted row; Esc puts the line back unchanged.
  r = run("M{Ctrl-Y}AARDVARKS VIC{Enter}{Enter}");
  EXPECT_EQ(name_on(0), "AARDVARKS VIC");
  r = run("M{Ctrl-Y}XXXX{Esc}");
  EXPECT_EQ(name_on(0), "AARDVARKS VIC");
  // D toggles the mark.
  r = run("D");
  EXPECT_EQ(s.row(kPcFirstRow).substr(kPcNameCol - 1, 1), "*");
  r = run("D");
  EXPECT_EQ(s.row(kPcFirstRow).substr(kPcNameCol - 1, 1), " ");
  // Three times L: the layout is back (the setting stays between runs of the screen).
  r = run("L");
  EXPECT_TRUE(s.contains("Layout  city/suburb state @")) << s.dump();
  r = run("L");
  EXPECT_TRUE(s.contains("Layout  @ city/suburb state"));
  r = run("L");
  EXPECT_TRUE(s.contains("Layout  city/suburb @ state"));
  EXPECT_EQ(s.app().vars.number("m_pclayout"), 1);
}

TEST_F(Postcodes, OneRowCannotBeMarkedAndTrimKeepsTheLine) {
  os::write_atomic(s.home() / "kr_pc_au.txt", "\"ONLY TOWN VIC\",\"3000\"\r\n");
  auto r = run("IC");
  EXPECT_EQ(name_on(0), "ONLY TOWN VIC");
  const int bells = s.bells();
  r = run("D");
  EXPECT_EQ(s.bells(), bells + 1);
  EXPECT_EQ(s.row(kPcFirstRow).substr(kPcNameCol - 1, 1), " ");
  os::write_atomic(s.home() / "kr_pc_au.txt", "\"A TOWN VIC\",\"3000\"\r\n\"B TOWN VIC\",\"3001\"\r\n\"C TOWN VIC\",\"3002\"\r\n");
  r = run("IC{Down}DT");
  EXPECT_EQ(name_on(0), "A TOWN VIC");
  EXPECT_EQ(name_on(1), "C TOWN VIC");
  EXPECT_EQ(highlighted(), 1);
}

TEST_F(Postcodes, ExportAndImportFromTheScreen) {
  fs::remove(s.home() / "kr_pc_au.txt");
  auto r = run("I");  // no file: nothing happens
  EXPECT_FALSE(s.showed("Import \\"));
  r = run("EC");
  EXPECT_TRUE(s.showed("Export current pcode file to kr_pc_au.txt?   Continue   eXit"));
  EXPECT_EQ(os::read_file(s.home() / "kr_pc_au.txt"), os::read_file(fs::path(KREV_DATA_DIR) / "reference/kr_pc_au.txt"));
  // Changes after the export are dropped by the import.
  r = run("A{Ctrl-Y}AARDVARK VIC{Enter}{Ctrl-Y}3999{Enter}IC");
  EXPECT_TRUE(s.showed("Import \\kr_pc_au.txt?   Continue   eXit"));
  EXPECT_EQ(name_on(0), "ABBOTSFORD VIC");
  // A file with lines the checks refuse says so.
  os::write_atomic(s.home() / "kr_pc_au.txt", "\"OK TOWN VIC\",\"3000\"\r\n\"A VERY LONG TOWN NAME VIC\",\"3000\"");
  r = run("IC");
  EXPECT_TRUE(s.contains("1 line not loaded: line 2, name longer than 20.")) << s.dump();
}

TEST_F(Postcodes, SwitchingTheHomeCountry) {
  // NZ is in the country table but has no postcode file: refused at the field.
  int bells = s.bells();
  auto r = run("CNZ");
  EXPECT_GT(s.bells(), bells);
  EXPECT_EQ(s.app().vars.text("m_cpcode"), "AU");
  // A file for a code that is not in the country table is refused too.
  os::write_atomic(s.home() / "kr_pc_qq.txt", "\"SOMEWHERE QQ\",\"1\"\r\n");
  bells = s.bells();
  r = run("CQQ");
  EXPECT_GT(s.bells(), bells);
  // The current code does nothing.
  r = run("CAU");
  EXPECT_EQ(name_on(0), "ABBOTSFORD VIC");
  os::write_atomic(s.home() / "kr_pc_nz.txt", "\"WELLINGTON WGN\",\"6011\"\r\n\"AUCKLAND AUK\",\"1010\"\r\n");
  r = run("CNZ");
  EXPECT_EQ(s.app().vars.text("m_cpcode"), "NZ");
  EXPECT_EQ(name_on(0), "AUCKLAND AUK");
  EXPECT_TRUE(s.contains("Country NZ New Zealand"));
  EXPECT_TRUE(s.contains("used only for New Zealand."));
}

TEST_F(Postcodes, AnInstallationKeepsTheUsersPostcodeFile) {
  os::write_atomic(s.home() / "kr_pc_au.txt", "\"MY TOWN VIC\",\"3000\"\r\n");
  install_reference_tables(s.home(), KREV_DATA_DIR);
  EXPECT_EQ(os::read_file(s.home() / "kr_pc_au.txt"), "\"MY TOWN VIC\",\"3000\"\r\n");
  // The shipped table holds every sample town with its postcode.
  auto t = open();
  for (auto [name, pcode] : std::vector<std::pair<const char*, const char*>>{
           {"BRUNSWICK VIC", "3056"}, {"FITZROY NORTH VIC", "3068"}, {"GEELONG WEST VIC", "3218"},
           {"HOBART TAS", "7000"}, {"NEWTOWN NSW", "2042"}, {"BENDIGO VIC", "3550"}, {"PARKVILLE VIC", "3052"}}) {
    t->set_order(1);
    ASSERT_TRUE(t->seek(Value(name))) << name;
    EXPECT_EQ(rtrim(t->get("pc_pcode").text()), pcode) << name;
  }
}

TEST_F(Postcodes, HousekeepingEntryFourRunsTheScreen) {
  s.app().vars.set("m_clr_nor", Value("W  /N  ,N  /W  "));
  s.keys("4");
  auto r = s.run([](ui::App& a) { krev90a(a); });
  EXPECT_FALSE(r.finished);
  EXPECT_TRUE(s.contains("Maintain PCODE file")) << s.dump();
  s.keys("4XX");
  r = s.run([](ui::App& a) { krev90a(a); });
  EXPECT_TRUE(r.finished);
}

}  // namespace
}  // namespace krev::reference
