#include "platform/table/table.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/table/testing.h"
#include "platform/table/workareas.h"

namespace krev::table {
namespace {

using testing::slurp;
using testing::spit;
using testing::TempDir;

// A members table: code, status, country, amount; rows in record order.
struct Members {
  TempDir dir;
  fs::path path = dir / "krevN&A.dbf";
  Members(std::vector<std::tuple<const char*, const char*, const char*, double>> rows) {
    DbfFile::create(path, {{"MCODE", 'C', 6, 0}, {"AOK", 'C', 1, 0}, {"CCODE", 'C', 2, 0}, {"AMT", 'N', 8, 2}});
    Table t(path, true, "Na");
    for (auto& [m, a, c, amt] : rows)
      t.append({{"mcode", Value(m)}, {"aok", Value(a)}, {"ccode", Value(c)}, {"amt", Value(amt)}});
  }
};

std::vector<std::string> walk(Table& t) {
  std::vector<std::string> out;
  for (t.go_top(); !t.eof(); t.skip()) {
    std::string m = t.get("mcode").text();
    while (!m.empty() && m.back() == ' ') m.pop_back();
    out.push_back(m + (t.deleted() ? "*" : ""));
  }
  return out;
}

std::vector<std::string> walk_back(Table& t) {
  std::vector<std::string> out;
  t.go_bottom();
  while (!t.eof()) {
    std::string m = t.get("mcode").text();
    while (!m.empty() && m.back() == ' ') m.pop_back();
    out.push_back(m);
    t.skip(-1);
    if (t.bof()) break;
  }
  return out;
}

Members sample() {
  return Members({{"SMIT.J", "Y", "AU", 10}, {"BROW.A", "Y", "NZ", 20}, {"SMYT.B", "N", "AU", 30},
                  {"ADAM.C", "D", "GB", 40}, {"SMIT.A", "Y", "AU", 50}});
}

TEST(Navigation, RecordOrderWithFilterAndDeletedMarks) {
  Members m = sample();
  Table t(m.path, true, "Na");
  EXPECT_EQ(walk(t), (std::vector<std::string>{"SMIT.J", "BROW.A", "SMYT.B", "ADAM.C", "SMIT.A"}));
  t.go_to(2);
  t.delete_record();
  t.go_to(4);
  t.delete_record();
  EXPECT_EQ(walk(t), (std::vector<std::string>{"SMIT.J", "BROW.A*", "SMYT.B", "ADAM.C*", "SMIT.A"}));
  t.set_hide_deleted(true);
  EXPECT_EQ(walk(t), (std::vector<std::string>{"SMIT.J", "SMYT.B", "SMIT.A"}));
  t.set_hide_deleted(false);
  t.set_filter("ccode = \"AU\"");
  EXPECT_EQ(walk(t), (std::vector<std::string>{"SMIT.J", "SMYT.B", "SMIT.A"}));
  EXPECT_EQ(walk_back(t), (std::vector<std::string>{"SMIT.A", "SMYT.B", "SMIT.J"}));
  // Skipping back from the first visible record stays on it, at the beginning.
  t.go_top();
  t.skip(-1);
  EXPECT_TRUE(t.bof());
  EXPECT_EQ(t.recno(), 1);
  // Past the end: recno is reccount + 1 and fields read blank; skip -1 returns to the last.
  t.go_bottom();
  t.skip();
  EXPECT_TRUE(t.eof());
  EXPECT_EQ(t.recno(), 6);
  EXPECT_EQ(t.get("mcode").text(), "      ");
  t.skip(-1);
  EXPECT_EQ(t.recno(), 5);
  t.go_to(2);  // go to ignores the filter
  EXPECT_EQ(t.get("ccode").text(), "NZ");
  t.recall();
  t.set_filter("");
  EXPECT_EQ(walk(t).size(), 5u);
  EXPECT_THROW(t.set_filter("ccode = "), TableError);
  t.set_filter("ccode = \"AU\" .and. amt > 20");
  EXPECT_EQ(walk(t), (std::vector<std::string>{"SMYT.B", "SMIT.A"}));
  // An empty table: top is both the beginning and the end.
  t.set_filter("amt > 1000");
  t.go_top();
  EXPECT_TRUE(t.eof());
  EXPECT_TRUE(t.bof());
}

// The filter is tested over each record passed over, not over the record the pointer stood on:
// recno() and deleted() name the candidate, in record order and in index order alike. A
// filter that fails on a record leaves the pointer where it was.
TEST(Navigation, FilterSeesEachCandidateRecord) {
  Members m = sample();
  Table t(m.path, true, "Na");
  t.go_to(3);
  t.delete_record();
  t.set_filter("recno() % 2 = 1 .and. .not. deleted()");
  EXPECT_EQ(walk(t), (std::vector<std::string>{"SMIT.J", "SMIT.A"}));
  EXPECT_EQ(walk_back(t), (std::vector<std::string>{"SMIT.A", "SMIT.J"}));
  t.index_on("mcode", m.dir / "mcode.idx");
  EXPECT_EQ(walk(t), (std::vector<std::string>{"SMIT.A", "SMIT.J"}));
  EXPECT_EQ(walk_back(t), (std::vector<std::string>{"SMIT.J", "SMIT.A"}));
  EXPECT_TRUE(t.seek(Value("SMIT")));
  EXPECT_EQ(t.recno(), 5);
  EXPECT_FALSE(t.seek(Value("SMYT")));  // record 3 is deleted
  EXPECT_TRUE(t.eof());
  t.set_order(0);
  t.set_filter("iif(recno() = 3, amt, .t.)");
  t.go_top();
  t.skip();
  EXPECT_EQ(t.recno(), 2);
  EXPECT_THROW(t.skip(), TableError);
  EXPECT_EQ(t.recno(), 2);
  EXPECT_EQ(t.get("mcode").text(), "BROW.A");
}

TEST(Index, SeekByFullPartialAndSoftKey) {
  Members m = sample();
  Table t(m.path, true, "Na");
  t.index_on("mcode + aok", m.dir / "krevN&A1.idx");
  EXPECT_EQ(walk(t), (std::vector<std::string>{"ADAM.C", "BROW.A", "SMIT.A", "SMIT.J", "SMYT.B"}));
  struct Case { const char* key; bool soft; bool found; const char* at; };
  const Case cases[] = {
      {"SMIT.JY", false, true, "SMIT.J"},  // whole key
      {"SMIT", false, true, "SMIT.A"},     // the first key that begins with the text
      {"SMY", false, true, "SMYT.B"},
      {"", false, true, "ADAM.C"},         // the empty text matches anything
      {"SMIU", false, false, nullptr},     // not found: past the end
      {"SMIU", true, false, "SMYT.B"},     // soft: the next key
      {"ZZ", true, false, nullptr},        // soft beyond the last key: past the end
      {"A", true, true, "ADAM.C"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(t.seek(Value(c.key), c.soft), c.found) << c.key;
    if (c.at) EXPECT_EQ(t.get("mcode").text(), c.at) << c.key;
    else EXPECT_TRUE(t.eof()) << c.key;
  }
  // With a filter, the seek lands on the first matching record that the filter lets through.
  t.set_filter("aok = \"Y\"");
  EXPECT_TRUE(t.seek(Value("SMIT.A")));
  t.set_filter("aok = \"N\"");
  EXPECT_TRUE(t.seek(Value("SM")));
  EXPECT_EQ(t.get("mcode").text(), "SMYT.B");
  t.set_filter("");
  t.set_order(0);
  EXPECT_THROW(t.seek(Value("S")), TableError);
}

// Another program cuts the file while it is open shared: a walk in index order stops with the
// damage reported instead of going round for ever over records that read as zeros.
TEST(Index, AWalkOverAFileCutWhileOpenStopsWithTheDamage) {
  Members m = sample();
  Table t(m.path, false, "Na");
  t.index_on("mcode + aok", m.dir / "krevN&A1.idx");
  t.go_top();
  fs::resize_file(m.path, 32 + 4 * 32 + 1);  // the header alone is left
  EXPECT_THROW(
      {
        for (int i = 0; i < 100 && !t.eof(); ++i) t.skip();
      },
      TableError);
}

// A walk that starts on a file cut by another program is refused before it reads a record past
// the end of the file.
TEST(Index, AWalkThatStartsOnAFileCutWhileOpenIsRefused) {
  Members m = sample();
  Table t(m.path, false, "Na");
  // The file is looked at once in a tenth of a second: the cut comes later, as a user's would.
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  fs::resize_file(m.path, 32 + 4 * 32 + 1 + 10);
  EXPECT_THROW(t.go_top(), TableError);
  EXPECT_THROW(t.go_bottom(), TableError);
  EXPECT_THROW(t.index_on("mcode + aok", m.dir / "krevN&A1.idx"), TableError);
  fs::resize_file(m.path, 0);  // nothing left, not even the header
  EXPECT_THROW(t.go_top(), TableError);
  // The same with the file open here exclusively: another program need not ask for the lock.
  Members x = sample();
  Table e(x.path, true, "Ex");
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  fs::resize_file(x.path, 0);
  EXPECT_THROW(e.go_top(), TableError);
}

TEST(Index, KeysStayCurrentOnAppendReplaceDeleteAndPack) {
  Members m = sample();
  Table t(m.path, true, "Na");
  t.index_on("ccode + mcode", m.dir / "krevN&A2.idx");
  t.index_on("mcode + aok", m.dir / "krevN&A1.idx");
  ASSERT_EQ(t.order(), 2);
  t.append({{"mcode", Value("BAKE.Z")}, {"aok", Value("Y")}, {"ccode", Value("ZZ")}});
  ASSERT_TRUE(t.seek(Value("SMIT.J")));
  t.replace("mcode", Value("AAAA.A"));  // moves to the front; the pointer stays on it
  EXPECT_EQ(t.recno(), 1);
  t.skip();
  EXPECT_EQ(t.get("mcode").text(), "ADAM.C");
  EXPECT_EQ(walk(t), (std::vector<std::string>{"AAAA.A", "ADAM.C", "BAKE.Z", "BROW.A", "SMIT.A", "SMYT.B"}));
  t.set_order(1);
  EXPECT_EQ(walk(t), (std::vector<std::string>{"AAAA.A", "SMIT.A", "SMYT.B", "ADAM.C", "BROW.A", "BAKE.Z"}));
  t.set_order(2);
  ASSERT_TRUE(t.seek(Value("SMYT")));
  t.delete_record();
  ASSERT_TRUE(t.seek(Value("ADAM")));
  t.delete_record();
  t.pack();
  EXPECT_EQ(t.reccount(), 4u);
  EXPECT_EQ(walk(t), (std::vector<std::string>{"AAAA.A", "BAKE.Z", "BROW.A", "SMIT.A"}));
  t.close();
  // Reopened, the saved index files match the table and are used as they are.
  Table r(m.path, true, "Na");
  r.open_index({m.dir / "krevN&A1.idx"});
  r.open_index({m.dir / "krevN&A2.idx"});
  EXPECT_EQ(r.index(1).key_text(), "mcode + aok");
  EXPECT_FALSE(r.index(1).dirty());
  EXPECT_EQ(walk(r), (std::vector<std::string>{"AAAA.A", "BAKE.Z", "BROW.A", "SMIT.A"}));
  r.zap();
  EXPECT_TRUE(r.seek(Value("")) == false && r.eof());
}

// A write moves only the keys it can change, and every key it can change: each index must match
// one built afresh after writes of fields inside and outside its key (names in any case, a key
// holding a quoted text that looks like a field name, a key built from functions of fields),
// also after an index in the same place was closed and another key opened there.
TEST(Index, WritesKeepEveryKeyThatNamesTheFieldCurrent) {
  struct Case {
    const char* key;
    const char* field;
    Value value;
  };
  const Case cases[] = {
      {"ccode + mcode", "amt", Value(99.0)},
      {"ccode + mcode", "CCODE", Value("ZZ")},
      {"UPPER(Ccode) + mcode", "ccode", Value("aa")},
      {"IIF(aok = \"amt\", \"1\", ccode) + STR(amt, 8, 2)", "amt", Value(1.0)},
      {"IIF(aok = \"amt\", \"1\", ccode) + STR(amt, 8, 2)", "aok", Value("D")},
      {"mcode + STR(recno(), 6)", "aok", Value("N")},
  };
  for (const Case& c : cases) {
    Members m = sample();
    Table t(m.path, true, "Na");
    t.index_on("aok", m.dir / "one.idx");
    t.close_indexes();
    t.index_on(c.key, m.dir / "one.idx");
    for (uint32_t r = 1; r <= t.reccount(); r += 2) {
      t.go_to(r);
      t.replace(c.field, c.value);
    }
    std::vector<std::string> seen;
    for (t.go_top(); !t.eof(); t.skip()) seen.push_back(t.current_key() + "@" + std::to_string(t.recno()));
    t.close();
    Table fresh(m.path, true, "Na");
    fresh.index_on(c.key, m.dir / "two.idx");
    std::vector<std::string> want;
    for (fresh.go_top(); !fresh.eof(); fresh.skip()) want.push_back(fresh.current_key() + "@" + std::to_string(fresh.recno()));
    EXPECT_EQ(seen, want) << c.key << " after writes of " << c.field;
  }
}

TEST(Index, StaleDamagedAndForeignIndexesAreRebuilt) {
  Members m = sample();
  const fs::path idx = m.dir / "codes.idx";
  {
    Table t(m.path, true, "Na");
    t.index_on("mcode", idx);
  }
  // Stale: the table changed while the index was not open.
  {
    Table t(m.path, true, "Na");
    t.go_to(1);
    t.replace("mcode", Value("ZED..A"));
    t.append({{"mcode", Value("AARO.N")}});
  }
  {
    Table t(m.path, true, "Na");
    t.open_index({idx});
    EXPECT_TRUE(t.index(1).dirty());  // rebuilt
    EXPECT_EQ(walk(t).front(), "AARO.N");
    EXPECT_EQ(walk(t).back(), "ZED..A");
  }
  // Damaged: the key cannot be read; rebuilt from the key the caller knows, refused otherwise.
  std::string bytes = slurp(idx);
  spit(idx, bytes.substr(0, 12));
  EXPECT_THROW(Table(m.path, true, "Na").open_index({idx}), TableError);
  {
    Table t(m.path, true, "Na");
    t.open_index({idx, "mcode"});
    EXPECT_EQ(walk(t).front(), "AARO.N");
  }
  // Entries changed on disk: the checksum no longer matches.
  bytes = slurp(idx);
  bytes[bytes.size() - 3] ^= 0x20;
  spit(idx, bytes);
  {
    Table t(m.path, true, "Na");
    t.open_index({idx});
    EXPECT_TRUE(t.index(1).dirty());
    EXPECT_EQ(walk(t).back(), "ZED..A");
  }
  // Foreign: an index of another table with the same fields.
  Members other({{"QQQQ.Q", "Y", "AU", 1}});
  fs::copy_file(idx, other.dir / "codes.idx");
  Table t(other.path, true, "Na");
  t.open_index({other.dir / "codes.idx"});
  EXPECT_EQ(walk(t), (std::vector<std::string>{"QQQQ.Q"}));
  // Missing, with no key known.
  EXPECT_THROW(t.open_index({m.dir / "nosuch.idx"}), TableMissing);
}

TEST(Index, UniqueNumericAndDateKeys) {
  TempDir dir;
  auto p = dir / "t.dbf";
  DbfFile::create(p, {{"CODE", 'C', 3, 0}, {"N", 'N', 6, 1}, {"D", 'D', 8, 0}});
  Table t(p, true, "T");
  const std::tuple<const char*, double, Date> rows[] = {
      {"BBB", 5, Date::from_ymd(2001, 1, 1)}, {"AAA", -2.5, Date::from_ymd(1999, 12, 31)},
      {"BBB", 100, Date()},                   {"CCC", 0, Date::from_ymd(2001, 1, 2)},
      {"AAA", 7, Date::from_ymd(1998, 5, 5)},
  };
  for (auto& [c, n, d] : rows) t.append({{"code", Value(c)}, {"n", Value(n)}, {"d", Value(d)}});
  auto recs = [&] {
    std::vector<long> out;
    for (t.go_top(); !t.eof(); t.skip()) out.push_back(t.recno());
    return out;
  };
  t.index_on("code", dir / "u.idx", true);  // the first record of each code
  EXPECT_EQ(recs(), (std::vector<long>{2, 1, 4}));
  t.go_bottom();
  t.skip(-1);
  EXPECT_EQ(t.recno(), 1);
  t.index_on("n", dir / "n.idx");
  EXPECT_EQ(recs(), (std::vector<long>{2, 4, 1, 5, 3}));
  EXPECT_TRUE(t.seek(Value(7)));
  EXPECT_EQ(t.recno(), 5);
  EXPECT_FALSE(t.seek(Value(6)));
  t.index_on("d", dir / "d.idx");
  EXPECT_EQ(recs(), (std::vector<long>{3, 5, 2, 1, 4}));  // the blank date first
  EXPECT_TRUE(t.seek(Value(Date::from_ymd(2001, 1, 1))));
  EXPECT_EQ(t.recno(), 1);
}

TEST(WorkAreas, AliasesSelectionAndAliasFieldsInExpressions) {
  Members m = sample();
  TempDir dir;
  auto ctry = dir / "krevctry.dbf";
  DbfFile::create(ctry, {{"CCODE", 'C', 2, 0}, {"CNAME", 'C', 20, 0}});
  WorkAreas wa;
  wa.select(0);
  Table& c = wa.open(ctry, {}, "Ctry", true);
  c.append({{"ccode", Value("AU")}, {"cname", Value("Australia")}});
  c.index_on("ccode", dir / "krevctry.idx");
  EXPECT_EQ(wa.selected(), 1);
  wa.select(0);
  EXPECT_EQ(wa.selected(), 2);
  Table& na = wa.open(m.path, {{m.dir / "krevN&A1.idx", "mcode + aok"}}, "Na");
  EXPECT_TRUE(na.exclusive());
  EXPECT_EQ(wa.order(), 1);
  EXPECT_EQ(wa.area_of("NA"), 2);
  EXPECT_THROW(wa.open(m.path, {}, "ctry"), TableError);  // alias in use elsewhere
  Table& again = wa.open(m.path, {{m.dir / "krevN&A1.idx"}}, "Na", false);  // reopened in its area
  EXPECT_FALSE(again.exclusive());
  again.set_filter("ctry->cname = \"Aus\"");
  EXPECT_EQ(walk(again).size(), 5u);  // the other area stands on Australia for every record
  EXPECT_TRUE(wa.select("ctry"));
  wa.go_past_end();
  EXPECT_TRUE(wa.eof());
  EXPECT_EQ(walk(again).size(), 0u);
  EXPECT_FALSE(wa.select("nosuch"));
  EXPECT_TRUE(wa.close("na"));
  EXPECT_FALSE(wa.close("na"));
  EXPECT_EQ(wa.find("na"), nullptr);
  wa.close_all();
  EXPECT_EQ(wa.current(), nullptr);
  EXPECT_EQ(wa.recno(), 0);
}

}  // namespace
}  // namespace krev::table
