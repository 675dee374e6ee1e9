// The dues engine over a generated data folder, against SQLite on the same rows:
//   build/bench/krev_dues_bench [n&as]
// The folder holds N N&As (100,000 unless told), 1.5 N TRANs and 3 N P&R lines: every member a
// TRAN of category M, every second member one of category A as well; each TRAN a rate line and
// a payment (some members ahead, some behind, some paying by the month). The engine runs twice
// over every TRAN with the N&A table open: the first run writes every TRAN (and the N&A status
// fields), the second finds nothing to change (the steady state, which is what a recompute of
// an unchanged folder costs).
//
// SQLite gets the same rows with the same indexes. The engine's walk (paid-to date carried from
// rate line to rate line in 28ths of a month, the day cap after the bill) is no set query, so
// SQLite is timed on what can be said in SQL: reading every TRAN's lines in index order, and one
// UPDATE setting each TRAN's from date, current rate and period, and total paid from its lines.
// Both are less than the engine does; the ratio says how far the engine is from the bare reads.
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "names/na_record.h"
#include "names/na_table.h"
#include "platform/table/table.h"
#include "transactions/records.h"
#include "transactions/tran_table.h"

namespace fs = std::filesystem;
using namespace krev;
using krev::table::Table;

namespace {

constexpr const char* kStat = "20240630";

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "krev_dues_bench: %s\n", what.c_str());
  std::exit(1);
}

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::string mcode_of(long i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "B%06ld", i % 1000000);
  return buf;
}

// One generated P&R line. Amounts are whole quarters of a dollar, so the number handed to the
// table store is exact.
struct GenLine {
  std::string mcode, cat, yymd, eff, ind, sub;
  long long quarters;  // amount in quarter dollars
};

// The lines of member I's TRAN of CAT: a rate line early in 2023 and one payment later.
void lines_of(long i, const std::string& cat, std::vector<GenLine>& out) {
  const std::string m = mcode_of(i);
  const int month = static_cast<int>(i % 12) + 1;
  const int day = static_cast<int>(i % 28) + 1;
  char rate_date[32], pay_date[32];
  std::snprintf(rate_date, sizeof rate_date, "2023%02d%02d", month, day);
  std::snprintf(pay_date, sizeof pay_date, "%04d%02d%02d", 2023 + static_cast<int>(i % 2),
                static_cast<int>((i / 3) % 12) + 1, static_cast<int>((i / 7) % 28) + 1);
  const bool monthly = i % 5 == 0;
  const long long rate = monthly ? 4 * 10 + (i % 8) : 4 * 60 + (i % 40);  // $10.. a month, $60.. a year
  const long long paid = rate * static_cast<long long>(i % 4 + 1) / 2;      // half to twice the rate
  out.push_back({m, cat, rate_date, "/", "/", monthly ? "Month" : "Year", rate});
  out.push_back({m, cat, pay_date, "R", "C", "", paid});
}

double dollars(long long quarters) { return static_cast<double>(quarters) / 4.0; }

void build_folder(const fs::path& dir, long n, std::vector<GenLine>& lines) {
  transactions::create_tran_table(dir);
  transactions::create_pa_table(dir);
  names::create_na_table(dir);
  {
    Table na(dir / "krevN&A.dbf", true, "Na");
    for (long i = 0; i < n; ++i) {
      names::NaRecord r;
      r.set("mcode", mcode_of(i));
      r.set("aok", "Y");
      r.set("name", "Member " + std::to_string(i));
      r.set("ccode", "AU");
      names::append_na(na, r.fitted());
    }
    for (int k = 1; k <= 3; ++k) na.open_index({dir / ("krevN&A" + std::to_string(k) + ".idx")});
    na.reindex();
    na.close();
  }
  Table tr(dir / "krevtr.dbf", true, "Tr");
  Table pa(dir / "krevpa.dbf", true, "Pa");
  for (long i = 0; i < n; ++i) {
    for (const char* cat : {"M", "A"}) {
      if (cat[0] == 'A' && i % 2 != 0) continue;
      const std::string m = mcode_of(i);
      tr.append({{"mcode", Value(m)}, {"cat", Value(cat)}, {"copies", Value(1)},
                 {"patron", Value(m)}, {"ccode", Value("AU")}, {"pcode", Value("2000")},
                 {"cen", Value("SYD")}});
      const size_t first = lines.size();
      lines_of(i, cat, lines);
      for (size_t k = first; k < lines.size(); ++k) {
        const GenLine& l = lines[k];
        pa.append({{"mcode", Value(l.mcode)}, {"cat", Value(l.cat)}, {"amt", Value(dollars(l.quarters))},
                   {"yymd", Value(l.yymd)}, {"eff", Value(l.eff)}, {"ind", Value(l.ind)},
                   {"sub", Value(l.sub)}, {"via", Value(l.mcode)}});
      }
    }
  }
  tr.open_index({dir / "krevtr.idx"});
  tr.reindex();
  pa.open_index({dir / "krevpa.idx"});
  pa.reindex();
  tr.close();
  pa.close();
}

struct RunFigures {
  double ms;
  transactions::DuesRunSummary summary;
};

RunFigures run_engine(const fs::path& dir) {
  auto t0 = std::chrono::steady_clock::now();
  Table tr(dir / "krevtr.dbf", true, "Tr");
  tr.open_index({dir / "krevtr.idx"});
  Table pa(dir / "krevpa.dbf", true, "Pa");
  pa.open_index({dir / "krevpa.idx"});
  pa.set_order(1);
  Table na(dir / "krevN&A.dbf", true, "Na");
  for (int k = 1; k <= 3; ++k) na.open_index({dir / ("krevN&A" + std::to_string(k) + ".idx")});
  na.set_order(1);
  transactions::DuesSettings s;
  s.stat_yymd = kStat;
  s.working_dmmy = "27dec26";
  RunFigures f{0, transactions::run_all_dues(tr, pa, &na, s)};
  tr.close();
  pa.close();
  na.close();
  f.ms = since(t0);
  return f;
}

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string e = err ? err : "?";
    sqlite3_free(err);
    die(std::string("sqlite: ") + e);
  }
}

struct SqlFigures {
  double read_ms = 0, update_ms = 0;
  long rows_read = 0;
};

SqlFigures run_sqlite(const fs::path& file, long n, const std::vector<GenLine>& lines) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) die("cannot open the SQLite file");
  exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  exec(db,
       "CREATE TABLE na(mcode TEXT, aok TEXT, name TEXT, ccode TEXT, stat_a TEXT, stat_m TEXT);"
       "CREATE TABLE tr(mcode TEXT, cat TEXT, patron TEXT, rate INTEGER, per INTEGER, from_yymd TEXT,"
       " pd_to_yymd TEXT, tot_due INTEGER, stat TEXT, tot_amt INTEGER);"
       "CREATE TABLE pa(mcode TEXT, cat TEXT, amt INTEGER, yymd TEXT, eff TEXT, ind TEXT, sub TEXT,"
       " via TEXT);");
  exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO na VALUES(?,'Y',?,'AU','','')", -1, &st, nullptr);
  for (long i = 0; i < n; ++i) {
    const std::string m = mcode_of(i), name = "Member " + std::to_string(i);
    sqlite3_bind_text(st, 1, m.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "INSERT INTO tr VALUES(?,?,?,0,12,'','',0,'',0)", -1, &st, nullptr);
  for (size_t k = 0; k < lines.size(); k += 2) {
    sqlite3_bind_text(st, 1, lines[k].mcode.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, lines[k].cat.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, lines[k].mcode.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "INSERT INTO pa VALUES(?,?,?,?,?,?,?,?)", -1, &st, nullptr);
  for (const GenLine& l : lines) {
    sqlite3_bind_text(st, 1, l.mcode.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, l.cat.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, l.quarters * 25);  // cents
    sqlite3_bind_text(st, 4, l.yymd.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, l.eff.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, l.ind.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 7, l.sub.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 8, l.mcode.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  exec(db, "COMMIT");
  exec(db,
       "CREATE INDEX na1 ON na(mcode, aok); CREATE INDEX tr1 ON tr(mcode, cat);"
       "CREATE INDEX pa1 ON pa(mcode, cat, yymd, eff, ind, sub, via); ANALYZE;");

  SqlFigures f;
  // Every TRAN's lines in index order, as the engine reads them.
  auto t0 = std::chrono::steady_clock::now();
  sqlite3_prepare_v2(db,
                     "SELECT tr.rowid, pa.yymd, pa.eff, pa.sub, pa.amt FROM tr JOIN pa"
                     " ON pa.mcode = tr.mcode AND pa.cat = tr.cat"
                     " ORDER BY tr.rowid, pa.mcode, pa.cat, pa.yymd, pa.eff, pa.ind, pa.sub, pa.via",
                     -1, &st, nullptr);
  long long check = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    ++f.rows_read;
    check += sqlite3_column_int64(st, 4) + sqlite3_column_bytes(st, 1);
  }
  sqlite3_finalize(st);
  f.read_ms = since(t0);
  if (check == 0) die("nothing read through SQLite");

  // What of the computation is a set query: from date, current rate and period, total paid.
  t0 = std::chrono::steady_clock::now();
  exec(db, "BEGIN");
  exec(db,
       "UPDATE tr SET"
       " from_yymd = (SELECT min(yymd) FROM pa WHERE pa.mcode = tr.mcode AND pa.cat = tr.cat),"
       " rate = coalesce((SELECT amt FROM pa WHERE pa.mcode = tr.mcode AND pa.cat = tr.cat"
       "   AND eff = '/' AND yymd <= '20240630' ORDER BY yymd DESC LIMIT 1), 0),"
       " per = coalesce((SELECT CASE upper(substr(sub, 1, 1)) WHEN 'M' THEN 1 WHEN 'Q' THEN 3"
       "   WHEN 'H' THEN 6 ELSE 12 END FROM pa WHERE pa.mcode = tr.mcode AND pa.cat = tr.cat"
       "   AND eff = '/' AND yymd <= '20240630' ORDER BY yymd DESC LIMIT 1), 12),"
       " tot_amt = coalesce((SELECT sum(amt) FROM pa WHERE pa.mcode = tr.mcode AND pa.cat = tr.cat"
       "   AND eff IN ('R', 'L') AND yymd <= '20240630'), 0);"
       "UPDATE na SET stat_m = (SELECT CASE WHEN tot_amt >= rate THEN '+0' ELSE '-0' END FROM tr"
       "   WHERE tr.mcode = na.mcode AND tr.cat = 'M');");
  exec(db, "COMMIT");
  f.update_ms = since(t0);
  sqlite3_close(db);
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  if (n <= 0 || n > 999999) die("the number of N&As is 1 .. 999999");
  const fs::path dir = fs::temp_directory_path() / ("krev_dues_bench." + std::to_string(::getpid()));
  fs::create_directories(dir);

  std::vector<GenLine> lines;
  auto t0 = std::chrono::steady_clock::now();
  build_folder(dir, n, lines);
  const long trans = static_cast<long>(lines.size() / 2);
  std::printf("folder: %ld N&As, %ld TRANs, %zu P&R lines (built in %.0f ms)\n", n, trans,
              lines.size(), since(t0));

  const RunFigures first = run_engine(dir);
  const RunFigures second = run_engine(dir);
  if (first.summary.trans != trans || second.summary.trans != trans) die("the engine missed TRANs");
  if (!first.summary.errors.empty()) die("the engine refused " + first.summary.errors.front());
  if (second.summary.changed != 0) die("the second run changed TRANs");

  const SqlFigures sql = run_sqlite(dir / "bench.sqlite", n, lines);
  if (sql.rows_read != static_cast<long>(lines.size())) die("SQLite read a different number of lines");

  std::printf("\n%-44s %10s %8s\n", "", "ms", "ratio");
  std::printf("%-44s %10.0f %8s\n", "SQLite: read every TRAN's lines in order", sql.read_ms, "1.00");
  std::printf("%-44s %10.0f %8.2f\n", "SQLite: from date, rate, total paid (UPDATE)", sql.update_ms,
              sql.update_ms / sql.read_ms);
  std::printf("%-44s %10.0f %8.2f   (%ld TRANs written)\n", "engine: first run", first.ms,
              first.ms / sql.read_ms, first.summary.changed);
  std::printf("%-44s %10.0f %8.2f   (%ld TRANs written)\n", "engine: second run (steady state)",
              second.ms, second.ms / sql.read_ms, second.summary.changed);
  std::printf("engine first run / SQLite UPDATE: %.2f; second run / SQLite UPDATE: %.2f\n",
              first.ms / sql.update_ms, second.ms / sql.update_ms);
  std::printf("goal: the whole folder recomputed in under 2000 ms: %s\n",
              second.ms < 2000 && first.ms < 2000 ? "met" : "not met");
  fs::remove_all(dir);
  return 0;
}
