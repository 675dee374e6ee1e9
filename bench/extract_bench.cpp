// Extract building over a generated data folder, against SQLite on the same rows:
//   build/bench/krev_extract_bench [n&as]
// The folder holds N N&As (100,000 unless told) of every status, spread over four centres and
// six states, with filled name, address and communication lines. The extract is a typical one:
// the content cen="MEL" .AND. aok<>"D" (about a quarter of the members) and the two-field
// sub-tot & seq pcode&mcode; it copies the selected records into krevnax.dbf and builds
// krevnax.idx on pcode+mcode. The Count of the same definition is timed on its own.
//
// SQLite gets the same rows (every N&A field as a text column) and runs
//   CREATE TABLE nax AS SELECT * FROM na WHERE cen='MEL' AND aok<>'D' ORDER BY pcode, mcode
// in one transaction (in WAL mode, once with synchronous=NORMAL, which does not sync at the
// commit, and once with FULL, which does, as the extract syncs its table and index), and
// SELECT count(*) with the same condition. Each runs five times; the best time is reported.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "names/na_record.h"
#include "names/na_table.h"
#include "platform/table/table.h"
#include "platform/value/text.h"
#include "reports/extract_build.h"

namespace fs = std::filesystem;
using namespace krev;

namespace {

constexpr const char* kContent = "cen=\"MEL\" .AND. aok<>\"D\"";
constexpr const char* kSequence = "pcode&mcode";
constexpr const char* kSql = "cen='MEL' AND aok<>'D'";
constexpr int kRuns = 5;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "krev_extract_bench: %s\n", what.c_str());
  std::exit(1);
}

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

names::NaRecord member(long i) {
  static const char* const kCentres[] = {"MEL", "SYD", "GEE", "BRU"};
  static const char* const kStates[] = {"VIC", "NSW", "QLD", "SA", "WA", "TAS"};
  char code[16], pcode[16];
  std::snprintf(code, sizeof code, "B%05ld", i % 100000);
  std::snprintf(pcode, sizeof pcode, "%04ld", 3000 + (i * 7919) % 1000);
  names::NaRecord r;
  r.set("mcode", std::string(code) + static_cast<char>('1' + (i / 100000) % 9));
  r.set("aok", i % 11 == 0 ? "D" : i % 7 == 0 ? "N" : "Y");
  r.set("name", "Member number " + std::to_string(i));
  r.set("addr1", std::to_string(1 + i % 300) + " Long Street");
  r.set("addr2", std::string("Suburb ") + kStates[i % 6] + " @");
  r.set("state", kStates[i % 6]);
  r.set("ccode", "AU");
  r.set("pcode", pcode);
  r.set("comm1", "E member" + std::to_string(i) + "@example.org");
  r.set("comm2", "D 03 9" + std::to_string(1000000 + i));
  r.set("comms", "ED");
  r.set("cen", kCentres[(i / 3) % 4]);
  r.set("flags", i % 5 == 0 ? ":V:" : "");
  r.set("notes", "N");
  r.set("hit_yymd", "20140101");
  r.set("stat_m", i % 3 == 0 ? "-1" : "+2");
  return r.fitted();
}

void build_folder(const fs::path& dir, long n) {
  names::create_na_table(dir);
  table::Table na(dir / "krevN&A.dbf", true, "Na");
  for (long i = 0; i < n; ++i) names::append_na(na, member(i));
  na.close();
}

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string e = err ? err : "?";
    sqlite3_free(err);
    die(std::string("sqlite: ") + e);
  }
}

void build_sqlite(sqlite3* db, long n) {
  const table::Structure s = names::na_structure();
  std::string create = "CREATE TABLE na(", insert = "INSERT INTO na VALUES(";
  for (size_t i = 0; i < s.size(); ++i) {
    create += (i ? ", " : "") + ascii_lower(s[i].name) + " TEXT";
    insert += i ? ",?" : "?";
  }
  exec(db, (create + ")").c_str());
  exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, (insert + ")").c_str(), -1, &st, nullptr) != SQLITE_OK) die("prepare");
  for (long i = 0; i < n; ++i) {
    const names::NaRecord r = member(i);
    for (size_t k = 0; k < s.size(); ++k) {
      const std::string v = rtrim(r.field(ascii_lower(s[k].name)));
      sqlite3_bind_text(st, static_cast<int>(k + 1), v.c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  exec(db, "COMMIT");
}

long sqlite_count(sqlite3* db) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, (std::string("SELECT count(*) FROM na WHERE ") + kSql).c_str(), -1, &st, nullptr);
  long n = sqlite3_step(st) == SQLITE_ROW ? static_cast<long>(sqlite3_column_int64(st, 0)) : -1;
  sqlite3_finalize(st);
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  if (n <= 0) die("the number of N&As must be positive");
  const fs::path dir = fs::temp_directory_path() / ("krev_extract_bench." + std::to_string(::getpid()));
  fs::create_directories(dir);

  auto t0 = std::chrono::steady_clock::now();
  build_folder(dir, n);
  std::printf("N&A table: %ld records (%.0f ms to write)\n", n, since(t0));

  const std::string key = reports::extract_index_key(reports::Kind::na, kSequence);
  double count_ms = 1e18, extract_ms = 1e18;
  long counted = 0, extracted = 0;
  for (int run = 0; run < kRuns; ++run) {
    auto t = std::chrono::steady_clock::now();
    {
      table::Table na(dir / "krevN&A.dbf", true, "Na");
      counted = reports::count_selected(na, reports::Selection(reports::Kind::na, kContent));
    }
    count_ms = std::min(count_ms, since(t));
    t = std::chrono::steady_clock::now();
    {
      table::Table na(dir / "krevN&A.dbf", true, "Na");
      extracted = reports::build_extract(na, reports::Kind::na, reports::Selection(reports::Kind::na, kContent),
                                         dir, key);
    }
    extract_ms = std::min(extract_ms, since(t));
  }

  sqlite3* db = nullptr;
  const fs::path sq = dir / "bench.sqlite";
  if (sqlite3_open(sq.c_str(), &db) != SQLITE_OK) die("cannot open the SQLite file");
  exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  build_sqlite(db, n);
  double sql_count_ms = 1e18, sql_extract_ms = 1e18, sql_full_ms = 1e18;
  long sql_counted = 0, sql_extracted = 0;
  for (int run = 0; run < 2 * kRuns; ++run) {
    // The second half of the runs syncs at the commit, as the extract syncs its files.
    const bool full = run >= kRuns;
    exec(db, full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
    auto t = std::chrono::steady_clock::now();
    sql_counted = sqlite_count(db);
    sql_count_ms = std::min(sql_count_ms, since(t));
    exec(db, "DROP TABLE IF EXISTS nax");
    t = std::chrono::steady_clock::now();
    exec(db, "BEGIN");
    exec(db, (std::string("CREATE TABLE nax AS SELECT * FROM na WHERE ") + kSql + " ORDER BY pcode, mcode").c_str());
    exec(db, "COMMIT");
    (full ? sql_full_ms : sql_extract_ms) = std::min(full ? sql_full_ms : sql_extract_ms, since(t));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM nax", -1, &st, nullptr);
    sql_extracted = sqlite3_step(st) == SQLITE_ROW ? static_cast<long>(sqlite3_column_int64(st, 0)) : -1;
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  if (counted != sql_counted || extracted != sql_extracted || counted != extracted)
    die("the two sides selected different rows");

  std::printf("content %s, sub-tot & seq %s: %ld rows\n", kContent, kSequence, extracted);
  std::printf("%-34s %10s %10s %8s\n", "best of 5", "krev ms", "sqlite ms", "ratio");
  std::printf("%-34s %10.1f %10.1f %8.2f\n", "count", count_ms, sql_count_ms, count_ms / sql_count_ms);
  std::printf("%-34s %10.1f %10.1f %8.2f\n", "extract vs CTAS ORDER BY, sync=NORMAL", extract_ms,
              sql_extract_ms, extract_ms / sql_extract_ms);
  std::printf("%-34s %10.1f %10.1f %8.2f\n", "extract vs CTAS ORDER BY, sync=FULL", extract_ms,
              sql_full_ms, extract_ms / sql_full_ms);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
