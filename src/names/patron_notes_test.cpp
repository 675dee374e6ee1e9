#include "names/patron_notes.h"

#include <gtest/gtest.h>

#include <map>

#include "names/na_table.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "shell/skeleton.h"
#include "support/driver.h"
#include "transactions/tran_table.h"
#include "ui/stacks.h"

namespace krev::names {
namespace {

using table::Table;

TEST(NotesFlag, PatronOverBangOverAnyNoteOverNone) {
  struct Case {
    std::vector<std::string> notes;
    std::string flag;
  } cases[] = {
      {{}, "N"},
      {{"Rang about the dance"}, "Y"},
      {{"Rang about the dance", "Owes a cake!"}, "!"},
      {{"Owes a cake!", "later note"}, "!"},
      {{"Owes a cake!", "patron of SMITJ1/A"}, "P"},
      {{"patron of SMITJ1/A", "Owes a cake!"}, "P"},
      {{"Patron of SMITJ1/A"}, "Y"},  // the flag reads the text as written
  };
  for (const Case& c : cases) EXPECT_EQ(notes_flag(c.notes), c.flag) << ::testing::PrintToString(c.notes);
}

TEST(PatronLine, EntriesAreWholeWordsAndTheLineFillsAtSixCodes) {
  std::string line = "patron of SMITJ1/A";
  EXPECT_TRUE(holds_patron_entry(line, "SMITJ1/A"));
  EXPECT_FALSE(holds_patron_entry(line, "MITJ1/A"));
  EXPECT_FALSE(holds_patron_entry(line, "SMITJ1/"));
  for (const char* e : {"BROWP1/M", "JONEA1/A", "KINGB1/F", "LAMBC1/A", "MOORD1/M"}) line = with_patron_entry(line, e);
  EXPECT_EQ(line, "patron of SMITJ1/A BROWP1/M JONEA1/A KINGB1/F LAMBC1/A MOORD1/M");
  EXPECT_EQ(line.size(), 63u);
  EXPECT_EQ(with_patron_entry(line, "NASHE1/A"), "");  // no room: a new line takes it
  EXPECT_EQ(without_patron_entry(line, "JONEA1/A"), "patron of SMITJ1/A BROWP1/M KINGB1/F LAMBC1/A MOORD1/M");
  EXPECT_EQ(without_patron_entry(line, "MOORD1/M"), "patron of SMITJ1/A BROWP1/M JONEA1/A KINGB1/F LAMBC1/A");
  EXPECT_EQ(without_patron_entry(line, "NASHE1/A"), line);
  EXPECT_EQ(without_patron_entry("patron of SMITJ1/A", "SMITJ1/A"), "patron of");
}

struct PatronTest : ::testing::Test {
  test::Session s;
  fs::path folder;
  PatronTest() {
    folder = s.enter_folder("Parvane");
    s.app().vars = test::working_vars("20140601");
    create_na_table(folder);
    create_notes_table(folder);
    Table na(folder / "krevN&A.dbf", true, "x");
    for (const char* code : {"PAYER1", "BANG01"}) {
      NaRecord r;
      r.set("mcode", code);
      r.set("aok", "Y");
      r.set("name", "Payer");
      r.set("notes", "N");
      append_na(na, r.fitted());
    }
    na.close();
  }
  ui::App& app() { return s.app(); }
  Table& nt() { return *app().tables.find("Nt"); }

  // The live rows of the notes table in record order, "mcode|yymd|note".
  std::vector<std::string> rows() {
    Table& t = use_notes_table(app());
    std::vector<std::string> out;
    for (uint32_t r = 1; r <= t.reccount(); ++r) {
      t.go_to(r);
      out.push_back(rtrim(t.get("mcode").text()) + "|" + rtrim(t.get("yymd").text()) + "|" + rtrim(t.get("note").text()));
    }
    return out;
  }
  std::string flag(const std::string& mcode) {
    Table& na = use_na_table(app());
    const int order = na.order();
    na.set_order(1);
    na.seek(Value(mcode));
    std::string f = na.get("notes").text();
    na.set_order(order);
    return f;
  }
};

TEST_F(PatronTest, SevenTransOfOnePayerMakeTwoLinesAndTheFlagP) {
  const char* members[] = {"SMITJ1", "BROWP1", "JONEA1", "KINGB1", "LAMBC1", "MOORD1", "NASHE1"};
  for (const char* m : members) kr_pat1(app(), "PAYER1", m, "A", 4500, 12);
  kr_pat1(app(), "PAYER1", "JONEA1", "A", 4500, 12);  // listed already: nothing added
  EXPECT_EQ(rows(), (std::vector<std::string>{
                        "PAYER1|11111111|patron of SMITJ1/A BROWP1/A JONEA1/A KINGB1/A LAMBC1/A MOORD1/A",
                        "PAYER1|11111111|patron of NASHE1/A"}));
  EXPECT_EQ(flag("PAYER1"), "P");

  // One of several taken off: the line stays, the flag stays P.
  kr_pat2(app(), "PAYER1", "KINGB1", "A");
  EXPECT_EQ(rows()[0], "PAYER1|11111111|patron of SMITJ1/A BROWP1/A JONEA1/A LAMBC1/A MOORD1/A");
  // The next entry goes on the first line with room.
  kr_pat1(app(), "PAYER1", "OWENF1", "M", 1000, 1);
  EXPECT_EQ(rows()[0], "PAYER1|11111111|patron of SMITJ1/A BROWP1/A JONEA1/A LAMBC1/A MOORD1/A OWENF1/M");
  // The only entry of the second line taken off: the row becomes free, the first line keeps P.
  kr_pat2(app(), "PAYER1", "NASHE1", "A");
  EXPECT_EQ(rows()[1], "......||");
  EXPECT_EQ(flag("PAYER1"), "P");
}

TEST_F(PatronTest, RemovingTheLastEntryRecomputesTheFlagFromTheNotesLeft) {
  use_notes_table(app()).append({{"mcode", Value("BANG01")}, {"dmy", Value("01jan14")},
                                 {"yymd", Value("20140101")}, {"note", Value("Keys to the hall!")}});
  kr_pat1(app(), "BANG01", "SMITJ1", "A", 4500, 12);
  EXPECT_EQ(flag("BANG01"), "P");
  kr_pat2(app(), "BANG01", "SMITJ1", "A");
  EXPECT_EQ(flag("BANG01"), "!");
  kr_pat1(app(), "PAYER1", "SMITJ1", "A", 4500, 12);
  kr_pat2(app(), "PAYER1", "SMITJ1", "A");
  EXPECT_EQ(flag("PAYER1"), "N");
}

TEST_F(PatronTest, SelfPaymentsDeletedTransAndUnknownPayers) {
  kr_pat1(app(), "PAYER1", "PAYER1", "A", 4500, 12);  // paid by its own member
  kr_pat1(app(), "PAYER1", "SMITJ1", "A", 0, 12);     // a deleted TRAN
  EXPECT_EQ(rows(), std::vector<std::string>{});
  EXPECT_EQ(flag("PAYER1"), "N");
  kr_pat1(app(), "PAYER1", "SMITJ1", "A", 0, 0);      // ad hoc at 0.00 is live
  kr_pat1(app(), "NOBODY", "SMITJ1", "M", 500, 1);    // a payer without an N&A still gets its line
  EXPECT_EQ(rows(), (std::vector<std::string>{"PAYER1|11111111|patron of SMITJ1/A",
                                              "NOBODY|11111111|patron of SMITJ1/M"}));
  kr_pat2(app(), "SMITJ1", "SMITJ1", "A");  // self: nothing
  kr_pat2(app(), "PAYER1", "SMITJ1", "M");  // another category: not listed
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(PatronTest, TheCallersTablesComeBackAsTheyWere) {
  // A caller with the N&A table selected on its second record and the notes table at its end.
  Table& nt = use_notes_table(app());
  nt.append({{"mcode", Value("BANG01")}, {"yymd", Value("20140101")}, {"note", Value("a")}});
  nt.append({{"mcode", Value("BANG01")}, {"yymd", Value("20140102")}, {"note", Value("b")}});
  nt.go_past_end();
  Table& na = use_na_table(app());
  na.set_order(2);
  na.go_to(2);
  const int area = app().tables.selected();
  kr_pat1(app(), "PAYER1", "SMITJ1", "A", 4500, 12);
  EXPECT_EQ(app().tables.selected(), area);
  EXPECT_EQ(na.recno(), 2);
  EXPECT_EQ(na.order(), 2);
  EXPECT_EQ(nt.recno(), 3);  // a table that stood at its end comes back on its last record
  EXPECT_EQ(ui::env_level(app()), 0);
  EXPECT_EQ(flag("PAYER1"), "P");
}

// The dues engine keeps the payer's line through the two routines: remove with the TRAN's old
// values, add with the new; a TRAN that becomes deleted loses its entry.
TEST_F(PatronTest, TheDuesEngineKeepsThePayersLine) {
  transactions::create_tran_table(folder);
  transactions::create_pa_table(folder);
  app().tables.select(0);
  Table& tr = app().tables.open(folder / "krevtr.dbf", {{folder / "krevtr.idx"}}, "tr", true);
  tr.append({{"mcode", Value("SMITJ1")}, {"cat", Value("A")}, {"patron", Value("PAYER1")}, {"per", Value(12)}});
  app().tables.select(0);
  Table& pa = app().tables.open(folder / "krevpa.dbf", {{folder / "krevpa.idx"}}, "pa", true);
  pa.append({{"mcode", Value("SMITJ1")}, {"cat", Value("A")}, {"amt", Value(45.0)}, {"yymd", Value("20130101")},
             {"eff", Value("/")}, {"sub", Value("Year")}});
  transactions::DuesSettings set;
  set.stat_yymd = "20140601";
  set.working_dmmy = "01jun14";
  ui::App& a = app();
  set.patron.remove = [&a](const std::string& p, const std::string& m, const std::string& c) { kr_pat2(a, p, m, c); };
  set.patron.add = [&a](const std::string& p, const std::string& m, const std::string& c, transactions::Cents rate,
                        int per) { kr_pat1(a, p, m, c, rate, per); };
  tr.go_top();
  transactions::run_dues(tr, pa, nullptr, set);
  transactions::run_dues(tr, pa, nullptr, set);  // again: still one entry (the line freed and
                                                  // appended anew, as writers other than the
                                                  // notes window append)
  EXPECT_EQ(rows(), (std::vector<std::string>{"......||", "PAYER1|11111111|patron of SMITJ1/A"}));
  EXPECT_EQ(flag("PAYER1"), "P");

  pa.go_top();
  pa.delete_record();  // the TRAN has no live line left: rate 0.00 with 12 months, deleted
  tr.go_top();
  transactions::run_dues(tr, pa, nullptr, set);
  EXPECT_EQ(rows(), (std::vector<std::string>{"......||", "......||"}));
  EXPECT_EQ(flag("PAYER1"), "N");
}

// The sample organisation's "patron of" lines are exactly those that kr_pat1 writes from its
// TRANs, and taking every entry off with kr_pat2 frees every line.
TEST(SamplePatronLines, TheSampleBuilderAgreesWithThePatronRoutines) {
  test::Session s;
  fs::path folder = s.enter_folder("Parvane");
  shell::build_skeleton(fs::path(KREV_DATA_DIR) / "skeleton", folder);
  s.app().vars = test::working_vars("20140601");
  ui::App& app = s.app();

  std::map<std::string, std::vector<std::string>> built;  // payer -> lines, in index order
  Table& nt = use_notes_table(app);
  for (nt.go_top(); !nt.eof(); nt.skip())
    if (rtrim(nt.get("yymd").text()) == kPatronYymd) built[nt.get("mcode").text()].push_back(rtrim(nt.get("note").text()));
  ASSERT_FALSE(built.empty()) << "the sample has no payer";

  Table tr(folder / "krevtr.dbf", true, "tr");
  auto each_tran = [&](auto f) {
    for (tr.go_top(); !tr.eof(); tr.skip())
      f(tr.get("patron").text(), tr.get("mcode").text(), tr.get("cat").text(), transactions::field_cents(tr, "rate"),
        static_cast<int>(tr.get("per").number()));
  };
  each_tran([&](auto p, auto m, auto c, auto, auto) { kr_pat2(app, p, m, c); });
  for (nt.go_top(); !nt.eof(); nt.skip())
    EXPECT_NE(rtrim(nt.get("yymd").text()), kPatronYymd) << "left: " << nt.get("note").text();
  for (const auto& [payer, lines] : built) {
    Table& na = use_na_table(app);
    if (na.seek(Value(payer))) {
      EXPECT_NE(na.get("notes").text(), "P") << payer;
    }
  }

  each_tran([&](auto p, auto m, auto c, auto rate, auto per) { kr_pat1(app, p, m, c, rate, per); });
  std::map<std::string, std::vector<std::string>> again;
  nt.set_order(1);
  for (nt.go_top(); !nt.eof(); nt.skip())
    if (rtrim(nt.get("yymd").text()) == kPatronYymd) again[nt.get("mcode").text()].push_back(rtrim(nt.get("note").text()));
  EXPECT_EQ(again, built);
  for (const auto& [payer, lines] : built) {
    Table& na = use_na_table(app);
    if (na.seek(Value(payer))) {
      EXPECT_EQ(na.get("notes").text(), "P") << payer;
    }
  }
}

}  // namespace
}  // namespace krev::names
