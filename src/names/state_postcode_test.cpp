/*
 * Checks the address helpers at three depths. The parse, rewrite and id-series tests run tables of
 * literal cases and touch no files. FolderTest adds a home folder with the reference tables, the
 * data folder Parvane and AU as home country, for the id and postal-division tests. StateCheckTest
 * adds empty N&A and TRAN tables on top; its tests send one record through kr_st_ok and read the
 * stored row back, since the rewritten line and state matter as much as the result returned. Steps
 * inside a test share one session, so their order counts: ids run on and opened tables stay open.
 */
#include "names/state_postcode.h"

#include <gtest/gtest.h>

#include <set>

#include "names/na_record.h"
#include "names/na_table.h"
#include "platform/settings/mem_file.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reference/reference_tables.h"
#include "support/driver.h"
#include "transactions/tran_table.h"
#include "ui/quit.h"
#include "ui/tables.h"
#include "platform/os/files.h"

namespace krev::names {
namespace {

// A lone word before the "@" can be read two ways: KESTONVALE is taken as the town, NTH as the
// state with the town sought in the line above. The "Smith & Co" row shows the limit of that
// search: addr1 belongs to the name there, so the city stays empty.
TEST(AtLine, TownStateAndPostcodeInEachLayout) {
  struct Case {
    std::array<std::string, 4> addr;
    const char* pcode;
    bool continues;
    int line;
    const char* city;
    const char* state;
    const char* w_pcode;
  } cases[] = {
      {{"1 Main St", "WEST ARDEN NTH @", "", ""}, "2000", false, 2, "WEST ARDEN", "NTH", "2000"},
      {{"1 Main St", "WEST ARDEN @ NTH", "", ""}, "2000", false, 2, "WEST ARDEN", "NTH", "2000"},
      {{"1 Main St", "@ WEST ARDEN NTH", "", ""}, "2000", false, 2, "WEST ARDEN", "NTH", "2000"},
      {{"1 Main St", "KESTONVALE @", "", ""}, "2000", false, 2, "KESTONVALE", "", "2000"},
      {{"1 Main St", "", "ARDEN", "NTH @"}, "2000", false, 4, "ARDEN", "NTH", "2000"},
      {{"Flat 2", "ARDEN", "NTH @", ""}, "2000", false, 3, "ARDEN", "NTH", "2000"},
      {{"ARDEN", "NTH @", "", ""}, "2000", false, 2, "ARDEN", "NTH", "2000"},
      {{"Smith & Co", "NTH @", "", ""}, "2000", true, 2, "", "NTH", "2000"},  // addr1 carries the name on
      {{"5 Broadway", "NEW YORK NY @-1234", "", ""}, "10001", false, 2, "NEW YORK", "NY", "10001-1234"},
      {{"5 Broadway", "NEW YORK NY X@", "", ""}, "10001", false, 2, "NEW YORK", "NY", "X10001"},
      {{"2 High St", "LONDON", "", ""}, "N1", false, 2, "LONDON", "", "N1"},
      {{"2 High St", "Arden, nth. @", "", ""}, "2000", false, 2, "Arden", "nth", "2000"},
      {{"", "", "", ""}, " 2000 ", false, 1, "", "", "2000"},
      {{"1 Main St", "ARDEN @ NTH @", "", ""}, "2000", false, 2, "ARDEN", "NTH", "2000"},  // the second "@" is read as a blank
  };
  for (const auto& c : cases) {
    // The city and state are compared as written, so "Arden, nth. @" must give "nth" in small
    // letters with the comma and full stop gone; upper case is applied later, by the callers that
    // want it.
    AtLine at = parse_at_line(c.addr, c.pcode, c.continues);
    const std::string what = c.addr[0] + "|" + c.addr[1] + "|" + c.addr[2] + "|" + c.addr[3];
    EXPECT_EQ(at.line, c.line) << what;
    EXPECT_EQ(at.city, c.city) << what;
    EXPECT_EQ(at.state, c.state) << what;
    EXPECT_EQ(at.pcode, c.w_pcode) << what;
  }
  // The flag is checked apart from the parts, because a line with a second "@" still parses to the
  // same town and state as a correct one.
  EXPECT_TRUE(parse_at_line({"1 Main St", "ARDEN @ NTH @", "", ""}, "", false).two_ats);
  EXPECT_FALSE(parse_at_line({"1 Main St", "ARDEN NTH @", "", ""}, "", false).two_ats);
}

// The width rows sit on both sides of the limit of 30: 24 letters, a blank, NTH and " @" make
// exactly 30 and fit, while 26 letters make 32 and give the empty result.
TEST(AtLine, RewriteKeepsLayoutGluedCharactersAndWidth) {
  struct Case {
    std::array<std::string, 4> addr;
    const char* state;
    const char* line;  // "" when the line is left as it is
  } cases[] = {
      {{"1 Main St", "Arden nth @", "", ""}, "NTH", "Arden NTH @"},
      {{"1 Main St", "Arden @", "", ""}, "NTH", "Arden NTH @"},
      {{"1 Main St", "Arden @ nth", "", ""}, "NTH", "Arden @ NTH"},
      {{"1 Main St", "@ Arden nth", "", ""}, "NTH", "@ Arden NTH"},
      {{"1 Main St", "Arden nth @-1234", "", ""}, "NTH", "Arden NTH @-1234"},
      {{"1 Main St", "@", "", ""}, "NTH", "NTH @"},
      // The town came from the line above: it is not written a second time.
      {{"1 Main St", "", "Arden", "nth @"}, "NTH", "NTH @"},
      {{"1 Main St", "", "Arden", "@"}, "NTH", "NTH @"},
      // 26 characters and " @": the state does not fit before the "@" of a 30-character line.
      {{"1 Main St", std::string(26, 'K') + " @", "", ""}, "NTH", ""},
      {{"1 Main St", std::string(24, 'K') + " @", "", ""}, "NTH", "KKKKKKKKKKKKKKKKKKKKKKKK NTH @"},
  };
  for (const auto& c : cases) {
    // The postcode passed in is 2000, yet "@-1234" must come back without it: the rewrite puts
    // back just what was typed against the "@", not the joined postcode.
    AtLine at = parse_at_line(c.addr, "2000", false);
    EXPECT_EQ(rewrite_at_line(at, c.state), c.line) << c.addr[1] << "|" << c.addr[3];
  }
}

TEST(UniqueId, TheSeriesAndItsEnd) {
  struct Case {
    const char* last;
    const char* next;
  } cases[] = {{"AA000", "AA001"}, {"AA001", "AA002"}, {"AA999", "AB000"}, {"AH999", "AJ000"}, {"AK999", "AM000"},
               {"AM999", "BA000"}, {"HM999", "JA000"}, {"MM998", "MM999"}, {"MM999", ""},     {"AI000", ""},
               {"A1000", ""},      {"AA0x0", ""},      {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(next_unique_id(c.last), c.next) << c.last;
  std::set<std::string> seen;
  // Walks the whole series, which stops because MM999 gives "". Eleven letters make 121 pairs of
  // 1000 numbers each, 121000 in all, and AA000 is the starting value rather than a result, which
  // leaves 120999.
  for (std::string id = next_unique_id("AA000"); !id.empty(); id = next_unique_id(id)) EXPECT_TRUE(seen.insert(id).second) << id;
  EXPECT_EQ(seen.size(), 120999u);
}

struct FolderTest : ::testing::Test {
  test::Session s;
  fs::path folder;
  FolderTest() {
    reference::install_reference_tables(s.home(), KREV_DATA_DIR);
    folder = s.enter_folder("Parvane");
    // Tests of the state look-up rely on this: with AU as home country, an N&A of NZ or US is not
    // held against the postcode table.
    s.app().vars.set("m_cpcode", Value("AU"));
  }
  ui::App& app() { return s.app(); }
};

TEST_F(FolderTest, UniqueIdsAreWrittenThroughBeforeUse) {
  Vars file;
  file.set("m_coy", Value("Parvane Inc"));
  file.set("m_unq_id", Value("AA032"));
  mem_save(folder / "krev70a.mem", file);
  // The setting in memory and the one in the file start out equal, as they do after a normal start
  // of the program.
  app().vars.set("m_unq_id", Value("AA032"));
  EXPECT_EQ(kr_unq_id(app()), "AA033");
  // A copy that stopped now and started again reads the id it last gave out.
  Vars after;
  mem_restore(folder / "krev70a.mem", after);
  EXPECT_EQ(after.text("m_unq_id"), "AA033");
  // The write-through must keep the other settings in the file, not replace the file with the id
  // alone.
  EXPECT_EQ(after.text("m_coy"), "Parvane Inc");
  app().vars.set("m_unq_id", after.get("m_unq_id"));
  EXPECT_EQ(kr_unq_id(app()), "AA034");
  // A folder without the setting starts at AA001.
  app().vars.release("m_unq_id");
  EXPECT_EQ(kr_unq_id(app()), "AA001");
  // A settings file that cannot be read hands out no id.
  os::write_atomic(folder / "krev70a.mem", "not a settings file");
  EXPECT_THROW(kr_unq_id(app()), MemFileError);
  // The failed call must leave the setting in memory where it was, at AA001, so that memory does
  // not run ahead of the file.
  EXPECT_EQ(app().vars.text("m_unq_id"), "AA001");
}

TEST_F(FolderTest, RunningOutOfIdsEndsTheProgram) {
  app().vars.set("m_unq_id", Value("MM999"));
  s.keys("{Enter}");
  EXPECT_THROW(s.run([](ui::App& a) { kr_unq_id(a); }), ui::ProgramEnd);
  // The "//" of the message splits it on the screen, so its two sentences are looked for
  // separately.
  EXPECT_TRUE(s.showed("Krev has run out of unique IDs.")) << s.dump();
  EXPECT_TRUE(s.showed("Please contact Ulvan."));
}

TEST_F(FolderTest, PostalDivisionOfAPostcode) {
  const fs::path pd = folder / "pd.dbf";
  table::DbfFile::create(pd, reference::krevpd_structure());
  {
    table::Table t(pd, true, "pd");
    for (auto [cc, a, b, div] : std::vector<std::array<const char*, 4>>{
             {"AU", "100", "199", "P1"}, {"AU", "200", "399", "P2"}, {"NZ", "30", "39", "P3"}, {"NZ", "6000", "6999", "W"}})
      t.append({{"pd_ccode", Value(cc)}, {"pd_pc1", Value(a)}, {"pd_pc2", Value(b)}, {"pd_pdiv", Value(div)}});
    t.go_to(1);
    t.delete_record();  // marked rows stay in force until a trim
    // Built after record 1 is marked as deleted, so the P1 answers below show that a marked row is
    // still found through the index.
    t.index_on("pd_ccode + pd_pc1", folder / "pd1.idx");
  }
  app().tables.select(0);
  app().tables.open(pd, {{folder / "pd1.idx"}}, "pd");
  app().tables.select(0);
  // The area noted here is not the one pd was opened in, because select(0) was called again after
  // the open. Otherwise the check after the loop could not tell whether krevpd2 had gone back to
  // the caller's area.
  const int mine = app().tables.selected();
  struct Case {
    const char* cc;
    const char* pcode;
    const char* pdiv;
  } cases[] = {{"AU", "100", "P1  "}, {"AU", "120", "P1  "}, {"AU", "199", "P1  "}, {"AU", "200", "P2  "},
               {"AU", "399", "P2  "}, {"NZ", "35", "P3  "},  {"NZ", "300", "P3  "}, {"NZ", "399", "    "},
               {"NZ", "4", "    "},  {"AU", "4", "    "},  {"AU", "40", "    "},  {"AU", "0999", "    "}, {"AU", "99999", "    "}, {"NZ", "6011", "W   "},
               {"NZ", "7000", "    "}, {"GB", "N1", "    "},  {"AA", "1", "    "},  {"ZZ", "1", "    "}};
  // Ranges are compared as text, not as numbers. NZ 300 falls in 30 to 39 because "300" sorts
  // between them, while "399" sorts after "39" and gets blanks; AU "40" sorts after "399" and
  // "0999" before "100". The GB, AA and ZZ rows look between, before and after the countries held.
  for (const auto& c : cases) EXPECT_EQ(krevpd2(app(), c.cc, c.pcode), c.pdiv) << c.cc << " " << c.pcode;
  EXPECT_EQ(app().tables.selected(), mine);
  // An empty table, and no table, give blanks.
  table::DbfFile::create(folder / "none.dbf", reference::krevpd_structure());
  table::Table none(folder / "none.dbf", true, "x");
  none.index_on("pd_ccode + pd_pc1", folder / "none1.idx");
  // The ranges function is called directly here, as this table is not open under the alias pd that
  // krevpd2 looks for.
  EXPECT_EQ(pdiv_in_ranges(none, "AU", "3056"), "    ");
  app().tables.close("pd");
  EXPECT_EQ(krevpd2(app(), "AU", "120"), "    ");
}

TEST_F(FolderTest, ShippedDivisionsHoldTheSampleTowns) {
  app().tables.select(0);
  ui::kr_use(app(), "..\\krevpd index ..\\krevpd1, ..\\krevpd2 alias pd", "");
  EXPECT_EQ(krevpd2(app(), "AU", "3056"), "V1  ");  // Brunswick
  EXPECT_EQ(krevpd2(app(), "AU", "7000"), "T1  ");  // Hobart
  EXPECT_EQ(krevpd2(app(), "AU", "3425"), "    ");  // between two ranges
}

// An N&A table of the folder with one record, and its TRANs.
struct StateCheckTest : FolderTest {
  StateCheckTest() {
    create_na_table(folder);
    transactions::create_tran_table(folder);
    // The first id handed out in these tests is therefore AA033.
    app().vars.set("m_unq_id", Value("AA032"));
  }
  // Writes REC as the only N&A, with two TRANs, and leaves the N&A table selected on it.
  table::Table& one(NaRecord rec) {
    // Closing everything first makes each case start from freshly opened tables, the postcode
    // table left open by an earlier look-up included. A reference from an earlier call must not be
    // used after this.
    app().tables.close_all();
    app().tables.select(0);
    table::Table& na = open_na_table(app());
    na.zap();
    append_na(na, rec.fitted());
    return na;
  }
  // The defaults lead straight to the postcode check: aok "Y" and country AU switch it on, and the
  // unique id is filled so that none is handed out unless a test clears it.
  NaRecord record(const std::string& addr2, const std::string& pcode, const std::string& addr3 = "",
                  const std::string& addr4 = "") {
    NaRecord r;
    r.mcode = "ADAMR1";
    r.aok = "Y";
    r.name = "Mrs Rosa Adamo";
    r.addr1 = "14 Wattle Street";
    r.addr2 = addr2;
    r.addr3 = addr3;
    r.addr4 = addr4;
    r.ccode = "AU";
    r.pcode = pcode;
    r.unq_id = "AA001";
    return r;
  }
};

// On a refusal the state field and the line can part: "Brunswick nsw @" with 3056 returns false
// and stores VIC, yet leaves the line alone. Postcode 9999 stores a blank state.
TEST_F(StateCheckTest, HomeCountryStatesAgainstThePostcodeTable) {
  struct Case {
    const char* addr2;
    const char* addr3;
    const char* addr4;
    const char* pcode;
    bool ok;
    const char* state;
    const char* line;  // the '@' line afterwards
  } cases[] = {
      {"Brunswick vic @", "", "", "3056", true, "VIC", "Brunswick VIC @"},
      {"Brunswick v @", "", "", "3056", true, "VIC", "Brunswick VIC @"},       // a shortened state
      {"Brunswick @", "", "", "3056", true, "VIC", "Brunswick VIC @"},         // no state written
      {"@ Brunswick vic", "", "", "3056", true, "VIC", "@ Brunswick VIC"},
      {"Brunswick @ vic", "", "", "3056", true, "VIC", "Brunswick @ VIC"},
      {"Brunswick vic @-12", "", "", "3056", true, "VIC", "Brunswick VIC @-12"},
      {"@", "", "", "3056", true, "VIC", "VIC @"},
      {"Level 3", "Brunswick", "vic @", "3056", true, "VIC", "VIC @"},          // the town stays above
      {"Brunswick nsw @", "", "", "3056", false, "VIC", "Brunswick nsw @"},  // another state: left, refused
      {"Newtown VIC @", "", "", "2042", false, "NSW", "Newtown VIC @"},
      {"Nowhere VIC @", "", "", "9999", false, "", "Nowhere VIC @"},          // outside every postcode
      {"Brunswick VIC @ @", "", "", "3056", false, "VIC", "Brunswick VIC @ @"},
      {"Brunswick VIC @", "", "", "3056", true, "VIC", "Brunswick VIC @"},
  };
  for (const auto& c : cases) {
    table::Table& na = one(record(c.addr2, c.pcode, c.addr3, c.addr4));
    EXPECT_EQ(kr_st_ok(app()), c.ok) << c.addr2 << " " << c.pcode;
    NaRecord after = read_na(na);
    EXPECT_EQ(rtrim(after.state), c.state) << c.addr2;
    // Picks the "@" line by the parser's rule, the last of addr4, addr3 and addr2 that is not
    // blank, judged on the case as given.
    const std::string line = !is_blank(c.addr4) ? after.addr4 : !is_blank(c.addr3) ? after.addr3 : after.addr2;
    EXPECT_EQ(rtrim(line), c.line) << c.addr2;
  }
}

TEST_F(StateCheckTest, OtherCountriesTakeTheWrittenStateAndTheTransFollow) {
  {
    // Two TRANs of the member in different categories and one of another member: the first two
    // must follow the N&A's state whatever their category, and the third must keep XX.
    table::Table tr(folder / "krevtr.dbf", true, "t");
    tr.append({{"mcode", Value("ADAMR1")}, {"cat", Value("M")}, {"state", Value("XX")}});
    tr.append({{"mcode", Value("ADAMR1")}, {"cat", Value("N")}, {"state", Value("XX")}});
    tr.append({{"mcode", Value("BAIRT1")}, {"cat", Value("M")}, {"state", Value("XX")}});
  }
  NaRecord r = record("NEW YORK ny @-1234", "10001");
  r.ccode = "US";
  r.unq_id = "";
  table::Table& na = one(r);
  EXPECT_TRUE(kr_st_ok(app()));
  NaRecord after = read_na(na);
  EXPECT_EQ(rtrim(after.state), "NY");
  EXPECT_EQ(after.unq_id, "AA033");  // a record without an id gets the next one
  // Outside the home country the line is not rewritten: "ny" stays small here although the state
  // field holds NY.
  EXPECT_EQ(rtrim(after.addr2), "NEW YORK ny @-1234");
  // kr_st_ok must not leave the TRAN table open under its alias; the rows are then read through a
  // separate table object.
  EXPECT_EQ(app().tables.find("tr"), nullptr);
  table::Table tr(folder / "krevtr.dbf", false, "t");
  std::vector<std::string> states;
  for (uint32_t i = 1; i <= tr.reccount(); ++i) {
    tr.go_to(i);
    states.push_back(rtrim(tr.get("state").text()));
  }
  EXPECT_EQ(states, (std::vector<std::string>{"NY", "NY", "XX"}));
  // kr_csp reads the same line and reports the parts.
  app().tables.select("Na");
  EXPECT_EQ(kr_csp(app(), "ADAMR1"), "NY");
  EXPECT_EQ(app().vars.text("w_c"), "NEW YORK");
  EXPECT_EQ(app().vars.text("w_s"), "ny");
  EXPECT_EQ(app().vars.text("w_pcode"), "10001-1234");
  EXPECT_EQ(app().vars.text("w_addr"), "ADDR2");
  // A marker value, to show that a search which fails leaves the earlier results in place.
  app().vars.set("w_c", Value("kept"));
  EXPECT_EQ(kr_csp(app(), "ZZZZZ9"), "");  // not found: the table is at its end
  EXPECT_EQ(app().vars.text("w_c"), "kept");
}

TEST_F(StateCheckTest, StateLookUpByPostcodeAndTown) {
  EXPECT_EQ(kr_st_lu(app(), "AU", "3056"), "VIC");
  EXPECT_EQ(kr_st_lu(app(), "AU", " 3056 "), "VIC");
  // The town is given in small letters, so the match must ignore case.
  EXPECT_EQ(kr_st_lu(app(), "AU", "2042", "newtown"), "NSW");
  EXPECT_EQ(kr_st_lu(app(), "AU", "0000"), "");
  EXPECT_EQ(kr_st_lu(app(), "NZ", "6011"), "");  // not the home country
  ASSERT_NE(app().tables.find("Pc"), nullptr);    // left open for the next look-up
}

}  // namespace
}  // namespace krev::names
