// The table store under failing disks: every write, flush and rename of an update, an append, a
// deletion, an index flush, a pack and an emptying fails in turn (an I/O error, a full disk, the
// power going off), and each time the table must still open in an independent dBase reader with either its
// old or its new content, our own indexes must agree with it, no scratch file may stay behind,
// and the failure must have been reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "platform/os/env.h"
#include "platform/os/fault_env.h"
#include "platform/table/errors.h"
#include "platform/table/table.h"
#include "platform/table/testing.h"
#include "platform/table/transfer.h"

namespace krev::table {
namespace {

using Op = os::FaultEnv::Op;
using testing::spit;
using testing::TempDir;

bool have_dbfread() {
  static const bool yes = std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") == 0;
  return yes;
}

// What the independent reader sees in each of TABLES (fields, records with memos, deleted
// records), or the reader's complaint; one run of the reader for all of them.
std::map<fs::path, std::string> read_independently(const fs::path& scratch, const std::vector<fs::path>& tables) {
  const fs::path script = scratch / "read.py";
  spit(script,
       "import sys, dbfread\n"
       "for p in sys.argv[1:]:\n"
       "  print('==', p)\n"
       "  try:\n"
       "    t = dbfread.DBF(p, encoding='cp437', load=True, char_decode_errors='strict')\n"
       "    print([(f.name, f.type, f.length) for f in t.fields])\n"
       "    for r in t.records: print(repr(list(r.values())))\n"
       "    for r in t.deleted: print('deleted', repr(list(r.values())))\n"
       "  except Exception as e:\n"
       "    print('UNREADABLE', type(e).__name__, e)\n");
  std::string cmd = "/usr/bin/python3 '" + script.string() + "'";
  for (const auto& t : tables) cmd += " '" + t.string() + "'";
  std::map<fs::path, std::string> out;
  FILE* f = ::popen(cmd.c_str(), "r");
  if (!f) return out;
  std::string all;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
  ::pclose(f);
  fs::path cur;
  size_t at = 0;
  while (at < all.size()) {
    size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    std::string line = all.substr(at, end - at);
    at = end + 1;
    if (line.rfind("== ", 0) == 0) cur = line.substr(3);
    else out[cur] += line + "\n";
  }
  return out;
}

Structure members() { return {{"NAME", 'C', 12, 0}, {"AMT", 'N', 8, 2}, {"NOTE", 'M', 10, 0}}; }

const std::vector<IndexSpec> kIndexes = {{"krevfa1.idx", "upper(name)", false}, {"krevfa2.idx", "amt", false}};

std::vector<IndexSpec> indexes_in(const fs::path& dir) {
  std::vector<IndexSpec> v = kIndexes;
  for (auto& i : v) i.path = dir / i.path;
  return v;
}

// The fixture: four members with notes and both indexes; the fourth is marked deleted.
fs::path make_fixture(const fs::path& dir) {
  const fs::path p = dir / "krevfa.dbf";
  DbfFile::create(p, members());
  Table t(p, true, "M");
  for (const auto& ix : indexes_in(dir)) t.open_index(ix);
  const char* names[] = {"Adams", "Brown", "Clark", "Dunn"};
  for (int i = 0; i < 4; ++i)
    t.append({{"name", Value(names[i])}, {"amt", Value(10 * (i + 1))},
              {"note", Value(std::string("note of ") + names[i] + std::string(40, '.'))}});
  t.delete_record();
  t.close();
  return p;
}

struct Operation {
  const char* name;
  std::function<void(const fs::path& table, const fs::path& dir)> run;
};

const std::vector<Operation>& operations() {
  static const std::vector<Operation> ops = {
      {"update", [](const fs::path& p, const fs::path& dir) {
         Table t(p, false, "M");
         for (const auto& ix : indexes_in(dir)) t.open_index(ix);
         t.go_to(2);
         t.replace({{"name", Value("Zimmer")}, {"amt", Value(99)},
                    {"note", Value(std::string("a longer note that needs new blocks ") + std::string(90, '+'))}});
         t.close();
       }},
      {"append", [](const fs::path& p, const fs::path& dir) {
         Table t(p, false, "M");
         for (const auto& ix : indexes_in(dir)) t.open_index(ix);
         t.append({{"name", Value("Evans")}, {"amt", Value(5)}, {"note", Value("new member")}});
         t.close();
       }},
      {"delete", [](const fs::path& p, const fs::path& dir) {
         Table t(p, false, "M");
         for (const auto& ix : indexes_in(dir)) t.open_index(ix);
         t.go_to(1);
         t.delete_record();
         t.close();
       }},
      {"index flush", [](const fs::path& p, const fs::path& dir) {
         Table t(p, true, "M");
         for (const auto& ix : indexes_in(dir)) t.open_index(ix);
         t.index_on("name", dir / "krevfa3.idx");
         t.reindex();
         t.close();
       }},
      {"pack", [](const fs::path& p, const fs::path& dir) {
         Table t(p, true, "M");
         for (const auto& ix : indexes_in(dir)) t.open_index(ix);
         t.pack();
         t.close();
       }},
      {"zap", [](const fs::path& p, const fs::path& dir) {
         Table t(p, true, "M");
         for (const auto& ix : indexes_in(dir)) t.open_index(ix);
         t.zap();
         t.close();
       }},
  };
  return ops;
}

// How the disk fails: at the N-th call of OP, with ERR, or the power goes off there.
struct Fault {
  const char* name;
  Op op;
  int err;
  bool power_off;
};
const Fault kFaults[] = {
    {"I/O error at write", Op::write, EIO, false},   {"disk full at write", Op::write, ENOSPC, false},
    {"power off at write", Op::write, 0, true},      {"I/O error at flush", Op::sync, EIO, false},
    {"power off at flush", Op::sync, 0, true},       {"I/O error at rename", Op::rename, EIO, false},
    {"power off at rename", Op::rename, 0, true},
};
const char* const kPowerOff = "power off";

std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
  return out;
}

// Our own reading of the table agrees with itself: each open index finds every record by its
// key and holds nothing else.
std::string check_indexes(const fs::path& p, const fs::path& dir) {
  try {
    Table t(p, true, "M");
    for (const auto& ix : indexes_in(dir)) t.open_index(ix);
    for (int o = 1; o <= t.index_count(); ++o) {
      t.set_order(o);
      uint32_t n = 0;
      for (t.go_top(); !t.eof(); t.skip()) ++n;
      if (n != t.reccount()) return "index " + std::to_string(o) + " holds " + std::to_string(n) + " records";
    }
    t.set_order(1);
    for (uint32_t r = 1; r <= t.reccount(); ++r) {
      t.go_to(r);
      const std::string name = t.get("name").text();
      t.seek(Value(os::upper(name)));
      if (!t.found() || t.get("name").text() != name) return "the index does not find " + name;
    }
    t.close();
  } catch (const std::exception& e) {
    return std::string("does not open: ") + e.what();
  }
  return "";
}

struct Outcome {
  std::string label;
  fs::path table;
  fs::path dir;
  std::set<std::string> files_before;
};

TEST(TableFaults, EveryFailedWriteLeavesTheOldOrTheNewTable) {
  if (!have_dbfread()) GTEST_SKIP() << "python3-dbfread is not installed";
  TempDir root;
  std::vector<fs::path> all_tables;
  std::vector<Outcome> outcomes;
  std::map<std::string, std::pair<fs::path, fs::path>> old_new;  // operation: old and new table

  for (const auto& op : operations()) {
    // The table before and after the operation, done without faults.
    const fs::path old_dir = root / (std::string(op.name) + "-old");
    const fs::path new_dir = root / (std::string(op.name) + "-new");
    fs::create_directories(old_dir);
    fs::create_directories(new_dir);
    make_fixture(old_dir);
    const fs::path done = make_fixture(new_dir);
    os::FaultEnv counter;
    {
      os::ScopedEnv use(counter);
      op.run(done, new_dir);
    }
    ASSERT_GT(counter.count(Op::write), 0) << op.name;
    old_new[op.name] = {old_dir / "krevfa.dbf", done};
    all_tables.push_back(old_dir / "krevfa.dbf");
    all_tables.push_back(done);

    for (size_t f = 0; f < std::size(kFaults); ++f) {
      const Fault& fault = kFaults[f];
      for (int n = 1; n <= counter.count(fault.op); ++n) {
        const std::string label = std::string(op.name) + ", " + fault.name + " " + std::to_string(n);
        const fs::path dir = root / (std::string(op.name) + "-" + std::to_string(f) + "-" + std::to_string(n));
        fs::create_directories(dir);
        const fs::path p = make_fixture(dir);
        const auto before = files_in(dir);
        os::FaultEnv env;
        bool threw = false;
        {
          os::ScopedEnv use(env);
          if (fault.power_off) env.power_off_at(fault.op, n);
          else env.fail(fault.op, n, fault.err);
          try {
            op.run(p, dir);
          } catch (const TableError& e) {
            threw = true;
            if (fault.err == ENOSPC) {
              EXPECT_NE(std::string(e.what()).find("disk full"), std::string::npos) << label << ": " << e.what();
            }
          }
          if (fault.power_off) env.drop_unsynced();
        }
        EXPECT_TRUE(env.struck()) << label;
        EXPECT_TRUE(threw) << label << ": the failure was not reported";
        outcomes.push_back({label, p, dir, before});
        all_tables.push_back(p);
      }
    }
  }

  auto seen = read_independently(root.path(), all_tables);
  for (const auto& o : outcomes) {
    SCOPED_TRACE(o.label);
    const std::string op = o.label.substr(0, o.label.find(','));
    const std::string& was = seen[old_new[op].first];
    const std::string& now = seen[old_new[op].second];
    if (op != "index flush") {
      ASSERT_NE(was, now) << "the operation changes nothing the reader sees";
    }
    const std::string& got = seen[o.table];
    EXPECT_TRUE(got == was || got == now) << "the reader sees:\n" << got << "\nold:\n" << was << "\nnew:\n" << now;
    // No scratch file stays (but where the power went off before it was removed); an index may
    // have been made, nothing else.
    const bool crashed = o.label.find(kPowerOff) != std::string::npos;
    for (const auto& f : files_in(o.dir))
      EXPECT_TRUE(o.files_before.count(f) || f == "krevfa3.idx" || (crashed && f.find(".tmp") != std::string::npos))
          << "left behind: " << f;
    EXPECT_EQ(check_indexes(o.table, o.dir), "");
  }
}

// Tables written anew and renamed into place (made, packed, rebuilt with a wider field) ask
// for the folder to be flushed after the rename, so that the rename lasts a power cut; a
// failed flush of the folder is reported, and the table then in place is the one in use.
TEST(TableFaults, RenamedTablesAreFollowedByAFlushOfTheFolder) {
  TempDir dir;
  const fs::path p = make_fixture(dir.path());
  os::FaultEnv env;
  os::ScopedEnv use(env);
  struct Case {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"create", [&] { DbfFile::create(dir / "krevfb.dbf", {{"CODE", 'C', 4, 0}}); }},
      {"pack", [&] {
         Table t(p, true, "M");
         t.pack();
         t.close();
       }},
      {"rebuild", [&] { restructure(dir / "krevfb.dbf", widen({{"CODE", 'C', 4, 0}}, "CODE", 8)); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = env.calls().size();
    c.run();
    EXPECT_TRUE(env.folder_synced_after_rename(dir.path()));
    EXPECT_GT(env.calls().size(), before);
  }

  // The pack's folder flush fails after its rename: the error is reported, and the packed
  // table is the one the object goes on with (a write reaches the file in place).
  Table t(p, true, "M");
  for (const auto& ix : indexes_in(dir.path())) t.open_index(ix);
  t.go_to(1);
  t.delete_record();
  env.fail(Op::sync_dir, 1, EIO);
  EXPECT_THROW(t.pack(), TableError);
  env.heal();
  EXPECT_EQ(t.reccount(), 2u);
  t.go_to(1);
  t.replace("name", Value("Bond"));
  t.close();
  Table again(p, true, "M");
  EXPECT_EQ(again.reccount(), 2u);
  again.go_to(1);
  EXPECT_EQ(again.get("name").text(), "Bond        ");
  again.close();
  EXPECT_EQ(check_indexes(p, dir.path()), "");
}

// A close whose index flush fails reports it, still flushes the table and lets it go: the
// table opens exclusively at once, and the index, now stale, is rebuilt rather than trusted.
TEST(TableFaults, AFailedCloseStillReleasesTheTable) {
  TempDir dir;
  const fs::path p = make_fixture(dir.path());
  os::FaultEnv env;
  os::ScopedEnv use(env);
  Table t(p, true, "M");
  for (const auto& ix : indexes_in(dir.path())) t.open_index(ix);
  t.go_to(3);
  t.replace("name", Value("Aaron"));
  env.fail(Op::write, 1, ENOSPC, false, "krevfa1.idx");
  try {
    t.close();
    ADD_FAILURE() << "no error";
  } catch (const TableError& e) {
    EXPECT_NE(std::string(e.what()).find("disk full"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(std::any_of(env.calls().begin(), env.calls().end(),
                          [&](const os::FaultEnv::Call& c) { return c.op == Op::sync && c.path == p; }))
      << "the table was not flushed";
  env.heal();
  EXPECT_NO_THROW(Table(p, true, "Again").close());
  EXPECT_EQ(check_indexes(p, dir.path()), "");
  Table again(p, true, "M");
  for (const auto& ix : indexes_in(dir.path())) again.open_index(ix);
  EXPECT_TRUE(again.seek(Value("AARON")));
  EXPECT_EQ(again.recno(), 3);
}

// After a failed write the same table object goes on: the write can be made again once the disk
// is well, and nothing written before is lost.
TEST(TableFaults, AFailedWriteCanBeMadeAgainOnTheSameTable) {
  TempDir dir;
  const fs::path p = make_fixture(dir.path());
  os::FaultEnv env;
  os::ScopedEnv use(env);
  Table t(p, false, "M");
  for (const auto& ix : indexes_in(dir.path())) t.open_index(ix);
  const int writes_of_an_append = [&] {
    int before = env.count(Op::write);
    t.append({{"name", Value("Evans")}, {"amt", Value(5)}, {"note", Value("one")}});
    return env.count(Op::write) - before;
  }();
  for (int n = 1; n <= writes_of_an_append; ++n) {
    SCOPED_TRACE(n);
    const uint32_t count = t.reccount();
    env.fail(Op::write, n, EIO);
    EXPECT_THROW(t.append({{"name", Value("Fox" + std::to_string(n))}, {"amt", Value(n)}, {"note", Value("two")}}),
                 TableError);
    env.heal();
    EXPECT_EQ(t.reccount(), count);
    t.append({{"name", Value("Fox" + std::to_string(n))}, {"amt", Value(n)}, {"note", Value("two")}});
    EXPECT_EQ(t.reccount(), count + 1);
    EXPECT_TRUE(t.seek(Value("FOX" + std::to_string(n))));
    EXPECT_EQ(t.get("note").text(), "two");
  }
  // A failed change of a record: the record and the indexes show what the file holds.
  t.go_to(1);
  const int writes_before = env.count(Op::write);
  t.replace("name", Value("Abel"));
  const int writes_of_a_replace = env.count(Op::write) - writes_before;
  for (int n = 1; n <= writes_of_a_replace; ++n) {
    SCOPED_TRACE(n);
    t.go_to(1);
    env.fail(Op::write, n, EIO);
    EXPECT_THROW(t.replace("name", Value("Aaron")), TableError);
    env.heal();
    const std::string now = t.get("name").text();
    t.seek(Value(os::upper(now)));
    EXPECT_TRUE(t.found()) << now;
    EXPECT_EQ(t.recno(), 1);
  }
  t.close();
  EXPECT_EQ(check_indexes(p, dir.path()), "");

  // A failed emptying: the table object counts what the file holds.
  for (int n = 1;; ++n) {
    SCOPED_TRACE("zap, write " + std::to_string(n));
    Table z(p, true, "M");
    for (const auto& ix : indexes_in(dir.path())) z.open_index(ix);
    const uint32_t count = z.reccount();
    env.fail(Op::write, n, EIO);
    bool threw = false;
    try {
      z.zap();
    } catch (const TableError&) {
      threw = true;
    }
    const bool struck = env.struck();
    env.heal();
    EXPECT_EQ(threw, struck);
    const uint32_t now = z.reccount();
    EXPECT_TRUE(now == count || now == 0) << now;
    z.set_order(0);
    uint32_t seen = 0;
    for (z.go_top(); !z.eof(); z.skip()) ++seen;
    EXPECT_EQ(seen, now) << "the object counts records it cannot read";
    z.close();
    EXPECT_EQ(Table(p, true, "Fresh").reccount(), now) << "the object and the file disagree";
    EXPECT_EQ(check_indexes(p, dir.path()), "");
    if (!struck) break;
  }
}

}  // namespace
}  // namespace krev::table
