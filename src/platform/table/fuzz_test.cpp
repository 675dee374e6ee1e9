// Random bytes thrown at the table and index readers: every round either opens and reads the
// whole table or fails with a TableError; nothing crashes.
#include <gtest/gtest.h>

#include <random>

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

}  // namespace
}  // namespace krev::table
