// Random bytes thrown at the table and index readers: every round either opens and reads the
// whole table or fails with a TableError; nothing crashes.
#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "platform/table/table.h"
#include "platform/table/testing.h"

namespace krev::table {
namespace {

using testing::slurp;
using testing::spit;
using testing::TempDir;

void read_everything(const fs::path& p, const fs::path& idx) {
  Table t(p, true, "F");
  for (uint32_t r = 1; r <= t.reccount(); ++r) {
    t.go_to(r);
    for (size_t i = 0; i < t.fields().size(); ++i) (void)t.get(static_cast<int>(i));
  }
  t.open_index({idx, t.fields()[0].type == 'M' ? "recno()" : t.fields()[0].name});
  for (t.go_top(); !t.eof(); t.skip()) {
  }
  t.append_blank();
}

TEST(Fuzz, RandomBytesAtTheTableReader) {
  TempDir dir;
  const auto seed_path = dir / "seed.dbf";
  DbfFile::create(seed_path, {{"MCODE", 'C', 6, 0}, {"AMT", 'N', 8, 2}, {"D", 'D', 8, 0}, {"L", 'L', 1, 0},
                              {"M", 'M', 10, 0}});
  {
    Table t(seed_path, true, "S");
    for (int i = 0; i < 5; ++i)
      t.append({{"mcode", Value("C" + std::to_string(i))}, {"amt", Value(i * 1.5)}, {"m", Value("memo " + std::to_string(i))}});
    t.index_on("mcode", dir / "seed.idx");
  }
  const std::string dbf = slurp(seed_path);
  const std::string fpt = slurp(dir / "seed.fpt");
  const std::string idx = slurp(dir / "seed.idx");
  std::mt19937 rng(20240601);
  int opened = 0, refused = 0;
  for (int round = 0; round < 2000; ++round) {
    std::string d = dbf, m = fpt, x = idx;
    auto mutate = [&](std::string& s, int n) {
      for (int k = 0; k < n && !s.empty(); ++k) s[rng() % s.size()] = static_cast<char>(rng());
    };
    switch (round % 6) {
      case 0: mutate(d, 1 + static_cast<int>(rng() % 4)); break;                 // a few bytes anywhere
      case 1: d[rng() % 32] = static_cast<char>(rng()); break;                    // the header
      case 2: d.resize(rng() % d.size()); break;                                  // cut short
      case 3: mutate(m, 1 + static_cast<int>(rng() % 8)); m.resize(rng() % (m.size() + 1)); break;
      case 4: mutate(x, 1 + static_cast<int>(rng() % 8)); break;                  // the index
      default: {                                                                   // noise
        d.resize(rng() % 400);
        for (auto& c : d) c = static_cast<char>(rng());
      }
    }
    const auto p = dir / "f.dbf";
    spit(p, d);
    spit(dir / "f.fpt", m);
    spit(dir / "f.idx", x);
    try {
      read_everything(p, dir / "f.idx");
      ++opened;
    } catch (const TableError&) {
      ++refused;
    }
  }
  EXPECT_GT(opened, 0);
  EXPECT_GT(refused, 0);
}

// An index file with a log of batches, damaged at random: a load either refuses it or gives
// exactly the entries the file was written with (a cut through the zeros after the log loses
// nothing); it never crashes and never gives other entries.
TEST(Fuzz, RandomDamageToAnIndexFileWithItsLog) {
  TempDir dir;
  const auto p = dir / "t.dbf", idx = dir / "t.idx";
  DbfFile::create(p, {{"NAME", 'C', 8, 0}});
  std::mt19937 rng(99);
  {
    Table t(p, true, "T");
    for (int i = 0; i < 300; ++i) t.append({{"name", Value(std::to_string(rng() % 1000))}});
    t.index_on("name", idx);
    for (int round = 0; round < 5; ++round) {
      for (int i = 0; i < 10; ++i) {
        t.go_to(1 + rng() % t.reccount());
        t.replace("name", Value(std::to_string(rng() % 1000)));
      }
      t.flush();
    }
  }
  const std::string good = slurp(idx);
  auto entries = [](const Index& ix) {
    std::vector<std::pair<std::string, uint32_t>> out;
    for (auto it = ix.begin(); it != ix.end(); ++it) out.emplace_back(std::string(it->key), it->recno);
    return out;
  };
  DbfFile dbf(p, false);
  Index ref(idx, "name", false, dbf);
  ASSERT_TRUE(ref.load(dbf));
  const auto want = entries(ref);
  int loaded = 0, refused = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string x = good;
    switch (round % 4) {
      case 0:  // a few bytes anywhere
        for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) x[rng() % x.size()] = static_cast<char>(rng());
        break;
      case 1: x.resize(rng() % x.size()); break;  // cut short
      case 2: {  // bytes near the end of the log
        const size_t end = x.find_last_not_of('\0');
        x[end - rng() % std::min<size_t>(end, 600)] ^= static_cast<char>(1 + rng() % 255);
        break;
      }
      default: x += std::string(1 + rng() % 40, static_cast<char>(rng()));  // something after
    }
    spit(idx, x);
    Index ix(idx, "name", false, dbf);
    if (ix.load(dbf)) {
      ++loaded;
      EXPECT_EQ(entries(ix), want) << "round " << round;
    } else {
      ++refused;
      EXPECT_EQ(ix.size(), 0u);
    }
  }
  EXPECT_GT(loaded, 0);
  EXPECT_GT(refused, 1000);
}

}  // namespace
}  // namespace krev::table
