// The table store against SQLite (and against shapelib's DBF writer for plain updates) on the
// same N&A rows (616-byte layout), at 100,000 rows or as many as the first argument says:
//   build/bench/krev_bench [rows]
// Steps: a scan with a typical condition, first in a fresh process with the files dropped
// from the page cache, then warm; building the three N&A indexes; 10,000 seeks by partial
// member code; 10,000 single-record updates with the three indexes kept current, made
// durable at the end; a single edit with its flush; 10,000 plain updates of a table without
// indexes (ours opened, updated and closed, which syncs it, against shapelib's writer as it is
// and followed by a sync). SQLite runs twice, with synchronous OFF and with synchronous
// NORMAL, both in WAL mode. Each step checks that both sides give the same answers before its
// figures are shown.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#ifdef KREV_BENCH_SHAPELIB
#include <shapefil.h>
#endif

#include "platform/table/table.h"

namespace fs = std::filesystem;
using namespace krev;
using namespace krev::table;

namespace {

// The probe list and the update lists take their length from here, but the step names in the
// results spell out "10,000" as text, so a change here needs those strings changed too.
constexpr int kOps = 10000;

// The N&A index keys as the names subsystem opens them.
const char* kKey1 = "mcode+aok";
// Updates of pcode move records in this order, and updates of addr2 can move them in key 3, so the
// update step changes two of the three indexes and leaves key 1 alone.
const char* kKey2 = "ccode+pcode+mcode";
// The address fields join at full width, the @ goes first, then the leading blanks. With addr4
// empty and addr3 "c/o @Smith" the part is "C/O SMITH" and 11 blanks; with addr3 empty too, 60
// blanks fall away and it starts with addr2. The SQLite form needs its %-30s padding to give the
// same 20 characters.
const char* kKey3 = "ccode+UPPER(LEFT(LTRIM(STRTRAN(addr4+addr3+addr2+addr1,\"@\",\"\")),20))+mcode";
// The same keys over SQLite's columns, which hold the values without their trailing blanks.
const char* kSqlKey3 =
    "ccode || upper(substr(ltrim(replace(printf('%-30s%-30s%-30s%-30s', addr4, addr3, addr2, addr1), "
    "'@', '')), 1, 20)) || mcode";

// The $ operator asks whether the left text occurs in the right one, which instr(...) > 0 says in
// the SQL form. The two conditions must be changed together, since the hit counts are compared.
const char* kOurFilter = "ccode = \"AU\" .and. \"E\" $ comms .and. aok = \"Y\"";
const char* kSqlFilter = "SELECT rowid FROM na WHERE ccode = 'AU' AND instr(comms, 'E') > 0 AND aok = 'Y'";

// Ends the run with status 1. As the figures are printed at the very end of main, a failure in any
// step means no table of results at all.
[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "krev_bench: %s\n", what.c_str());
  std::exit(1);
}

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The return value of f is dropped, so callers bring results out through captured references.
// Calls may be nested to time a part within a whole, as the update steps do.
template <class F>
double time_ms(F&& f) {
  auto t0 = std::chrono::steady_clock::now();
  f();
  return since(t0);
}

// Takes a copy, so the caller's list keeps its order. The list must not be empty. Five timings
// give the third smallest and 21 the eleventh; an even count would give the upper of the middle
// two.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Folds one string into a running hash that depends on order. The closing 0xFF marks where a
// string ends, so "ab" then "c" does not hash like "a" then "bc"; this lets two columns be chained
// without a separator.
uint64_t mix(uint64_t h, const std::string& s) {
  for (unsigned char c : s) { h ^= c; h *= 1099511628211ull; }
  h ^= 0xFF;
  return h * 1099511628211ull;
}

// The values are held without padding. Only the columns the bench fills are here, and addr4 stays
// empty in every generated row.
struct Row {
  std::string mcode, aok, name, addr1, addr2, addr3, addr4, ccode, pcode, comms, comm1;
};

// The widths add up to 615 bytes, and the deletion flag of a DBF record makes 616. The SQLite
// table takes its column names from the same list, so a renamed field must also be renamed in the
// SQL texts.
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

// The fixed seed and plain remainders give the same rows on every run with the same n. Each draw
// moves the generator on, so adding, removing or reordering one changes all the values after it.
std::vector<Row> make_rows(int n) {
  std::mt19937 rng(7);
  const char* surnames[] = {"Smith", "Brown", "Jones", "Wilson", "Taylor", "Nguyen", "Martin", "Lee", "Walker",
                            "Hall", "Young", "King", "Wright", "Scott", "Green", "Baker", "Adams", "Nelson"};
  const char* towns[] = {"SYDNEY NSW", "Melbourne VIC", "AUCKLAND", "London", "PERTH WA", "hobart tas", "PARIS"};
  const char* countries[] = {"AU", "AU", "AU", "NZ", "GB", "US", "FR", "DE"};
  const char kinds[] = "ANDFEPGC";
  std::vector<Row> rows;
  rows.reserve(static_cast<size_t>(n));
  std::map<std::string, int> seen;
  for (int i = 0; i < n; ++i) {
    Row r;
    std::string sur = surnames[rng() % 18];
    std::string code = sur.substr(0, 4);
    for (auto& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    code += static_cast<char>('A' + rng() % 26);
    // Counts earlier uses of the same prefix for the last character: 0 to 8 give '1' to '9', 9 to
    // 34 give 'A' to 'Z', and 35 gives 'A' again. Large tables therefore hold duplicate member
    // codes, and the order checks depend on both sides breaking such ties by record number.
    int k = seen[code]++;
    code += static_cast<char>(k < 9 ? '1' + k : 'A' + (k - 9) % 26);
    r.mcode = code;
    r.aok = (rng() % 10) ? "Y" : "N";
    r.name = sur + " " + std::to_string(i);
    r.addr1 = std::to_string(rng() % 300) + " High Street";
    r.addr2 = towns[rng() % 7];
    if (rng() % 5 == 0) r.addr3 = "c/o @" + sur;  // the @ of a care-of line, which key 3 drops
    r.ccode = countries[rng() % 8];
    r.pcode = std::to_string(1000 + rng() % 9000);
    // One to four letters, repeats allowed, so the text fits the 7 bytes of COMMS and is never
    // empty; comm1 below takes its first character.
    int lines = 1 + static_cast<int>(rng() % 4);
    for (int j = 0; j < lines; ++j) r.comms += kinds[rng() % 8];
    r.comm1 = std::string(1, r.comms[0]) + "02 9999 " + std::to_string(rng() % 10000);
    rows.push_back(r);
  }
  return rows;
}

// Drops a file's pages from the page cache (they are written back first).
void evict(const fs::path& p) {
  // Read access is enough for both the sync and the advice. The sync has to come first because the
  // kernel does not drop pages that are still dirty.
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  // A file that is not there is passed over quietly, which the call for SQLite's "-wal" file
  // counts on.
  if (fd < 0) return;
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

// The caller closes the handle. The synchronous setting belongs to the connection and not to the
// file, so it has to be given at every open, while WAL mode stays with the database.
sqlite3* open_sqlite(const fs::path& p, bool normal) {
  sqlite3* db = nullptr;
  if (sqlite3_open(p.c_str(), &db) != SQLITE_OK) die("cannot open " + p.string());
  const std::string pragmas = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=") + (normal ? "NORMAL" : "OFF");
  sqlite3_exec(db, pragmas.c_str(), nullptr, nullptr, nullptr);
  return db;
}

// Takes several statements separated by semicolons, as the index build does. The error text is not
// released because die does not return.
void exec(sqlite3* db, const std::string& sql) {
  char* err = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) die(sql + ": " + (err ? err : "?"));
}

// The scans as one process runs them: "hits ms".
long scan_ours(const fs::path& dbf) {
  Table t(dbf, false, "Na");
  t.set_filter(kOurFilter);
  long n = 0;
  for (t.go_top(); !t.eof(); t.skip()) ++n;
  return n;
}

// Steps through the hits without reading a column, to match the other scan, which only counts
// records.
long scan_sqlite(sqlite3* db) {
  sqlite3_stmt* s;
  sqlite3_prepare_v2(db, kSqlFilter, -1, &s, nullptr);
  long n = 0;
  while (sqlite3_step(s) == SQLITE_ROW) ++n;
  sqlite3_finalize(s);
  return n;
}

// Runs this program again as "--cold WHAT PATH" and reads what it prints.
std::pair<long, double> cold_scan(const std::string& what, const fs::path& path) {
  // The pipe carries the child's standard output back. The child starts the same binary through
  // /proc/self/exe, so the working directory and the way the bench was started do not matter.
  int fds[2];
  if (::pipe(fds) != 0) die("pipe");
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 1);
    ::close(fds[0]);
    ::close(fds[1]);
    ::execl("/proc/self/exe", "krev_bench", "--cold", what.c_str(), path.c_str(), static_cast<char*>(nullptr));
    // Reached only when the exec fails. _Exit skips the exit handlers, so text still buffered from
    // the parent is not printed a second time; the parent then reads no figures and stops with
    // "cold scan ... failed".
    std::_Exit(127);
  }
  ::close(fds[1]);
  // The parent has closed its own write end by now; otherwise the read loop would never see the
  // end of the pipe. Reading to the end before waitpid also means the child cannot hang on a full
  // pipe.
  std::string out;
  char buf[256];
  for (ssize_t k; (k = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(k));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  long hits = -1;
  double ms = 0;
  if (std::sscanf(out.c_str(), "%ld %lf", &hits, &ms) != 2) die("cold scan " + what + " failed");
  return {hits, ms};
}

// Eviction stays outside the timing, while opening and closing are inside it on both sides. The
// line printed must keep the "hits ms" form that cold_scan parses.
int cold_main(const std::string& what, const fs::path& path) {
  long hits = 0;
  double ms = 0;
  if (what == "ours") {
    evict(path);
    ms = time_ms([&] { hits = scan_ours(path); });
  } else {
    evict(path);
    evict(fs::path(path.string() + "-wal"));
    ms = time_ms([&] {
      sqlite3* db = open_sqlite(path, false);
      hits = scan_sqlite(db);
      sqlite3_close(db);
    });
  }
  std::printf("%ld %.3f\n", hits, ms);
  return 0;
}

// One line of the final table. The text in against also picks how it is printed: "5 ms" marks a
// step with a fixed limit and nothing to compare, and "shapelib" means that off and normal both
// hold shapelib's time.
struct Result {
  std::string step;
  double ours = 0, off = 0, normal = 0;  // ms; off / normal: SQLite with synchronous OFF / NORMAL
  double goal = 0;                       // the ratio ours / other to stay under
  std::string against = "sqlite";
};

std::vector<Result> g_results;

void check(bool ok, const std::string& what) {
  if (!ok) die("answers differ: " + what);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the row count is read, since the child is started with these arguments and
  // would otherwise take "--cold" for a number.
  if (argc == 4 && std::string(argv[1]) == "--cold") return cold_main(argv[2], argv[3]);
  const int rows_n = argc > 1 ? std::atoi(argv[1]) : 100000;
  // atoi gives 0 for text that is no number, so such an argument is refused here as well.
  if (rows_n < 1000) die("give at least 1000 rows");

  const fs::path dir = fs::temp_directory_path() / ("krev-bench-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Declared ahead of the tables, so at the end of main it is destroyed after them. The error_code
  // form of remove_all keeps a failed removal from throwing out of the destructor.
  struct Cleanup {
    fs::path d;
    ~Cleanup() { std::error_code ec; fs::remove_all(d, ec); }
  } cleanup{dir};

  std::printf("%d rows in %s\n", rows_n, dir.c_str());
  const std::vector<Row> rows = make_rows(rows_n);
  const fs::path dbf = dir / "krevN&A.dbf";
  const fs::path plain_ours = dir / "plain_ours.dbf", plain_shp = dir / "plain_shp.dbf";
  const fs::path sql_off = dir / "na_off.sqlite", sql_normal = dir / "na_normal.sqlite";

  auto setup_ms = time_ms([&] {
    DbfFile::create(dbf, na_fields());
    Table w(dbf, true, "Na");
    for (const auto& r : rows)
      w.append({{"mcode", Value(r.mcode)}, {"aok", Value(r.aok)}, {"name", Value(r.name)},
                {"addr1", Value(r.addr1)}, {"addr2", Value(r.addr2)}, {"addr3", Value(r.addr3)},
                {"ccode", Value(r.ccode)}, {"pcode", Value(r.pcode)}, {"comms", Value(r.comms)},
                {"comm1", Value(r.comm1)}});
    // Closed before the copies below are made, so that they hold every row. They are taken before
    // any update and serve the last step, which needs two equal starting files.
    w.close();
    fs::copy_file(dbf, plain_ours);
    fs::copy_file(dbf, plain_shp);
    for (const fs::path& p : {sql_off, sql_normal}) {
      // Both databases are loaded with synchronous OFF, as set-up is not a compared step; the
      // settings differ only once they are reopened for the measurements.
      sqlite3* db = open_sqlite(p, false);
      std::string cols;
      for (const auto& f : na_fields()) cols += (cols.empty() ? "" : ", ") + f.name + " TEXT";
      exec(db, "CREATE TABLE na (" + cols + ")");
      exec(db, "BEGIN");
      sqlite3_stmt* ins;
      sqlite3_prepare_v2(db,
                         "INSERT INTO na (mcode, aok, name, addr1, addr2, addr3, addr4, ccode, pcode, comms, comm1) "
                         "VALUES (?,?,?,?,?,?,'',?,?,?,?)",
                         -1, &ins, nullptr);
      // Inserting into an empty table numbers the rows from 1 in this order, so a rowid equals the
      // record number on our side. Every check that compares record numbers rests on this.
      for (const auto& r : rows) {
        int k = 1;
        for (const std::string* s : {&r.mcode, &r.aok, &r.name, &r.addr1, &r.addr2, &r.addr3, &r.ccode, &r.pcode,
                                     &r.comms, &r.comm1})
          sqlite3_bind_text(ins, k++, s->c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(ins);
        sqlite3_reset(ins);
      }
      sqlite3_finalize(ins);
      exec(db, "COMMIT");
      // Moves the log's content into the main file and empties the log, so the cold scan reads the
      // data from the database file itself.
      exec(db, "PRAGMA wal_checkpoint(TRUNCATE)");
      sqlite3_close(db);
    }
  });
  std::printf("set-up %.0f ms\n", setup_ms);

  // Scan: first in a fresh process, then warm in this one.
  {
    auto [hits, ms] = cold_scan("ours", dbf);
    auto [hits_s, ms_s] = cold_scan("sqlite", sql_off);
    check(hits == hits_s, "cold scan hits " + std::to_string(hits) + " / " + std::to_string(hits_s));
    // SQLite's synchronous setting plays no part in a read; the one figure stands for both.
    g_results.push_back({"scan, fresh process", ms, ms_s, ms_s, 0.5});
    std::printf("scan hits %ld\n", hits);
  }
  sqlite3* off = open_sqlite(sql_off, false);
  sqlite3* normal = open_sqlite(sql_normal, true);
  {
    // Unlike the cold scan, the open is left out of the timing here; only the filter and the walk
    // are counted.
    Table t(dbf, true, "Na");
    std::vector<double> a, b;
    long ha = 0, hb = 0;
    for (int i = 0; i < 5; ++i) {
      a.push_back(time_ms([&] {
        t.set_filter(kOurFilter);
        ha = 0;
        for (t.go_top(); !t.eof(); t.skip()) ++ha;
        t.set_filter("");
      }));
      b.push_back(time_ms([&] { hb = scan_sqlite(off); }));
    }
    check(ha == hb, "warm scan hits");
    g_results.push_back({"scan, warm", median(a), median(b), median(b), 0.5});
  }

  // Building the three indexes.
  auto t = std::make_unique<Table>(dbf, true, "Na");
  {
    // The order of these calls gives the numbers used with set_order later: 1 for member codes, 2
    // for country and postcode, 3 for the address key. This table then stays open with its indexes
    // through the single edits.
    double ours = time_ms([&] {
      t->index_on(kKey1, dir / "krevN&A1.idx");
      t->index_on(kKey2, dir / "krevN&A2.idx");
      t->index_on(kKey3, dir / "krevN&A3.idx");
    });
    auto build = [&](sqlite3* db) {
      return time_ms([&] {
        exec(db,
             "CREATE INDEX na1 ON na (mcode, aok);"
             "CREATE INDEX na2 ON na (ccode, pcode, mcode);"
             "CREATE INDEX na3 ON na (" +
                 std::string(kSqlKey3) + ");");
      });
    };
    double a = build(off), b = build(normal);
    // The first records in the order of key 3 are the same on both sides.
    t->set_order(3);
    std::vector<long> ours_first;
    for (t->go_top(); !t->eof() && ours_first.size() < 2000; t->skip()) ours_first.push_back(t->recno());
    sqlite3_stmt* s;
    // INDEXED BY makes the statement fail to prepare if na3 cannot be used, so the rows really
    // come from that index. The ORDER BY must repeat the indexed expression. Equal keys come in
    // rowid order, as index entries end with the rowid.
    sqlite3_prepare_v2(off, ("SELECT rowid FROM na INDEXED BY na3 ORDER BY " + std::string(kSqlKey3) + " LIMIT 2000").c_str(),
                       -1, &s, nullptr);
    std::vector<long> sql_first;
    while (sqlite3_step(s) == SQLITE_ROW) sql_first.push_back(static_cast<long>(sqlite3_column_int64(s, 0)));
    sqlite3_finalize(s);
    check(ours_first == sql_first, "order of key 3");
    g_results.push_back({"build three indexes", ours, a, b, 0.75});
  }

  // Seeks by partial member code, some of them for codes that are not there.
  {
    std::mt19937 rng(11);
    // Every tenth probe starts with QQ, which no surname gives, so it must miss. The others are
    // the first 4 or 5 characters of an existing code: "SMITA1" gives "SMIT" or "SMITA".
    std::vector<std::string> probes;
    for (int i = 0; i < kOps; ++i)
      probes.push_back(i % 10 == 9 ? "QQ" + std::to_string(i % 97)
                                   : rows[rng() % rows.size()].mcode.substr(0, 4 + rng() % 2));
    t->set_order(1);
    long found = 0, recs = 0;
    // Three timed passes, of which only the first counts hits. The sum of record numbers shows
    // that both sides landed on the same records, which the number of hits alone would not.
    double ours = median({time_ms([&] {
                            found = recs = 0;
                            for (const auto& p : probes)
                              if (t->seek(Value(p))) { ++found; recs += t->recno(); }
                          }),
                          time_ms([&] {
                            for (const auto& p : probes) t->seek(Value(p));
                          }),
                          time_ms([&] {
                            for (const auto& p : probes) t->seek(Value(p));
                          })});
    // Takes the first code not below the probe and then tests whether it starts with it. "QQ9"
    // lands on a later code, such as one beginning with SCOT, and counts as a miss. Sorting by aok
    // and rowid as well picks the same record among duplicates as key 1 does.
    auto seek = [&](sqlite3* db, long& f, long& r) {
      sqlite3_stmt* s;
      sqlite3_prepare_v2(db, "SELECT rowid, mcode FROM na WHERE mcode >= ?1 ORDER BY mcode, aok, rowid LIMIT 1", -1, &s,
                         nullptr);
      f = r = 0;
      for (const auto& p : probes) {
        sqlite3_bind_text(s, 1, p.c_str(), -1, SQLITE_STATIC);
        if (sqlite3_step(s) == SQLITE_ROW) {
          const char* m = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
          if (std::string(m).rfind(p, 0) == 0) { ++f; r += static_cast<long>(sqlite3_column_int64(s, 0)); }
        }
        sqlite3_reset(s);
      }
      sqlite3_finalize(s);
    };
    long fa, ra, fb, rb;
    std::vector<double> va, vb;
    for (int i = 0; i < 3; ++i) {
      va.push_back(time_ms([&] { seek(off, fa, ra); }));
      vb.push_back(time_ms([&] { seek(normal, fb, rb); }));
    }
    check(found == fa && recs == ra && found == fb && recs == rb, "seeks");
    std::printf("seeks found %ld of %d\n", found, kOps);
    g_results.push_back({"10,000 partial-key seeks", ours, median(va), median(vb), 0.25});
  }

  // Single-record updates with the three indexes kept current; ours made durable at the end,
  // each of SQLite's its own transaction.
  auto updates = [&](uint32_t seed) {
    // The same seed gives every side the same edits. Record numbers run from 1 to the row count
    // and may repeat; the last edit of a record wins, so the list must be applied in order.
    std::mt19937 rng(seed);
    std::vector<std::tuple<long, std::string, std::string>> u;
    for (int i = 0; i < kOps; ++i) {
      long r = 1 + static_cast<long>(rng() % rows.size());
      std::string pc = std::to_string(1000 + rng() % 9000);
      std::string town = "Town " + std::to_string(rng() % 500);
      u.emplace_back(r, pc, town);
    }
    return u;
  };
  {
    const auto u = updates(5);
    double loop = 0, fl = 0;
    double ours = time_ms([&] {
      loop = time_ms([&] {
        for (const auto& [r, pc, town] : u) {
          t->go_to(static_cast<uint32_t>(r));
          t->replace({{"pcode", Value(pc)}, {"addr2", Value(town)}});
        }
      });
      // Timed separately for the printed detail, but still inside the total that is compared.
      fl = time_ms([&] { t->flush(); });
    });
    std::printf("updates with indexes: edits %.1f ms, flush %.1f ms\n", loop, fl);
    auto run = [&](sqlite3* db) {
      return time_ms([&] {
        sqlite3_stmt* s;
        sqlite3_prepare_v2(db, "UPDATE na SET pcode = ?1, addr2 = ?2 WHERE rowid = ?3", -1, &s, nullptr);
        for (const auto& [r, pc, town] : u) {
          sqlite3_bind_text(s, 1, pc.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_text(s, 2, town.c_str(), -1, SQLITE_TRANSIENT);
          sqlite3_bind_int64(s, 3, r);
          sqlite3_step(s);
          sqlite3_reset(s);
        }
        sqlite3_finalize(s);
      });
    };
    double a = run(off), b = run(normal);
    // The rows and the order of key 2 (which the updates move) are the same on both sides.
    uint64_t ho = 1469598103934665603ull, hs = ho, hn = ho;
    t->set_order(0);
    for (t->go_top(); !t->eof(); t->skip()) ho = mix(mix(ho, rtrim(t->get("pcode").text())), rtrim(t->get("addr2").text()));
    for (auto [db, h] : {std::pair{off, &hs}, std::pair{normal, &hn}}) {
      sqlite3_stmt* s;
      sqlite3_prepare_v2(db, "SELECT pcode, addr2 FROM na ORDER BY rowid", -1, &s, nullptr);
      while (sqlite3_step(s) == SQLITE_ROW)
        *h = mix(mix(*h, reinterpret_cast<const char*>(sqlite3_column_text(s, 0))),
                 reinterpret_cast<const char*>(sqlite3_column_text(s, 1)));
      sqlite3_finalize(s);
    }
    check(ho == hs && ho == hn, "updated rows");
    t->set_order(2);
    std::vector<long> ours_first;
    for (t->go_top(); !t->eof() && ours_first.size() < 2000; t->skip()) ours_first.push_back(t->recno());
    sqlite3_stmt* s;
    sqlite3_prepare_v2(off, "SELECT rowid FROM na INDEXED BY na2 ORDER BY ccode, pcode, mcode, rowid LIMIT 2000", -1, &s,
                       nullptr);
    std::vector<long> sql_first;
    while (sqlite3_step(s) == SQLITE_ROW) sql_first.push_back(static_cast<long>(sqlite3_column_int64(s, 0)));
    sqlite3_finalize(s);
    check(ours_first == sql_first, "order of key 2 after the updates");
    g_results.push_back({"10,000 updates, 3 indexes", ours, a, b, 0.5});
  }

  // One edit and its flush, the indexes open.
  {
    std::mt19937 rng(9);
    std::vector<double> v;
    for (int i = 0; i < 21; ++i)
      v.push_back(time_ms([&] {
        t->go_to(1 + static_cast<uint32_t>(rng() % rows.size()));
        t->replace("pcode", Value(std::to_string(1000 + rng() % 9000)));
        t->flush();
      }));
    // The median of 21 edits, each with its own flush. The "5 ms" text makes the printing below
    // test against that limit and leave out the ratios.
    Result r{"one edit and its flush", median(v), 0, 0, 0, "5 ms"};
    g_results.push_back(r);
  }
  t->close();
  t.reset();
  // Closing the last connection to a WAL database brings the log into the main file, so the size
  // printed later covers the updates.
  sqlite3_close(off);
  sqlite3_close(normal);

  // Plain updates of a table without indexes: ours against shapelib's DBF writer, each on its
  // own copy of the same table, in rounds (the median counts); the two files must come out the
  // same record for record.
  {
    // vo holds our whole rounds, vl the edits alone and vc the close alone; vs holds shapelib's
    // rounds and vss the same with a sync added.
    std::vector<double> vo, vs, vss, vl, vc;
    for (uint32_t round = 0; round < 5; ++round) {
      // Each round has its own edits, applied to both files, so the changes of all five rounds
      // pile up equally and one comparison at the end is enough.
      const auto u = updates(60 + round);
      double loop = 0;
      vo.push_back(time_ms([&] {
        Table p(plain_ours, true, "Na");
        loop = time_ms([&] {
          for (const auto& [r, pc, town] : u) {
            p.go_to(static_cast<uint32_t>(r));
            p.replace({{"pcode", Value(pc)}, {"addr2", Value(town)}});
          }
        });
        vc.push_back(time_ms([&] { p.close(); }));
      }));
      vl.push_back(loop);
#ifdef KREV_BENCH_SHAPELIB
      vs.push_back(time_ms([&] {
        DBFHandle h = DBFOpen(plain_shp.c_str(), "rb+");
        if (!h) die("shapelib cannot open the table");
        // shapelib counts records from 0 and ours from 1, hence the r - 1 in the writes below:
        // record 1 is its row 0.
        const int fp = DBFGetFieldIndex(h, "PCODE"), fa = DBFGetFieldIndex(h, "ADDR2");
        for (const auto& [r, pc, town] : u) {
          DBFWriteStringAttribute(h, static_cast<int>(r - 1), fp, pc.c_str());
          DBFWriteStringAttribute(h, static_cast<int>(r - 1), fa, town.c_str());
        }
        DBFClose(h);
      }));
      // The same made durable, as ours is at its close.
      vss.push_back(vs.back() + time_ms([&] {
        // A sync through a new descriptor still reaches what shapelib wrote, because dirty pages
        // belong to the file and not to the descriptor that wrote them.
        int fd = ::open(plain_shp.c_str(), O_RDONLY | O_CLOEXEC);
        ::fdatasync(fd);
        ::close(fd);
      }));
#endif
    }
    std::printf("plain updates, ours: edits %.1f ms, close with its sync %.1f ms (medians)\n", median(vl), median(vc));
#ifdef KREV_BENCH_SHAPELIB
    DbfFile a(plain_ours, false), b(plain_shp, false);
    check(a.reccount() == b.reccount(), "record counts after plain updates");
    for (uint32_t r = 1; r <= a.reccount(); ++r) check(a.view(r) == b.view(r), "record " + std::to_string(r));
    g_results.push_back({"10,000 plain updates", median(vo), median(vs), median(vs), 1.0, "shapelib"});
    g_results.push_back({"  the same, shapelib synced", median(vo), median(vss), median(vss), 1.0, "shapelib"});
#endif
  }
  // The table's figure has no index files in it, while the SQLite file holds its three indexes as
  // well.
  std::printf("file sizes: table %.1f MB, SQLite %.1f MB\n", double(fs::file_size(plain_ours)) / 1e6,
              double(fs::file_size(sql_off)) / 1e6);
  std::printf("\n%-28s %10s %12s %7s %12s %7s %6s %s\n", "step", "ours ms", "other ms", "ratio", "sql NORMAL",
              "ratio", "goal", "met");
  for (const auto& r : g_results) {
    if (r.against == "5 ms") {
      std::printf("%-28s %10.2f %12s %7s %12s %7s %6s %s\n", r.step.c_str(), r.ours, "-", "-", "-", "-", "<=5ms",
                  r.ours <= 5 ? "yes" : "no");
      continue;
    }
    // A time of zero gives the ratio 0 instead of a division by zero.
    const double ra = r.off > 0 ? r.ours / r.off : 0, rb = r.normal > 0 ? r.ours / r.normal : 0;
    const bool shp = r.against == "shapelib";
    // "one" means that the goal is met against just one of the two settings: 40 ms against 100 and
    // 60 with a goal of 0.5 gives 0.40 and 0.67. Ratios cut from text are not rounded, so 0.667
    // shows as 0.66.
    std::printf("%-28s %10.1f %12.1f %7.2f %12s %7s %6.2f %s\n", r.step.c_str(), r.ours, r.off, ra,
                shp ? "(shapelib)" : std::to_string(r.normal).substr(0, std::to_string(r.normal).find('.') + 2).c_str(),
                shp ? "" : std::to_string(rb).substr(0, 4).c_str(), r.goal,
                shp ? (ra <= r.goal ? "yes" : "no")
                    : (ra <= r.goal && rb <= r.goal ? "yes" : ra <= r.goal || rb <= r.goal ? "one" : "no"));
  }
  // A missed goal shows only in the last column; the exit status is still 0.
  return 0;
}
