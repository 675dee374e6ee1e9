#include "platform/archive/archive.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "platform/os/testing.h"
#include "platform/os/files.h"

namespace krev::archive {
namespace {

using Kind = ArchiveError::Kind;

bool have(const char* tool) {
  return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

int run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()); }

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Every file under DIR as relative name -> its contents, or for a large file its size and a
// digest of them (so that a difference shows briefly).
std::map<std::string, std::string> tree(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    std::string data = os::read_file(e.path());
    if (data.size() > 64)
      data = std::to_string(data.size()) + " bytes, digest " + std::to_string(std::hash<std::string>{}(data));
    out[fs::relative(e.path(), dir).string()] = data;
  }
  return out;
}

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("krev_archive_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home" / "Parvane" / "sub");
    fs::create_directories(dir_ / "out");
    put("home/Parvane/krevN&A.dbf", "members table\x1a");
    put("home/Parvane/empty.txt", "");
    std::mt19937 rng(7);
    std::string big(300 * 1024, '\0');
    for (auto& c : big) c = static_cast<char>(rng());
    put("home/Parvane/sub/big.bin", big);
    put("home/kr_texts.dbf", "catalogue");
    put("home/Parvane/sub/Caf\u00e9.txt", "accented name");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void put(const std::string& rel, const std::string& data) {
    fs::create_directories((dir_ / rel).parent_path());
    std::ofstream(dir_ / rel, std::ios::binary) << data;
  }
  fs::path p(const std::string& rel) const { return dir_ / rel; }

  // A backup of the sample folder with the catalogue beside it.
  fs::path backup() {
    fs::path zip = p("Parvane.zip");
    write_zip(zip, {{p("home/Parvane"), "Parvane"}, {p("home/kr_texts.dbf"), "kr_texts.dbf"}});
    return zip;
  }

  // Makes a zip with python3's zipfile from NAME -> (data, unix mode) entries.
  fs::path python_zip(const std::string& file,
                      const std::vector<std::tuple<std::string, std::string, int>>& entries) {
    fs::path zip = p(file);
    std::string script = "import zipfile\nz = zipfile.ZipFile(r'" + zip.string() + "', 'w')\n";
    for (const auto& [name, data, mode] : entries) {
      script += "i = zipfile.ZipInfo(" + std::string("'") + name + "')\n";
      script += "i.external_attr = " + std::to_string(mode) + " << 16\n";
      script += "z.writestr(i, '" + data + "')\n";
    }
    script += "z.close()\n";
    put("make_zip.py", script);
    if (run("python3 " + quoted(p("make_zip.py"))) != 0) return {};
    return zip;
  }

  fs::path dir_;
};

TEST_F(ArchiveTest, BackupListsTestsAndRestoresWithFolderPathsOrWithout) {
  fs::path zip = backup();
  std::vector<std::string> names;
  for (const auto& e : list(zip)) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Parvane/", "Parvane/empty.txt", "Parvane/krevN&A.dbf",
                                             "Parvane/sub/", "Parvane/sub/Caf\u00e9.txt",
                                             "Parvane/sub/big.bin", "kr_texts.dbf"}));
  auto tested = test(zip);
  ASSERT_EQ(tested.size(), 7u);
  EXPECT_EQ(tested[5].size, 300u * 1024);
  EXPECT_TRUE(tested[3].is_dir);

  auto before = tree(p("home"));
  auto written = extract(zip, p("out"), Paths::keep);
  EXPECT_EQ(written.size(), 5u);
  EXPECT_EQ(tree(p("out")), before);

  fs::create_directories(p("flat"));
  extract(zip, p("flat"), Paths::strip);
  auto flat = tree(p("flat"));
  EXPECT_EQ(flat.size(), 5u);
  EXPECT_EQ(flat["Caf\u00e9.txt"], "accented name");
  EXPECT_EQ(flat["big.bin"], before["Parvane/sub/big.bin"]);
  EXPECT_EQ(flat["krevN&A.dbf"], "members table\x1a");
  EXPECT_FALSE(fs::exists(p("flat/Parvane")));
}

TEST_F(ArchiveTest, RestoreOverwritesSameNamesInAnyCaseAndKeepsOtherFiles) {
  fs::path zip = backup();
  put("out/KREVN&A.DBF", "changed since the backup");
  put("out/mine.txt", "not in the archive");
  extract(zip, p("out"), Paths::strip);
  EXPECT_EQ(os::read_file(p("out/KREVN&A.DBF")), "members table\x1a");
  EXPECT_FALSE(fs::exists(p("out/krevN&A.dbf")));  // not a second copy beside it
  EXPECT_EQ(os::read_file(p("out/mine.txt")), "not in the archive");
  for (const auto& e : fs::directory_iterator(p("out")))
    EXPECT_NE(e.path().filename().string().rfind(".krev-extract-", 0), 0u) << "scratch left behind";
}

TEST_F(ArchiveTest, ProgressNamesEachEntryAndCountsEveryByte) {
  std::set<std::string> seen;
  uint64_t last_total = 0;
  auto note = [&](const Progress& pr) {
    seen.insert(pr.entry);
    EXPECT_GE(pr.total_bytes, last_total);
    EXPECT_LE(pr.entry_bytes, pr.entry_size);
    last_total = pr.total_bytes;
  };
  const uint64_t all = 300 * 1024 + 14 + 9 + 13;
  fs::path zip = p("Parvane.zip");
  write_zip(zip, {{p("home/Parvane"), "Parvane"}, {p("home/kr_texts.dbf"), "kr_texts.dbf"}}, note);
  EXPECT_EQ(last_total, all);
  EXPECT_TRUE(seen.count("Parvane/sub/big.bin"));
  for (int pass = 0; pass < 2; ++pass) {
    seen.clear();
    last_total = 0;
    if (pass == 0) test(zip, note);
    else extract(zip, p("out"), Paths::keep, note);
    EXPECT_EQ(last_total, all);
    EXPECT_EQ(seen.size(), 5u);
  }
}

TEST_F(ArchiveTest, ArchiveIsNeverStoredInItselfAndReplacesAnOlderOne) {
  put("home/krev02.zip", "an older backup, not a zip at all");
  fs::path zip = p("home/krev02.zip");
  write_zip(zip, {{p("home"), ""}});
  std::set<std::string> names;
  for (const auto& e : list(zip)) names.insert(e.name);
  EXPECT_TRUE(names.count("Parvane/krevN&A.dbf"));
  EXPECT_TRUE(names.count("kr_texts.dbf"));
  for (const auto& n : names) EXPECT_EQ(n.find("krev02.zip"), std::string::npos) << n;
}

TEST_F(ArchiveTest, FailedBackupLeavesTheOlderArchiveAndNoScratchFile) {
  fs::path zip = backup();
  const std::string old = os::read_file(zip);
  try {
    write_zip(zip, {{p("home/Parvane"), "Parvane"}, {p("home/gone.dbf"), "gone.dbf"}});
    FAIL() << "a missing source must fail";
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.cause, Kind::missing);
    EXPECT_NE(std::string(e.what()).find("gone.dbf"), std::string::npos);
  }
  EXPECT_EQ(os::read_file(zip), old);
  int files = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 3);  // home, out, Parvane.zip
}

TEST_F(ArchiveTest, OutsideToolsAcceptOurArchives) {
  fs::path zip = backup();
  bool any = false;
  if (have("7za")) {
    any = true;
    EXPECT_EQ(run("7za t " + quoted(zip)), 0);
  }
  if (have("unzip")) {
    any = true;
    EXPECT_EQ(run("unzip -t " + quoted(zip)), 0);
    EXPECT_EQ(run("cd " + quoted(p("out")) + " && unzip -q " + quoted(zip)), 0);
    EXPECT_EQ(tree(p("out")), tree(p("home")));
  }
  if (!any) GTEST_SKIP() << "neither 7za nor unzip is installed";
}

TEST_F(ArchiveTest, ArchivesOfOutsideToolsRestore) {
  struct Maker {
    const char* tool;
    std::string command;  // run in the home folder, makes ../made.zip
  } makers[] = {
      {"7za", "7za a -tzip ../made.zip Parvane kr_texts.dbf"},
      {"zip", "zip -qr ../made.zip Parvane kr_texts.dbf"},
      {"python3", "python3 -c \"import shutil; shutil.make_archive('../made', 'zip', '.', '.')\""},
  };
  int ran = 0;
  for (const auto& m : makers) {
    SCOPED_TRACE(m.tool);
    if (!have(m.tool)) continue;
    ++ran;
    fs::remove(p("made.zip"));
    fs::remove_all(p("out"));
    fs::create_directories(p("out"));
    ASSERT_EQ(run("cd " + quoted(p("home")) + " && LC_ALL=C.UTF-8 " + m.command), 0);
    test(p("made.zip"));
    extract(p("made.zip"), p("out"), Paths::keep);
    EXPECT_EQ(tree(p("out")), tree(p("home")));
  }
  if (ran == 0) GTEST_SKIP() << "no outside zip tool is installed";
}

TEST_F(ArchiveTest, NamesWithoutTheUtf8MarkAreReadAsCodePage437WhenNotUtf8) {
  if (!have("python3")) GTEST_SKIP() << "python3 makes the test archive";
  // A name as Windows tools store it: "Caf" + 0x82 (e acute in code page 437), no UTF-8 mark.
  fs::path zip = python_zip("oem.zip", {{"CafX.txt", "oem", 0100644}});
  ASSERT_FALSE(zip.empty());
  std::string bytes = os::read_file(zip);
  for (size_t at; (at = bytes.find("CafX.txt")) != std::string::npos;) bytes[at + 3] = '\x82';
  os::write_atomic(zip, bytes);
  ASSERT_EQ(list(zip).size(), 1u);
  EXPECT_EQ(list(zip)[0].name, "Caf\u00e9.txt");
  extract(zip, p("out"), Paths::strip);
  EXPECT_EQ(os::read_file(p("out/Caf\u00e9.txt")), "oem");
}

TEST_F(ArchiveTest, EntriesThatWouldLeaveTheTargetAreRefusedBeforeAnythingIsWritten) {
  if (!have("python3")) GTEST_SKIP() << "python3 makes the hostile archives";
  const int file = 0100644, link = 0120777;
  struct Case {
    const char* why;
    std::string name;
    int mode;
  } cases[] = {
      {"parent element", "../evil.txt", file},
      {"parent element deeper", "Parvane/../../evil.txt", file},
      {"parent element inside", "Parvane/../evil.txt", file},
      {"backslash parent", "..\\\\evil.txt", file},
      {"absolute", "/tmp/evil.txt", file},
      {"backslash absolute", "\\\\evil.txt", file},
      {"drive letter", "C:evil.txt", file},
      {"symlink", "Parvane/link", link},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // A good entry first, so that a refusal after writing it would show.
    fs::path zip = python_zip("hostile.zip", {{"good.txt", "fine", file}, {c.name, "/etc", c.mode}});
    ASSERT_FALSE(zip.empty());
    for (Paths mode : {Paths::keep, Paths::strip}) {
      try {
        extract(zip, p("out"), mode);
        ADD_FAILURE() << "extract accepted " << c.name;
      } catch (const ArchiveError& e) {
        EXPECT_EQ(e.cause, Kind::unsafe);
        EXPECT_NE(std::string(e.what()).find("nothing was restored"), std::string::npos);
      }
      EXPECT_TRUE(fs::is_empty(p("out")));
    }
    EXPECT_FALSE(fs::exists(p("evil.txt")));
  }
}

TEST_F(ArchiveTest, LinksOnDiskUnderTheTargetAreNotFollowed) {
  fs::create_directories(p("elsewhere"));
  fs::create_directory_symlink(p("elsewhere"), p("out/sub"));
  write_zip(p("a.zip"), {{p("home/Parvane/sub"), "sub"}});
  try {
    extract(p("a.zip"), p("out"), Paths::keep);
    FAIL() << "wrote through a link";
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.cause, Kind::unsafe);
  }
  EXPECT_TRUE(fs::is_empty(p("elsewhere")));
}

TEST_F(ArchiveTest, DamagedArchivesGetATypedErrorAndRestoreNothing) {
  if (!have("python3")) GTEST_SKIP() << "python3 makes the stored test archive";
  const std::string payload = "PAYLOAD-PAYLOAD-PAYLOAD";
  fs::path good = python_zip("stored.zip", {{"a.txt", payload, 0100644}});
  ASSERT_FALSE(good.empty());
  const std::string bytes = os::read_file(good);
  std::string flipped = bytes;
  flipped[flipped.find(payload) + 3] ^= 0x20;  // bad checksum
  fs::path ours = backup();
  const std::string our_bytes = os::read_file(ours);

  // Without the end-of-archive directory nothing of the archive is taken on trust.
  std::string no_directory = bytes.substr(0, bytes.find("PK\x01\x02"));
  struct Case {
    const char* why;
    std::string data;
    Kind kind;
  } cases[] = {
      {"bad checksum", flipped, Kind::damaged},
      {"cut in the data", bytes.substr(0, bytes.find(payload) + 5), Kind::cut_short},
      {"cut in our deflated data", our_bytes.substr(0, our_bytes.size() / 2), Kind::cut_short},
      {"whole entries without the directory", no_directory, Kind::cut_short},
      {"not a zip", "just some text, not an archive at all", Kind::cut_short},
      {"empty file", "", Kind::cut_short},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    fs::path bad = p("bad.zip");
    os::write_atomic(bad, c.data);
    put("out/a.txt", "kept");
    auto kind_of = [&](auto&& f) {
      try {
        f();
      } catch (const ArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find("bad.zip"), std::string::npos) << e.what();
        return e.cause;
      }
      return Kind::write;  // stands for "no error"
    };
    EXPECT_EQ(kind_of([&] { test(bad); }), c.kind);
    EXPECT_EQ(kind_of([&] { list(bad); }), c.kind == Kind::damaged ? Kind::write : c.kind);
    EXPECT_EQ(kind_of([&] { extract(bad, p("out"), Paths::strip); }), c.kind);
    EXPECT_EQ(tree(p("out")), (std::map<std::string, std::string>{{"a.txt", "kept"}}));
    EXPECT_EQ(std::distance(fs::directory_iterator(p("out")), fs::directory_iterator()), 1);
  }
  try {
    list(p("absent.zip"));
    FAIL();
  } catch (const ArchiveError& e) {
    EXPECT_EQ(e.cause, Kind::missing);
  }
}

// Sizes are checked before data is unpacked: an entry larger than the limit (by what the archive
// says or by what its data turns out to be) and entries that need more room than the disk has.
TEST_F(ArchiveTest, EntriesTooLargeOrWithoutRoomAreRefusedBeforeAnythingIsWritten) {
  put("home/big.txt", std::string(300000, 'a'));
  write_zip(p("big.zip"), {{p("home/big.txt"), "big.txt"}});
  put("out/a.txt", "kept");
  auto kind_of = [&](auto&& f) {
    try {
      f();
    } catch (const ArchiveError& e) {
      return e.cause;
    }
    return Kind::write;  // stands for "no error"
  };
  EXPECT_EQ(kind_of([&] { test(p("big.zip"), {}, 100000); }), Kind::too_large);
  EXPECT_EQ(kind_of([&] { extract(p("big.zip"), p("out"), Paths::strip, {}, 100000); }), Kind::too_large);
  EXPECT_EQ(tree(p("out")), (std::map<std::string, std::string>{{"a.txt", "kept"}}));
  EXPECT_EQ(std::distance(fs::directory_iterator(p("out")), fs::directory_iterator()), 1);
  EXPECT_EQ(kind_of([&] { test(p("big.zip")); }), Kind::write);
  // The listed sizes against the limit.
  EXPECT_EQ(kind_of([&] { check_sizes(list(p("big.zip")), p("out"), 300000); }), Kind::write);
  EXPECT_EQ(kind_of([&] { check_sizes(list(p("big.zip")), p("out"), 299999); }), Kind::too_large);

  const uint64_t half = uint64_t{1} << 29;
  std::vector<Entry> crowd(fs::space(p("out")).available / half + 2, Entry{"part.dbf", half});
  EXPECT_EQ(kind_of([&] { check_sizes(crowd, p("out")); }), Kind::no_room);
  crowd.resize(1);
  EXPECT_EQ(kind_of([&] { check_sizes(crowd, p("out")); }), Kind::write);
}

// A backup killed half-way leaves its hidden new archive beside the old one: the next backup of
// the same archive removes it, and nothing else (a new archive another backup is writing now,
// other archives' files, other names).
TEST_F(ArchiveTest, ABackupRemovesTheLeftoversOfItsOwnEarlierRunsOnly) {
  fs::create_directories(p("drive/.a.zip.Ab12Cd.d"));
  for (const char* n : {".a.zip.Ab12Cd", ".a.zip.zz99yy", ".a.zip.Busy01", ".a.zip.toolong7", ".a.zip.ab-12c",
                        ".b.zip.Ab12Cd", "a.zip.Ab12Cd", ".A.ZIP.Ab12Cd"})
    put(std::string("drive/") + n, "left over");
  fs::create_directories(p("drive/.a.zip.Dir123"));
  // One is being written by a backup that runs now: it holds its lock.
  const int busy = ::open(p("drive/.a.zip.Busy01").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX | LOCK_NB), 0);
  write_zip(p("drive/a.zip"), {{p("home/kr_texts.dbf"), "kr_texts.dbf"}});
  ::close(busy);
  std::set<std::string> left;
  for (const auto& e : fs::directory_iterator(p("drive"))) left.insert(e.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"a.zip", ".a.zip.Busy01", ".a.zip.toolong7", ".a.zip.ab-12c", ".b.zip.Ab12Cd",
                                         "a.zip.Ab12Cd", ".A.ZIP.Ab12Cd", ".a.zip.Dir123", ".a.zip.Ab12Cd.d"}));
}

// A backup that fails on a full disk gives back everything it took: the compression state of
// each failed run stays allocated otherwise (about a quarter of a megabyte each).
TEST_F(ArchiveTest, ABackupThatFailsOnAFullDiskKeepsNoMemory) {
  auto fail_once = [&] {
    os::FullDisk full(100000);
    EXPECT_THROW(write_zip(p("full.zip"), {{p("home/Parvane"), "Parvane"}}), ArchiveError);
  };
  fail_once();  // the library's own one-time allocations
  const size_t before = mallinfo2().uordblks;
  for (int i = 0; i < 4; ++i) fail_once();
  const size_t after = mallinfo2().uordblks;
  EXPECT_LT(after, before + 100000) << "grew by " << (after - before) << " bytes";
  EXPECT_FALSE(fs::exists(p("full.zip")));
  for (const auto& e : fs::directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().rfind(".full.zip.", 0), std::string::npos) << e.path();
}

}  // namespace
}  // namespace krev::archive
