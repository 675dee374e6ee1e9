/*
 * Checks that the table store writes dBase files byte for byte as the format needs and reads them
 * back, including files laid out by other programs. The codec tests call encode and decode on
 * single fields. The table tests make a file in a temporary folder, work on it through Table or
 * DbfFile, and then look at the raw bytes, a second open or a Python reader. Scope matters
 * throughout: a Table holds its file until it is closed or destroyed, so inner blocks end one open
 * before the next begins. The last tests use several opens, some in forked processes, to check
 * locking and shared updates.
 */
#include "platform/table/dbf.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/table/errors.h"
#include "platform/table/table.h"
#include "platform/table/testing.h"

namespace krev::table {
namespace {

using testing::slurp;
using testing::spit;
using testing::TempDir;

// One structure with the field types C, N, D, L and M. The independent reader test compares names,
// widths and order literally, so a change here must be made there too.
Structure people() {
  return {{"NAME", 'C', 20, 0}, {"AMT", 'N', 10, 2}, {"QTY", 'N', 4, 0},
          {"BORN", 'D', 8, 0},  {"OK", 'L', 1, 0},   {"NOTE", 'M', 10, 0}};
}

TEST(FieldCodec, NumbersAreRoundedRightAlignedAndCheckedForWidth) {
  struct Case { int len, dec; double v; const char* bytes; };
  // The cases sit on edges: -3.005 is stored as a double slightly nearer zero than the half, so it
  // gives -3.00; -0.2 rounds to zero and must lose its sign; 999.94 and 999 fill their fields
  // exactly.
  const Case cases[] = {
      {10, 2, 12.5, "     12.50"}, {10, 2, -3.005, "     -3.00"}, {4, 0, 7, "   7"},
      {4, 0, -0.2, "   0"},        {5, 1, 999.94, "999.9"},      {3, 0, 999, "999"},
  };
  for (const auto& c : cases) {
    Field f{"X", 'N', c.len, c.dec, 1};
    EXPECT_EQ(encode(f, Value(c.v)), c.bytes) << c.v;
    // stod skips the leading blanks, so the expected bytes also serve as the expected number.
    // Comparing with c.v would fail where rounding dropped digits.
    EXPECT_NEAR(decode(f, c.bytes).number(), std::stod(c.bytes), 1e-9);
  }
  Field narrow{"X", 'N', 3, 0, 1};
  // 1000 needs four characters in a field of three, and a number is refused rather than cut. Text
  // is refused too, even when it spells a number that would fit.
  EXPECT_THROW(encode(narrow, Value(1000)), TableError);
  EXPECT_THROW(encode(narrow, Value("12")), TableError);
  // Blank or unreadable digits decode to 0 without an error; "x1z" does not yield the 1 inside it.
  EXPECT_EQ(decode(narrow, "   ").number(), 0);
  EXPECT_EQ(decode(narrow, "x1z").number(), 0);
}

// Numbers are written without printf where they are whole in their last decimal; the text must
// be printf's in every case, the halves and the numbers that are not quite whole included.
TEST(FieldCodec, NumbersWrittenDirectlyAgreeWithPrintf) {
  // 0.125 is an exact binary half at two decimals, while 2.675 and 1.005 lie just off theirs, so
  // multiplying by 100 and rounding could differ from printf. 0.3 - 0.1 is not quite 0.2, and 5e11
  // gives many digits.
  const double values[] = {0,       -0.0,      0.01,     -0.01,      0.1,      19.99,   -19.99,
                           0.125,   -0.125,    2.675,    1.005,      1e-7,     -1e-7,   99999.995,
                           1234567.89, -999999.99, 9999999.99, 0.3 - 0.1, 100.0 / 3, 5e11, -5e11};
  for (int dec = 0; dec <= 3; ++dec) {
    Field f{"X", 'N', 20, dec, 1};
    for (double v : values) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*f", dec, v);
      std::string want = buf;
      // printf keeps the sign of a negative that rounds to zero, but the field must not: -0.01 at
      // one decimal prints as "-0.0" and is expected as "0.0".
      if (want.find_first_not_of("-0.") == std::string::npos && want[0] == '-') want = want.substr(1);
      want = std::string(20 - want.size(), ' ') + want;
      EXPECT_EQ(encode(f, Value(v)), want) << v << " with " << dec << " decimals";
    }
    // Runs from -1000.00 to 1000.00. The step of 7 shares no factor with 100, so each pair of
    // final digits turns up without testing every cent.
    for (long cents = -100000; cents <= 100000; cents += 7) {
      const double v = static_cast<double>(cents) / 100.0;
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*f", dec, v);
      std::string want = buf;
      if (want.find_first_not_of("-0.") == std::string::npos && want[0] == '-') want = want.substr(1);
      // ASSERT stops at the first mismatch; one systematic error would otherwise be reported
      // thousands of times.
      ASSERT_EQ(encode(f, Value(v)), std::string(20 - want.size(), ' ') + want) << v;
    }
  }
}

TEST(FieldCodec, TextDatesAndLogicals) {
  Field c{"C", 'C', 5, 0, 1}, d{"D", 'D', 8, 0, 1}, l{"L", 'L', 1, 0, 1};
  // Text that is too long is cut silently, unlike a number, which throws.
  EXPECT_EQ(encode(c, Value("abcdefg")), "abcde");
  EXPECT_EQ(encode(c, Value("\x82t")), "\x82t   ");  // code page 437 bytes as they are
  // Decoding keeps the padding, so callers comparing text must allow for trailing blanks.
  EXPECT_EQ(decode(c, "ab   ").text(), "ab   ");
  EXPECT_EQ(encode(d, Value(Date::from_ymd(1997, 10, 15))), "19971015");
  EXPECT_EQ(encode(d, Value(Date())), "        ");
  EXPECT_EQ(decode(d, "19971015").date(), Date::from_ymd(1997, 10, 15));
  // February 30 has the right shape but is no calendar date; it reads as blank instead of throwing
  // or rolling over into March.
  EXPECT_TRUE(decode(d, "19970230").date().blank());
  EXPECT_TRUE(decode(d, "        ").date().blank());
  for (const char* t : {"T", "t", "Y", "y"}) EXPECT_TRUE(decode(l, t).logical()) << t;
  // An unset logical, stored as "?" or a blank, reads as false, so it can't be told from a stored
  // F.
  for (const char* f : {"F", "n", "?", " "}) EXPECT_FALSE(decode(l, f).logical()) << f;
  EXPECT_EQ(encode(l, Value(true)), "T");
}

TEST(FieldCodec, StructureChecks) {
  EXPECT_NO_THROW(checked_structure(people(), "t"));
  // In order: no fields, a name starting with a digit, a name of eleven characters, two names
  // differing only in case, zero width, four decimals plus the point leaving no place for a digit
  // in five, and an unknown type.
  const Structure bad[] = {
      {},
      {{"1ABC", 'C', 3, 0}},
      {{"ABCDEFGHIJK", 'C', 3, 0}},
      {{"A", 'C', 3, 0}, {"a", 'N', 3, 0}},
      {{"A", 'C', 0, 0}},
      {{"A", 'N', 5, 4}},
      {{"A", 'X', 3, 0}},
  };
  for (const auto& s : bad) EXPECT_THROW(checked_structure(s, "t"), TableError);
}

TEST(Dbf, WritesAndReadsEveryFieldType) {
  TempDir dir;
  auto p = dir / "people.dbf";
  DbfFile::create(p, people());
  {
    Table t(p, true, "P");
    EXPECT_TRUE(t.eof());
    // Names are given in lower case though the structure has them in upper case: lookup ignores
    // case, here and in get.
    t.append({{"name", Value("M\x81ller")}, {"amt", Value(12.5)}, {"qty", Value(3)},
              {"born", Value(Date::from_ymd(1961, 2, 28))}, {"ok", Value(true)},
              {"note", Value(std::string("first memo\r\nsecond line"))}});
    // The new blank record becomes the current one, so the two replace calls below act on record
    // 2, not on the first.
    t.append_blank();
    t.replace("note", Value(std::string(300, 'x')));
    t.replace("note", Value(std::string("short")));  // fits where the long one was
    t.close();
  }
  Table t(p, false, "P");
  ASSERT_EQ(t.reccount(), 2u);
  t.go_top();
  // The six bytes of the name are padded with 14 blanks to the field's width of 20.
  EXPECT_EQ(t.get("NAME").text(), std::string("M\x81ller") + std::string(14, ' '));
  EXPECT_DOUBLE_EQ(t.get("amt").number(), 12.5);
  EXPECT_DOUBLE_EQ(t.get("qty").number(), 3);
  EXPECT_EQ(t.get("born").date(), Date::from_ymd(1961, 2, 28));
  EXPECT_TRUE(t.get("ok").logical());
  EXPECT_EQ(t.get("note").text(), "first memo\r\nsecond line");
  t.skip();
  EXPECT_EQ(t.get("note").text(), "short");
  // Fields never filled in read as the empty value of their type: 0, a blank date, false.
  EXPECT_EQ(t.get("amt").number(), 0);
  EXPECT_TRUE(t.get("born").date().blank());
  EXPECT_FALSE(t.get("ok").logical());
  EXPECT_THROW(t.get("nosuch"), TableError);
}

// Every write leaves a table that any reader opens: the count in the header, the records and
// the end-of-file mark agree.
TEST(Dbf, HeaderCountRecordsAndEndMarkStayConsistent) {
  TempDir dir;
  auto p = dir / "t.dbf";
  DbfFile::create(p, {{"A", 'C', 3, 0}});
  // Reads the file while the table is still open, so each write must have reached it without a
  // flush or close. A record takes 4 bytes, the deletion flag plus A; with a 65-byte header, three
  // records and the end mark make 65 + 12 + 1 = 78.
  auto check = [&](uint32_t n) {
    std::string s = slurp(p);
    uint32_t count;
    std::memcpy(&count, s.data() + 4, 4);
    uint16_t hl = static_cast<unsigned char>(s[8]) | (static_cast<unsigned char>(s[9]) << 8);
    EXPECT_EQ(count, n);
    EXPECT_EQ(s.size(), hl + 4u * n + 1);
    EXPECT_EQ(s.back(), '\x1a');
    EXPECT_EQ(s[hl - 1], '\x0d');
  };
  check(0);
  Table t(p, true, "T");
  for (uint32_t i = 1; i <= 3; ++i) {
    t.append({{"a", Value("x" + std::to_string(i))}});
    check(i);
  }
  t.replace("a", Value("zz"));
  t.delete_record();
  // Deleting only marks the record, so the count stays at 3.
  check(3);
  // Counting back from the end, one byte is the end mark and four are the last record, which puts
  // its deletion flag at size - 5.
  EXPECT_EQ(slurp(p)[slurp(p).size() - 5], '*');
  t.zap();
  check(0);
}

// A batch of records goes out in one write; the header, records and end mark agree after it,
// and a batch of the wrong size writes nothing.
TEST(Dbf, ABatchOfRecordsIsAppendedWhole) {
  TempDir dir;
  auto p = dir / "t.dbf";
  DbfFile::create(p, {{"A", 'C', 3, 0}});
  {
    DbfFile f(p, true);
    // append_records demands a live WriteScope, as the last line of the test shows. Declared after
    // f, it is destroyed before the file it refers to.
    DbfFile::WriteScope w(f);
    // The batch holds raw records, flags included: " x1 ", " x2 " and "*x3 ", the third already
    // marked deleted. The result is the table's total count, not the number added, so an empty
    // batch still returns 3.
    EXPECT_EQ(f.append_records(" x1  x2 *x3 "), 3u);
    EXPECT_EQ(f.append_records(""), 3u);
    // Six bytes are one and a half records. The next append returning 4 shows that the whole
    // record in front of the fragment was not kept.
    EXPECT_THROW(f.append_records(" x4  x"), TableError);
    EXPECT_EQ(f.append_records(" x4 "), 4u);
    f.sync();
  }
  std::string s = slurp(p);
  uint32_t count;
  std::memcpy(&count, s.data() + 4, 4);
  EXPECT_EQ(count, 4u);
  uint16_t hl = static_cast<unsigned char>(s[8]) | (static_cast<unsigned char>(s[9]) << 8);
  EXPECT_EQ(s.size(), hl + 4u * 4 + 1);
  EXPECT_EQ(s.back(), '\x1a');
  {
    Table t(p, false, "T");
    std::string seen;
    for (t.go_top(); !t.eof(); t.skip()) seen += t.get("a").text() + (t.deleted() ? "*" : "") + "|";
    EXPECT_EQ(seen, "x1 |x2 |x3 *|x4 |");
  }
  DbfFile f(p, true);
  EXPECT_THROW(f.append_records(" x5 "), TableError);  // outside a write scope
}

// A plain update in exclusive use writes the record and, once per run of writes, the write
// counter; the date of last change is brought up to date at the flush. Shared use counts every
// write, so that other users see it.
TEST(Dbf, PlainUpdatesLeaveTheHeaderAloneUntilTheFlush) {
  TempDir dir;
  auto p = dir / "t.dbf";
  DbfFile::create(p, {{"A", 'C', 3, 0}});
  {
    Table t(p, true, "T");
    for (int i = 0; i < 3; ++i) t.append({{"a", Value("x")}});
  }
  // The write counter is the four bytes at offset 16. It is read from the file afresh on each
  // call, so it shows what other users would see and not what the object remembers.
  auto counter = [&] {
    uint32_t w;
    std::memcpy(&w, slurp(p).data() + 16, 4);
    return w;
  };
  auto date = [&] { return slurp(p).substr(1, 3); };
  // An old date of last change, as another program may have left it.
  std::string s = slurp(p);
  // The year byte counts from 1900: 0x5A is 90. A date this old can't equal today's, so a change
  // of these bytes proves that the header was stamped.
  s.replace(1, 3, std::string("\x5A\x01\x01", 3));  // 1990-01-01
  spit(p, s);
  {
    Table t(p, true, "T");
    // Taken after the open, so that whatever opening does to the counter is not counted as a
    // write.
    const uint32_t w0 = counter();
    for (uint32_t r = 1; r <= 3; ++r) {
      t.go_to(r);
      t.replace("a", Value("y" + std::to_string(r)));
      EXPECT_EQ(counter(), w0 + 1) << "counted once, before the first record changed";
      EXPECT_EQ(date(), std::string("\x5A\x01\x01", 3));
    }
    // The flush ends the run: it stamps the date, and the next write starts a new run with its own
    // count.
    t.flush();
    EXPECT_NE(date(), std::string("\x5A\x01\x01", 3));
    t.go_to(1);
    t.replace("a", Value("z"));
    EXPECT_EQ(counter(), w0 + 2) << "a new run after the flush";
    // Another dBase reader opens the table in the middle of the run and sees every change.
    t.append({{"a", Value("new")}});
    if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") == 0) {
      const std::string cmd = "/usr/bin/python3 -c 'import sys, dbfread; "
                              "print([r[\"A\"] for r in dbfread.DBF(sys.argv[1], load=True).records])' '" +
                              p.string() + "'";
      // t is still open and unflushed here, so the reader sees only what the writes themselves
      // have put into the file.
      FILE* f = ::popen(cmd.c_str(), "r");
      ASSERT_NE(f, nullptr);
      std::string out;
      char buf[512];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
      ASSERT_EQ(::pclose(f), 0) << out;
      EXPECT_EQ(out, "['z', 'y2', 'y3', 'new']\n");
    }
  }
  Table t(p, false, "T");
  const uint32_t w0 = counter();
  for (uint32_t r = 1; r <= 3; ++r) {
    t.go_to(r);
    t.replace("a", Value("s"));
  }
  // A lower bound, because shared use may count more than once for a write; it must not count
  // less.
  EXPECT_GE(counter(), w0 + 3) << "shared: every write is seen";
}

// An independent reader agrees with what we write.
TEST(Dbf, IndependentReaderAgrees) {
  if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0)
    GTEST_SKIP() << "python3-dbfread is not installed";
  TempDir dir;
  // The path goes through a shell, where a bare & would end the command; the single quotes around
  // it in cmd keep it whole.
  auto p = dir / "krevN&A.dbf";
  DbfFile::create(p, people());
  {
    Table t(p, true, "P");
    t.append({{"name", Value("Smith & Co")}, {"amt", Value(-1234.5)}, {"qty", Value(42)},
              {"born", Value(Date::from_ymd(2004, 2, 29))}, {"ok", Value(true)},
              {"note", Value(std::string("memo text \x82"))}});
    t.append({{"name", Value("Blank")}});
    // Acts on the record just appended, so the reader must list one live record and count one
    // deleted.
    t.delete_record();
  }
  auto script = dir / "read.py";
  spit(script,
       "import sys, dbfread\n"
       "t = dbfread.DBF(sys.argv[1], encoding='cp437', load=True, char_decode_errors='strict')\n"
       "print([(f.name, f.type, f.length, f.decimal_count) for f in t.fields])\n"
       "for r in t.records: print(repr(list(r.values())))\n"
       "print('deleted', len(t.deleted))\n");
  std::string cmd = "/usr/bin/python3 '" + script.string() + "' '" + p.string() + "'";
  FILE* f = ::popen(cmd.c_str(), "r");
  ASSERT_NE(f, nullptr);
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  ASSERT_EQ(::pclose(f), 0) << out;
  // The memo's byte 0x82 must come back as é, which is what code page 437 makes of it; a
  // conversion on writing would show up here.
  EXPECT_EQ(out,
            "[('NAME', 'C', 20, 0), ('AMT', 'N', 10, 2), ('QTY', 'N', 4, 0), ('BORN', 'D', 8, 0), "
            "('OK', 'L', 1, 0), ('NOTE', 'M', 10, 0)]\n"
            "['Smith & Co', -1234.5, 42, datetime.date(2004, 2, 29), True, 'memo text \u00e9']\n"
            "deleted 1\n");
}

// Tables written by other programs, in older layouts: a dBase III table whose header carries
// an extra byte after the terminator, a FoxPro table with an .fpt memo whose block size is 512,
// and a dBase III table with a .dbt memo.
std::string raw_table(unsigned char version, const std::vector<std::tuple<std::string, char, int, int>>& fields,
                      const std::vector<std::string>& records, int extra_header = 0) {
  // Starts at 1 for the deletion flag in front of each record, which has no field descriptor.
  int reclen = 1;
  for (auto& f : fields) reclen += std::get<2>(f);
  // The main header takes 32 bytes, each field 32 and the terminator 1. Three fields and one extra
  // byte give 32 + 96 + 1 + 1 = 130.
  int hl = 32 + 32 * static_cast<int>(fields.size()) + 1 + extra_header;
  std::string h(static_cast<size_t>(hl), '\0');
  h[0] = static_cast<char>(version);
  h[1] = 95; h[2] = 7; h[3] = 1;
  uint32_t n = static_cast<uint32_t>(records.size());
  std::memcpy(h.data() + 4, &n, 4);
  // Header and record sizes are stored low byte first, whatever the byte order of the machine.
  h[8] = static_cast<char>(hl & 0xFF); h[9] = static_cast<char>(hl >> 8);
  h[10] = static_cast<char>(reclen & 0xFF); h[11] = static_cast<char>(reclen >> 8);
  for (size_t i = 0; i < fields.size(); ++i) {
    // Within a 32-byte descriptor the name starts at 0, the type is at 11, the width at 16 and the
    // decimals at 17. Names must stay under 11 bytes, or they run into the type.
    char* d = h.data() + 32 + 32 * i;
    std::memcpy(d, std::get<0>(fields[i]).data(), std::get<0>(fields[i]).size());
    d[11] = std::get<1>(fields[i]);
    d[16] = static_cast<char>(std::get<2>(fields[i]));
    d[17] = static_cast<char>(std::get<3>(fields[i]));
  }
  // Placed straight after the last descriptor, not at the end of the header, so extra header bytes
  // follow it as zeros.
  h[32 + 32 * fields.size()] = 0x0D;
  // Records are joined as given. Callers must supply the flag and pad each field to its width, or
  // later records shift.
  for (auto& r : records) h += r;
  return h + "\x1a";
}

TEST(Dbf, ReadsTablesOfOtherProgramsExactly) {
  TempDir dir;
  // dBase III, extra header byte, a deleted record, no end mark after the records.
  std::string t3 = raw_table(0x03, {{"MCODE", 'C', 6, 0}, {"RATE", 'N', 6, 2}, {"PAID", 'D', 8, 0}},
                             {" SMIT.J 12.5019970101", "*JONE.A -1.0019991231"}, 1);
  t3.pop_back();
  spit(dir / "OLD.DBF", t3);
  {
    Table t(dir / "OLD.DBF", false, "O");
    // The count is right although the end mark is gone: the header and the file size suffice. The
    // first record is current right after the open, without go_top.
    ASSERT_EQ(t.reccount(), 2u);
    EXPECT_EQ(t.get("mcode").text(), "SMIT.J");
    EXPECT_DOUBLE_EQ(t.get("rate").number(), 12.5);
    EXPECT_EQ(t.get("paid").date(), Date::from_ymd(1997, 1, 1));
    t.skip();
    EXPECT_TRUE(t.deleted());
    EXPECT_DOUBLE_EQ(t.get("rate").number(), -1);
  }
  // FoxPro with .fpt, block size 512.
  std::string memo(1024, '\0');
  // The .fpt header stores its numbers high byte first, so 2 in byte 3 is the value 2, and 2 then
  // 0 in bytes 6 and 7 is 0x0200, or 512.
  memo[3] = 2;  // next free block 2
  memo[6] = 2; memo[7] = 0;  // block size 512
  std::string block(512, '\0');
  // A block begins with eight bytes, a type of 1 and a length of 5, also high byte first; the text
  // follows at offset 8.
  block[3] = 1;
  block[7] = 5;
  std::memcpy(block.data() + 8, "hello", 5);
  // The header fills block 0, so this is block 1, the number the record's TEXT field holds.
  memo.replace(512, 512, block);
  spit(dir / "help.dbf", raw_table(0xF5, {{"PROC_NAME", 'C', 4, 0}, {"TEXT", 'M', 10, 0}},
                                   {" krev         1"}));
  // The extension is in upper case while the table's is in lower case, so on a case-sensitive file
  // system the memo file must be found in spite of the case.
  spit(dir / "help.FPT", memo.substr(0, 1024));
  {
    Table t(dir / "help.dbf", true, "H");
    EXPECT_EQ(t.get("text").text(), "hello");
    // 42 characters and the 8-byte block header need 50 of the 512 bytes.
    t.replace("text", Value("a longer text that still fits in one block"));
    EXPECT_EQ(t.get("text").text(), "a longer text that still fits in one block");
  }
  // dBase III with .dbt.
  std::string dbt(512, '\0');
  // In the .dbt the next free block number is stored low byte first, and a memo has no length: it
  // ends at the 0x1A marks, which must not show up in the text read.
  dbt[0] = 2;
  dbt += std::string("old memo\x1a\x1a") + std::string(502, '\0');
  spit(dir / "n3.dbf", raw_table(0x83, {{"N", 'M', 10, 0}}, {"          1"}));
  spit(dir / "n3.dbt", dbt);
  Table t(dir / "n3.dbf", true, "N");
  EXPECT_EQ(t.get("n").text(), "old memo");
}

TEST(Dbf, DamagedFilesGiveClearErrorsAndStayUntouched) {
  TempDir dir;
  // The header is 97 bytes and a record 6, so the whole file is 97 + 12 + 1 = 110 bytes. Each case
  // below spoils one thing in a copy of it.
  auto good = raw_table(0x03, {{"A", 'C', 3, 0}, {"B", 'N', 2, 0}}, {" abc12", " def34"});
  struct Case { const char* what; std::string bytes; const char* message; };
  std::string count_past = good;
  // Nine records would need 97 + 54 bytes, more than the file has.
  count_past[4] = 9;
  std::string wrong_desc = good;
  wrong_desc[32 + 16] = 4;  // field A claims 4 bytes: the record size no longer matches
  std::string bad_type = good;
  bad_type[32 + 11] = 'Q';
  std::string bad_hl = good;
  // Only the low byte changes, but the high byte is 0, so the header claims 10 bytes, less than
  // its own fixed part.
  bad_hl[8] = 10;
  std::string not_dbf = good;
  not_dbf[0] = 0x7A;
  const Case cases[] = {
      {"short header", good.substr(0, 20), "cut short"},
      {"record count past the end", count_past, "shorter than its records"},
      {"wrong field descriptors", wrong_desc, "do not match"},
      {"unknown field type", bad_type, "does not read"},
      {"wrong header size", bad_hl, "header size"},
      {"not a table", not_dbf, "not a table"},
      {"empty file", "", "cut short"},
  };
  for (const auto& c : cases) {
    auto p = dir / "bad.dbf";
    spit(p, c.bytes);
    try {
      Table t(p, true, "B");
      ADD_FAILURE() << c.what << " opened";
    } catch (const TableError& e) {
      EXPECT_NE(std::string(e.what()).find("bad.dbf"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
    // The open was exclusive and could have written, so equal bytes show that refusing a damaged
    // table does not try to repair it.
    EXPECT_EQ(slurp(p), c.bytes) << c.what;
  }
  // A memo table without its memo file is damaged: no wait brings the memo back.
  spit(dir / "m.dbf", raw_table(0xF5, {{"T", 'M', 10, 0}}, {"           "}));
  try {
    Table t(dir / "m.dbf", true, "M");
    ADD_FAILURE() << "a memo table without its memo file opened";
  } catch (const TableMissing& e) {
    ADD_FAILURE() << "taken as missing: " << e.what();
  } catch (const TableError& e) {
    EXPECT_NE(std::string(e.what()).find("is damaged (its memo file m.fpt is missing)"), std::string::npos)
        << e.what();
  }
  // Only a missing table counts as TableMissing. Since that type derives from TableError, the
  // handlers above must name it first, or the wrong kind would pass unnoticed.
  EXPECT_THROW(Table(dir / "none.dbf", true, "M"), TableMissing);
}

TEST(Dbf, ExclusiveAndSharedOpensConflictAtOnce) {
  TempDir dir;
  auto p = dir / "t.dbf";
  DbfFile::create(p, {{"A", 'C', 3, 0}});
  struct Case { bool first, second, busy; };
  // Two shared opens are the only pair that can coexist; an exclusive open on either side makes
  // the second one fail.
  const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, true}, {true, true, true}};
  for (const auto& c : cases) {
    Table a(p, c.first, "A");
    if (c.busy) EXPECT_THROW(Table(p, c.second, "B"), TableBusy) << c.first << c.second;
    else EXPECT_NO_THROW(Table(p, c.second, "B"));
  }
  // Closing one open does not release another open of the same table.
  auto a = std::make_unique<Table>(p, false, "A");
  {
    Table b(p, false, "B");
  }
  // b is closed but a must still count. With POSIX record locks, closing any descriptor of a file
  // drops the process's locks on it, and this open would then wrongly succeed.
  EXPECT_THROW(Table(p, true, "C"), TableBusy);
  a.reset();
  EXPECT_NO_THROW(Table(p, true, "C"));
  // A table held by another user is not replaced by a new one of the same name.
  Table held(p, false, "H");
  EXPECT_THROW(DbfFile::create(p, {{"B", 'C', 1, 0}}), TableBusy);
}

TEST(Dbf, AnotherProcessHoldingTheTableIsReportedBusy) {
  TempDir dir;
  auto p = dir / "t.dbf";
  DbfFile::create(p, {{"A", 'C', 3, 0}});
  // The child writes to ready once it holds the table and then waits on done, so the parent's
  // attempt falls within the hold without any sleep.
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    Table t(p, true, "T");
    char c = 1;
    (void)!::write(ready[1], &c, 1);
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char c;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_THROW(Table(p, false, "T"), TableBusy);
  (void)!::write(done[1], &c, 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child left through _exit without closing its table; the end of the process alone must free
  // it.
  EXPECT_NO_THROW(Table(p, false, "T"));
}

// Two processes with the table open shared both update and append; nothing is lost.
// A reader in the middle of a filtered scan sees another user's change of a record ahead of
// it and the records appended since (far past what it had read), on its next movement.
TEST(Dbf, SharedReaderSeesOtherUsersChangesAndAppendsMidScan) {
  TempDir dir;
  auto p = dir / "t.dbf";
  // PAD makes a record 202 bytes, so the 300 appends add about 60 KB, well beyond the few records
  // r has read.
  DbfFile::create(p, {{"V", 'C', 1, 0}, {"PAD", 'C', 200, 0}});
  Table w(p, false, "W");
  for (const char* v : {"x", "x", "y", "x"}) w.append({{"v", Value(v)}});
  Table r(p, false, "R");
  r.set_filter("v = \"x\"");
  r.go_top();
  r.skip();
  EXPECT_EQ(r.recno(), 2);
  w.go_to(3);
  // Record 3 did not match the filter when r began its scan. It must match now, so r may not rely
  // on an earlier copy of it.
  w.replace("v", Value("x"));
  for (int i = 0; i < 300; ++i) w.append({{"v", Value(i % 2 ? "x" : "y")}});
  r.skip();
  EXPECT_EQ(r.recno(), 3);
  long n = 0, last = 0;
  for (; !r.eof(); r.skip()) ++n, last = r.recno();
  // Records 3 and 4, plus the 150 appended with an odd i. The last one, i = 299, is record 4 + 300
  // = 304.
  EXPECT_EQ(n, 2 + 150);
  EXPECT_EQ(last, 304);
  EXPECT_EQ(r.reccount(), 304u);
}

TEST(Dbf, TwoSharedWritersLoseNoUpdate) {
  TempDir dir;
  auto p = dir / "t.dbf";
  DbfFile::create(p, {{"WHO", 'C', 1, 0}, {"N", 'N', 6, 0}, {"A", 'N', 6, 0}, {"B", 'N', 6, 0}});
  {
    // This exclusive open must end before the forks, or the workers' shared opens would be
    // refused.
    Table t(p, true, "T");
    for (int i = 0; i < 20; ++i) t.append({{"who", Value("-")}, {"n", Value(i)}});
    t.index_on("who", dir / "who.idx");
  }
  const int rounds = 100;
  auto worker = [&](const char* who, const char* field) {
    Table t(p, false, "T");
    t.open_index({dir / "who.idx"});
    for (int i = 0; i < rounds; ++i) {
      t.append({{"who", Value(who)}, {"n", Value(i)}});
      t.go_to(static_cast<uint32_t>(i % 20 + 1));
      // Each worker changes only its own field, so the read and the write back need no lock
      // between them. What could go wrong is writing a stale copy of the whole record, which would
      // undo the other worker's field.
      t.replace(field, Value(t.get(field).number() + 1));  // another user changes the other field
    }
    // _exit runs no destructors, so the table and its index must be closed by hand first.
    t.close();
    ::_exit(0);
  };
  pid_t a = ::fork();
  // worker ends in _exit, so the first child never reaches the second fork.
  if (a == 0) worker("a", "a");
  pid_t b = ::fork();
  if (b == 0) worker("b", "b");
  int st;
  ::waitpid(a, &st, 0);
  EXPECT_EQ(st, 0);
  ::waitpid(b, &st, 0);
  EXPECT_EQ(st, 0);
  Table t(p, false, "T");
  t.open_index({dir / "who.idx"});
  EXPECT_EQ(t.reccount(), 20u + 2 * rounds);
  double sa = 0, sb = 0;
  for (uint32_t r = 1; r <= 20; ++r) {
    t.go_to(r);
    sa += t.get("a").number();
    sb += t.get("b").number();
  }
  // 100 rounds over 20 records add 5 to each, and the 20 fives sum to 100 again; a lost update
  // would leave less.
  EXPECT_EQ(sa, rounds);
  EXPECT_EQ(sb, rounds);
  for (const char* who : {"a", "b"}) {
    int n = 0;
    // Counts through the index, not the table: seek finds the first entry for the key and skip
    // follows in key order. A lost index entry shows here even when the record itself is present.
    for (bool f = t.seek(Value(who)); f && !t.eof() && t.get("who").text() == who; t.skip()) ++n;
    EXPECT_EQ(n, rounds) << who;
  }
}

}  // namespace
}  // namespace krev::table

namespace krev::table {
namespace {

TEST(Dbf, InUseSeesOpensOfThisAndOtherProcesses) {
  TempDir dir;
  auto p = dir / "t.dbf";
  // Asking about a file that does not exist yet gives false, not an error.
  EXPECT_FALSE(in_use(p));
  DbfFile::create(p, {{"A", 'C', 3, 0}});
  EXPECT_FALSE(in_use(p));
  // A shared open counts as use just as an exclusive one does, and t's destructor at the end of
  // each pass must release it.
  for (bool excl : {false, true}) {
    Table t(p, excl, "T");
    EXPECT_TRUE(in_use(p)) << excl;
  }
  EXPECT_FALSE(in_use(p));
}

}  // namespace
}  // namespace krev::table
