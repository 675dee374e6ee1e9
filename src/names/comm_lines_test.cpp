/*
 * Checks the sorting and closing-up functions on small tables of input and expected output, first
 * directly and then through the functions that read and write a record or the buffer variables.
 * Expected values are padded to the stored width because the comparisons are exact.
 */
#include "names/comm_lines.h"

#include <gtest/gtest.h>

#include "names/text.h"

namespace krev::names {
namespace {

std::string line(const std::string& kind_value) { return fit(kind_value, kCommWidth); }

// Builds a full set of lines from a short list, filling the rest with padded blank lines. The list
// may hold at most kCommLines strings, since the index is not checked.
CommLines lines(std::initializer_list<const char*> l) {
  CommLines out;
  int i = 0;
  for (const char* s : l) out[i++] = line(s);
  for (; i < kCommLines; ++i) out[i] = line("");
  return out;
}

// In the first row the keys are 31, 12, 73, 14, 65, 16 and 27, which gives A111, D222, A333, F444,
// the e-mail, the comment and the empty line.
TEST(CommLines, SortTable) {
  struct Case {
    CommLines in;
    CommLines want;
    const char* comms;
  } cases[] = {
      // The phones keep the order typed; the empty line goes last.
      {lines({"Ejo@x.au", "A111", "", "D222", "Chello", "A333", "F444"}),
       lines({"A111", "D222", "A333", "F444", "Ejo@x.au", "Chello", ""}), "ADAFEC "},
      // Two identical lines leave one and an extra empty line at the end.
      {lines({"A111", "A111", "E a@b"}), lines({"A111", "E a@b", "", "", "", "", ""}), "AE     "},
      // A kind with a blank value is empty.
      {lines({"A   ", "Ggreet", "Pcontact"}), lines({"Pcontact", "Ggreet"}), "PG     "},
      // An unknown kind keeps its letter and sorts with the comments.
      {lines({"Xold", "Ccomment", "N999"}), lines({"N999", "Xold", "Ccomment"}), "NXC    "},
  };
  // The input also stands for the record's present fields, so changed is true only because sorting
  // moves or empties something in each case.
  for (const auto& c : cases) {
    SortedComms s = sort_comm_lines(c.in, c.in);
    EXPECT_EQ(s.lines, c.want);
    EXPECT_EQ(s.comms, c.comms);
    EXPECT_TRUE(s.changed);
  }
}

// The converted line came first in the input, so its key 61 puts it ahead of "Cnote" with 63. When
// dropped, it leaves one more empty line at the end.
TEST(CommLines, BlankKindWithValueBecomesACommentOrIsDropped) {
  CommLines in = lines({" lost text", "A111", "Cnote"});
  SortedComms kept = sort_comm_lines(in, in);
  EXPECT_EQ(kept.lines, lines({"A111", "Clost text", "Cnote"}));
  EXPECT_EQ(kept.comms, "ACC    ");
  SortedComms dropped = sort_comm_lines(in, in, BlankKind::drop);
  EXPECT_EQ(dropped.lines, lines({"A111", "Cnote"}));
}

// Each class appears here in rising order and every line is padded, so no field differs from its
// sorted line.
TEST(CommLines, SortedLinesReportNoChange) {
  CommLines in = lines({"A1", "D2", "F3", "Ex@y", "Pman", "Ghi", "Cnote"});
  SortedComms s = sort_comm_lines(in, in);
  EXPECT_FALSE(s.changed);
  EXPECT_EQ(s.lines, in);
}

TEST(CommLines, KrSort1FromRecordAndFromBuffer) {
  NaRecord rec;
  rec.comm = lines({"Ex@y", "A1"});
  Vars vars;
  EXPECT_TRUE(kr_sort1(rec, vars, "comm"));
  EXPECT_EQ(rec.comm, lines({"A1", "Ex@y"}));
  EXPECT_EQ(rec.comms, "AE     ");
  EXPECT_EQ(vars.text("mcomms"), "AE     ");
  // The first call left the record sorted and padded, so a second one finds nothing to change. The
  // upper-case word selects the same source.
  EXPECT_FALSE(kr_sort1(rec, vars, "COMM"));

  // Only the first buffer line has a value, so the record's phone and e-mail are replaced by
  // blanks, not merged with the fax line.
  for (int i = 1; i <= 7; ++i) vars.set("mcomm" + std::to_string(i), Value(std::string(i == 1 ? "F9" : "")));
  EXPECT_TRUE(kr_sort1(rec, vars, "mcomm"));
  EXPECT_EQ(rec.comm, lines({"F9"}));
  EXPECT_EQ(vars.text("mcomm1"), "F9");  // the buffer lines are not changed
  EXPECT_EQ(vars.text("mcomms"), "F      ");
  EXPECT_THROW(kr_sort1(rec, vars, "other"), std::invalid_argument);
}

// X moves from the second place to the first and Y from the fourth to the second, which shows that
// gaps of different lengths close in one pass.
TEST(NameBlock, ClosesUp) {
  NaRecord rec;
  rec.name = fit("", 30);
  rec.addr1 = fit("X", 30);
  rec.addr2 = fit("", 30);
  rec.addr3 = fit("Y", 30);
  rec.addr4 = fit("", 30);
  Vars vars;
  kr_shfl1("n&a file", vars, &rec);
  EXPECT_EQ(rec.name, fit("X", 30));
  EXPECT_EQ(rec.addr1, fit("Y", 30));
  EXPECT_EQ(rec.addr2, fit("", 30));
  EXPECT_EQ(rec.addr3, fit("", 30));

  // The variables start shorter than 30 characters and come back padded. This mode needs no
  // record, so none is passed.
  vars.set("mname", Value(std::string("")));
  vars.set("maddr1", Value(std::string("")));
  vars.set("maddr2", Value(std::string("A")));
  vars.set("maddr3", Value(std::string("")));
  vars.set("maddr4", Value(std::string("B")));
  kr_shfl1("N&A MEM", vars);
  EXPECT_EQ(vars.text("mname"), fit("A", 30));
  EXPECT_EQ(vars.text("maddr1"), fit("B", 30));
  EXPECT_EQ(vars.text("maddr4"), fit("", 30));
}

// In the first row SMITJ2 shares SMITJ with the member code and JONEF3 shares JONEF with the
// second alias, so both are cleared and JONEF1 moves to the front. The later rows put the gap in
// different places, and the last has none.
TEST(Aliases, ClearRepeatsAndCloseUp) {
  struct Case {
    const char* mcode;
    const char* a[3];
    const char* want[3];
  } cases[] = {
      {"SMITJ1", {"SMITJ2", "JONEF1", "JONEF3"}, {"JONEF1", "", ""}},
      {"SMITJ1", {"", "", "BROWP1"}, {"BROWP1", "", ""}},
      {"SMITJ1", {"", "AAAAA1", "BBBBB1"}, {"AAAAA1", "BBBBB1", ""}},
      {"SMITJ1", {"AAAAA1", "", "BBBBB1"}, {"AAAAA1", "BBBBB1", ""}},
      {"SMITJ1", {"AAAAA1", "BBBBB1", "CCCCC1"}, {"AAAAA1", "BBBBB1", "CCCCC1"}},
  };
  for (const auto& c : cases) {
    Vars vars;
    vars.set("mmcode", Value(std::string(c.mcode)));
    for (int i = 0; i < 3; ++i) vars.set("malias" + std::to_string(i + 1), Value(std::string(c.a[i])));
    kr_shfl1("Alias", vars);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(vars.text("malias" + std::to_string(i + 1)), fit(c.want[i], 6));
  }
}

}  // namespace
}  // namespace krev::names
