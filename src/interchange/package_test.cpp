/*
 * Drives the export and the unpacking through real archives and tables on disk, and compares what
 * comes out with small tables whose contents are known. The fixture makes a data folder for each
 * test; a test exports from it with write_package, then reads the result back through unpacked()
 * or hands the archive to unpack_package. Refusals are proved by taking a snapshot of the folder
 * before and after. Further tests swap packages with zip, unzip, 7z and a Python reader where
 * these are installed, and one checks entry names without any folder.
 */
#include "interchange/package.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "interchange/export_package.h"
#include "interchange/test_folder.h"
#include "platform/archive/archive.h"
#include "platform/os/env.h"
#include "platform/os/fault_env.h"
#include "query/condition.h"

namespace krev::interchange {
namespace {

using namespace testing;

// The data folder dir_ lies one level below root_, so that unpacked copies and crafted tables can
// sit beside it without showing up in a snapshot of dir_.
class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folders.
    root_ = fs::temp_directory_path() / ("krev-pkg-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that broke off may have left a folder of the same name, and its files would mix with
    // the new tables.
    fs::remove_all(root_);
    dir_ = root_ / "Parvane";
    make_tables(dir_);
    // The rows are added out of code order, so that an export in record order would fail the
    // tests. ZZALI1 carries a lower-case y and is expected to be left out, which makes three
    // exported N&As of four rows.
    add_na(dir_, "BAKER1", "N");
    add_na(dir_, "ADAMS1", "Y", {{"flags", ":X:"}});
    add_na(dir_, "CLARK1", "D");
    add_na(dir_, "ZZALI1", "y", {{"name", "ADAMS1"}});
    // Of these five notes three are expected in a package: the one dated 11111111 and the one of
    // ZZALI1 stay behind. The second note goes in before the first to show that the export sorts
    // by date.
    add_note(dir_, "ADAMS1", "20140102", "second note");
    add_note(dir_, "ADAMS1", "20140101", "first note");
    add_note(dir_, "ADAMS1", "11111111", "patron of BAKER1/A");
    add_note(dir_, "CLARK1", "20130505", "an old note");
    add_note(dir_, "ZZALI1", "20130505", "a note of no member");
    // M is added before A for the same member, so the sorted package must turn the two round.
    add_tran(dir_, "ADAMS1", "M");
    add_tran(dir_, "ADAMS1", "A", {{"cc_dd", "CC"}, {"rate", "12.00"}, {"stat", "+1"}});
    add_tran(dir_, "BAKER1", "A", {{"patron", "ADAMS1"}});
    add_line(dir_, "ADAMS1", "A", "20140101", "12.00", "/", "Year");
    add_line(dir_, "ADAMS1", "A", "20140201", "12.00");
    // This line, the only one added with true as its last argument, must be missing from every
    // package: ADAMS1 keeps two A lines of three.
    add_line(dir_, "ADAMS1", "A", "20140301", "99.00", "R", "", true);
    add_line(dir_, "ADAMS1", "M", "20140101", "5.00", "/", "Month");
    add_line(dir_, "BAKER1", "A", "20140101", "12.00", "/", "Year", false, "ADAMS1");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The package's tables unpacked into a folder of their own.
  fs::path unpacked() {
    // The tables go outside dir_, since package tables lying in the data folder would count as
    // those of an earlier unpacking.
    const fs::path out = root_ / "out";
    fs::create_directories(out);
    archive::extract(dir_ / kPackageFile, out, archive::Paths::keep);
    return out;
  }
  std::vector<std::string> entries() {
    std::vector<std::string> names;
    for (const auto& e : archive::list(dir_ / kPackageFile)) names.push_back(e.name);
    // Sorting makes the comparison independent of the archive's own order, so the expected lists
    // have krevpai before krevtri.
    std::sort(names.begin(), names.end());
    return names;
  }
  // A crafted package in the folder: each entry NAME holding the bytes of FILE.
  void craft(const std::vector<std::pair<std::string, fs::path>>& items) {
    // ZipItem takes the file first and the entry name second, the reverse of the pairs given. The
    // entry name need not match the file's own name, so one good table can be packed under a path
    // or twice.
    std::vector<archive::ZipItem> zi;
    for (const auto& [name, file] : items) zi.push_back({file, name});
    archive::write_zip(dir_ / kPackageFile, zi);
  }
  // A table of STRUCTURE with one blank record, made outside the folder.
  fs::path table_of(const std::string& name, const table::Structure& s) {
    const fs::path p = root_ / "craft" / name;
    fs::create_directories(p.parent_path());
    // The structure passes through checked_structure before blank() measures a record by it, so a
    // layout altered by a test still gives a record of the right size for its own table.
    RawTable t{table::checked_structure(s, name), {}};
    write_table(p, t.fields, {t.blank()});
    return p;
  }

  fs::path root_, dir_;
};

TEST_F(PackageTest, BasesOfferedAreTheNaTableAndTheExtractsThere) {
  EXPECT_EQ(bases_text(bases_offered(dir_)), "N&A");
  // TRX is created before NAX, yet the text lists NAX first: the order offered does not follow the
  // order of creation.
  table::DbfFile::create(dir_ / "krevtrx.dbf", package_structure(PackageTable::trans));
  table::DbfFile::create(dir_ / "krevnax.dbf", package_structure(PackageTable::na));
  EXPECT_EQ(bases_text(bases_offered(dir_)), "N&A/NAX/TRX");
  // The request names the base of the N&As, whether notes go along, whether P&Rs go along, and the
  // base of the P&Rs. No PAX table exists here, so the export must throw before an archive
  // appears.
  EXPECT_THROW(write_package(dir_, {"PAX", false, false, "N&A"}), Error);
  EXPECT_FALSE(fs::exists(dir_ / kPackageFile));
}

TEST_F(PackageTest, ExportWithoutNotesOrPrsHoldsTheRealNasAndAnEmptyNotesTable) {
  const ExportCounts n = write_package(dir_, {"N&A", false, false, "N&A"});
  EXPECT_EQ(n.nas, 3);
  // The notes table is in the package even when notes were not asked for; only its records are
  // missing.
  EXPECT_EQ(entries(), (std::vector<std::string>{"krevnai.dbf", "krevnti.dbf"}));
  const fs::path out = unpacked();
  const RawTable na = read(out, "krevnai.dbf");
  EXPECT_EQ(column(na, "mcode"), (std::vector<std::string>{"ADAMS1", "BAKER1", "CLARK1"}));
  EXPECT_EQ(column(na, "aok"), (std::vector<std::string>{"Y", "N", "D"}));
  EXPECT_EQ(column(na, "flags")[0], ":X:");
  EXPECT_EQ(read(out, "krevnti.dbf").recs.size(), 0u);
  // Whole records of our layout.
  EXPECT_EQ(na.recs[0], read(dir_, "krevN&A.dbf").recs[1]);
}

TEST_F(PackageTest, ExportOfNotesAndPrsCopiesWholeRowsInIndexOrder) {
  const ExportCounts n = write_package(dir_, {"N&A", true, true, "N&A"});
  EXPECT_EQ(n.notes, 3);
  EXPECT_EQ(entries(), (std::vector<std::string>{"krevnai.dbf", "krevnti.dbf", "krevpai.dbf", "krevtri.dbf"}));
  const fs::path out = unpacked();
  EXPECT_EQ(column(read(out, "krevnti.dbf"), "note"),
            (std::vector<std::string>{"first note", "second note", "an old note"}));
  const RawTable tr = read(out, "krevtri.dbf");
  // Rows are ordered by member first and category second: ADAMS1 with M stands before BAKER1 with
  // A.
  EXPECT_EQ(column(tr, "mcode"), (std::vector<std::string>{"ADAMS1", "ADAMS1", "BAKER1"}));
  EXPECT_EQ(column(tr, "cat"), (std::vector<std::string>{"A", "M", "A"}));
  EXPECT_EQ(column(tr, "cc_dd")[0], "CC");
  EXPECT_EQ(column(tr, "stat")[0], "+1");
  const RawTable pa = read(out, "krevpai.dbf");
  // The dates start again at 20140101 where the category or the member changes, because the date
  // ranks after both.
  EXPECT_EQ(column(pa, "yymd"), (std::vector<std::string>{"20140101", "20140201", "20140101", "20140101"}));
  EXPECT_EQ(column(pa, "cat"), (std::vector<std::string>{"A", "A", "M", "A"}));
}

TEST_F(PackageTest, ExtractBasesSelectMembersAndPairs) {
  table::DbfFile::create(dir_ / "krevtrx.dbf", package_structure(PackageTable::trans));
  // The TRAN extract names the pair ADAMS1 and A only, so the member's M TRAN and its M line must
  // stay out.
  add(dir_, "krevtrx.dbf", {{"mcode", "ADAMS1"}, {"cat", "A"}});
  table::DbfFile::create(dir_ / "krevnax.dbf", package_structure(PackageTable::na));
  // Being in the extract is not enough for a member: ZZALI1 is listed with a lower-case y and is
  // still left out, so BAKER1 alone remains.
  add(dir_, "krevnax.dbf", {{"mcode", "ZZALI1"}, {"aok", "y"}});
  add(dir_, "krevnax.dbf", {{"mcode", "BAKER1"}, {"aok", "N"}});

  write_package(dir_, {"NAX", false, true, "TRX"});
  fs::path out = unpacked();
  EXPECT_EQ(column(read(out, "krevnai.dbf"), "mcode"), (std::vector<std::string>{"BAKER1"}));
  const RawTable tr = read(out, "krevtri.dbf");
  // The two bases work independently: the TRAN of ADAMS1 is exported although the N&A extract does
  // not hold that member.
  EXPECT_EQ(column(tr, "mcode"), (std::vector<std::string>{"ADAMS1"}));
  EXPECT_EQ(column(tr, "cat"), (std::vector<std::string>{"A"}));
  EXPECT_EQ(column(read(out, "krevpai.dbf"), "cat"), (std::vector<std::string>{"A", "A"}));
}

TEST_F(PackageTest, AFailedExportKeepsTheEarlierPackageAndLeavesNoScratch) {
  write_package(dir_, {"N&A", false, false, "N&A"});
  const std::string before = os::read_file(dir_ / kPackageFile);
  // One more member makes the content of a new package differ from the earlier one, so a package
  // replaced by mistake would show in the byte comparison.
  add_na(dir_, "DAVIS1", "Y");
  for (auto op : {os::FaultEnv::Op::write, os::FaultEnv::Op::rename, os::FaultEnv::Op::sync}) {
    for (int n : {1, 3, 6}) {
      // A new fault environment for each round keeps the faults of one round from carrying over
      // into the next.
      os::FaultEnv env;
      env.fail(op, n);
      {
        // The inner scope ends before the checks, so that they read the folder through the normal
        // environment and not the failing one.
        os::ScopedEnv scoped(env);
        try {
          write_package(dir_, {"N&A", true, true, "N&A"});
        } catch (const Error&) {
        }
      }
      if (!env.struck()) continue;
      EXPECT_EQ(os::read_file(dir_ / kPackageFile), before) << static_cast<int>(op) << " " << n;
      for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().rfind(".krev-", 0), std::string::npos) << e.path();
    }
  }
  write_package(dir_, {"N&A", false, false, "N&A"});
  EXPECT_NE(os::read_file(dir_ / kPackageFile), before);
}

TEST_F(PackageTest, CraftedPackagesAreRefusedAndChangeNothing) {
  write_package(dir_, {"N&A", true, true, "N&A"});
  const fs::path good = unpacked();
  auto good_file = [&](const std::string& n) { return good / n; };
  // Dropping the last field makes the record shorter, which the record size alone gives away.
  table::Structure na = package_structure(PackageTable::na);
  na.pop_back();
  table::Structure tr = package_structure(PackageTable::trans);
  for (auto& f : tr) if (f.name == "CC_DD") f.name = "CCDD";  // same record size, other field
  table::Structure nt = query::table_structure(query::TableKind::notes);
  nt.back().len = 70;
  table::Structure pa = package_structure(PackageTable::lines);
  // The width of AMT stays, so the record size is right and only the comparison of decimals can
  // find the difference.
  for (auto& f : pa) if (f.name == "AMT") f.dec = 3;
  const fs::path junk = root_ / "craft" / "junk.txt";
  fs::create_directories(junk.parent_path());
  std::ofstream(junk) << "not a table";

  struct Case {
    const char* what;
    std::vector<std::pair<std::string, fs::path>> items;
  };
  // Where a case has two entries the first is a good table, so the refusal must come from the
  // second. The table given twice differs in letter case, which shows that duplicates are found
  // regardless of case.
  const std::vector<Case> cases = {
      {"an extra entry", {{"krevnai.dbf", good_file("krevnai.dbf")}, {"readme.txt", junk}}},
      {"an index file", {{"krevnai.dbf", good_file("krevnai.dbf")}, {"krevnai.idx", junk}}},
      {"a path", {{"sub/krevnai.dbf", good_file("krevnai.dbf")}}},
      {"a path up", {{"../krevnai.dbf", good_file("krevnai.dbf")}}},
      {"a Windows path", {{"C:\\krev02\\krevnai.dbf", good_file("krevnai.dbf")}}},
      {"a table twice", {{"krevnai.dbf", good_file("krevnai.dbf")}, {"KREVNAI.DBF", good_file("krevnai.dbf")}}},
      {"N&A of another size", {{"krevnai.dbf", table_of("a.dbf", na)}}},
      {"TRAN with another field", {{"krevnai.dbf", good_file("krevnai.dbf")}, {"krevtri.dbf", table_of("b.dbf", tr)}}},
      {"notes of another width", {{"krevnti.dbf", table_of("c.dbf", nt)}}},
      {"P&R with other decimals", {{"krevpai.dbf", table_of("d.dbf", pa)}}},
      {"no table at all", {{"krevnai.dbf", junk}}},
  };
  // Tables of an earlier unpacking stay as they are, too.
  fs::copy_file(good_file("krevtri.dbf"), dir_ / "krevtri.dbf");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    craft(c.items);
    // The snapshot is taken after the crafted archive is written, so the refused archive itself
    // must also survive unchanged.
    const auto before = snapshot(dir_);
    EXPECT_THROW(unpack_package(dir_), PackageRefused);
    EXPECT_EQ(snapshot(dir_), before);
  }
  // The bytes begin like a zip archive but cannot be listed. The archive reader's own error must
  // therefore reach the caller as PackageRefused.
  std::ofstream(dir_ / kPackageFile, std::ios::binary) << "PK not really";
  const auto before = snapshot(dir_);
  EXPECT_THROW(unpack_package(dir_), PackageRefused);
  EXPECT_EQ(snapshot(dir_), before);
}

TEST_F(PackageTest, UnpackingReplacesTheTablesOfAnEarlierPackage) {
  write_package(dir_, {"N&A", false, false, "N&A"});
  const fs::path good = unpacked();
  // The leftovers cover three cases: a table that the new package also has but under another
  // letter case, an index that would no longer fit its table, and a table that the new package
  // lacks.
  std::ofstream(dir_ / "KREVNAI.DBF") << "old";
  std::ofstream(dir_ / "krevnai.idx") << "old";
  std::ofstream(dir_ / "krevtri.dbf") << "old";
  const auto got = unpack_package(dir_);
  EXPECT_EQ(got.size(), 2u);
  EXPECT_FALSE(fs::exists(dir_ / kPackageFile));
  EXPECT_FALSE(fs::exists(dir_ / "krevtri.dbf"));
  EXPECT_FALSE(fs::exists(dir_ / "krevnai.idx"));
  // This holds only on a file system that tells letter case apart, since krevnai.dbf exists by
  // now.
  EXPECT_FALSE(fs::exists(dir_ / "KREVNAI.DBF"));
  EXPECT_EQ(os::read_file(dir_ / "krevnai.dbf"), os::read_file(good / "krevnai.dbf"));
  EXPECT_EQ(tables_present(dir_), (std::vector<PackageTable>{PackageTable::na, PackageTable::notes}));
  index_package_tables(dir_);
  EXPECT_TRUE(fs::exists(dir_ / "krevnai.idx"));
  EXPECT_TRUE(fs::exists(dir_ / "krevnti.idx"));
}

// ---- Other programs ---------------------------------------------------------------------

bool have(const char* program) {
  // The shell looks the program up, and status 0 means found. The name goes into the command
  // unquoted, so it must be a plain word.
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}
// Callers compare the result with 0 only, because std::system returns the platform's raw status
// and not a plain exit code.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

TEST_F(PackageTest, APackageMadeHereUnpacksWithUnzipAnd7Zip) {
  write_package(dir_, {"N&A", true, true, "N&A"});
  const fs::path ours = unpacked();
  bool tried = false;
  // Either tool is enough for the test to count; it is skipped only when both are absent.
  if (have("unzip")) {
    tried = true;
    const fs::path o = root_ / "unzip";
    ASSERT_EQ(run("unzip -o '" + (dir_ / kPackageFile).string() + "' -d '" + o.string() + "'"), 0);
    for (const char* t : kPackageTables)
      EXPECT_EQ(os::read_file(o / (std::string(t) + ".dbf")), os::read_file(ours / (std::string(t) + ".dbf"))) << t;
  }
  if (have("7z")) {
    tried = true;
    const fs::path o = root_ / "7z";
    // 7z wants the output folder joined to -o without a blank between them.
    ASSERT_EQ(run("7z x -y -o'" + o.string() + "' '" + (dir_ / kPackageFile).string() + "'"), 0);
    for (const char* t : kPackageTables)
      EXPECT_EQ(os::read_file(o / (std::string(t) + ".dbf")), os::read_file(ours / (std::string(t) + ".dbf"))) << t;
  }
  if (!tried) GTEST_SKIP() << "neither unzip nor 7z is installed";
}

TEST_F(PackageTest, PackagesMadeByZipAnd7ZipUnpackHere) {
  write_package(dir_, {"N&A", true, true, "N&A"});
  const fs::path ours = unpacked();
  bool tried = false;
  const std::string files = "krevnai.dbf krevnti.dbf krevtri.dbf krevpai.dbf";
  for (const std::string& tool : {std::string("zip"), std::string("7z")}) {
    if (!have(tool.c_str())) continue;
    tried = true;
    SCOPED_TRACE(tool);
    // Both tools add to an archive that already exists, so the one written by the export has to go
    // first or the test would not be about their own work.
    os::remove_file(dir_ / kPackageFile);
    const std::string zip = (dir_ / kPackageFile).string();
    // The tool runs inside the folder of the tables so that the entries get plain names; full
    // paths would put folders into the archive and the names check would refuse it.
    const std::string cmd = tool == "zip" ? "cd '" + ours.string() + "' && zip -q '" + zip + "' " + files
                                          : "cd '" + ours.string() + "' && 7z a -tzip '" + zip + "' " + files;
    ASSERT_EQ(run(cmd), 0);
    EXPECT_EQ(unpack_package(dir_).size(), 4u);
    for (const char* t : kPackageTables)
      EXPECT_EQ(os::read_file(dir_ / (std::string(t) + ".dbf")), os::read_file(ours / (std::string(t) + ".dbf")));
  }
  if (!tried) GTEST_SKIP() << "neither zip nor 7z is installed";
}

TEST_F(PackageTest, AnIndependentDbaseReaderReadsThePackageTables) {
  if (run("/usr/bin/python3 -c 'import dbfread'") != 0) GTEST_SKIP() << "python3-dbfread is not installed";
  write_package(dir_, {"N&A", true, true, "N&A"});
  const fs::path out = unpacked();
  const fs::path result = root_ / "read.txt";
  // The script writes one line for each table: its name, a colon, then member and key field of
  // each record in record order. One string comparison thus checks layout, order and content
  // together.
  const std::string script =
      "import dbfread,sys\n"
      "o=open(sys.argv[2],'w')\n"
      "for n,k in [('krevnai','AOK'),('krevnti','YYMD'),('krevtri','CAT'),('krevpai','CAT')]:\n"
      "  t=dbfread.DBF(sys.argv[1]+'/'+n+'.dbf',encoding='cp437')\n"
      "  o.write(n+':'+';'.join(r['MCODE'].strip()+'/'+r[k].strip() for r in t)+'\\n')\n";
  std::ofstream(root_ / "read.py") << script;
  ASSERT_EQ(run("/usr/bin/python3 '" + (root_ / "read.py").string() + "' '" + out.string() + "' '" + result.string() + "'"), 0);
  EXPECT_EQ(os::read_file(result),
            "krevnai:ADAMS1/Y;BAKER1/N;CLARK1/D\n"
            "krevnti:ADAMS1/20140101;ADAMS1/20140102;CLARK1/20130505\n"
            "krevtri:ADAMS1/A;ADAMS1/M;BAKER1/A\n"
            "krevpai:ADAMS1/A;ADAMS1/A;ADAMS1/M;BAKER1/A\n");
}

TEST(EntryNames, OnlyThePackageTablesByTheirPlainNamesPass) {
  // All four names pass together, and an upper-case one passes among them.
  EXPECT_NO_THROW(check_entry_names({"krevnai.dbf", "KREVNTI.DBF", "krevtri.dbf", "krevpai.dbf"}));
  // Each list breaks one rule: a live table's name, a repeated table, a path with a dot or a
  // folder, a missing extension, a trailing blank, an empty name, a memo file.
  for (const std::vector<std::string>& names : std::vector<std::vector<std::string>>{
           {"krevN&A.dbf"}, {"krevnai.dbf", "krevnai.dbf"}, {"./krevnai.dbf"}, {"x/krevnai.dbf"},
           {"krevnai"}, {"krevnai.dbf "}, {""}, {"krevpai.fpt"}})
    EXPECT_THROW(check_entry_names(names), PackageRefused) << names[0];
}

}  // namespace
}  // namespace krev::interchange
