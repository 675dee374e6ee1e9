/*
 * Runs the extract routines on small tables written to disk and compares the rows, marks, order
 * and index keys that result with expected values written out by hand. The fixture fills one N&A
 * table and three masters, and its helper takes a condition through a Selection, a count and a
 * build before reading the finished extract back. Other tests check the index key rule and the
 * words that name another extract as pure functions, without any table. The last test goes through
 * the stored sample definitions, so it ties the definition checks to the same selection code.
 */
#include "reports/extract_build.h"

#include <gtest/gtest.h>

#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/definition_manager.h"
#include "reports/test_folder.h"

namespace krev::reports {
namespace {

using testing::Fields;

// GoogleTest makes a new fixture object for each test and runs SetUp before the body, so the tests
// share no open table.
class ExtractBuild : public ::testing::Test {
 protected:
  // The rows are chosen so that each rule has a record that passes and one that fails. The number
  // lists that close the make_master calls are the record numbers, counted from 1, of the rows
  // given the deletion mark.
  void SetUp() override {
    dir_ = s_.enter_folder("Testco");
    names::create_na_table(dir_);
    {
      table::Table na(dir_ / "krevN&A.dbf", true, "Na");
      testing::add_na(na, "A1", "Y");
      testing::add_na(na, "B1", "N");
      testing::add_na(na, "C1", "D");
      names::append_na(na, names::alias_record("X1", "A1", "20140101"));
      testing::add_na(na, "D1", "Y");
      na.delete_record();  // the N&As' deletion marks play no part
      na.close();
    }
    // Record 2, the first A1, is marked. A1 stands here twice with different cat values, so that
    // the order of rows and the handling of repeated codes can both be seen.
    testing::make_master(dir_ / "krevtr.dbf", query::TableKind::tran,
                         {{{"mcode", Value("Z9")}, {"cat", Value("M")}},
                          {{"mcode", Value("A1")}, {"cat", Value("M")}},
                          {{"mcode", Value("B1")}, {"cat", Value("A")}},
                          {{"mcode", Value("A1")}, {"cat", Value("A")}},
                          {{"mcode", Value("C1")}, {"cat", Value("M")}}},
                         {2});
    // Marks and sub values cross: P2 and P4 are marked, P3 and P4 hold "dele". A rule that
    // confused the text with the deletion function would therefore answer a different set of
    // codes.
    testing::make_master(dir_ / "krevpa.dbf", query::TableKind::pr,
                         {{{"mcode", Value("P1")}, {"sub", Value("Year")}},
                          {{"mcode", Value("P2")}, {"sub", Value("Year")}},
                          {{"mcode", Value("P3")}, {"sub", Value("dele")}},
                          {{"mcode", Value("P4")}, {"sub", Value("dele")}}},
                         {2, 4});
    // One placeholder row is unmarked and one marked, so leaving out marked rows is not enough to
    // keep the placeholders out.
    testing::make_master(dir_ / "krevnt.dbf", query::TableKind::notes,
                         {{{"mcode", Value("N1")}, {"note", Value("hello")}},
                          {{"mcode", Value("......")}},
                          {{"mcode", Value("N2")}, {"note", Value("gone")}},
                          {{"mcode", Value("......")}}},
                         {3, 4});
  }

  // Extracts KIND with CONTENT (sorted by member code) and answers the member codes of the
  // extract in record order, after checking that a Count agrees.
  std::string extract(Kind kind, const std::string& content) {
    // The same open master serves the count and then the build. This also shows that the count
    // leaves no filter or record position behind that would change the copy.
    table::Table m(dir_ / (kind_info(kind).master + ".dbf"), true, "M");
    const Selection sel(kind, content);
    const long counted = count_selected(m, sel);
    const long built = build_extract(m, kind, sel, dir_, "mcode");
    EXPECT_EQ(counted, built) << content;
    table::Table x(dir_ / (kind_info(kind).extract + ".dbf"), false, "X");
    EXPECT_EQ(static_cast<long>(x.reccount()), built);
    std::string codes;
    // No index is attached to x, so this walk gives the order in which the rows were written. An
    // extract without rows gives an empty string.
    for (x.go_top(); !x.eof(); x.skip()) codes += (codes.empty() ? "" : " ") + rtrim(x.get("mcode").text());
    return codes;
  }

  test::Session s_;
  fs::path dir_;
};

// The last case depends on the parentheses that Selection puts round the content. Because .and.
// binds tighter than .or., without them the unmarked placeholder would pass on the left side
// alone; with them only the marked N2 satisfies both the content and the kind's rule.
TEST_F(ExtractBuild, TheSelectionRuleOfEachKind) {
  struct Case {
    Kind kind;
    const char* content;
    const char* codes;
  } cases[] = {
      // Every status but no alias record; the N&As' own deletion marks play no part.
      {Kind::na, "", "A1 B1 C1 D1"},
      {Kind::na, "aok=\"Y\"", "A1 D1"},
      // TRANs with the deletion mark are extracted like the others.
      {Kind::tran, "", "Z9 A1 B1 A1 C1"},
      {Kind::tran, "cat=\"M\"", "Z9 A1 C1"},
      // P&Rs: marked rows only where the condition calls the deletion function.
      {Kind::pr, "", "P1 P3"},
      {Kind::pr, "dele()", "P2 P4"},
      {Kind::pr, "DELETED() .OR. mcode=\"P1\"", "P1 P2 P4"},
      {Kind::pr, ".not. deleted()", "P1 P3"},
      // The text holds "DELE" and "()" but the condition never calls the function.
      {Kind::pr, "\"DELE\"$upper(sub)", "P3"},
      {Kind::pr, "upper(sub)=\"DELE\" .and. \"()\"<>\"x\"", "P3"},
      // Notes: never the placeholder row, marked or not.
      {Kind::notes, "", "N1"},
      {Kind::notes, "dele()", "N2"},
      {Kind::notes, "mcode=\"......\"", ""},
      {Kind::notes, "mcode=\"......\" .or. dele()", "N2"},
  };
  // Each case builds its extract anew over the one before, so the expected codes also show that no
  // old rows remain.
  for (const Case& c : cases)
    EXPECT_EQ(extract(c.kind, c.content), c.codes) << kind_info(c.kind).short_name << " " << c.content;
}

// The sequence "&cat" becomes the key "cat". Of the five rows, B1 and A1 have cat "A" and come
// first; Z9, A1 and C1 have "M" and follow, the marked A1 among them.
TEST_F(ExtractBuild, RowsKeepRecordOrderAndMarksAndTheIndexGivesTheSequence) {
  table::Table m(dir_ / "krevtr.dbf", true, "M");
  const long n = build_extract(m, Kind::tran, Selection(Kind::tran, ""), dir_, extract_index_key(Kind::tran, "&cat"));
  EXPECT_EQ(n, 5);
  // Another dBase reader sees the master's record order and the deletion mark.
  const std::string seen = testing::independent_read(dir_ / "krevtrx.dbf", "MCODE");
  // The comparison is left out where no independent reader is available. Codes before the bar are
  // unmarked rows, those after it marked ones.
  if (seen != "no reader") {
    EXPECT_EQ(seen, "Z9 B1 A1 C1|A1");
  }
  // Equal keys stay in the order they were copied.
  EXPECT_EQ(testing::in_index_order(dir_ / "krevtrx.dbf", dir_ / "krevtrx.idx", "mcode"),
            (std::vector<std::string>{"B1", "A1", "Z9", "A1", "C1"}));
  EXPECT_EQ(table::Index::read_header(dir_ / "krevtrx.idx")->key, "cat");
}

// "  & name" is trimmed, its sign becomes a plus, and the plus and the blank after it are dropped,
// leaving "name". A lone "&" ends up empty in the same way and takes the P&R default "cat+dmy&",
// cut off at its ampersand.
TEST(ExtractIndexKey, AmpersandsAreSignsAndNothingTakesTheDefault) {
  struct Case {
    Kind kind;
    const char* sequence_fix;
    const char* key;
  } cases[] = {
      {Kind::tran, "cat&mcode", "cat+mcode"},
      {Kind::na, "&mcode", "mcode"},
      {Kind::na, "  & name", "name"},
      {Kind::na, "cen&name+addr1", "cen+name+addr1"},
      {Kind::tran, "", "mcode+cat"},
      {Kind::pr, "&", "cat+dmy"},
      {Kind::notes, " ", "mcode+dmy"},
  };
  for (const Case& c : cases) EXPECT_EQ(extract_index_key(c.kind, c.sequence_fix), c.key) << c.sequence_fix;
}

// The seven source rows hold six distinct codes, since A1 occurs twice. They are stored out of
// code order, so sorted output can only come from the build.
TEST_F(ExtractBuild, AnNaExtractOfATranExtractHasOneRowPerMember) {
  testing::make_master(dir_ / "krevtrx.dbf", query::TableKind::tran,
                       {{{"mcode", Value("B1")}, {"cat", Value("M")}},
                        {{"mcode", Value("A1")}, {"cat", Value("M")}},
                        {{"mcode", Value("E1")}, {"cat", Value("M")}},
                        {{"mcode", Value("A1")}, {"cat", Value("A")}},
                        {{"mcode", Value("X1")}, {"cat", Value("M")}},
                        {{"mcode", Value("D1")}, {"cat", Value("S")}},
                        {{"mcode", Value("F1")}, {"cat", Value("S")}}},
                       {4, 7});
  table::Table na(dir_ / "krevN&A.dbf", true, "Na");
  const long n = build_na_of_extract(na, OtherExtract{Kind::tran, true, "20140120"}, dir_, "mcode");
  EXPECT_EQ(n, 6);
  table::Table x(dir_ / "krevnax.dbf", false, "X");
  struct Row {
    const char* mcode;
    const char* aok;
    const char* ccode;
    const char* name;
    const char* hit;
  } want[] = {
      {"A1", "Y", "", "Member A1", ""},
      {"B1", "N", "", "Member B1", ""},
      {"D1", "Y", "", "Member D1", ""},  // its N&A carries the deletion mark: still copied
      {"E1", "N", "XX", "No N&A record", "20140120"},
      {"F1", "N", "XX", "No N&A record", "20140120"},  // from a deletion-marked TRAN
      {"X1", "N", "XX", "No N&A record", "20140120"},  // an alias code is no N&A
  };
  ASSERT_EQ(x.reccount(), 6u);
  // Going to records 1 to 6 by number checks the physical order of the rows, without help from the
  // index file.
  for (uint32_t i = 0; i < 6; ++i) {
    x.go_to(i + 1);
    EXPECT_EQ(rtrim(x.get("mcode").text()), want[i].mcode);
    EXPECT_EQ(rtrim(x.get("aok").text()), want[i].aok) << want[i].mcode;
    EXPECT_EQ(rtrim(x.get("ccode").text()), want[i].ccode) << want[i].mcode;
    EXPECT_EQ(rtrim(x.get("name").text()), want[i].name) << want[i].mcode;
    EXPECT_EQ(rtrim(x.get("hit_yymd").text()), want[i].hit) << want[i].mcode;
    // This matters for D1, whose raw record is copied with its mark and then recalled.
    EXPECT_FALSE(x.deleted());
  }
  // The next build creates krevnax.dbf afresh, so this handle on the old file is closed first.
  x.close();
  // C1 has aok "D": its row says so.
  testing::make_master(dir_ / "krevtrx.dbf", query::TableKind::tran, {{{"mcode", Value("C1")}}});
  // Using the same N&A table a second time shows that the first build left it fit for another.
  build_na_of_extract(na, OtherExtract{Kind::tran, true, "20140120"}, dir_, "mcode");
  table::Table y(dir_ / "krevnax.dbf", false, "Y");
  y.go_top();
  EXPECT_EQ(rtrim(y.get("name").text()), "Deleted N&A record");
  EXPECT_EQ(rtrim(y.get("ccode").text()), "XX");
  EXPECT_EQ(y.get("aok").text(), "N");
  y.close();
  // Nothing after the bar means that the made-up row is not marked.
  const std::string seen = testing::independent_read(dir_ / "krevnax.dbf", "NAME");
  if (seen != "no reader") {
    EXPECT_EQ(seen, "Deleted N&A record|");
  }
  // The look-up index is gone from the N&A table again.
  EXPECT_EQ(na.index_count(), 0);
}

// A source counts only when its slot is current and its table exists. The first two builds each
// fail one of these conditions, and the third meets both.
TEST_F(ExtractBuild, AnNaExtractOfAMissingOrStaleExtractIsEmpty) {
  table::Table na(dir_ / "krevN&A.dbf", true, "Na");
  EXPECT_EQ(build_na_of_extract(na, OtherExtract{Kind::pr, true, "20140120"}, dir_, "mcode"), 0);
  testing::make_master(dir_ / "krevpax.dbf", query::TableKind::pr, {{{"mcode", Value("A1")}}});
  EXPECT_EQ(build_na_of_extract(na, OtherExtract{Kind::pr, false, "20140120"}, dir_, "mcode"), 0);
  EXPECT_EQ(build_na_of_extract(na, OtherExtract{Kind::pr, true, "20140120"}, dir_, "mcode"), 1);
  EXPECT_TRUE(fs::exists(dir_ / "krevnax.idx"));
}

// The whole trimmed content must be one of the three words, in any case. "NAX" is a kind's short
// name too but is not accepted, and a word inside a longer condition leaves it an ordinary
// condition.
TEST(OtherExtractSource, OnlyTheThreeWordsOfNaContent) {
  EXPECT_EQ(other_extract_source(Kind::na, " trx "), Kind::tran);
  EXPECT_EQ(other_extract_source(Kind::na, "NtX"), Kind::notes);
  EXPECT_EQ(other_extract_source(Kind::na, "PAX"), Kind::pr);
  EXPECT_EQ(other_extract_source(Kind::na, "NAX"), std::nullopt);
  EXPECT_EQ(other_extract_source(Kind::na, "TRX .and. .t."), std::nullopt);
  EXPECT_EQ(other_extract_source(Kind::tran, "TRX"), std::nullopt);
}

// The sample organisation's definitions pass the checks as stored, and each selects rows, so
// that every report has something to show.
TEST(SampleDefinitions, PassTheChecksAndSelectRows) {
  testing::SampleFolder f;
  ui::App& app = f.app();
  table::Table rp(f.folder() / "krevrp.dbf", false, "Rp");
  int checked = 0;
  for (rp.go_top(); !rp.eof(); rp.skip()) {
    const Definition d = read_definition(rp);
    const std::optional<Kind> kind = kind_of_code(d.typ);
    // Rows of a type that belongs to no kind, and the "AAA" placeholders, hold no definition to
    // check.
    if (!kind || d.id == "AAA") continue;
    table::Table m(f.folder() / (kind_info(*kind).master + ".dbf"), false, "M", &app.tables);
    // The checks run on the content and sequence as typed, and the rewritten forms they return
    // must equal the stored ones, which are what the extract is built from.
    const CheckedDefinition c = check_definition(app, *kind, d.inc, d.seq, m, true);
    EXPECT_EQ(c.errs, "") << d.typ << d.id;
    EXPECT_EQ(c.content_fix, d.inc_fix) << d.typ << d.id;
    EXPECT_EQ(c.sequence_fix, d.seq_fix) << d.typ << d.id;
    EXPECT_GT(count_selected(m, Selection(*kind, d.inc_fix)), 0) << d.typ << d.id << " " << d.inc;
    ++checked;
  }
  // Without a lower bound the test would pass on an empty definitions table, as the loop would
  // compare nothing.
  EXPECT_GE(checked, 12);
}

}  // namespace
}  // namespace krev::reports
