// The table store against SQLite on the same 100,000 N&A rows (616-byte layout): a scan with a
// typical condition, building the three N&A indexes, 10,000 seeks by partial member code and
// 10,000 single-record updates with the three indexes kept current. Prints each figure and the
// ratio ours / SQLite.  Run: build/bench/krev_bench
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "platform/table/table.h"

namespace fs = std::filesystem;
using namespace krev;
using namespace krev::table;

namespace {

constexpr int kRows = 100000;
constexpr int kOps = 10000;

const char* kKey3 = "ccode + upper(left(ltrim(addr4 + addr3 + addr2 + addr1), 20)) + mcode";

struct Row {
  std::string mcode, aok, name, addr1, addr2, addr3, addr4, ccode, pcode, comms, comm1;
};

Structure na_fields() {
  Structure s = {{"MCODE", 'C', 6}, {"AOK", 'C', 1}, {"ALIAS1", 'C', 6}, {"ALIAS2", 'C', 6}, {"ALIAS3", 'C', 6},
                 {"PER_ENT", 'C', 1}, {"NAME", 'C', 30}, {"ADDR1", 'C', 30}, {"ADDR2", 'C', 30},
                 {"ADDR3", 'C', 30}, {"ADDR4", 'C', 30}, {"STATE", 'C', 3}, {"UNQ_ID", 'C', 5},
                 {"CCODE", 'C', 2}, {"PCODE", 'C', 8}, {"PDIV", 'C', 4}};
  for (int i = 1; i <= 7; ++i) s.push_back({"COMM" + std::to_string(i), 'C', 50});
  for (auto f : std::initializer_list<Field>{{"COMMS", 'C', 7}, {"CEN", 'C', 3}, {"FLAGS", 'C', 30},
                                             {"NOTES", 'C', 1}, {"HIT_YYMD", 'C', 8}})
    s.push_back(f);
  for (const char* c : {"A", "B", "F", "L", "M", "N", "P", "R", "S"}) s.push_back({std::string("STAT_") + c, 'C', 2});
  return s;
}

std::vector<Row> make_rows() {
  std::mt19937 rng(7);
  const char* surnames[] = {"Smith", "Brown", "Jones", "Wilson", "Taylor", "Nguyen", "Martin", "Lee", "Walker",
                            "Hall", "Young", "King", "Wright", "Scott", "Green", "Baker", "Adams", "Nelson"};
  const char* towns[] = {"SYDNEY NSW", "MELBOURNE VIC", "AUCKLAND", "LONDON", "PERTH WA", "HOBART TAS", "PARIS"};
  const char* countries[] = {"AU", "AU", "AU", "NZ", "GB", "US", "FR", "DE"};
  const char kinds[] = "ANDFEPGC";
  std::vector<Row> rows;
  rows.reserve(kRows);
  std::map<std::string, int> seen;
  for (int i = 0; i < kRows; ++i) {
    Row r;
    std::string sur = surnames[rng() % 18];
    std::string code = sur.substr(0, 4);
    for (auto& c : code) c = static_cast<char>(std::toupper(c));
    code += static_cast<char>('A' + rng() % 26);
    int n = seen[code]++;
    code += static_cast<char>(n < 9 ? '1' + n : 'A' + (n - 9) % 26);
    r.mcode = code;
    r.aok = (rng() % 10) ? "Y" : "N";
    r.name = sur + " " + std::to_string(i);
    r.addr1 = std::to_string(rng() % 300) + " High Street";
    r.addr2 = towns[rng() % 7];
    r.ccode = countries[rng() % 8];
    r.pcode = std::to_string(1000 + rng() % 9000);
    int lines = 1 + rng() % 4;
    for (int k = 0; k < lines; ++k) r.comms += kinds[rng() % 8];
    r.comm1 = std::string(1, r.comms[0]) + "02 9999 " + std::to_string(rng() % 10000);
    rows.push_back(r);
  }
  return rows;
}

struct Dirs {
  fs::path dir = fs::temp_directory_path() / ("krev-bench-" + std::to_string(::getpid()));
  Dirs() { fs::create_directories(dir); }
  ~Dirs() { fs::remove_all(dir); }
};

std::map<std::string, double> g_ms;  // what each measured step took, by name

void record(benchmark::State& st, const std::string& name, double ms) {
  st.SetIterationTime(ms / 1000.0);
  g_ms[name] = ms;
}

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

struct World {
  Dirs dirs;
  std::vector<Row> rows = make_rows();
  fs::path dbf = dirs.dir / "krevN&A.dbf";
  sqlite3* db = nullptr;
  std::unique_ptr<Table> t;
  std::vector<std::string> probes;

  World() {
    DbfFile::create(dbf, na_fields());
    {
      Table w(dbf, true, "Na");
      for (const auto& r : rows)
        w.append({{"mcode", Value(r.mcode)}, {"aok", Value(r.aok)}, {"name", Value(r.name)},
                  {"addr1", Value(r.addr1)}, {"addr2", Value(r.addr2)}, {"ccode", Value(r.ccode)},
                  {"pcode", Value(r.pcode)}, {"comms", Value(r.comms)}, {"comm1", Value(r.comm1)}});
    }
    t = std::make_unique<Table>(dbf, true, "Na");
    sqlite3_open((dirs.dir / "na.sqlite").c_str(), &db);
    sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL;", nullptr, nullptr, nullptr);
    std::string cols;
    for (const auto& f : na_fields()) cols += (cols.empty() ? "" : ", ") + f.name + " TEXT";
    sqlite3_exec(db, ("CREATE TABLE na (" + cols + ")").c_str(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins;
    sqlite3_prepare_v2(db,
                       "INSERT INTO na (mcode, aok, name, addr1, addr2, addr3, addr4, ccode, pcode, comms, comm1) "
                       "VALUES (?,?,?,?,?,'','',?,?,?,?)",
                       -1, &ins, nullptr);
    for (const auto& r : rows) {
      int k = 1;
      for (const std::string* s : {&r.mcode, &r.aok, &r.name, &r.addr1, &r.addr2, &r.ccode, &r.pcode, &r.comms, &r.comm1})
        sqlite3_bind_text(ins, k++, s->c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_step(ins);
      sqlite3_reset(ins);
    }
    sqlite3_finalize(ins);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    std::mt19937 rng(11);
    for (int i = 0; i < kOps; ++i) probes.push_back(rows[rng() % rows.size()].mcode.substr(0, 4 + rng() % 2));
  }
  ~World() { sqlite3_close(db); }
};

World& world() {
  static World w;
  return w;
}

void BM_Scan_Ours(benchmark::State& st) {
  auto& w = world();
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    w.t->set_order(0);
    w.t->set_filter("ccode = \"AU\" .and. \"E\" $ comms .and. aok = \"Y\"");
    long n = 0;
    for (w.t->go_top(); !w.t->eof(); w.t->skip()) ++n;
    w.t->set_filter("");
    benchmark::DoNotOptimize(n);
    record(st, "scan ours", since(t0));
  }
}

void BM_Scan_SQLite(benchmark::State& st) {
  auto& w = world();
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    sqlite3_stmt* s;
    sqlite3_prepare_v2(w.db, "SELECT rowid FROM na WHERE ccode = 'AU' AND instr(comms, 'E') > 0 AND aok = 'Y'", -1, &s, nullptr);
    long n = 0;
    while (sqlite3_step(s) == SQLITE_ROW) ++n;
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(n);
    record(st, "scan sqlite", since(t0));
  }
}

void BM_Index_Ours(benchmark::State& st) {
  auto& w = world();
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    w.t->close_indexes();
    w.t->index_on(kKey3, w.dirs.dir / "krevN&A3.idx");
    w.t->index_on("ccode + pcode + mcode", w.dirs.dir / "krevN&A2.idx");
    w.t->index_on("mcode + aok", w.dirs.dir / "krevN&A1.idx");
    record(st, "index ours", since(t0));
  }
}

void BM_Index_SQLite(benchmark::State& st) {
  auto& w = world();
  for (auto _ : st) {
    sqlite3_exec(w.db, "DROP INDEX IF EXISTS na1; DROP INDEX IF EXISTS na2; DROP INDEX IF EXISTS na3;", nullptr, nullptr, nullptr);
    auto t0 = std::chrono::steady_clock::now();
    sqlite3_exec(w.db,
                 "CREATE INDEX na1 ON na (mcode, aok);"
                 "CREATE INDEX na2 ON na (ccode, pcode, mcode);"
                 "CREATE INDEX na3 ON na (ccode, upper(substr(ltrim(addr4 || addr3 || addr2 || addr1), 1, 20)), mcode);",
                 nullptr, nullptr, nullptr);
    record(st, "index sqlite", since(t0));
  }
}

void BM_Seek_Ours(benchmark::State& st) {
  auto& w = world();
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    w.t->set_order(3);  // mcode + aok
    long found = 0;
    for (const auto& p : w.probes) found += w.t->seek(Value(p));
    benchmark::DoNotOptimize(found);
    record(st, "seek ours", since(t0));
  }
}

void BM_Seek_SQLite(benchmark::State& st) {
  auto& w = world();
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    sqlite3_stmt* s;
    sqlite3_prepare_v2(w.db, "SELECT rowid, mcode FROM na WHERE mcode >= ?1 ORDER BY mcode, aok LIMIT 1", -1, &s, nullptr);
    long found = 0;
    for (const auto& p : w.probes) {
      sqlite3_bind_text(s, 1, p.c_str(), -1, SQLITE_STATIC);
      if (sqlite3_step(s) == SQLITE_ROW) {
        const char* m = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
        found += std::string(m).rfind(p, 0) == 0;
      }
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    benchmark::DoNotOptimize(found);
    record(st, "seek sqlite", since(t0));
  }
}

void BM_Update_Ours(benchmark::State& st) {
  auto& w = world();
  std::mt19937 rng(5);
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kOps; ++i) {
      w.t->go_to(1 + rng() % kRows);
      w.t->replace({{"pcode", Value(std::to_string(1000 + rng() % 9000))},
                    {"addr2", Value(std::string("TOWN ") + std::to_string(rng() % 500))}});
    }
    w.t->flush();
    record(st, "update ours", since(t0));
  }
}

void BM_Update_SQLite(benchmark::State& st) {
  auto& w = world();
  std::mt19937 rng(5);
  for (auto _ : st) {
    auto t0 = std::chrono::steady_clock::now();
    sqlite3_stmt* s;
    sqlite3_prepare_v2(w.db, "UPDATE na SET pcode = ?1, addr2 = ?2 WHERE rowid = ?3", -1, &s, nullptr);
    for (int i = 0; i < kOps; ++i) {
      long rowid = 1 + rng() % kRows;
      std::string pc = std::to_string(1000 + rng() % 9000);
      std::string town = std::string("TOWN ") + std::to_string(rng() % 500);
      sqlite3_bind_text(s, 1, pc.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 2, town.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(s, 3, rowid);
      sqlite3_step(s);  // each update its own transaction, as each of ours is written at once
      sqlite3_reset(s);
    }
    sqlite3_finalize(s);
    record(st, "update sqlite", since(t0));
  }
}

}  // namespace

BENCHMARK(BM_Scan_Ours)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan_SQLite)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Index_Ours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Index_SQLite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Seek_Ours)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Seek_SQLite)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update_Ours)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update_SQLite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  world();
  benchmark::RunSpecifiedBenchmarks();
  std::printf("\n%-8s %12s %12s %8s\n", "step", "ours ms", "sqlite ms", "ratio");
  for (const char* step : {"scan", "index", "seek", "update"}) {
    double a = g_ms[std::string(step) + " ours"], b = g_ms[std::string(step) + " sqlite"];
    std::printf("%-8s %12.1f %12.1f %8.2f\n", step, a, b, b > 0 ? a / b : 0.0);
  }
  benchmark::Shutdown();
  return 0;
}
