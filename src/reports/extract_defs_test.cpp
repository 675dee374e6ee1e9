/*
 * Pins down the rules that the hub and the definition managers share, from the twelve-character
 * setting m_prvx to the text checks made on a typed definition. The Folder tests work on real
 * files: they lay out extract files or a small krevrp, run one operation and compare the whole
 * setting or table listing, so a change to a neighbouring slot or kind shows up too. The remaining
 * tests are mostly tables of input and expected result. Checks against master tables use the
 * sample folder, because a trial count needs records to run over.
 */
#include "reports/extract_defs.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/definition_manager.h"
#include "reports/test_folder.h"

namespace krev::reports {
namespace {

TEST(CurrentExtracts, FourSlotsOfThree) {
  Vars v;
  EXPECT_EQ(current_extracts(v), "............");
  v.set("m_prvx", "short");
  // A setting that is not twelve characters long is ignored as a whole, so "short" does not yield
  // "rt " for the TRAN slot.
  EXPECT_EQ(current_id(v, Kind::tran), "...");
  v.set("m_prvx", std::string(12, '.'));
  set_current_id(v, Kind::na, "VIC");
  // The one-letter id must be stored as "A  ": without the padding, the P&R and notes slots would
  // move two characters to the left.
  set_current_id(v, Kind::tran, "A");
  set_current_id(v, Kind::pr, "Y13");
  set_current_id(v, Kind::notes, "!1");
  EXPECT_EQ(v.text("m_prvx"), "VICA  Y13!1 ");
  EXPECT_EQ(current_id(v, Kind::pr), "Y13");
  EXPECT_EQ(current_id(v, Kind::notes), "!1 ");
  set_current_id(v, Kind::tran, kNoExtract);
  EXPECT_EQ(v.text("m_prvx"), "VIC...Y13!1 ");
}

// Starts each test in the folder Testco with all four slots empty; tests then set the slots they
// need.
class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = s_.enter_folder("Testco");
    s_.app().vars.set("m_prvx", std::string(12, '.'));
  }
  // The content is no valid table, so tests that use these files depend on presence by name and
  // must not open them.
  void touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }
  bool has(const std::string& name) const { return fs::exists(dir_ / name); }

  test::Session s_;
  fs::path dir_;
};

TEST_F(Folder, TheHubsInvariantKeepsSlotsAndFilesInStep) {
  ui::App& app = s_.app();
  for (const char* f : {"krevnax.dbf", "krevnax.idx", "krevtel.xls", "krevtel.csv", "krevtrx.idx",
                        "krevpax.dbf", "krevpax.idx", "krevsub.csv", "krevntx.dbf", "krevntx.idx",
                        "krevntx.xls"})
    touch(f);
  // NAX current; TRX's table gone outside the system; PAX names a definition krevrp lacks; NTX
  // has a table but no current extract.
  app.vars.set("m_prvx", "VICDUEZZZ...");
  // The first rule acts on DUE: krevtrx.dbf is absent, so the slot becomes "..." and the leftover
  // krevtrx.idx then falls under the second rule. ZZZ stays because its table exists; whether
  // krevrp knows the id plays no part here.
  sync_current_extracts(app);
  EXPECT_EQ(app.vars.text("m_prvx"), "VIC...ZZZ...");
  for (const char* f : {"krevnax.dbf", "krevnax.idx", "krevtel.xls", "krevtel.csv", "krevpax.dbf",
                        "krevpax.idx", "krevsub.csv"})
    EXPECT_TRUE(has(f)) << f;
  for (const char* f : {"krevtrx.idx", "krevntx.dbf", "krevntx.idx", "krevntx.xls"}) EXPECT_FALSE(has(f)) << f;

  drop_current_extract(app, Kind::na);
  EXPECT_EQ(app.vars.text("m_prvx"), "......ZZZ...");
  for (const char* f : {"krevnax.dbf", "krevnax.idx", "krevtel.xls", "krevtel.csv"}) EXPECT_FALSE(has(f)) << f;
  EXPECT_TRUE(has("krevpax.dbf"));
}

// A krevrp of ROWS (kind code, id) with the rows numbered in MARKED carrying the deletion mark.
table::Table& definitions(ui::App& app, const std::vector<std::pair<std::string, std::string>>& rows,
                          const std::vector<int>& marked = {}) {
  // The work area is chosen first because open_definitions opens krevrp in whichever area is
  // selected.
  app.tables.select(2);
  table::Table& rp = open_definitions(app);
  for (const auto& [typ, id] : rows)
    rp.append({{"reptyp", Value(typ)}, {"reptid", Value(id)}, {"reptit", Value("T " + typ + id)}});
  // The numbers are record numbers, counted from 1 in the order of ROWS, not positions in key
  // order.
  for (int m : marked) {
    rp.go_to(static_cast<uint32_t>(m));
    rp.delete_record();
  }
  return rp;
}

// Gives the rows in key order as one line, with "*" before a marked row, for example "R1MEL
// *R2AAA". Hiding is switched off first, otherwise marked rows could not be told from removed
// ones; it stays off after the call.
std::string listing(table::Table& rp) {
  std::string out;
  rp.set_hide_deleted(false);
  for (rp.go_top(); !rp.eof(); rp.skip())
    out += (out.empty() ? "" : " ") + std::string(rp.deleted() ? "*" : "") + rtrim(rp.get("reptyp").text()) +
           rtrim(rp.get("reptid").text());
  return out;
}

TEST_F(Folder, PlaceholdersForTheKindAndTheNext) {
  ui::App& app = s_.app();
  table::Table& rp = definitions(app, {{"R2", "DUE"}});
  // R2 already has a row, so only R1 gets a placeholder. The later call for the notes adds two
  // rows, R4 and the closing R5.
  ensure_placeholders(rp, Kind::na, "20jan14");
  EXPECT_EQ(listing(rp), "R1AAA R2DUE");
  ensure_placeholders(rp, Kind::notes, "20jan14");
  EXPECT_EQ(listing(rp), "R1AAA R2DUE R4AAA R5AAA");
  rp.go_to(4);
  EXPECT_EQ(rtrim(rp.get("reptit").text()), "Dummy report");
  EXPECT_EQ(rp.get("repdmmy").text(), "20jan14");
  // The bounds are record numbers, not key positions: R2DUE was appended first and is record 1,
  // although R1AAA sorts before it as record 2.
  EXPECT_EQ(kind_bounds(rp, Kind::tran), (std::pair<long, long>{1, 1}));
  EXPECT_EQ(kind_bounds(rp, Kind::na), (std::pair<long, long>{2, 2}));
  EXPECT_EQ(kind_bounds(rp, Kind::pr), (std::pair<long, long>{0, 0}));
}

TEST_F(Folder, TrimRemovesOnlyTheMarkedRowsOfItsOwnKind) {
  ui::App& app = s_.app();
  // Every TRAN row is marked; two of the three N&A rows are.
  table::Table& rp = definitions(app, {{"R1", "ALL"}, {"R2", "AAA"}, {"R1", "MEL"}, {"R2", "DUE"},
                                       {"R1", "VIC"}, {"R3", "AAA"}},
                                 {1, 2, 4, 5});
  // Records 1 and 5 (ALL and VIC) go. The marked TRAN rows survive with their marks, and they
  // still count as rows of the next kind, so no R2 placeholder is added.
  EXPECT_EQ(trim_kind(rp, Kind::na, "20jan14"), 2);
  EXPECT_EQ(listing(rp), "R1MEL *R2AAA *R2DUE R3AAA");
  // The TRAN manager's own Trim empties its kind: its placeholder comes back at once.
  EXPECT_EQ(trim_kind(rp, Kind::tran, "20jan14"), 2);
  // R2AAA is listed without a star: it is the new placeholder, not the marked row of the same id
  // that was just removed. The next Trim therefore finds nothing to remove.
  EXPECT_EQ(listing(rp), "R1MEL R2AAA R3AAA");
  EXPECT_EQ(trim_kind(rp, Kind::tran, "20jan14"), 0);
  EXPECT_EQ(listing(rp), "R1MEL R2AAA R3AAA");
  // The index stays in step with the packed table.
  EXPECT_TRUE(rp.seek(Value("R1MEL")));
  EXPECT_EQ(rtrim(rp.get("reptit").text()), "T R1MEL");
}

TEST(Definitions, IdsCountsAndSequences) {
  const std::string a_9 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // Trailing blanks are padding and do not count, but a blank before or between characters spoils
  // the id. "&" is accepted after the first character and refused as the first.
  for (const char* ok : {"A", "AB", "ABC", "!", "!X", "9Z", "A  ", "A&-"}) EXPECT_TRUE(valid_id(ok, a_9)) << ok;
  for (const char* bad : {"", "   ", " AB", "A B", "&AB", ".AB", "aBC"}) EXPECT_FALSE(valid_id(bad, a_9)) << bad;

  struct Count {
    long n;
    int digits;
    const char* text;
  } counts[] = {{0, 5, "     0"}, {999, 5, "   999"}, {1000, 5, " 1,000"}, {99999, 5, "99,999"},
                {100000, 5, "******"}, {100000, 6, "100,000"}, {27, 6, "     27"}};
  // The text is one character wider than the digits, to leave room for the comma. A number with
  // too many digits becomes asterisks instead of widening the column: 100000 in five digits gives
  // six of them.
  for (const Count& c : counts) EXPECT_EQ(count_text(c.n, c.digits), c.text) << c.n;

  struct Seq {
    Kind kind;
    const char* typed;
    const char* saved;
  } seqs[] = {{Kind::na, "", "mcode&"},           {Kind::tran, "   ", "mcode+cat&"},
              {Kind::pr, "", "cat+dmy&"},         {Kind::notes, "", "mcode+dmy&"},
              {Kind::na, "cen+name  ", "cen+name&"}, {Kind::na, "cen&name", "cen&name"},
              {Kind::na, "&", "&"},               {Kind::na, "a&b&c", "a&b&c"}};
  // Blank input takes the kind's default. Otherwise trailing blanks go and "&" is added only when
  // the text has none, so "cen+name  " becomes "cen+name&" while "cen&name" is left alone.
  for (const Seq& s : seqs) EXPECT_EQ(completed_sequence(s.kind, s.typed), s.saved) << s.typed;
}

TEST(Checks, TheErrorWordsOfEachFault) {
  testing::SampleFolder f;
  ui::App& app = f.app();
  struct Case {
    Kind kind;
    std::string content, sequence, errs;
  } cases[] = {
      {Kind::na, "", "mcode&", ""},
      {Kind::na, "state=\"VIC\"", "pcode&mcode", ""},
      {Kind::na, "trx", "mcode&", ""},
      {Kind::na, " PAX ", "mcode&", ""},
      {Kind::tran, "TRX", "mcode&", "content, "},
      {Kind::na, "hit_dmy>=\"01jan13\"", "&mcode", ""},
      // A date literal that is no date cannot be rewritten.
      {Kind::na, "hit_dmy>=\"41jan13\"", "mcode&", "dates, "},
      {Kind::na, "state", "mcode&", "content, "},
      {Kind::na, "nosuchfield=1", "mcode&", "content, "},
      {Kind::na, "state=", "mcode&", "content, "},
      // Fine on the first record, a run-time error on a later one: the trial count finds it.
      {Kind::na, "iif(mcode=\"ADAMR1\", .t., 1/0 > 0)", "mcode&", "content, "},
      {Kind::tran, "rate>40", "cat&mcode", ""},
      {Kind::tran, "rate>40", "rate&", ""},
      {Kind::tran, "", "rate>40&", "sequence, "},
      {Kind::tran, "", "cat&mcode&", "sequence, "},
      {Kind::pr, "dele() .and. amt>0", "&cat+dmy", ""},
      {Kind::notes, "\"list\"$lower(note)", "mcode+dmy&", ""},
      {Kind::notes, "note>1", "nosuch&", "content, sequence, "},
      {Kind::pr, "amt .and. dmy>\"31feb13\"", "cat&amt&", "dates, content, sequence, "},
  };
  for (const Case& c : cases) {
    table::Table m(f.folder() / (kind_info(c.kind).master + ".dbf"), false, "M", &app.tables);
    // The faults are joined in the fixed order dates, content, sequence, each with its own comma
    // and blank, so the comparison covers order and punctuation as well.
    EXPECT_EQ(check_definition(app, c.kind, c.content, c.sequence, m, true).errs, c.errs)
        << kind_info(c.kind).short_name << " " << c.content << " / " << c.sequence;
  }
}

TEST(Checks, RewrittenFormsThatWouldNotFitAreRefusedAtSave) {
  testing::SampleFolder f;
  ui::App& app = f.app();
  table::Table m(f.folder() / "krevN&A.dbf", false, "M", &app.tables);
  std::string content = "hit_dmy>=\"01jan13\"";
  while (content.size() < 220) content += " .or. hit_dmy=\"01jan13\"";
  // The loop stops at 18 + 9 x 23 = 225 characters, exactly the width of repinc_fix, so it is the
  // growth from rewriting the dates that makes it too long.
  CheckedDefinition c = check_definition(app, Kind::na, content, "mcode&", m, true);
  EXPECT_GT(c.content_fix.size(), kContentFixWidth);
  EXPECT_EQ(c.errs, "content too long once rewritten, ");
  // A Count or Extract stores nothing: the length does not matter there.
  EXPECT_EQ(check_definition(app, Kind::na, content, "mcode&", m, false).errs, "");

  std::string sequence = "hit_dmy";
  while (sequence.size() < 145) sequence += "+hit_dmy";
  sequence += "&";
  // Here the typed text is already over the limit of 150: 7 + 18 x 8 characters and the closing
  // "&" make 152. The empty content keeps the other fault out of the result.
  c = check_definition(app, Kind::na, "", sequence, m, true);
  EXPECT_GT(c.sequence_fix.size(), kSequenceFixWidth);
  EXPECT_EQ(c.errs, "sequence too long once rewritten, ");
}

}  // namespace
}  // namespace krev::reports
