#include "transactions/tran_trim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transactions/testing.h"

namespace krev::transactions {
namespace {

using table::Table;
using testing::TranScreenTest;

class TrimTest : public TranScreenTest {
 protected:
  // Marks the P&R lines of MCODE + CAT dated YYMD.
  void mark(const std::string& mcode, const std::string& cat, const std::string& yymd) {
    s_.app().tables.close_all();
    Table pa(folder_ / "krevpa.dbf", true, "Pa");
    for (pa.go_top(); !pa.eof(); pa.skip(1))
      if (pa.get("mcode").text() == fit(mcode, 6) && pa.get("cat").text() == cat &&
          pa.get("yymd").text() == yymd)
        pa.delete_record();
  }
  void append_tran(const std::string& mcode, const std::string& cat) {
    s_.app().tables.close_all();
    Table tr(folder_ / "krevtr.dbf", true, "Tr");
    tr.open_index({folder_ / "krevtr.idx"});
    tr.append({{"mcode", Value(mcode)}, {"cat", Value(cat)}, {"copies", Value(1.0)},
               {"patron", Value(mcode)}, {"rate", Value(0.0)}, {"per", Value(12.0)}, {"aok", Value("Y")}});
    tr.close();
  }
  // Every TRAN made deleted: blank status, nothing due.
  void delete_every_tran() {
    s_.app().tables.close_all();
    Table tr(folder_ / "krevtr.dbf", true, "Tr");
    for (tr.go_top(); !tr.eof(); tr.skip(1))
      tr.replace({{"stat", Value(std::string("  "))}, {"tot_due", Value(0.0)}});
  }
  long trans() {
    s_.app().tables.close_all();
    Table tr(folder_ / "krevtr.dbf", false, "Tr");
    return static_cast<long>(tr.reccount());
  }
  long marked_lines() {
    s_.app().tables.close_all();
    Table pa(folder_ / "krevpa.dbf", false, "Pa");
    long n = 0;
    for (pa.go_top(); !pa.eof(); pa.skip(1)) n += pa.deleted();
    return n;
  }
};

TEST_F(TrimTest, PrTrimRemovesMarkedLinesOfEveryMember) {
  mark("ADAMR1", "M", "20130701");
  mark("KELLS1", "M", "20140120");
  const size_t adam = lines("ADAMR1", "M").size(), kells = lines("KELLS1", "M").size();
  auto r = run("ADAMR1M", "TX");
  EXPECT_TRUE(s_.showed("Trimming is not reversible!"));
  EXPECT_EQ(marked_lines(), 2);  // X: nothing happens
  r = run("ADAMR1M", "TCk");
  EXPECT_TRUE(r.script_ended);
  EXPECT_TRUE(s_.showed("P&Rs trimmed."));
  EXPECT_TRUE(pa_focus());
  EXPECT_EQ(marked_lines(), 0);
  EXPECT_EQ(lines("ADAMR1", "M").size(), adam - 1);
  EXPECT_EQ(lines("KELLS1", "M").size(), kells - 1);
}

TEST_F(TrimTest, TranTrimTakesDeletedFrozenTransWithTheirLines) {
  // ZEDDA1: deleted, its only line frozen. ZEDDB1: deleted, but a live line after the freeze
  // date. ZEDDC1: deleted, its line after the freeze date marked by the user.
  append_tran("ZEDDA1", "M");
  append_line("ZEDDA1", "M", "20130101", "/", "/", 0.0, "Year ");
  append_tran("ZEDDB1", "M");
  append_line("ZEDDB1", "M", "20130101", "/", "/", 0.0, "Year ");
  append_line("ZEDDB1", "M", "20140105", "N", "C", 5.0, "USD");
  append_tran("ZEDDC1", "M");
  append_line("ZEDDC1", "M", "20130101", "/", "/", 0.0, "Year ");
  append_line("ZEDDC1", "M", "20140105", "N", "C", 5.0, "USD");
  mark("ZEDDC1", "M", "20140105");
  const long before = trans();
  s_.app().vars.set("m_par_tr", std::string("cat = \"M\""));
  s_.app().vars.set("m_par_tr_v", std::string("x TRANs: cat = \"M\""));
  auto r = run("ADAMR1M", "{Left}TCk");
  EXPECT_TRUE(r.script_ended);
  EXPECT_TRUE(s_.showed("than P&R-freeze_date 31dec13."));
  EXPECT_TRUE(s_.showed("TRANsactions trimmed."));
  EXPECT_TRUE(tran_focus());
  EXPECT_EQ(trans(), before - 2);
  EXPECT_FALSE(has_tran("ZEDDA1", "M"));
  EXPECT_TRUE(has_tran("ZEDDB1", "M"));
  EXPECT_FALSE(has_tran("ZEDDC1", "M"));
  EXPECT_TRUE(lines("ZEDDA1", "M").empty());
  EXPECT_TRUE(lines("ZEDDC1", "M").empty());
  EXPECT_EQ(lines("ZEDDB1", "M").size(), 2u);
  EXPECT_EQ(marked_lines(), 0);
  EXPECT_NE(s_.row(6).find("ADAMR1"), std::string::npos) << s_.dump();  // the TRAN shown before
  // The filter is dropped.
  EXPECT_EQ(s_.app().vars.text("m_par_tr"), "");
  EXPECT_EQ(s_.app().vars.text("m_par_tr_v"), "");
}

TEST_F(TrimTest, WhenEveryTranWouldGoTheFirstStaysWithItsOwnMarks) {
  // Every TRAN deleted, every line after the freeze date marked: all would be trimmed. The first
  // in index order, .BRU.1 N, stays; the line the user had marked goes with the P&R pack.
  mark("KELLS1", "M", "20140120");
  append_line(".BRU.1", "N", "20140105", "R", "C", 15.0);
  mark(".BRU.1", "N", "20140105");
  delete_every_tran();
  auto r = run("ADAMR1M", "{Left}TCk");
  EXPECT_TRUE(r.script_ended);
  EXPECT_EQ(trans(), 1);
  EXPECT_TRUE(has_tran(".BRU.1", "N"));
  EXPECT_EQ(lines(".BRU.1", "N"), (std::vector<std::string>{"20130401 / / 15.00 Year  .BRU.1",
                                                             "20130403 R H 15.00       .BRU.1"}));
  // The engine ran on it: 15.00/Year paid to 01apr14 is three months ahead at 01jan14.
  EXPECT_EQ(tran(".BRU.1", "N", "stat"), "+3");
  EXPECT_NE(s_.row(6).find(".BRU.1"), std::string::npos) << s_.dump();
}

}  // namespace
}  // namespace krev::transactions
