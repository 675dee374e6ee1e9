// Member statistics over a generated data folder, against SQLite on the same rows:
//   build/bench/krev_stats_bench [n&as]
// The folder holds the TRANs of N members (100,000 unless told; 1.5 N TRANs: every member one of
// category M, every second one of category A as well) as the extract of all TRANs, and 2 to 3
// P&R lines per TRAN (a rate line, a payment, for some a later rate line of 0.00 or a struck-out
// one). TRANs lie in four countries and up to six states each, with statuses from 9 months
// behind to 9 ahead; every twentieth TRAN has the rate 0 and counts nowhere.
//
// What is timed is the count of krevsts1: reading the extract in stored order, each paying
// TRAN's rate as at the comparison date from its live P&R lines, the buckets by country and
// state with the country and grand totals. SQLite gets the same rows, with the index of krevpa
// on its P&R lines, and runs the same grouping as one query:
//   SELECT ccode, state, <the five counts> FROM tr WHERE rate > 0 GROUP BY ccode, state
// where "new" is a correlated subquery for the last live rate line on or before the date. Both
// run five times; the best time is reported and the two results are compared row by row.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/table/table.h"
#include "reports/member_stats.h"
#include "transactions/records.h"
#include "transactions/tran_table.h"

namespace fs = std::filesystem;
using namespace krev;
using krev::table::Table;

namespace {

constexpr const char* kStat = "20240630";
constexpr int kRuns = 5;

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "krev_stats_bench: %s\n", what.c_str());
  std::exit(1);
}

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

std::string mcode_of(long i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "B%05ld", i % 100000);
  std::string s = buf;
  s[0] = static_cast<char>('A' + (i / 100000) % 26);
  return s;
}

struct GenTran {
  std::string mcode, cat, ccode, state, stat;
  long rate_cents;
};
struct GenLine {
  std::string mcode, cat, yymd, eff, ind, sub;
  long cents;
  bool struck;
};

void generate(long n, std::vector<GenTran>& trans, std::vector<GenLine>& lines) {
  static const char* const kCountries[] = {"AU", "US", "NZ", "ZZ"};
  static const char* const kStates[4][6] = {{"VIC", "NSW", "QLD", "SA", "WA", "TAS"},
                                            {"CA", "NY", "TX", "WA", "OR", "MA"},
                                            {"", "", "", "", "", ""},
                                            {"X", "Y", "", "", "", ""}};
  long k = 0;
  for (long i = 0; i < n; ++i) {
    for (const char* cat : {"M", "A"}) {
      if (cat[0] == 'A' && i % 2 != 0) continue;
      ++k;
      const int c = static_cast<int>((i * 7) % 10 < 6 ? 0 : (i * 7) % 10 < 8 ? 1 : (i * 7) % 10 < 9 ? 2 : 3);
      const std::string state = kStates[c][(i / 3) % 6];
      const long behind = static_cast<long>((i * 31 + k) % 19) - 9;  // -9 .. +9
      std::string stat = behind == 0 ? "+0" : (behind > 0 ? "+" : "-") + std::to_string(std::labs(behind));
      if (k % 97 == 0) stat = "  ";
      const long rate = k % 20 == 0 ? 0 : 3000 + (i % 40) * 100;
      const std::string m = mcode_of(i);
      trans.push_back({m, cat, kCountries[c], state, stat, rate});
      char rate_date[16], pay_date[16];
      // Some rate lines begin after the comparison date: those members are new.
      const bool fresh = k % 13 == 0;
      std::snprintf(rate_date, sizeof rate_date, "%s%02d%02d", fresh ? "2024" : "2022",
                    fresh ? 6 : static_cast<int>(k % 12) + 1, static_cast<int>(k % 28) + 1);
      std::snprintf(pay_date, sizeof pay_date, "2023%02d%02d", static_cast<int>(i % 12) + 1,
                    static_cast<int>(i % 28) + 1);
      lines.push_back({m, cat, rate_date, "/", "/", "Year", rate, false});
      lines.push_back({m, cat, pay_date, "R", "C", "", rate, false});
      if (k % 17 == 0) lines.push_back({m, cat, "20231101", "/", "/", "Year", 0, k % 34 == 0});
    }
  }
}

void build_folder(const fs::path& dir, const std::vector<GenTran>& trans, const std::vector<GenLine>& lines) {
  transactions::create_tran_table(dir);
  transactions::create_pa_table(dir);
  {
    Table tr(dir / "krevtr.dbf", true, "Tr");
    for (const GenTran& t : trans)
      tr.append({{"mcode", Value(t.mcode)}, {"cat", Value(t.cat)}, {"ccode", Value(t.ccode)},
                 {"state", Value(t.state)}, {"stat", Value(t.stat)},
                 {"rate", Value(static_cast<double>(t.rate_cents) / 100.0)}, {"per", Value(12)},
                 {"patron", Value(t.mcode)}});
    tr.close();
    fs::rename(dir / "krevtr.dbf", dir / "krevtrx.dbf");  // the extract of all TRANs
  }
  Table pa(dir / "krevpa.dbf", true, "Pa");
  for (const GenLine& l : lines) {
    pa.append({{"mcode", Value(l.mcode)}, {"cat", Value(l.cat)}, {"amt", Value(static_cast<double>(l.cents) / 100.0)},
               {"yymd", Value(l.yymd)}, {"eff", Value(l.eff)}, {"ind", Value(l.ind)}, {"sub", Value(l.sub)},
               {"via", Value(l.mcode)}});
    if (l.struck) pa.delete_record();
  }
  pa.open_index({dir / "krevpa.idx"});
  pa.reindex();
  pa.close();
}

using Line = std::array<long, 5>;  // current, 1m, 2-4m, 5-9m, new
using Lines = std::vector<std::pair<std::string, Line>>;

Lines run_krev(const fs::path& dir, const std::string& comparison, double& ms) {
  Lines out;
  ms = 1e300;
  for (int r = 0; r < kRuns; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    Table trx(dir / "krevtrx.dbf", false, "TRX");
    Table pa(dir / "krevpa.dbf", false, "Pa");
    pa.open_index({dir / "krevpa.idx"});
    pa.set_order(1);
    const std::vector<reports::StatRow> rows = reports::member_stat_rows(reports::member_stat_inputs(trx, pa, comparison));
    ms = std::min(ms, since(t0));
    out.clear();
    for (const reports::StatRow& row : rows) {
      if (row.kind != reports::StatRow::line) continue;
      const reports::StatCounts& c = row.counts;
      out.push_back({row.ccode + "/" + row.state, {c.current, c.od_1m, c.od_2_4m, c.od_5_9m, c.fresh}});
    }
  }
  return out;
}

void exec(sqlite3* db, const char* sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
    std::string e = err ? err : "?";
    sqlite3_free(err);
    die("sqlite: " + e);
  }
}

std::string pad(const std::string& s, size_t n) { return s.size() >= n ? s.substr(0, n) : s + std::string(n - s.size(), ' '); }

Lines run_sqlite(const fs::path& file, const std::vector<GenTran>& trans, const std::vector<GenLine>& lines,
                 const std::string& comparison, double& ms) {
  sqlite3* db = nullptr;
  if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) die("cannot open the SQLite file");
  exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;");
  exec(db,
       "CREATE TABLE tr(mcode TEXT, cat TEXT, ccode TEXT, state TEXT, stat TEXT, rate INTEGER);"
       "CREATE TABLE pa(mcode TEXT, cat TEXT, amt INTEGER, yymd TEXT, eff TEXT, ind TEXT, sub TEXT, via TEXT,"
       " deleted INTEGER);");
  exec(db, "BEGIN");
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "INSERT INTO tr VALUES(?,?,?,?,?,?)", -1, &st, nullptr);
  for (const GenTran& t : trans) {
    // As the table holds them: fixed widths, padded with blanks.
    const std::string v[] = {pad(t.mcode, 6), t.cat, pad(t.ccode, 2), pad(t.state, 3), pad(t.stat, 2)};
    for (int i = 0; i < 5; ++i) sqlite3_bind_text(st, i + 1, v[i].c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 6, t.rate_cents);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_prepare_v2(db, "INSERT INTO pa VALUES(?,?,?,?,?,?,?,?,?)", -1, &st, nullptr);
  for (const GenLine& l : lines) {
    const std::string m = pad(l.mcode, 6);
    sqlite3_bind_text(st, 1, m.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, l.cat.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, l.cents);
    sqlite3_bind_text(st, 4, l.yymd.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, l.eff.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, l.ind.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 7, l.sub.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 8, m.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 9, l.struck ? 1 : 0);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  exec(db, "COMMIT");
  exec(db, "CREATE INDEX pa1 ON pa(mcode, cat, yymd, eff, ind, sub, via); ANALYZE;");

  const char* sql =
      "SELECT ccode, state,"
      " sum(substr(stat, 1, 1) = '+' AND substr(stat, 2, 1) BETWEEN '0' AND '9'),"
      " sum(stat = '-1'), sum(stat IN ('-2', '-3', '-4')), sum(stat IN ('-5', '-6', '-7', '-8', '-9')),"
      " sum(coalesce((SELECT amt FROM pa WHERE pa.mcode = tr.mcode AND pa.cat = tr.cat AND pa.eff = '/'"
      "   AND pa.yymd <= ?1 AND pa.deleted = 0"
      "   ORDER BY pa.yymd DESC, pa.eff DESC, pa.ind DESC, pa.sub DESC, pa.via DESC LIMIT 1), 0) = 0)"
      " FROM tr WHERE rate > 0 GROUP BY ccode, state ORDER BY ccode, state";
  Lines out;
  ms = 1e300;
  for (int r = 0; r < kRuns; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) die(sqlite3_errmsg(db));
    sqlite3_bind_text(st, 1, comparison.c_str(), -1, SQLITE_TRANSIENT);
    out.clear();
    while (sqlite3_step(st) == SQLITE_ROW) {
      const std::string key = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "/" +
                              reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
      out.push_back({key, {sqlite3_column_int64(st, 2), sqlite3_column_int64(st, 3), sqlite3_column_int64(st, 4),
                           sqlite3_column_int64(st, 5), sqlite3_column_int64(st, 6)}});
    }
    sqlite3_finalize(st);
    ms = std::min(ms, since(t0));
  }
  sqlite3_close(db);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  if (n <= 0 || n > 999999) die("the number of members is 1 .. 999999");
  const fs::path dir = fs::temp_directory_path() / ("krev_stats_bench." + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<GenTran> trans;
  std::vector<GenLine> lines;
  auto t0 = std::chrono::steady_clock::now();
  generate(n, trans, lines);
  build_folder(dir, trans, lines);
  std::printf("folder: %ld members, %zu TRANs in the extract, %zu P&R lines (built in %.0f ms)\n", n, trans.size(),
              lines.size(), since(t0));

  const std::string comparison = reports::comparison_date(kStat);
  double krev_ms = 0, sql_ms = 0;
  const Lines ours = run_krev(dir, comparison, krev_ms);
  const Lines theirs = run_sqlite(dir / "bench.sqlite", trans, lines, comparison, sql_ms);
  if (ours != theirs) {
    std::fprintf(stderr, "%zu lines against %zu\n", ours.size(), theirs.size());
    for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
      if (ours[i] != theirs[i])
        std::fprintf(stderr, "first difference: [%s] against [%s]\n", ours[i].first.c_str(), theirs[i].first.c_str());
    die("the two counts differ");
  }
  long counted = 0;
  for (const auto& [key, c] : ours) counted += c[0] + c[1] + c[2] + c[3];
  std::printf("%zu country-and-state lines, %ld members in buckets, the same in both\n\n", ours.size(), counted);
  std::printf("%-52s %10s %8s\n", "", "ms", "ratio");
  std::printf("%-52s %10.1f %8s\n", "SQLite: GROUP BY ccode, state with the rate subquery", sql_ms, "1.00");
  std::printf("%-52s %10.1f %8.2f\n", "krevsts1's count (extract and P&R lines read)", krev_ms, krev_ms / sql_ms);
  std::printf("goal: no slower than SQLite: %s\n", krev_ms <= sql_ms ? "met" : "not met");
  fs::remove_all(dir);
  return 0;
}
