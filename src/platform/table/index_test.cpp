// The index file: pages in memory, a base and a log of batches on disk.
#include "platform/table/index.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/table/table.h"
#include "platform/table/testing.h"

namespace krev::table {
namespace {

using testing::slurp;
using testing::spit;
using testing::TempDir;

constexpr const char* kKey = "ccode + upper(name)";

struct People {
  TempDir dir;
  fs::path path = dir / "people.dbf";
  fs::path idx = dir / "people.idx";
  std::mt19937 rng{3};

  explicit People(int n) {
    DbfFile::create(path, {{"NAME", 'C', 12, 0}, {"CCODE", 'C', 2, 0}, {"N", 'N', 6, 0}});
    Table t(path, true, "P");
    for (int i = 0; i < n; ++i) t.append({{"name", Value(name())}, {"ccode", Value(country())}, {"n", Value(i)}});
  }
  std::string name() {
    std::string s;
    for (int k = 0, len = 3 + static_cast<int>(rng() % 8); k < len; ++k) s += static_cast<char>('a' + rng() % 6);
    return s;
  }
  std::string country() { return std::string(1, static_cast<char>('A' + rng() % 3)) + "U"; }
};

std::vector<long> order(Table& t) {
  std::vector<long> out;
  for (t.go_top(); !t.eof(); t.skip()) out.push_back(t.recno());
  return out;
}

std::vector<long> order_back(Table& t) {
  std::vector<long> out;
  for (t.go_bottom(); !t.eof() && !t.bof(); t.skip(-1)) out.push_back(t.recno());
  return out;
}

// The order a build from scratch gives, on a copy of the table as it stands.
std::vector<long> fresh_order(People& p, const std::string& key, bool unique = false) {
  const fs::path copy = p.dir / "copy.dbf";
  fs::copy_file(p.path, copy, fs::copy_options::overwrite_existing);
  Table t(copy, true, "P");
  t.index_on(key, p.dir / "fresh.idx", unique);
  return order(t);
}

// Random edits: keys changed (moving entries between pages), records appended, deleted.
void edit(People& p, Table& t, int n) {
  for (int i = 0; i < n; ++i) {
    switch (p.rng() % 4) {
      case 0:
        t.append({{"name", Value(p.name())}, {"ccode", Value(p.country())}});
        break;
      case 1:
        t.go_to(1 + p.rng() % t.reccount());
        t.delete_record();
        break;
      default:
        t.go_to(1 + p.rng() % t.reccount());
        t.replace({{"name", Value(p.name())}, {"ccode", Value(p.country())}});
    }
  }
}

// A build sorts as (key bytes, record number) does, whatever the keys: long shared prefixes
// (sorted window by window), keys that are prefixes of others, zero bytes, duplicates; and
// inserting the same entries one by one gives the same order.
TEST(IndexFile, ABuildSortsLikeKeyBytesThenRecordNumber) {
  TempDir dir;
  DbfFile::create(dir / "t.dbf", {{"A", 'C', 1, 0}});
  DbfFile dbf(dir / "t.dbf", true);
  std::mt19937 rng(5);
  std::vector<std::pair<std::string, uint32_t>> want;
  const std::string stems[] = {"", std::string(31, 'x'), std::string(32, 'x'), std::string(40, 'x') + "y",
                               std::string(64, 'q'), std::string("ab\0", 3)};
  for (uint32_t r = 1; r <= 3000; ++r) {
    std::string k = stems[rng() % 6];
    for (int n = static_cast<int>(rng() % 4); n > 0; --n) k += "\0az\xff"[rng() % 4];
    want.emplace_back(k, r);
    if (r % 7 == 0) want.emplace_back(k, r + 5000);  // the same key again
  }
  Index::Builder b;
  Index built(dir / "a.idx", "a", false, dbf), inserted(dir / "b.idx", "a", false, dbf);
  for (auto& [k, r] : want) {
    b.add(k, r);
    inserted.insert(k, r);
  }
  b.add(want[10].first, want[10].second);  // the same entry twice is kept once
  built.assign(std::move(b));
  std::sort(want.begin(), want.end());
  auto entries = [](const Index& ix) {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (auto it = ix.begin(); it != ix.end(); ++it) out.emplace_back(std::string(it->key), it->recno);
    return out;
  };
  EXPECT_EQ(entries(built), want);
  EXPECT_EQ(entries(inserted), want);
  EXPECT_EQ(built.size(), want.size());
  // Seeks land where the reference order says.
  for (const auto& [k, r] : {want[0], want[want.size() / 2], want.back()}) {
    auto it = built.find(k, r);
    ASSERT_NE(it, built.end());
    EXPECT_EQ(std::string(it->key), k);
    auto lb = built.lower_bound(k);
    EXPECT_EQ(std::string(lb->key), k);
    EXPECT_EQ(lb->recno, std::lower_bound(want.begin(), want.end(), std::make_pair(k, 0u))->second);
  }
}

TEST(IndexFile, ReopenedAfterManyEditsAndFlushesItGivesTheOrderOfAFreshBuild) {
  for (bool unique : {false, true}) {
    SCOPED_TRACE(unique ? "unique" : "plain");
    People p(3000);
    {
      Table t(p.path, true, "P");
      t.index_on(kKey, p.idx, unique);
      t.index_on("name", p.dir / "names.idx");
      t.set_order(1);
      // Many flushes: the log grows past the point where the file is written anew.
      for (int round = 0; round < 40; ++round) {
        edit(p, t, 100);
        t.flush();
      }
      edit(p, t, 50);  // and some changes saved by the close
      EXPECT_EQ(order(t), fresh_order(p, kKey, unique));
    }
    Table t(p.path, true, "P");
    t.open_index({p.idx, ""});
    t.open_index({p.dir / "names.idx", ""});
    EXPECT_FALSE(t.index(1).dirty()) << "the saved file is used as it is";
    EXPECT_FALSE(t.index(2).dirty());
    const auto want = fresh_order(p, kKey, unique);
    EXPECT_EQ(order(t), want);
    auto back = order_back(t);
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, want);
    t.set_order(2);
    EXPECT_EQ(order(t), fresh_order(p, "name"));
  }
}

TEST(IndexFile, AFlushAfterOneEditWritesOnlyThatChange) {
  People p(20000);
  Table t(p.path, true, "P");
  t.index_on(kKey, p.idx);
  t.index_on("name", p.dir / "names.idx");
  t.flush();
  const auto size = fs::file_size(p.idx);
  ASSERT_GT(size, 300000u);
  for (int i = 0; i < 3; ++i) {
    const uint64_t before = t.index(1).bytes_written();
    t.go_to(1 + p.rng() % t.reccount());
    t.replace("name", Value("moved" + std::to_string(i)));  // both keys change
    t.flush();
    const uint64_t written = t.index(1).bytes_written() - before;
    EXPECT_GT(written, 0u);
    EXPECT_LT(written, 200u);  // one removal, one addition and the table state
  }
  EXPECT_LT(fs::file_size(p.idx) - size, 600u);
  // An edit that leaves this index's key alone still records the table's new state.
  const uint64_t before = t.index(2).bytes_written();
  t.go_to(5);
  t.replace("ccode", Value("ZZ"));
  t.flush();
  EXPECT_LT(t.index(2).bytes_written() - before, 100u);
  t.close();
  Table r(p.path, true, "P");
  r.open_index({p.dir / "names.idx", ""});
  EXPECT_FALSE(r.index(1).dirty());
  EXPECT_TRUE(r.seek(Value("moved2")));
}

// Each way an index file can be wrong on disk; every one is rebuilt and gives the right order.
TEST(IndexFile, CutDamagedForeignAndOutdatedFilesAreRebuilt) {
  People p(2000);
  std::string base, before_last, full, other_key;
  {
    Table t(p.path, true, "P");
    t.index_on(kKey, p.idx);
    t.index_on("name", p.dir / "names.idx");
    t.set_order(1);
    t.flush();
    base = slurp(p.idx);
    edit(p, t, 20);
    t.flush();
    before_last = slurp(p.idx);
    edit(p, t, 20);
    t.close();
    full = slurp(p.idx);
    other_key = slurp(p.dir / "names.idx");
  }
  // Where the log ends: after the last batch ("KRLG", its length, its bytes, its checksum).
  auto log_end = [](const std::string& f) {
    const size_t at = f.rfind("KRLG");
    uint32_t len;
    std::memcpy(&len, f.data() + at + 4, 4);
    return at + 8 + len + 8;
  };
  const size_t end = log_end(full);
  ASSERT_GT(end, log_end(before_last));
  ASSERT_EQ(base.find("KRLG"), std::string::npos) << "no batch yet";
  ASSERT_EQ(full.find_first_not_of('\0', end), std::string::npos) << "zeros after the log";
  const auto want = fresh_order(p, kKey);
  auto flip = [](std::string s, size_t at) {
    s[at] ^= 0x04;
    return s;
  };
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut inside the header", full.substr(0, 40)},
      {"cut inside the entries", full.substr(0, base.size() / 2)},
      {"cut inside the last batch", full.substr(0, end - 5)},
      {"the last batch half written (a crash in the flush)",
       full.substr(0, end - 12) + std::string(full.size() - end + 12, '\0')},
      {"the last batch never written (a crash before it)", before_last},
      {"the base alone", base},
      {"a changed entry", flip(full, full.find("KRLG") - 10)},
      {"a changed batch", flip(full, end - 20)},
      {"bytes after the last batch", flip(full, end + 100)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    spit(p.idx, c.bytes);
    Table t(p.path, true, "P");
    t.open_index({p.idx, kKey});
    EXPECT_TRUE(t.index(1).dirty()) << "rebuilt, not trusted";
    EXPECT_EQ(order(t), want);
  }
  // A file of another key, or of the same key but not unique, is refused by an index of this
  // key (a table opens a readable file under the key the file names).
  {
    DbfFile dbf(p.path, true);
    spit(p.idx, other_key);
    EXPECT_FALSE(Index(p.idx, kKey, false, dbf).load(dbf));
    EXPECT_TRUE(Index(p.idx, "name", false, dbf).load(dbf));
    spit(p.idx, full);
    EXPECT_FALSE(Index(p.idx, kKey, true, dbf).load(dbf));
    EXPECT_TRUE(Index(p.idx, kKey, false, dbf).load(dbf));
  }
  // The file as it was left is used as it is.
  spit(p.idx, full);
  Table t(p.path, true, "P");
  t.open_index({p.idx, ""});
  EXPECT_FALSE(t.index(1).dirty());
  EXPECT_EQ(order(t), want);
}

// Two users with the table and its index open shared, each editing and flushing in turn: the
// file ends up right, whoever wrote last, and is used as it is when reopened.
TEST(IndexFile, TwoSharedUsersFlushingTheSameIndexFile) {
  People p(1500);
  {
    Table t(p.path, true, "P");
    t.index_on(kKey, p.idx);
  }
  {
    Table a(p.path, false, "P"), b(p.path, false, "P");
    a.open_index({p.idx, ""});
    b.open_index({p.idx, ""});
    for (int round = 0; round < 6; ++round) {
      Table& t = round % 2 ? b : a;
      edit(p, t, 15);
      t.flush();
      if (round == 3) {
        edit(p, a, 5);  // both with changes not yet flushed
        edit(p, b, 5);
        b.flush();
        a.flush();
      }
    }
    EXPECT_EQ(order(a), order(b));
  }
  Table t(p.path, true, "P");
  t.open_index({p.idx, ""});
  EXPECT_FALSE(t.index(1).dirty());
  EXPECT_EQ(order(t), fresh_order(p, kKey));
}

TEST(IndexFile, AFileFromAnOlderStateOfTheTableIsRebuilt) {
  People p(500);
  {
    Table t(p.path, true, "P");
    t.index_on(kKey, p.idx);
  }
  const std::string saved = slurp(p.idx);
  // Changed while the index was not open: a key edit alone (same size, same count), then the
  // file of before put back beside it.
  {
    Table t(p.path, true, "P");
    t.go_to(7);
    t.replace("name", Value("aaaaaa"));
  }
  spit(p.idx, saved);
  Table t(p.path, true, "P");
  t.open_index({p.idx, ""});
  EXPECT_TRUE(t.index(1).dirty());
  EXPECT_EQ(order(t), fresh_order(p, kKey));
}

TEST(IndexFile, UniqueAndPartialKeySeeksAfterReloadingTheLog) {
  TempDir dir;
  const fs::path path = dir / "m.dbf", idx = dir / "m.idx";
  DbfFile::create(path, {{"MCODE", 'C', 6, 0}});
  {
    Table t(path, true, "M");
    for (const char* m : {"SMIT.A", "BROW.B", "SMIT.A", "JONE.C"}) t.append({{"mcode", Value(m)}});
    t.index_on("mcode", idx, true);
    t.flush();
    t.append({{"mcode", Value("SMIT.A")}});  // a third of the same code
    t.append({{"mcode", Value("SMAL.D")}});
    t.go_to(1);
    t.replace("mcode", Value("ZZZZ.Z"));  // the first SMIT.A leaves: record 3 is now first
  }
  Table t(path, true, "M");
  t.open_index({idx, ""});
  ASSERT_FALSE(t.index(1).dirty());
  const struct {
    const char* key;
    bool found;
    long recno;
  } seeks[] = {{"SMIT.A", true, 3}, {"SMI", true, 3}, {"SM", true, 6}, {"S", true, 6},
               {"ZZ", true, 1},     {"SMIT.B", false, 0}, {"", true, 2}};
  for (const auto& s : seeks) {
    SCOPED_TRACE(s.key);
    EXPECT_EQ(t.seek(Value(s.key)), s.found);
    if (s.found) {
      EXPECT_EQ(t.recno(), s.recno);
    }
  }
  EXPECT_EQ(order(t), (std::vector<long>{2, 4, 6, 3, 1}));  // each code once, its first record
  EXPECT_FALSE(t.seek(Value("SMIT.B"), true));
  EXPECT_EQ(t.recno(), 1);  // soft: on the next key
}

}  // namespace
}  // namespace krev::table
