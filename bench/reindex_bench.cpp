// Reindex and check over a generated data folder, step by step:
//   build/bench/krev_reindex_bench [n&as]
// The folder holds N N&As (100,000 unless told; every tenth with an alias, every fiftieth
// deleted, a few with a blank or odd member code), 1.5 N TRANs (every member one of category M,
// every second one of category A; a few TRANs of members that are missing), 3 N P&R lines (a
// rate line and a payment per TRAN) and 2 N notes. The run is the whole of krevfx1 on the
// in-memory screen, with the home folder's shared tables of a fresh installation; the time of
// each step is printed, then the whole. The goal is the whole run in under 5 seconds. Then the
// N&A editor's save of one member is timed, with a changed name and with a changed member code.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "names/na_record.h"
#include "names/na_save.h"
#include "names/na_table.h"
#include "output/catalogue.h"
#include "platform/screen/memory_backend.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/value/date_forms.h"
#include "query/condition.h"
#include "reference/krevfx1_reindex.h"
#include "reference/reference_tables.h"
#include "transactions/tran_table.h"
#include "ui/app.h"
#include "ui/tables.h"

namespace fs = std::filesystem;
using namespace krev;
using krev::table::Table;

namespace {

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "krev_reindex_bench: %s\n", what.c_str());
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

void build_folder(const fs::path& dir, long n) {
  transactions::create_tran_table(dir);
  transactions::create_pa_table(dir);
  names::create_na_table(dir);
  table::DbfFile::create(dir / "krevnt.dbf", query::table_structure(query::TableKind::notes));
  {
    Table na(dir / "krevN&A.dbf", true, "Na");
    for (long i = 0; i < n; ++i) {
      names::NaRecord r;
      std::string code = mcode_of(i);
      if (i % 5000 == 17) code = "AB " + code.substr(3);  // a blank in the code: removed
      r.set("mcode", code);
      r.set("aok", i % 50 == 3 ? "D" : "Y");
      r.set("name", "Member  " + std::to_string(i));
      r.set("addr1", i % 3 ? "1 High St" : "");
      r.set("addr2", "SYDNEY");
      r.set("ccode", "AU");
      r.set("pcode", " 2000");
      r.set("cen", "SYD");
      r.set("flags", i % 7 ? ":A:" : ":?:");
      r.set("comm1", i % 4 ? "F02 9999 0000" : "A02 9999 1111");
      r.set("comm2", "A02 9999 2222");
      if (i % 10 == 0) r.set("alias1", "Z" + mcode_of(i).substr(1));
      r.set("hit_yymd", "20140101");
      names::append_na(na, r.fitted());
    }
    na.close();
  }
  Table tr(dir / "krevtr.dbf", true, "Tr");
  Table pa(dir / "krevpa.dbf", true, "Pa");
  for (long i = 0; i < n; ++i) {
    for (const char* cat : {"M", "A"}) {
      if (cat[0] == 'A' && i % 2 != 0) continue;
      const std::string m = i % 10000 == 99 ? "LOST" + std::to_string(i % 100) : mcode_of(i);
      tr.append({{"mcode", Value(m)}, {"cat", Value(cat)}, {"copies", Value(1)}, {"patron", Value(m)}});
      pa.append({{"mcode", Value(m)}, {"cat", Value(cat)}, {"amt", Value(60.0 + static_cast<double>(i % 40))},
                 {"yymd", Value("20130" + std::to_string(i % 9 + 1) + "15")}, {"eff", Value("/")},
                 {"ind", Value("/")}, {"sub", Value(i % 5 ? "Year" : "Month")}, {"via", Value(m)}});
      pa.append({{"mcode", Value(m)}, {"cat", Value(cat)}, {"amt", Value(static_cast<double>(i % 120))},
                 {"yymd", Value("20131" + std::to_string(i % 3) + "01")}, {"eff", Value("R")},
                 {"ind", Value("C")}, {"via", Value(m)}});
    }
  }
  tr.close();
  pa.close();
  Table nt(dir / "krevnt.dbf", true, "Nt");
  for (long i = 0; i < 2 * n; ++i)
    nt.append({{"mcode", Value(mcode_of(i / 2 + (i % 97 == 5 ? 7 * n : 0)))}, {"yymd", Value("20140101")},
               {"note", Value(i % 11 ? "Rang about the renewal" : "Important! call back")}});
  nt.close();
}

}  // namespace

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 100000;
  if (n <= 0 || n > 999999) die("the number of N&As is 1 .. 999999");
  const fs::path root = fs::temp_directory_path() / ("krev_reindex_bench." + std::to_string(::getpid()));
  const fs::path home = root / "krev02";
  const fs::path dir = home / "BENCH";
  fs::create_directories(dir);
  auto t0 = std::chrono::steady_clock::now();
  output::ensure_catalogue(home);
  reference::install_reference_tables(home, KREV_DATA_DIR);
  build_folder(dir, n);
  std::printf("folder: %ld N&As, %ld TRANs, %ld P&R lines, %ld notes (built in %.0f ms)\n", n,
              n + n / 2, 2 * (n + n / 2), 2 * n, since(t0));

  screen::MemoryBackend backend;
  ui::App app(backend, home);
  app.cwd = dir;
  app.vars.set("m_mths", default_month_table());
  app.vars.set("m_yymd", "20140601");
  app.vars.set("m_dmmy", "01jun14");
  app.vars.set("m_sta_dmmy", "30jun14");
  // The summary waits for a key when there is something to say.
  backend.push_text(" ");

  t0 = std::chrono::steady_clock::now();
  reference::ReindexResult r = reference::krevfx1(app);
  const double whole = since(t0);
  if (!r.completed) die("the run did not end: " + (r.messages.empty() ? std::string("?") : r.messages.front()));

  std::printf("\n%-36s %10s\n", "step", "ms");
  for (const auto& [step, ms] : r.step_ms) std::printf("%-36s %10.0f\n", step.c_str(), ms);
  std::printf("%-36s %10.0f\n", "whole run", whole);
  std::printf("\nread %ld, removed %ld, aliases added %ld, TRANs %ld (changed %ld, N&As created %ld,"
              " revived %ld), notes removed %ld, suspects %ld\n",
              r.read, r.removed, r.aliases_added, r.dues.trans, r.dues.changed, r.dues.created,
              r.dues.revived, r.notes_removed, r.suspects);
  std::printf("goal: the whole run in under 5000 ms: %s\n", whole < 5000 ? "met" : "not met");

  // Then the N&A editor's save of one member of the folder, once with a changed name and once
  // with a changed member code, as the editor calls it with the tables open.
  for (const char* text : {names::kNaOpenText, "krevtr index krevtr alias tr", "krevpa index krevpa alias pa",
                           "krevnt index krevnt alias nt"}) {
    app.tables.select(0);
    ui::open_direct(app, text);
  }
  for (int pass = 0; pass < 2; ++pass) {
    Table& na = *app.tables.find("Na");
    app.tables.select("Na");
    na.set_order(1);
    const std::string code = pass == 0 ? mcode_of(n / 2) : mcode_of(n / 2 + 1);
    if (!na.seek(Value(code))) die("no member " + code);
    names::buffer_from_table(app, na);
    app.vars.set("op1", "M");
    if (pass == 0) app.vars.set("mname", "Member renamed");
    else app.vars.set("mmcode", "ZZZZZ9");
    t0 = std::chrono::steady_clock::now();
    names::na_save(app);
    std::printf("N&A save, %s: %.0f ms\n", pass == 0 ? "a changed name" : "a changed member code", since(t0));
  }
  app.tables.close_all();
  fs::remove_all(root);
  return 0;
}
