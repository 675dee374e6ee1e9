/*
 * Runs the transfer functions on small tables in a temporary folder and compares the resulting
 * bytes, values and record counts. Each test builds its own Fixture, whose three records cover a
 * quote inside a text, omitted values, a negative number and a deletion mark. Output is read back
 * with slurp or reopened as a table, and later steps reuse files made by earlier ones, so the
 * order of statements within a test matters.
 */
#include "platform/table/transfer.h"

#include <gtest/gtest.h>

#include "platform/table/testing.h"

namespace krev::table {
namespace {

using testing::slurp;
using testing::spit;
using testing::TempDir;

struct Fixture {
  // dir must be declared before path, because members are initialised in that order and path is
  // built from dir.
  TempDir dir;
  fs::path path = dir / "krevtr.dbf";
  Fixture() {
    DbfFile::create(path, {{"MCODE", 'C', 6, 0}, {"CAT", 'C', 1, 0}, {"RATE", 'N', 10, 2},
                           {"PD_TO_YYMD", 'D', 8, 0}, {"LIVE", 'L', 1, 0}});
    Table t(path, true, "Tr");
    t.append({{"mcode", Value("SMIT.J")}, {"cat", Value("A")}, {"rate", Value(12.5)},
              {"pd_to_yymd", Value(Date::from_ymd(2026, 6, 30))}, {"live", Value(true)}});
    // The date and the logical are left out on purpose of the row; the delimited copy shows them
    // as an empty value and F.
    t.append({{"mcode", Value("O\"Neil")}, {"cat", Value("B")}, {"rate", Value(-3)}});
    t.append({{"mcode", Value("ADAM.C")}, {"cat", Value("A")}, {"rate", Value(100)}});
    // This marks ADAM.C, the record just appended.
    t.delete_record();
  }
};

TEST(Transfer, CopyOutAsDelimitedAndFixedText) {
  Fixture f;
  Table t(f.path, true, "Tr");
  EXPECT_EQ(copy_to_text(t, f.dir / "out.csv", TextFormat::Delimited), 3);
  EXPECT_EQ(slurp(f.dir / "out.csv"),
            "\"SMIT.J\",\"A\",12.50,20260630,T\r\n"
            "\"O\"\"Neil\",\"B\",-3.00,,F\r\n"
            "\"ADAM.C\",\"A\",100.00,,F\r\n");
  t.set_hide_deleted(true);
  // Hiding deleted records drops ADAM.C, so two remain. The field list also sets the column order,
  // which puts CAT before MCODE.
  EXPECT_EQ(copy_to_text(t, f.dir / "out.txt", TextFormat::Fixed, {"cat", "mcode", "rate"}), 2);
  EXPECT_EQ(slurp(f.dir / "out.txt"), "ASMIT.J     12.50\r\nBO\"Neil     -3.00\r\n");
  EXPECT_THROW(copy_to_text(t, f.dir / "x.csv", TextFormat::Delimited, {"nosuch"}), TableError);
}

TEST(Transfer, AppendFromTextReadsWhatCopyWrites) {
  Fixture f;
  Table t(f.path, true, "Tr");
  copy_to_text(t, f.dir / "out.csv", TextFormat::Delimited);
  copy_to_text(t, f.dir / "out.txt", TextFormat::Fixed);
  for (auto [file, fmt] : {std::pair{"out.csv", TextFormat::Delimited}, std::pair{"out.txt", TextFormat::Fixed}}) {
    // Each pass starts with an empty back.dbf; the previous pass's b has already gone out of
    // scope.
    copy_structure(t, f.dir / "back.dbf");
    Table b(f.dir / "back.dbf", true, "B");
    EXPECT_EQ(append_from_text(b, f.dir / file, fmt), 3) << file;
    for (uint32_t r = 1; r <= 3; ++r) {
      t.go_to(r);
      b.go_to(r);
      for (int i = 0; i < 5; ++i) EXPECT_EQ(b.get(i), t.get(i)) << file << " record " << r << " field " << i;
    }
  }
  // Short lines leave the rest blank; quotes and blanks around values; LF endings.
  spit(f.dir / "in.csv", " \"JONE.A\" , \"C\" , 7.5\nPLAIN,X\n\n");
  Table b(f.dir / "back.dbf", true, "B");
  // back.dbf still holds the three records of the fixed-width pass.
  b.zap();
  // The blank last line makes no record, so the count is two.
  EXPECT_EQ(append_from_text(b, f.dir / "in.csv", TextFormat::Delimited), 2);
  b.go_to(1);
  EXPECT_EQ(b.get("mcode").text(), "JONE.A");
  EXPECT_EQ(b.get("rate").number(), 7.5);
  b.go_to(2);
  EXPECT_EQ(b.get("mcode").text(), "PLAIN ");
  EXPECT_EQ(b.get("rate").number(), 0);
  // With its two decimals this number needs 15 characters, and RATE has room for 10.
  spit(f.dir / "wide.csv", "\"A\",\"B\",123456789012\n");
  EXPECT_THROW(append_from_text(b, f.dir / "wide.csv", TextFormat::Delimited), TableError);
  EXPECT_EQ(split_delimited("\"a,b\",,3"), (std::vector<std::string>{"a,b", "", "3"}));
}

TEST(Transfer, StructuresSortsAndAppendsByFieldName) {
  Fixture f;
  Table t(f.path, true, "Tr");
  copy_structure_extended(t, f.dir / "T1.dbf");
  {
    Table s(f.dir / "T1.dbf", true, "T1");
    EXPECT_EQ(s.reccount(), 5u);
    // Insert COMMS after MCODE and widen CAT: the structure upgrade's way.
    Structure st = insert_after(t.fields(), "mcode", {"COMMS", 'C', 7, 0});
    st = widen(st, "cat", 3);
    // The five rows describing the old fields give way to six for the changed list.
    s.zap();
    for (const auto& fl : st)
      s.append({{"field_name", Value(fl.name)}, {"field_type", Value(std::string(1, fl.type))},
                {"field_len", Value(fl.len)}, {"field_dec", Value(fl.dec)}});
  }
  create_from(f.dir / "T1.dbf", f.dir / "T2.dbf");
  Table n(f.dir / "T2.dbf", true, "T2");
  ASSERT_EQ(n.fields().size(), 6u);
  EXPECT_EQ(n.fields()[1].name, "COMMS");
  EXPECT_EQ(n.fields()[2].len, 3);
  EXPECT_EQ(append_from(n, t), 3);
  n.go_to(1);
  EXPECT_EQ(n.get("mcode").text(), "SMIT.J");
  // CAT is now three wide, so the single letter comes back padded.
  EXPECT_EQ(n.get("cat").text(), "A  ");
  EXPECT_EQ(n.get("comms").text(), "       ");
  EXPECT_EQ(n.get("pd_to_yymd").date(), Date::from_ymd(2026, 6, 30));
  n.go_to(3);
  EXPECT_TRUE(n.deleted());

  sort_to(t, f.dir / "sorted.dbf", {"cat", "rate/D"});
  Table s(f.dir / "sorted.dbf", true, "S");
  std::vector<std::string> order;
  for (s.go_top(); !s.eof(); s.skip()) order.push_back(s.get("mcode").text());
  // Both A records precede the B record, and the descending rate puts 100 ahead of 12.5.
  EXPECT_EQ(order, (std::vector<std::string>{"ADAM.C", "SMIT.J", "O\"Neil"}));

  EXPECT_EQ(copy_to(t, f.dir / "copy.dbf", {"rate", "mcode"}), 3);
  Table c(f.dir / "copy.dbf", true, "C");
  EXPECT_EQ(c.fields()[0].name, "RATE");
  c.go_to(2);
  EXPECT_EQ(c.get("rate").number(), -3);
  Rows rows = collect(t, {"mcode"});
  EXPECT_EQ(rows.rows.size(), 3u);
}

TEST(Transfer, RestructureKeepsRecordsAndIndexesFollow) {
  Fixture f;
  {
    Table t(f.path, true, "Tr");
    // The index is built on the old structure and is not rebuilt afterwards by this test.
    t.index_on("mcode + cat", f.dir / "krevtr.idx");
  }
  Structure st;
  {
    // The block closes this exclusive table before restructure opens the same file.
    Table t(f.path, true, "Tr");
    st = insert_after(t.fields(), "cat", {"STATE", 'C', 3, 0});
  }
  restructure(f.path, st);
  Table t(f.path, true, "Tr");
  t.open_index({f.dir / "krevtr.idx"});
  EXPECT_EQ(t.fields()[2].name, "STATE");
  EXPECT_EQ(t.reccount(), 3u);
  // SMIT.J fills the six characters of MCODE, so adding CAT gives SMIT.JA. The old index can still
  // find the row because the rebuild kept record numbers and both key fields.
  ASSERT_TRUE(t.seek(Value("SMIT.JA")));
  EXPECT_EQ(t.get("rate").number(), 12.5);
  EXPECT_FALSE(fs::exists(f.dir / "krevtr.rs~.dbf"));
}

}  // namespace
}  // namespace krev::table
