/*
 * Runs the folder operations on real files and checks what they leave on disk, byte for byte where
 * it matters. The fixture gives each test a fresh home folder with the skeleton installed and,
 * beside it, a folder that stands for the backup drive. A typical test makes a data folder, plants
 * catalogue rows, runs one operation and then compares files, folder listings and the catalogue
 * with what they were before. Failures come from damaged or hand-built archives, or from a
 * replaced os environment that makes a chosen write, flush or rename fail. Independent programs
 * (7za, unzip, zip, Python) make or check some of the archives and tables, so those must be
 * installed, except that the dbfread checks are skipped when that module is absent.
 */
#include "shell/folder_ops.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <map>
#include <random>

#include "platform/archive/archive.h"
#include "platform/os/testing.h"
#include "platform/os/env.h"
#include "platform/os/fault_env.h"
#include "platform/os/files.h"
#include "platform/table/dbf.h"
#include "platform/table/table.h"
#include "platform/settings/mem_file.h"
#include "platform/value/text.h"
#include "shell/skeleton.h"
#include "output/catalogue.h"

namespace krev::shell {
namespace {

// The seed is fixed, so the bytes and the number of writes they cause repeat from run to run.
// Random bytes hardly compress: 300000 of them still take about 300000 in a zip, well above the
// 200000 that the full-disk tests allow.
std::string random_bytes(size_t n) {
  std::mt19937 g(7);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(g());
  return s;
}

// Answers the raw status of std::system, not an exit code (exit code 1 usually reads 256 on
// Linux), so callers compare it with 0 and nothing else.
int sh(const std::string& command) { return std::system(command.c_str()); }

// What the independent dBase reader makes of TABLE: its record count, or its complaint.
std::string dbfread_count(const fs::path& table) {
  // The single quotes around the path matter: the & in krevN&A.dbf would otherwise end the shell
  // command there. load=True makes the reader take in the records at once, so a damaged record is
  // reported as UNREADABLE rather than missed.
  const std::string cmd = "/usr/bin/python3 -c \"import sys, dbfread\n"
                          "try: print(len(dbfread.DBF(sys.argv[1], encoding='cp437', load=True)))\n"
                          "except Exception as e: print('UNREADABLE', e)\" '" + table.string() + "' 2>&1";
  // Stays empty when the pipe cannot be opened. Otherwise it holds the printed line with its
  // newline, which does no harm because callers search it or compare it with another such answer.
  std::string out;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    ::pclose(f);
  }
  return out;
}

// Asks the same interpreter that dbfread_count runs, since another Python on the path could have
// other modules.
bool have_dbfread() { return sh("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") == 0; }

// A directory iterator promises no order, so the names are sorted to let two listings be compared
// with ==. Files with a leading dot and sub-folders are included, which is how leftover scratch
// files show up.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}
// Quotes a path for the shell, needed for names with & in them. The path must not hold a single
// quote itself.
std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// A zip archive made byte by byte, its entries stored as they are, so that a test can give an
// entry a size it does not have or leave out the end-of-archive directory.
struct RawEntry {
  std::string name;
  std::string data;
  int64_t declared = -1;  // the size the headers give; -1: the data's own
};

// The CRC-32 that zip headers carry, worked out bit by bit: it starts from all ones and is
// inverted at the end. Empty data gives 0, and "123456789" gives 0xCBF43926.
uint32_t crc32_of(const std::string& s) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : s) {
    c ^= b;
    // 0u - (c & 1u) is a mask: all ones when the bit about to be shifted out is 1, else 0. The
    // polynomial is thus mixed in just for a 1 bit, without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  return ~c;
}

// One pass fills two strings: OUT gets each entry's local header and data, DIR its directory
// record, which points back to the local header by offset. The directory can then be appended
// whole or left out.
std::string raw_zip(const std::vector<RawEntry>& entries, bool with_directory = true) {
  std::string out, dir;
  // Zip numbers are stored low byte first. The signature 0x04034b50 goes out as 0x4b50 and then
  // 0x0403, which gives the bytes 50 4B 03 04, "PK" followed by 3 and 4.
  auto u16 = [](std::string& s, uint32_t v) { s += static_cast<char>(v & 0xFF); s += static_cast<char>((v >> 8) & 0xFF); };
  auto u32 = [&](std::string& s, uint32_t v) { u16(s, v & 0xFFFF); u16(s, v >> 16); };
  for (const auto& e : entries) {
    // A declared size replaces the real one in both headers, while the checksum and the data stay
    // true. An entry declared as 2 GiB with the data "tiny" still takes up four bytes. The field
    // has 32 bits, so a declared size must stay below 4 GiB.
    const uint32_t size = static_cast<uint32_t>(e.declared >= 0 ? e.declared : static_cast<int64_t>(e.data.size()));
    const uint32_t crc = crc32_of(e.data), at = static_cast<uint32_t>(out.size());
    // Method 0 means stored, so the compressed and the plain size are the same number and are
    // written twice. The date 0x21 is 1 January 1980, the earliest that the format can express.
    u32(out, 0x04034b50); u16(out, 20); u16(out, 0); u16(out, 0); u16(out, 0); u16(out, 0x21);
    u32(out, crc); u32(out, size); u32(out, size); u16(out, static_cast<uint32_t>(e.name.size())); u16(out, 0);
    out += e.name + e.data;
    u32(dir, 0x02014b50); u16(dir, 0x031E); u16(dir, 20); u16(dir, 0); u16(dir, 0); u16(dir, 0); u16(dir, 0x21);
    u32(dir, crc); u32(dir, size); u32(dir, size); u16(dir, static_cast<uint32_t>(e.name.size()));
    // The file mode sits in the upper half of the external attributes, as Unix zip tools write it:
    // octal 100644, a regular file. The last field is the offset of the entry's local header.
    u16(dir, 0); u16(dir, 0); u16(dir, 0); u16(dir, 0); u32(dir, 0100644u << 16); u32(dir, at);
    dir += e.name;
  }
  if (!with_directory) return out;
  // Taken before DIR is appended, because the end record must give the offset at which the
  // directory starts.
  const uint32_t dir_at = static_cast<uint32_t>(out.size());
  out += dir;
  u32(out, 0x06054b50); u16(out, 0); u16(out, 0);
  u16(out, static_cast<uint32_t>(entries.size())); u16(out, static_cast<uint32_t>(entries.size()));
  u32(out, static_cast<uint32_t>(dir.size())); u32(out, dir_at); u16(out, 0);
  return out;
}

// The home folder has to be called krev02: the catalogue rows the tests plant begin with \krev02\,
// and so do the rows expected after a copy. The drive folder lies outside the home folder because
// a backup into the folder being backed up is refused.
class FolderOps : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep apart tests that run at the same time in separate
    // processes.
    root_ = fs::temp_directory_path() /
            ("folder_ops_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an interrupted run may have left under the same name, so that a listing holds
    // nothing but this test's files.
    fs::remove_all(root_);
    home_ = root_ / "krev02";
    fs::create_directories(home_);
    drive_ = root_ / "drive";
    fs::create_directories(drive_);
    install_skeleton(home_, fs::path(KREV_DATA_DIR) / "skeleton");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The catalogue of the home folder with the rows (folder, name, deleted).
  void catalogue(const std::vector<std::tuple<std::string, std::string, bool>>& rows) {
    // Creates the catalogue on the first call and keeps an existing one, so a second call in the
    // same test adds its rows after those already there.
    output::ensure_catalogue(home_);
    table::Table t(output::catalogue_path(home_), true, "Tx");
    t.open_index(table::IndexSpec{output::catalogue_index_path(home_), ""});
    for (const auto& [dir, name, del] : rows) {
      t.append({{"fdir", dir}, {"fname", name}, {"fext", "txt"}, {"fdesc", "row " + name}});
      // The row just appended is the current one, so the mark lands on it. A marked row remains in
      // the table and keeps its record number.
      if (del) t.delete_record();
    }
    t.close();
  }
  // The catalogue's rows as "folder name" with "*" for a marked row, in table order.
  std::vector<std::string> catalogue_rows() {
    std::vector<std::string> out;
    table::Table t(output::catalogue_path(home_), false, "Tx");
    // Walks by record number, which starts at 1 and includes reccount(). Marked rows are therefore
    // seen as well, and the order is that of the table.
    for (uint32_t n = 1; n <= t.reccount(); ++n) {
      t.go_to(n);
      out.push_back(std::string(t.deleted() ? "*" : "") + trim(t.get("fdir").text()) + " " +
                    trim(t.get("fname").text()));
    }
    return out;
  }
  std::string read(const fs::path& p) { return os::read_file(p); }

  fs::path root_, home_, drive_;
};

// The cases sit on the edges of the rule: eight characters pass and nine fail. Small letters fail
// too, because callers turn a name into capitals before they ask, and ".." and "A/B" would lead to
// another folder.
TEST_F(FolderOps, FolderNamesKeepTheRule) {
  struct Case {
    const char* name;
    bool ok;
  } cases[] = {{"PARVANE", true}, {"A", true},        {"ABCDEFGH", true}, {"X1Y2", true},
               {"", false},       {"ABCDEFGHI", false}, {"MY CO", false}, {"A&B", false},
               {"A-B", false},    {"parvane", false},  {"..", false},     {"A/B", false}};
  for (const auto& c : cases) EXPECT_EQ(folder_name_ok(c.name), c.ok) << c.name;
  EXPECT_EQ(trim("  AB  "), "AB");
}

TEST_F(FolderOps, ListShowsEveryFolderInCapitalsButNotTheScratchOnes) {
  for (const char* d : {"Parvane", "zed", "my stuff", ".krev-make-1", "B2"}) fs::create_directories(home_ / d);
  os::write_atomic(home_ / "afile", "x");
  // The order is that of the capitals, not of the names on disk: by bytes "Parvane" comes before
  // "my stuff", but PARVANE comes after MY STUFF. The plain file is not in the list.
  EXPECT_EQ(list_folders(home_), (std::vector<std::string>{"B2", "MY STUFF", "PARVANE", "ZED"}));
  EXPECT_EQ(find_folder(home_, "PARVANE"), home_ / "Parvane");
  EXPECT_FALSE(find_folder(home_, "afile"));
  // A folder outside the rule is listed but cannot be used.
  try {
    operable_folder(home_, "MY STUFF");
    // FAIL() records the failure and returns from the test. It throws nothing, so the catch below
    // cannot swallow it.
    FAIL();
  } catch (const FolderError& e) {
    EXPECT_STREQ(e.what(), kNameRuleError);
  }
}

TEST_F(FolderOps, MakeFillsANewFolderAndRemakesAnExistingOneOnlyAfterTheSkeletonIsUnpacked) {
  fs::path p = make_folder(home_, kFirstFolder);
  EXPECT_EQ(p, home_ / "Parvane");
  for (const auto& f : skeleton_files()) EXPECT_TRUE(fs::exists(p / f)) << f;
  Vars v;
  mem_restore(p / "krev70a.mem", v);
  EXPECT_EQ(v.text("m_coy"), "Parvane Inc");

  // Making it again replaces every file by the skeleton's.
  os::write_atomic(p / "krevN&A.dbf", "changed");
  os::write_atomic(p / "extra.txt", "mine");
  // Asks in capitals for the folder that is "Parvane" on disk: it must be refilled in place, not
  // joined by a second folder.
  make_folder(home_, "PARVANE");
  EXPECT_FALSE(fs::exists(p / "extra.txt"));
  table::Table t(p / "krevN&A.dbf", false, "Na");
  // The text "changed" is no table at all, so a record size of 616 shows that the skeleton's table
  // has taken its place.
  EXPECT_EQ(t.record_size(), 616);

  // A missing or damaged skeleton: a message, and the folder keeps its files.
  os::write_atomic(p / "extra.txt", "mine");
  const std::string skel = read(home_ / kSkeletonArchive);
  // The empty string stands for a missing archive, the others are written in its place. The half
  // archive starts like a good one, so a look at its first bytes would not find the damage.
  for (const std::string& damage : {std::string(), std::string("garbage"), skel.substr(0, skel.size() / 2)}) {
    if (damage.empty()) fs::remove(home_ / kSkeletonArchive);
    else os::write_atomic(home_ / kSkeletonArchive, damage);
    EXPECT_THROW(make_folder(home_, "PARVANE"), FolderError) << damage.size();
    EXPECT_THROW(make_folder(home_, "NEWCO"), FolderError);
    EXPECT_EQ(read(p / "extra.txt"), "mine");
    EXPECT_FALSE(fs::exists(home_ / "NEWCO"));
    EXPECT_EQ(list_folders(home_), std::vector<std::string>{"PARVANE"});
  }
  try {
    // The last round of the loop left the half archive in place, so it has to go before the
    // message for a missing one can be seen.
    fs::remove(home_ / kSkeletonArchive);
    make_folder(home_, "NEWCO");
  } catch (const FolderError& e) {
    EXPECT_NE(std::string(e.what()).find("kr_skel.zip is missing"), std::string::npos) << e.what();
  }
  EXPECT_THROW(make_folder(home_, "ABCDEFGHI"), FolderError);
}

TEST_F(FolderOps, CopyTakesTheFilesAndTheCatalogueRowsAndNeverOverwrites) {
  make_folder(home_, kFirstFolder);
  // The fourth row guards the match on the folder: "parvanex" begins like "parvane", yet its row
  // must not be copied. The second row checks that a deletion mark goes along with its copy.
  catalogue({{"\\krev02\\parvane\\", "list1", false},
             {"\\krev02\\parvane\\", "old", true},
             {"\\krev02\\", "kr_doc1a", false},
             {"\\krev02\\parvanex\\", "other", false}});
  fs::path c = copy_folder(home_, "PARVANE", "COPY1");
  EXPECT_EQ(c, home_ / "COPY1");
  for (const auto& f : skeleton_files()) EXPECT_EQ(read(c / f), read(home_ / "Parvane" / f)) << f;
  // The old rows keep their places and the copies follow in the same order, with only the folder
  // part changed to copy1.
  EXPECT_EQ(catalogue_rows(),
            (std::vector<std::string>{"\\krev02\\parvane\\ list1", "*\\krev02\\parvane\\ old",
                                      "\\krev02\\ kr_doc1a", "\\krev02\\parvanex\\ other",
                                      "\\krev02\\copy1\\ list1", "*\\krev02\\copy1\\ old"}));

  // Seventeen folders more: the one past the sixteenth listed still counts as existing.
  for (int i = 0; i < 17; ++i) fs::create_directories(home_ / ("F" + std::to_string(10 + i)));
  os::write_atomic(home_ / "F26" / "mine.dbf", "keep");
  // The names reach copy_folder in capitals, so "copy1" and "PARVANE" also check that the search
  // on disk ignores the case of letters.
  for (const char* taken : {"F26", "f26", "copy1", "PARVANE"}) {
    EXPECT_THROW(copy_folder(home_, "PARVANE", ascii_upper(taken)), FolderError) << taken;
  }
  EXPECT_EQ(read(home_ / "F26" / "mine.dbf"), "keep");
  EXPECT_FALSE(fs::exists(home_ / "F26" / "krevN&A.dbf"));
  // A file of that name in the home folder counts too; bad names and sources are refused.
  os::write_atomic(home_ / "NOTES", "x");
  EXPECT_THROW(copy_folder(home_, "PARVANE", "NOTES"), FolderError);
  EXPECT_THROW(copy_folder(home_, "PARVANE", "A&B"), FolderError);
  EXPECT_THROW(copy_folder(home_, "PARVANE", "TOOLONGXX"), FolderError);
  try {
    copy_folder(home_, "F10", "NEW2");  // no N&A table
    FAIL();
  } catch (const FolderError& e) {
    EXPECT_EQ(std::string(e.what()), not_valid_message("F10"));
  }
  EXPECT_FALSE(fs::exists(home_ / "NEW2"));
}

TEST_F(FolderOps, DeleteTakesTheFolderAndNothingOutsideIt) {
  make_folder(home_, kFirstFolder);
  make_folder(home_, "OTHER");
  fs::path outside = root_ / "outside";
  fs::create_directories(outside);
  os::write_atomic(outside / "precious.dbf", "keep");
  fs::create_directory_symlink(outside, home_ / "LINKED");
  // A link inside the folder, next to the one above that is a folder itself. Deleting must take
  // away the link and leave the file it points to.
  fs::create_symlink(outside / "precious.dbf", home_ / "Parvane" / "alink.dbf");
  delete_folder(home_, "PARVANE");
  EXPECT_FALSE(fs::exists(home_ / "Parvane"));
  EXPECT_EQ(read(outside / "precious.dbf"), "keep");
  // A folder that is a link to another place is left alone.
  EXPECT_THROW(delete_folder(home_, "LINKED"), FolderError);
  EXPECT_THROW(make_folder(home_, "LINKED"), FolderError);
  EXPECT_EQ(read(outside / "precious.dbf"), "keep");
  EXPECT_THROW(delete_folder(home_, "NOSUCH"), FolderError);
  // LINKED is still listed: a link to a folder counts for the listing, although the operations
  // refuse to work on it.
  EXPECT_EQ(list_folders(home_), (std::vector<std::string>{"LINKED", "OTHER"}));
}

TEST_F(FolderOps, BackupListsAndTestsCleanWithOtherToolsAndHoldsTheCatalogue) {
  make_folder(home_, kFirstFolder);
  catalogue({{"\\krev02\\parvane\\", "list1", false}});
  const fs::path a = drive_ / "PARVANE.zip";
  backup_folder(home_, "PARVANE", a, "A:\\PARVANE.zip");
  // Two separate programs read the archive through, so an error shared by the project's own zip
  // writer and reader would still show.
  EXPECT_EQ(sh("7za t " + q(a) + " >/dev/null 2>&1"), 0);
  EXPECT_EQ(sh("unzip -tq " + q(a) + " >/dev/null 2>&1"), 0);
  std::vector<std::string> names;
  for (const auto& e : archive::list(a)) names.push_back(e.name);
  for (const auto& f : skeleton_files())
    EXPECT_NE(std::find(names.begin(), names.end(), f), names.end()) << f;
  EXPECT_NE(std::find(names.begin(), names.end(), "kr_texts.dbf"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "kr_texts.idx"), names.end());

  // The home folder's backup holds the home folder's files, not the data folders'.
  backup_folder(home_, "", drive_ / "krev02" / "krev02.zip", "D:\\krev02\\krev02.zip");
  names.clear();
  for (const auto& e : archive::list(drive_ / "krev02" / "krev02.zip")) names.push_back(e.name);
  EXPECT_NE(std::find(names.begin(), names.end(), "kr_skel.zip"), names.end());
  // The N&A table lies in the data folder, one level down, so its absence shows that sub-folders
  // are not taken in.
  EXPECT_EQ(std::find(names.begin(), names.end(), "krevN&A.dbf"), names.end());
}

TEST_F(FolderOps, BackupRefusalsAndAFailedBackupLeaveTheOldArchive) {
  make_folder(home_, kFirstFolder);
  const fs::path a = drive_ / "PARVANE.zip";
  backup_folder(home_, "PARVANE", a, "A:\\PARVANE.zip");
  const std::string good = read(a);

  // A full disk while the new archive is written: it says so, the old archive stays.
  os::write_atomic(home_ / "Parvane" / "big.bin", random_bytes(400000));
  {
    // Lives in its own block so that the limit is lifted before the rest of the test writes its
    // files.
    os::FullDisk full(200000);
    try {
      backup_folder(home_, "PARVANE", a, "A:\\PARVANE.zip");
      FAIL();
    } catch (const FolderError& e) {
      EXPECT_NE(std::string(e.what()).find("the old backup is kept"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(read(a), good);

  // Never inside the folder it backs up; the home folder's name is the home folder's.
  EXPECT_THROW(backup_folder(home_, "PARVANE", home_ / "Parvane" / "PARVANE.zip", "x"), FolderError);
  EXPECT_THROW(backup_folder(home_, "", home_ / "krev02.zip", "C:\\krev02\\krev02.zip"), FolderError);
  EXPECT_THROW(backup_folder(home_, "", home_ / "Parvane" / "krev02.zip", "x"), FolderError);
  EXPECT_FALSE(fs::exists(home_ / "krev02.zip"));
  make_folder(home_, "KREV02");
  os::write_atomic(drive_ / "krev02.zip", "the home folder's backup");
  EXPECT_THROW(backup_folder(home_, "KREV02", drive_ / "krev02.zip", "x"), FolderError);
  EXPECT_EQ(read(drive_ / "krev02.zip"), "the home folder's backup");
  // A folder without the N&A table would replace a good backup with nothing.
  fs::create_directories(home_ / "EMPTY");
  // A good archive is put there first, so that a backup which went ahead by mistake would show as
  // changed bytes.
  os::write_atomic(drive_ / "EMPTY.zip", good);
  EXPECT_THROW(backup_folder(home_, "EMPTY", drive_ / "EMPTY.zip", "x"), FolderError);
  EXPECT_EQ(read(drive_ / "EMPTY.zip"), good);
}

TEST_F(FolderOps, RestoreBringsTheDataBackWithTheCatalogueMergedAndNoExtracts) {
  make_folder(home_, kFirstFolder);
  const fs::path p = home_ / "Parvane";
  catalogue({{"\\krev02\\parvane\\", "before", false}, {"\\krev02\\", "kr_doc9z", false}});
  const fs::path a = drive_ / "PARVANE.zip";
  backup_folder(home_, "PARVANE", a, "A:\\PARVANE.zip");
  const std::string na = read(p / "krevN&A.dbf");

  // Changes after the backup.
  os::write_atomic(p / "krevN&A.dbf", "changed");
  os::write_atomic(p / "later.txt", "kept");
  // KREVPAX.DBF is in capitals on purpose: the extract files must be found whatever the case of
  // their names on disk.
  for (const char* f : {"krevnax.dbf", "krevnax.idx", "krevtel.csv", "krevsub.xls", "KREVPAX.DBF"})
    os::write_atomic(p / f, "extract");
  // Adds a third, marked row that the archive does not have. Together with the change to row 1
  // below, it shows that the home folder's catalogue wins over the archive's older one.
  catalogue({{"\\krev02\\parvane\\", "after", true}});
  {
    table::Table t(output::catalogue_path(home_), true, "Tx");
    t.go_to(1);
    t.replace("fdesc", Value("changed after"));
    t.close();
  }

  restore_folder(home_, "PARVANE", a, "A:\\PARVANE.zip");
  EXPECT_EQ(read(p / "krevN&A.dbf"), na);
  EXPECT_EQ(read(p / "later.txt"), "kept");
  for (const char* f : {"krevnax.dbf", "krevnax.idx", "krevtel.csv", "krevsub.xls", "KREVPAX.DBF"})
    EXPECT_FALSE(fs::exists(p / f)) << f;
  // The catalogue travels in the data folder's archive but belongs to the home folder, so it must
  // not be unpacked among the data files.
  EXPECT_FALSE(fs::exists(p / "kr_texts.dbf"));
  Vars v;
  mem_restore(p / "krev70a.mem", v);
  EXPECT_EQ(v.text("m_prvx"), "............");
  EXPECT_EQ(v.text("m_coy"), "Parvane Inc");
  // Every row the catalogue had comes back with its values; the index is there.
  EXPECT_EQ(catalogue_rows(), (std::vector<std::string>{"\\krev02\\parvane\\ before", "\\krev02\\ kr_doc9z",
                                                        "*\\krev02\\parvane\\ after"}));
  table::Table t(output::catalogue_path(home_), false, "Tx");
  t.go_to(1);
  EXPECT_EQ(trim(t.get("fdesc").text()), "changed after");
  EXPECT_TRUE(fs::exists(output::catalogue_index_path(home_)));
  EXPECT_FALSE(fs::exists(home_ / "kr_texts.old"));
}

// The second archive is made from the home folder, so its entries are named Parvane/... and have
// to land directly in the folder. The zip command is tried first, and 7za takes over if it fails.
TEST_F(FolderOps, AnArchiveMadeByOtherToolsRestores) {
  make_folder(home_, kFirstFolder);
  const fs::path p = home_ / "Parvane";
  const std::string na = read(p / "krevN&A.dbf");
  const fs::path a7 = drive_ / "by7za.zip", az = drive_ / "byzip.zip";
  ASSERT_EQ(sh("cd " + q(p) + " && 7za a -tzip " + q(a7) + " '*' >/dev/null 2>&1"), 0);
  os::write_atomic(p / "krevN&A.dbf", "changed");
  restore_folder(home_, "PARVANE", a7, "A:\\by7za.zip");
  EXPECT_EQ(read(p / "krevN&A.dbf"), na);
  // Names with a folder path are taken by their plain names.
  ASSERT_EQ(sh("cd " + q(home_) + " && zip -qr " + q(az) + " Parvane >/dev/null 2>&1 || 7za a -tzip " + q(az) +
               " Parvane >/dev/null 2>&1"),
            0);
  os::write_atomic(p / "krevN&A.dbf", "changed");
  restore_folder(home_, "PARVANE", az, "A:\\byzip.zip");
  EXPECT_EQ(read(p / "krevN&A.dbf"), na);
  EXPECT_FALSE(fs::exists(p / "Parvane"));
}

TEST_F(FolderOps, ABadArchiveChangesNothing) {
  make_folder(home_, kFirstFolder);
  const fs::path p = home_ / "Parvane";
  catalogue({{"\\krev02\\parvane\\", "before", false}});
  const fs::path a = drive_ / "PARVANE.zip";
  // Goes into the archive and is then removed from the folder. If a refused restore let anything
  // out, this file would be back. Its size also takes the restore past the full-disk limit near
  // the end.
  os::write_atomic(p / "big.bin", random_bytes(300000));
  backup_folder(home_, "PARVANE", a, "A:\\PARVANE.zip");
  fs::remove(p / "big.bin");
  os::write_atomic(p / "krevN&A.dbf", "changed");
  const std::string zip = read(a);
  const std::string cat = read(output::catalogue_path(home_)), idx = read(output::catalogue_index_path(home_));

  // Python's zipfile keeps the entry names as given, with "../" or a leading slash. ASSERT_EQ
  // returns from the lambda alone, which is why the lambda has no result; the test itself goes on.
  auto python_zip = [&](const fs::path& out, const std::string& entries) {
    ASSERT_EQ(sh("python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
                 "[z.writestr(n,'x') for n in sys.argv[2:]]; z.close()\" " + q(out) + " " + entries),
              0);
  };
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
  } cases[] = {
      {"truncated", [&](const fs::path& f) { os::write_atomic(f, zip.substr(0, zip.size() / 2)); }},
      {"garbage", [&](const fs::path& f) { os::write_atomic(f, "PK\x03\x04 not really a zip archive"); }},
      {"flipped byte", [&](const fs::path& f) {
         std::string z = zip;
         // Any byte changes when xored with 0x55, so the archive is damaged for certain while its
         // length stays the same.
         z[z.size() / 3] = static_cast<char>(z[z.size() / 3] ^ 0x55);
         os::write_atomic(f, z);
       }},
      {"climbs out", [&](const fs::path& f) { python_zip(f, "'krevN&A.dbf' '../../evil.txt'"); }},
      {"absolute", [&](const fs::path& f) { python_zip(f, "'krevN&A.dbf' '/tmp/evil.txt'"); }},
      {"no N&A table", [&](const fs::path& f) { python_zip(f, "'krevtr.dbf'"); }},
  };
  for (const auto& c : cases) {
    const fs::path bad = drive_ / "BAD.zip";
    c.make(bad);
    EXPECT_THROW(restore_folder(home_, "PARVANE", bad, "A:\\BAD.zip"), FolderError) << c.what;
    EXPECT_EQ(read(p / "krevN&A.dbf"), "changed") << c.what;
    EXPECT_EQ(read(output::catalogue_path(home_)), cat) << c.what;
    EXPECT_EQ(read(output::catalogue_index_path(home_)), idx) << c.what;
    // Two levels up from a folder inside the home folder is root_, so "../../evil.txt" would land
    // here if it were followed.
    EXPECT_FALSE(fs::exists(root_ / "evil.txt")) << c.what;
    EXPECT_EQ(list_folders(home_), std::vector<std::string>{"PARVANE"}) << c.what;
  }
  // A full disk while the files come out.
  {
    os::FullDisk full(200000);
    EXPECT_THROW(restore_folder(home_, "PARVANE", a, "A:\\PARVANE.zip"), FolderError);
  }
  EXPECT_EQ(read(p / "krevN&A.dbf"), "changed");
  EXPECT_FALSE(fs::exists(p / "big.bin"));
  EXPECT_EQ(read(output::catalogue_path(home_)), cat);
  EXPECT_EQ(list_folders(home_), std::vector<std::string>{"PARVANE"});
  // The home folder's archive is not a data folder's and the other way round.
  EXPECT_THROW(restore_folder(home_, "", a, "A:\\PARVANE.zip"), FolderError);
  EXPECT_THROW(restore_folder(home_, "PARVANE", drive_ / "none.zip", "A:\\none.zip"), FolderError);
}

// Every write of a backup fails in turn (an I/O error, a full disk, the power going off): the
// old backup stays as it was (or, after the power cut, the old or the new one reads whole), no
// scratch file stays but after a power cut, the failure is reported, and the folder's table is
// untouched, as the independent reader confirms.
TEST_F(FolderOps, EveryFailedWriteOfABackupKeepsTheOldBackup) {
  make_folder(home_, kFirstFolder);
  const fs::path table = home_ / "Parvane" / "krevN&A.dbf";
  const fs::path a = drive_ / "PARVANE.zip";
  backup_folder(home_, "PARVANE", a, "A:\\PARVANE.zip");
  const std::string good = read(a);
  const std::string table_bytes = read(table);
  // Added after the good backup was taken, so a new archive differs from the old one and a
  // replacement cannot go unnoticed. It also adds data for the writes that are to fail.
  os::write_atomic(home_ / "Parvane" / "big.bin", random_bytes(300000));
  os::FaultEnv counter;
  {
    os::ScopedEnv use(counter);
    backup_folder(home_, "PARVANE", drive_ / "COUNT.zip", "A:\\COUNT.zip");
  }
  // A first run without faults counts the writes, and the loop below then fails them one by one.
  // Without the ASSERT a count of 0 would let the test pass having tried nothing.
  const int writes = counter.count(os::FaultEnv::Op::write);
  ASSERT_GT(writes, 2);
  EXPECT_TRUE(counter.folder_synced_after_rename(drive_));
  fs::remove(drive_ / "COUNT.zip");
  const auto before = names_in(drive_);

  // Kind 0 is an I/O error, 1 a full disk and 2 the power going off.
  for (int kind = 0; kind < 3; ++kind) {
    for (int n = 1; n <= writes; ++n) {
      SCOPED_TRACE("fault " + std::to_string(kind) + " at write " + std::to_string(n));
      // Puts the old backup back while the normal environment is in force, so the fault cannot
      // strike this write.
      os::write_atomic(a, good);
      os::FaultEnv env;
      bool threw = false;
      {
        os::ScopedEnv use(env);
        if (kind == 2) env.power_off_at(os::FaultEnv::Op::write, n);
        else env.fail(os::FaultEnv::Op::write, n, kind == 0 ? EIO : ENOSPC);
        try {
          backup_folder(home_, "PARVANE", a, "A:\\PARVANE.zip");
        } catch (const FolderError& e) {
          threw = true;
          EXPECT_NE(std::string(e.what()).find("the old backup is kept"), std::string::npos) << e.what();
        }
        if (kind == 2) env.drop_unsynced();
      }
      EXPECT_TRUE(threw);
      EXPECT_EQ(read(table), table_bytes);
      if (kind == 2) {
        // After a power cut either archive may be in place, so it is tested for being whole and
        // not compared with the old bytes.
        EXPECT_NO_THROW(archive::test(a));
        for (const auto& f : names_in(drive_))
          EXPECT_TRUE(f == "PARVANE.zip" || f.rfind(".PARVANE.zip.", 0) == 0) << "left behind: " << f;
        // A process that lost its power cannot tidy up, so the test removes the scratch files
        // itself. Otherwise the listing compared in later rounds would not match.
        for (const auto& f : names_in(drive_))
          if (f != "PARVANE.zip") fs::remove(drive_ / f);
      } else {
        EXPECT_EQ(read(a), good);
        EXPECT_EQ(names_in(drive_), before);
      }
    }
  }
  // A failed flush or rename of the new archive, or of its folder.
  for (auto op : {os::FaultEnv::Op::sync, os::FaultEnv::Op::rename, os::FaultEnv::Op::sync_dir}) {
    // The counts come from the run without faults above. Each kind of call must have happened at
    // least once, or the inner loop would be empty.
    EXPECT_GT(counter.count(op), 0);
    for (int n = 1; n <= counter.count(op); ++n) {
      SCOPED_TRACE("call " + std::to_string(int(op)) + " " + std::to_string(n));
      os::write_atomic(a, good);
      os::FaultEnv env;
      os::ScopedEnv use(env);
      env.fail(op, n, EIO);
      EXPECT_THROW(backup_folder(home_, "PARVANE", a, "A:\\PARVANE.zip"), FolderError);
      EXPECT_NO_THROW(archive::test(a));
      // The folder is flushed after the rename, so when that flush fails the new archive already
      // has the name. A failed flush of the file or a failed rename comes earlier and leaves the
      // old bytes.
      if (op != os::FaultEnv::Op::sync_dir) {
        EXPECT_EQ(read(a), good);  // after its rename the new archive stands, whole
      }
      EXPECT_EQ(names_in(drive_), before);
    }
  }
  if (have_dbfread()) {
    const std::string count = dbfread_count(table);
    EXPECT_EQ(count.find("UNREADABLE"), std::string::npos) << count;
    // The backup in place after all this restores a table that reads the same.
    const fs::path out = root_ / "out";
    fs::create_directories(out);
    archive::extract(a, out, archive::Paths::strip);
    EXPECT_EQ(dbfread_count(out / "krevN&A.dbf"), count);
  }
}

// Every write of a restore fails in turn: the folder keeps its files and no scratch folder stays.
TEST_F(FolderOps, EveryFailedWriteOfARestoreLeavesTheFolderAsItWas) {
  make_folder(home_, kFirstFolder);
  const fs::path p = home_ / "Parvane";
  const fs::path a = drive_ / "PARVANE.zip";
  backup_folder(home_, "PARVANE", a, "A:\\PARVANE.zip");
  os::write_atomic(p / "krevN&A.dbf", "changed");
  // The listings are taken before the counting run, which restores for real. That run overwrites
  // files of the same names, so the listings hold for the rounds below, and the table is set back
  // to "changed" in each.
  const auto home_before = names_in(home_);
  const auto folder_before = names_in(p);
  os::FaultEnv counter;
  {
    os::ScopedEnv use(counter);
    restore_folder(home_, "PARVANE", a, "A:\\PARVANE.zip");
  }
  const int writes = counter.count(os::FaultEnv::Op::write);
  ASSERT_GT(writes, 0);
  EXPECT_TRUE(counter.folder_synced_after_rename(p));
  for (int n = 1; n <= writes; ++n) {
    SCOPED_TRACE("write " + std::to_string(n));
    os::write_atomic(p / "krevN&A.dbf", "changed");
    os::FaultEnv env;
    os::ScopedEnv use(env);
    env.fail(os::FaultEnv::Op::write, n, ENOSPC);
    // Stays empty when nothing is thrown, and then the search for "nothing was restored" fails, so
    // a fault that goes unreported is caught.
    std::string said;
    try {
      restore_folder(home_, "PARVANE", a, "A:\\PARVANE.zip");
    } catch (const FolderError& e) {
      said = e.what();
    }
    // Makes sure the planned write was reached; otherwise the round would prove nothing.
    EXPECT_TRUE(env.struck());
    EXPECT_EQ(names_in(home_), home_before);
    if (said.find("the files were restored") != std::string::npos) {
      // The last step, the folder's settings file, failed: the restore itself stands.
      EXPECT_NE(read(p / "krevN&A.dbf"), "changed");
      continue;
    }
    EXPECT_NE(said.find("nothing was restored"), std::string::npos) << said;
    EXPECT_EQ(read(p / "krevN&A.dbf"), "changed");
    EXPECT_EQ(names_in(p), folder_before);
  }
}

// A copy onto a full disk says so, naming the file, and leaves no half-made folder.
TEST_F(FolderOps, ACopyOntoAFullDiskSaysDiskFull) {
  make_folder(home_, kFirstFolder);
  const auto before = names_in(home_);
  for (int err : {ENOSPC, EIO}) {
    os::FaultEnv env;
    os::ScopedEnv use(env);
    // The fault is tied to the N&A table, because the message must name the file that failed.
    env.fail(os::FaultEnv::Op::write, 1, err, false, "krevN&A.dbf");
    try {
      copy_folder(home_, "PARVANE", "COPY1");
      // Unlike FAIL(), this does not leave the test, so the second error number is tried as well.
      ADD_FAILURE() << "no error";
    } catch (const FolderError& e) {
      // A full disk is told in plain words, and another error by the system's own text for it.
      const std::string want = std::string("copying krevN&A.dbf failed (") +
                               (err == ENOSPC ? "disk full" : std::strerror(EIO)) + "); nothing was copied!";
      EXPECT_NE(std::string(e.what()).find(want), std::string::npos) << e.what();
    }
    EXPECT_EQ(names_in(home_), before);
  }
}

// Archives made to do harm or cut short: each restore changes nothing and says why, before
// anything is written. The archive's tables are read through and its catalogue rows checked
// before they replace anything; sizes are checked before a byte is unpacked.
TEST_F(FolderOps, CraftedArchivesChangeNothingAndSayWhy) {
  make_folder(home_, kFirstFolder);
  const fs::path p = home_ / "Parvane";
  catalogue({{"\\krev02\\parvane\\", "before", false}});
  // The folder's files as they are now, which a refused restore leaves.
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(p)) files[e.path().filename().string()] = read(e.path());
  const std::string cat = read(output::catalogue_path(home_)), idx = read(output::catalogue_index_path(home_));

  // A folder's archive made from a staging copy of the folder and the catalogue, changed by CHANGE.
  auto staged = [&](const fs::path& out, const std::function<void(const fs::path&)>& change) {
    const fs::path stage = root_ / "stage";
    fs::remove_all(stage);
    fs::create_directories(stage);
    for (const auto& e : fs::directory_iterator(p)) fs::copy_file(e.path(), stage / e.path().filename());
    fs::copy_file(output::catalogue_path(home_), stage / "kr_texts.dbf");
    fs::copy_file(output::catalogue_index_path(home_), stage / "kr_texts.idx");
    change(stage);
    archive::write_zip(out, {{stage, ""}});
  };
  // FNAME is captured by value because the returned function runs after this call is over. The row
  // names a proper folder; the harm is in the file name alone.
  auto bad_row = [](const std::string& fname) {
    return [fname](const fs::path& stage) {
      table::Table t(stage / "kr_texts.dbf", true, "Tx");
      t.append({{"fdir", Value("\\krev02\\parvane\\")}, {"fname", Value(fname)}, {"fext", Value("txt")},
                {"fdesc", Value("harm")}});
      t.close();
    };
  };
  const std::string na = files.at("krevN&A.dbf");
  // Entries that all together need more room than the disk has, none of them too large alone:
  // twice the free space, so that other programs freeing space meanwhile cannot make them fit.
  const uint64_t free_bytes = fs::space(home_).available;
  std::vector<RawEntry> crowd = {{"krevN&A.dbf", na}};
  // Each part claims 512 MiB but holds one byte, so the archive stays small. With 10 GiB free the
  // division gives 20 and n runs from 0 to 44: 45 parts that claim 22.5 GiB. The 4 makes up for
  // the remainder lost in the division and keeps several parts even on a nearly full disk.
  for (uint64_t n = 0; n <= 2 * (free_bytes / (uint64_t{1} << 29)) + 4; ++n)
    crowd.push_back({"part" + std::to_string(n) + ".dbf", "x", int64_t{1} << 29});

  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    const char* says;
  } cases[] = {
      {"climbing catalogue row", [&](const fs::path& f) { staged(f, bad_row("../../evil")); }, "outside"},
      {"absolute catalogue row", [&](const fs::path& f) { staged(f, bad_row("/tmp/evil")); }, "outside"},
      {"junk table", [&](const fs::path& f) {
         staged(f, [](const fs::path& stage) { os::write_atomic(stage / "krevN&A.dbf", "eleven junk"); });
       }, "krevN&A.dbf"},
      {"memo cut short", [&](const fs::path& f) {
         staged(f, [](const fs::path& stage) {
           // A table with a memo whose block the cut memo file no longer holds.
           table::DbfFile::create(stage / "krevmemo.dbf",
                                  table::checked_structure({{"NOTE", 'M', 10}}, "krevmemo"));
           {
             // The block closes the table before the memo file is cut, so no later write can put
             // the memo back.
             table::Table t(stage / "krevmemo.dbf", true, "Mm");
             t.append({{"note", Value(std::string(300, 'n'))}});
             t.close();
           }
           // The header of an .fpt file takes 512 bytes, so nothing is left of the memo's block
           // while the record still points to it.
           fs::resize_file(stage / "krevmemo.fpt", 512);
         });
       }, "krevmemo.dbf"},
      {"oversized entry", [&](const fs::path& f) {
         // The claim is 2 GiB for four bytes of data, so the refusal must come from the size in
         // the headers. The 2 is widened to 64 bits first because the shift would overflow an int.
         os::write_atomic(f, raw_zip({{"krevN&A.dbf", na}, {"huge.dbf", "tiny", int64_t{2} << 30}}));
       }, "too large"},
      {"no room", [&](const fs::path& f) { os::write_atomic(f, raw_zip(crowd)); }, "room"},
      {"cut directory", [&](const fs::path& f) {
         // The entries themselves are intact; what is missing is the directory after them, as in a
         // download that stopped early.
         os::write_atomic(f, raw_zip({{"krevN&A.dbf", na}, {"krevtr.dbf", "x"}}, false));
       }, "end"},
  };
  for (const auto& c : cases) {
    const fs::path bad = drive_ / "BAD.zip";
    fs::remove(bad);
    c.make(bad);
    try {
      restore_folder(home_, "PARVANE", bad, "A:\\BAD.zip");
      ADD_FAILURE() << c.what << ": restored";
    } catch (const FolderError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("nothing was restored"), std::string::npos) << c.what << ": " << e.what();
    }
    std::map<std::string, std::string> now;
    for (const auto& e : fs::directory_iterator(p)) now[e.path().filename().string()] = read(e.path());
    // Compared inside EXPECT_TRUE so that a failure prints the case's name and not the contents of
    // whole binary files.
    EXPECT_TRUE(now == files) << c.what;
    EXPECT_TRUE(read(output::catalogue_path(home_)) == cat) << c.what;
    EXPECT_TRUE(read(output::catalogue_index_path(home_)) == idx) << c.what;
    EXPECT_FALSE(fs::exists(root_ / "evil.txt")) << c.what;
    // No work folder is left behind.
    for (const auto& e : fs::directory_iterator(home_))
      EXPECT_NE(e.path().filename().string().rfind(".krev-", 0), 0u) << c.what << ": " << e.path();
  }
}

TEST_F(FolderOps, HomeFolderRoundTrip) {
  make_folder(home_, kFirstFolder);
  // The settings file is built in memory by a lambda that is called on the spot. It lies in the
  // home folder itself, so the home folder's backup must include it.
  os::write_atomic(home_ / "krev.mem", mem_encode([] {
                     Vars v;
                     v.set("m_prvfldr", "PARVANE");
                     return v;
                   }()));
  const fs::path a = drive_ / "krev02" / "krev02.zip";
  backup_folder(home_, "", a, "D:\\krev02\\krev02.zip");
  const std::string mem = read(home_ / "krev.mem");
  os::write_atomic(home_ / "krev.mem", "changed");
  restore_folder(home_, "", a, "D:\\krev02\\krev02.zip");
  // The bytes come back exactly, because the change to m_prvx is made for a data folder and not
  // for the home folder.
  EXPECT_EQ(read(home_ / "krev.mem"), mem);
  EXPECT_EQ(list_folders(home_), std::vector<std::string>{"PARVANE"});
}

}  // namespace
}  // namespace krev::shell
