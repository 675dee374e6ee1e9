/*
 * Checks that named variables survive the trip to a settings file and back, and that a refused
 * file or a failed save leaves what was there before. A fixture gives each test an empty folder,
 * where a test typically fills a Vars, saves or encodes it, reads it into a second Vars and
 * compares the two. The sample from every_type serves the exact round trip and also the save that
 * a full disk must not destroy. Refusals are expected as MemFileError, whose kind, file, line and
 * message are checked where they matter.
 */
#include "platform/value/mem_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "platform/os/env.h"
#include "platform/os/fault_env.h"
#include "platform/os/files.h"

namespace krev {
namespace {

namespace fs = std::filesystem;

class MemFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep test programs that run side by side out of
    // each other's folders.
    dir_ = fs::temp_directory_path() /
           ("mem_file_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that stopped halfway may have left under the same name; the tests that
    // count folder entries need to start from none.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

Vars every_type() {
  Vars v;
  std::string all_bytes;
  // The first of the 256 bytes is zero, so this text must be kept with its length; handled as a C
  // string it would end at once.
  for (int c = 0; c < 256; ++c) all_bytes += static_cast<char>(c);
  v.set("m_text", "W+ /B  ,B  /W* ");
  v.set("m_empty", "");
  v.set("m_bytes", all_bytes);
  v.set("m_quotes", "say \"hi\" \\ back\\");
  v.set("m_cr", std::string(1, '\r'));
  v.set("m_int", 66);
  v.set("m_neg", -0.1);
  // One third has no finite decimal form, so it comes back equal only if enough digits are
  // written.
  v.set("m_third", 1.0 / 3.0);
  v.set("m_big", 1.2345678901234567e300);
  v.set("m_tiny", std::numeric_limits<double>::denorm_min());
  v.set("m_date", Date::from_ymd(2014, 1, 22));
  v.set("m_blank_date", Date());
  v.set("m_true", true);
  v.set("m_false", false);
  Array font = Array::one(9);
  const char* faces[] = {"Tilefont", "B", "", "Tilefont", "N", "", "Tilefont", "N", ""};
  double sizes[] = {12, 9, 8};
  // The elements run in threes of face, style and size. At i = 5 the remainder is 2, so element 6
  // takes sizes[1], which is 9; the empty strings in faces merely hold those places and are not
  // stored.
  for (int i = 0; i < 9; ++i) font.at(i + 1) = (i % 3 == 2) ? Value(sizes[i / 3]) : Value(faces[i]);
  v.set("m_font", font);
  Array two = Array::two(2, 3);
  two.at(1, 1) = Value("a");
  two.at(1, 2) = Value(2.5);
  two.at(1, 3) = Value(Date::from_ymd(1999, 12, 31));
  two.at(2, 1) = Value(true);
  // Array::two fills its elements with false, so the undefined value has to be put in explicitly
  // to be tested.
  two.at(2, 2) = Value();  // never set
  two.at(2, 3) = Value(std::string("\xB3\xC4", 2));
  v.set("m_tab", two);
  // An array without elements must still come back as an array and not as an undefined value.
  v.set("m_none", Array::one(0));
  v.set("sv_area", 3);
  return v;
}

TEST_F(MemFileTest, EveryTypeRoundTripsExactly) {
  Vars in = every_type();
  fs::path f = dir_ / "krev.mem";
  mem_save(f, in);
  Vars out;
  // Placed here to be lost: if the restore kept it, the comparison of the two maps below would
  // fail.
  out.set("old", "gone");
  mem_restore(f, out);
  EXPECT_EQ(out.all(), in.all());
  // Numbers come back bit for bit.
  EXPECT_EQ(out.number("m_third"), 1.0 / 3.0);
  EXPECT_EQ(out.number("m_tiny"), std::numeric_limits<double>::denorm_min());
  // The file is readable text: printable ASCII only, one line per value or element.
  std::string text = os::read_file(f);
  for (unsigned char c : text) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << int(c);
  // A backward search that starts at 0 can match at the very beginning alone, so this tests the
  // prefix.
  EXPECT_EQ(text.rfind("krev-mem 1\n", 0), 0u);
  EXPECT_NE(text.find("m_font(3) N 12\n"), std::string::npos);
  EXPECT_NE(text.find("m_tab A 2 3\n"), std::string::npos);
  // The two bytes stand in the file as eight plain characters, a backslash, x and two hex digits
  // for each.
  EXPECT_NE(text.find("m_tab(2,3) C \"\\xB3\\xC4\"\n"), std::string::npos);
  EXPECT_NE(text.find("m_blank_date D -\n"), std::string::npos);
  EXPECT_NE(text.find("m_date D 20140122\n"), std::string::npos);
  EXPECT_NE(text.find("m_true L .T.\n"), std::string::npos);
}

TEST_F(MemFileTest, SpecialNumbersRoundTrip) {
  Vars in;
  in.set("a", std::numeric_limits<double>::infinity());
  in.set("b", -std::numeric_limits<double>::infinity());
  in.set("c", -0.0);
  in.set("d", std::nan(""));
  Vars out;
  mem_decode(mem_encode(in), "x.mem", out);
  EXPECT_EQ(out.number("a"), in.number("a"));
  EXPECT_EQ(out.number("b"), in.number("b"));
  // Minus zero equals plus zero, so only the sign bit shows that it survived; likewise NaN equals
  // nothing, itself included, and needs isnan.
  EXPECT_TRUE(std::signbit(out.number("c")));
  EXPECT_TRUE(std::isnan(out.number("d")));
}

TEST_F(MemFileTest, PatternSavesOnlyMatchingNames) {
  Vars in;
  in.set("m_clr_nor", "x");
  // Vars keeps names in lower case, so this one is stored as m_cr, matches the pattern and is
  // listed that way below.
  in.set("M_Cr", "\r");
  in.set("sv_area", 1);
  in.set("lact", "S");
  fs::path f = dir_ / "kr_esv1.mem";
  mem_save(f, in, "m_*");
  Vars out;
  mem_restore(f, out);
  EXPECT_EQ(out.names(), (std::vector<std::string>{"m_clr_nor", "m_cr"}));
}

TEST_F(MemFileTest, AfreshReleasesAndAddingKeeps) {
  fs::path f = dir_ / "krev70a.mem";
  Vars file;
  file.set("m_coy", "Parvane Inc");
  file.set("m_clr_nor", "folder");
  mem_save(f, file);

  Vars mem;
  mem.set("m_clr_nor", "global");
  mem.set("m_ver", "14.4");
  mem_restore_adding(f, mem);
  EXPECT_EQ(mem.text("m_clr_nor"), "folder");  // the file's value wins
  EXPECT_EQ(mem.text("m_ver"), "14.4");        // others stay
  EXPECT_EQ(mem.text("m_coy"), "Parvane Inc");

  // The plain restore drops m_ver, which the file does not hold, and so leaves the file's two
  // names.
  mem_restore(f, mem);
  EXPECT_FALSE(mem.has("m_ver"));
  EXPECT_EQ(mem.names().size(), 2u);
}

TEST_F(MemFileTest, SaveReplacesTheWholeFileAndLeavesNoTemporary) {
  fs::path f = dir_ / "krev.mem";
  Vars a;
  a.set("m_one", 1);
  a.set("m_two", 2);
  mem_save(f, a);
  Vars b;
  // No name is shared with the first save, so leftovers of it would show up as extra names.
  b.set("m_three", 3);
  mem_save(f, b);
  Vars out;
  mem_restore(f, out);
  EXPECT_EQ(out.names(), (std::vector<std::string>{"m_three"}));
  // A temporary file left beside the saved one would make this count two.
  int n = 0;
  for (auto& e : fs::directory_iterator(dir_)) { (void)e; ++n; }
  EXPECT_EQ(n, 1);
}

// A settings file lasts a power cut once saved: the rename is followed by a flush of the
// folder. A full disk keeps the old settings and says so.
TEST_F(MemFileTest, SaveFlushesTheFolderAndAFullDiskKeepsTheOldFile) {
  fs::path f = dir_ / "krev.mem";
  Vars a;
  a.set("m_one", 1);
  mem_save(f, a);
  os::FaultEnv env;
  os::ScopedEnv use(env);
  Vars b = every_type();
  mem_save(f, b);
  EXPECT_TRUE(env.folder_synced_after_rename(dir_));

  env.fill_disk_after(10);
  try {
    // The file holds b at this point, so the failing save tries a; the names read back then tell
    // which of the two survived.
    mem_save(f, a);
    // ADD_FAILURE records the failure and goes on, where FAIL would leave the test before the disk
    // is healed and the old file checked.
    ADD_FAILURE() << "no error";
  } catch (const MemFileError& e) {
    EXPECT_EQ(e.kind, MemFileError::Kind::unwritable);
    EXPECT_NE(std::string(e.what()).find("disk full"), std::string::npos) << e.what();
  }
  env.heal();
  Vars out;
  mem_restore(f, out);
  EXPECT_EQ(out.names(), b.names());
  int n = 0;
  for (auto& e : fs::directory_iterator(dir_)) { (void)e; ++n; }
  EXPECT_EQ(n, 1);
}

TEST_F(MemFileTest, NestedArrayAndBadNameCannotBeStored) {
  Vars v;
  Array outer = Array::one(1);
  outer.at(1) = Value(Array::one(2));
  v.set("m_nest", outer);
  fs::path f = dir_ / "krev.mem";
  try {
    mem_save(f, v);
    FAIL() << "saved a nested array";
  } catch (const MemFileError& e) {
    EXPECT_EQ(e.kind, MemFileError::Kind::unwritable);
    EXPECT_NE(std::string(e.what()).find("m_nest"), std::string::npos);
  }
  // The refused save must not leave even an empty file behind.
  EXPECT_FALSE(fs::exists(f));
  Vars bad;
  bad.set("two words", 1);
  // Encoding alone must refuse the name, before a file comes into it.
  EXPECT_THROW(mem_encode(bad), MemFileError);
}

// Damaged files: each is refused with the file and line named, and the variables in memory are
// left exactly as they were (read afresh does not release them first).
TEST_F(MemFileTest, DamagedFilesAreRefusedAndChangeNothing) {
  Vars good;
  good.set("m_a", "x");
  good.set("m_font", Array::one(2));
  const std::string ok = mem_encode(good);  // krev-mem 1 / m_a / m_font A 2 / (1) / (2) / .end 2
  struct Case {
    const char* what;
    std::string text;
    int line;  // expected line of the fault
  };
  std::string cut_mid = ok.substr(0, ok.size() - 3);
  std::string cut_line = ok.substr(0, ok.find("m_font(2)"));
  // Where something is absent, the expected line is the one it should have stood on: two lines
  // without an end line give 3. An empty file gives 0. The count on the end line is of variables,
  // not of elements.
  Case cases[] = {
      {"empty", "", 0},
      {"garbage", "\x01\x02garbage\n", 1},
      {"other first line", "krev-mem 2\n.end 0\n", 1},
      {"truncated mid-line", cut_mid, 6},
      {"truncated at a line end (in an array)", cut_line, 5},
      {"no end line", "krev-mem 1\nm_a C \"x\"\n", 3},
      {"wrong count", "krev-mem 1\nm_a C \"x\"\n.end 2\n", 3},
      {"text after end", "krev-mem 1\n.end 0\nm_a C \"x\"\n", 3},
      {"unknown type", "krev-mem 1\nm_a Q 1\n.end 1\n", 2},
      {"number not a number", "krev-mem 1\nm_a N 12abc\n.end 1\n", 2},
      {"text without quotes", "krev-mem 1\nm_a C abc\n.end 1\n", 2},
      {"open quote", "krev-mem 1\nm_a C \"abc\n.end 1\n", 2},
      {"bad escape", "krev-mem 1\nm_a C \"\\q\"\n.end 1\n", 2},
      {"raw byte in text", "krev-mem 1\nm_a C \"\xB3\"\n.end 1\n", 2},
      {"impossible date", "krev-mem 1\nm_a D 20140230\n.end 1\n", 2},
      {"bad logical", "krev-mem 1\nm_a L yes\n.end 1\n", 2},
      {"trailing text", "krev-mem 1\nm_a L .T. x\n.end 1\n", 2},
      {"carriage return", "krev-mem 1\r\nm_a L .T.\r\n.end 1\r\n", 1},
      {"duplicate name", "krev-mem 1\nm_a N 1\nm_a N 2\n.end 2\n", 3},
      {"element out of order", "krev-mem 1\nm_f A 2\nm_f(2) N 1\nm_f(1) N 1\n.end 1\n", 3},
      {"element of an array", "krev-mem 1\nm_f A 1\nm_f(1) A 1\n.end 1\n", 3},
      {"bad array size", "krev-mem 1\nm_f A -1\n.end 1\n", 2},
      {"bad name", "krev-mem 1\n1abc N 1\n.end 1\n", 2},
  };
  for (const Case& c : cases) {
    fs::path f = dir_ / "krev.mem";
    {
      // Binary mode keeps carriage returns and odd bytes as given, and the inner block closes the
      // stream so that the text is on disk before it is read.
      std::ofstream o(f, std::ios::binary | std::ios::trunc);
      o << c.text;
    }
    Vars mem;
    mem.set("m_keep", "mine");
    // Both ways of reading run against the same Vars, so a refusal that changed it in the first
    // round would also show in the second.
    for (int adding = 0; adding < 2; ++adding) {
      try {
        if (adding) mem_restore_adding(f, mem);
        else mem_restore(f, mem);
        ADD_FAILURE() << c.what << ": read without complaint";
      } catch (const MemFileError& e) {
        EXPECT_EQ(e.kind, MemFileError::Kind::damaged) << c.what;
        EXPECT_EQ(e.line, c.line) << c.what << ": " << e.what();
        EXPECT_EQ(e.file, f) << c.what;
        EXPECT_NE(std::string(e.what()).find(f.string()), std::string::npos) << c.what;
      }
      EXPECT_EQ(mem.names(), (std::vector<std::string>{"m_keep"})) << c.what;
    }
    // The damaged file itself is left as it was.
    EXPECT_EQ(os::read_file(f), c.text) << c.what;
  }
}

TEST_F(MemFileTest, MissingAndUnreadableFiles) {
  Vars mem;
  mem.set("m_keep", 1);
  try {
    mem_restore(dir_ / "krev.mem", mem);
    FAIL();
  } catch (const MemFileError& e) {
    EXPECT_EQ(e.kind, MemFileError::Kind::missing);
    EXPECT_NE(std::string(e.what()).find("krev.mem"), std::string::npos);
  }
  // A folder under the file's name exists but cannot be read as a file, which must be told apart
  // from a missing one.
  fs::create_directory(dir_ / "dir.mem");
  try {
    mem_restore(dir_ / "dir.mem", mem);
    FAIL();
  } catch (const MemFileError& e) {
    EXPECT_EQ(e.kind, MemFileError::Kind::unreadable);
  }
  EXPECT_TRUE(mem.has("m_keep"));
  // A file that cannot be written: its folder does not exist.
  EXPECT_THROW(mem_save(dir_ / "no" / "krev.mem", mem), MemFileError);
}

}  // namespace
}  // namespace krev
