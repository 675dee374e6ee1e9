/*
 * Tests csv_fields and list_flags directly on short texts, and the import as a whole through
 * kr_w0. Each Format5Run test stores its members, writes KR_W2K2.CSV into the sample folder and
 * queues the keys, all before the session runs, then reads the members back with stored(). Three
 * of them also read the outcomes from kr_web_rep.xls with a Python command, so they need
 * /usr/bin/python3 with xlrd installed.
 */
#include "interchange/web_format5.h"

#include <gtest/gtest.h>

#include <fstream>

#include "names/test_folder.h"
#include "platform/os/files.h"
#include "platform/table/table.h"

namespace krev::interchange {
namespace {

TEST(Format5Text, CommaSeparatedFields) {
  const struct { std::string line; std::vector<std::string> fields; } cases[] = {
      {"a,b,,c", {"a", "b", "", "c"}},
      {"\"Smith, Jo\",\"say \"\"hi\"\"\",x", {"Smith, Jo", "say \"hi\"", "x"}},
      {"", {""}},
  };
  for (const auto& c : cases) EXPECT_EQ(csv_fields(c.line), c.fields) << c.line;
}

TEST(Format5Text, ListFlags) {
  // The expected texts are list_flags' own order, with the list codes behind the others, before
  // krevfl05 has seen them. The lower-case "yes" shows that case does not matter.
  const struct { std::string flags, l1, l2, l3, out; } cases[] = {
      {":", "YES", "NO", "NO", ":1:"},
      {":1:2:V:", "NO", "yes", "", ":V:2:"},  // put in order by the flags rule afterwards
      {":3:", "", "", "", ":3:"},
      {":V:", "YES", "YES", "YES", ":V:1:2:3:"},
  };
  for (const auto& c : cases) {
    const std::string lists[3] = {c.l1, c.l2, c.l3};
    EXPECT_EQ(list_flags(c.flags, lists), c.out) << c.flags;
  }
}

class Format5Run : public names::testing::SampleFolder {};

TEST_F(Format5Run, ListsEmailsAndBouncesReachTheMembers) {
  // Makes a live member (status Y) whose first communication line is comm1; the leading E in the
  // values passed below marks that line as an e-mail.
  auto rec = [](const std::string& mcode, const std::string& unq, const std::string& comm1,
                const std::string& flags) {
    names::NaRecord r;
    r.mcode = mcode;
    r.aok = "Y";
    r.name = "Name of " + mcode;
    r.unq_id = unq;
    r.ccode = "AU";
    r.pcode = "2000";
    r.addr1 = "Sydney NSW @";
    r.comm[0] = comm1;
    // Keeps the kind letters in step with the lines: the first letter of comm1, or a blank when
    // there is none.
    r.comms = comm1.empty() ? " " : comm1.substr(0, 1);
    r.flags = flags;
    return r.fitted();
  };
  // The starting flags differ from what the file asks, so the run has to clear a flag (list 2 of
  // SMITJ1) as well as set some.
  members({rec("SMITJ1", "AA001", "Ejo@example.com", ":2:"), rec("JONEM1", "AA002", "Emary@example.com", ":"),
           rec("BROWB1", "AA003", "Ebob@example.com", ":1:")});
  // One line for each path: lists only, a new address with the member code left empty, a bounce,
  // and a member that does not exist.
  std::ofstream(folder / "KR_W2K2.CSV")
      << "unq_id,mcode,ccode,pcode,email,fname,lname,elist1,elist2,elist3,bounce_ymd\r\n"
         "AA001,SMITJ1,AU,2000,jo@example.com,Jo,SMITH,YES,NO,YES,\r\n"
         "AA002,,AU,2000,Mary.New@example.com,Mary,JONES,NO,NO,NO,\r\n"
         "AA003,BROWB1,AU,2000,bob@example.com,Bob,BROWN,YES,NO,NO,20140101\r\n"
         "AA009,NOSUCH,AU,2000,x@example.com,X,Y,NO,NO,NO,\r\n";
  // The keys are queued before the run, because kr_w0 reads them while it works.
  s.keys("5{Enter}").keys(" ").keys(" ");
  auto r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  const names::NaRecord jo = stored("SMITJ1"), mary = stored("JONEM1"), bob = stored("BROWB1");
  // A find result of 0 pins the codes to the start of the text and lets other codes follow them.
  EXPECT_EQ(rtrim(jo.flags).find(":1:3:"), 0u) << jo.flags;
  EXPECT_EQ(rtrim(jo.flags).find(":2:"), std::string::npos) << jo.flags;
  // This member could be found only by unique id AA002, and the address is stored in small letters
  // although the file has capitals.
  EXPECT_EQ(rtrim(mary.comm[0]), "Emary.new@example.com");
  // Looks through all the lines, so the address would be noticed on another line too.
  for (const std::string& l : bob.comm) EXPECT_EQ(l.find("bob@"), std::string::npos);

  // Cells are counted from 0: 1 is the member code, 11 the old e-mail and 12 the outcome. A
  // failing command stops the test before out.txt is read.
  const std::string cmd = "/usr/bin/python3 -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                          "[print(s.cell_value(r, 1) + '|' + s.cell_value(r, 11) + '|' + s.cell_value(r, 12)) for r in range(s.nrows)]\" " +
                          (folder / "kr_web_rep.xls").string() + " > " + (folder / "out.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // JONEM1 appears although the file left its code empty, since the import fills it in; NOSUCH
  // stays as it was sent.
  EXPECT_EQ(os::read_file(folder / "out.txt"),
            "mcode|old_email|errors\n"
            "SMITJ1||OK. Lists set.\n"
            "JONEM1|mary@example.com|OK. Email changed.\n"
            "BROWB1||OK. Bounced.\n"
            "NOSUCH||No such member.\n");
}

// An e-mail longer than a communication line holds (49 characters after the kind letter) would be
// cut on writing and the member left with an address that is not the one sent: the line is
// refused instead, and the member keeps its e-mail.
TEST_F(Format5Run, AnEmailTooLongForItsLineIsRefused) {
  auto rec = [](const std::string& mcode, const std::string& unq) {
    names::NaRecord r;
    r.mcode = mcode;
    r.aok = "Y";
    r.name = "Name of " + mcode;
    r.unq_id = unq;
    r.ccode = "AU";
    r.comm[0] = "Eold@example.com";
    r.comms = "E";
    r.flags = ":";
    return r.fitted();
  };
  members({rec("SMITJ1", "AA001"), rec("JONEM1", "AA002")});
  // 37 letters and the 12 characters of "@example.com" make 49. The extra "b" in the first line
  // below makes 50, one too many once the kind letter is added, so the pair tests both sides of
  // the limit.
  const std::string longest = std::string(37, 'a') + "@example.com";  // 49 characters
  std::ofstream(folder / "KR_W2K2.CSV") << "AA001,SMITJ1,AU,2000,b" << longest << ",Jo,SMITH,YES,NO,NO,\r\n"
                                        << "AA002,JONEM1,AU,2000," << longest << ",Mary,JONES,YES,NO,NO,\r\n";
  s.keys("5{Enter}").keys(" ").keys(" ");
  ASSERT_TRUE(s.run([](ui::App& app) { kr_w0(app); }).finished) << s.dump();
  EXPECT_EQ(rtrim(stored("SMITJ1").comm[0]), "Eold@example.com");
  // List 1 was YES on this line, so unchanged flags show that a refused e-mail holds back the
  // lists as well.
  EXPECT_EQ(rtrim(stored("SMITJ1").flags), ":");
  EXPECT_EQ(rtrim(stored("JONEM1").comm[0]), "E" + longest);
}

// A list membership other than YES or NO, or a bounce date that is no date, is reported for the
// user to look at; the line changes nothing (a made-up bounce must not take an e-mail off).
TEST_F(Format5Run, UnreadableListsAndBounceDatesAreReportedNotApplied) {
  names::NaRecord r;
  r.mcode = "SMITJ1";
  r.aok = "Y";
  r.name = "Jo Smith";
  r.unq_id = "AA001";
  r.ccode = "AU";
  r.comm[0] = "Ejo@example.com";
  r.comms = "E";
  r.flags = ":2:";
  members({r.fitted()});
  // Each line has one fault of its own: a list word that is neither YES nor NO, a date with
  // dashes, and eight digits naming 31 February.
  std::ofstream(folder / "KR_W2K2.CSV") << "AA001,SMITJ1,AU,2000,jo@example.com,Jo,SMITH,maybe,NO,YES,\r\n"
                                           "AA001,SMITJ1,AU,2000,jo@example.com,Jo,SMITH,YES,NO,NO,2013-12-01\r\n"
                                           "AA001,SMITJ1,AU,2000,jo@example.com,Jo,SMITH,YES,NO,NO,20130231\r\n";
  s.keys("5{Enter}").keys(" ").keys(" ");
  ASSERT_TRUE(s.run([](ui::App& app) { kr_w0(app); }).finished) << s.dump();
  EXPECT_EQ(rtrim(stored("SMITJ1").comm[0]), "Ejo@example.com");
  // All three lines say NO to list 2, so the flag would be gone if even one of them had been
  // applied.
  EXPECT_EQ(rtrim(stored("SMITJ1").flags), ":2:");

  const std::string cmd = "/usr/bin/python3 -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                          "[print(s.cell_value(r, 12)) for r in range(1, s.nrows)]\" " +
                          (folder / "kr_web_rep.xls").string() + " > " + (folder / "out.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_EQ(os::read_file(folder / "out.txt"), "elist1.\nbounce_ymd.\nbounce_ymd.\n");
}

// A line with fewer or more values than the file's eleven columns is reported and changes nothing;
// empty values after the eleventh (a trailing comma) do not count.
TEST_F(Format5Run, LinesWithoutTheElevenColumnsAreReportedNotApplied) {
  names::NaRecord r;
  r.mcode = "SMITJ1";
  r.aok = "Y";
  r.name = "Jo Smith";
  r.unq_id = "AA001";
  r.ccode = "AU";
  r.comm[0] = "Ejo@example.com";
  r.comms = "E";
  r.flags = ":";
  members({r.fitted()});
  // The first line has 2 values. The second has 12, because the unquoted comma before Jnr adds
  // one. The third has 13, but its last two are empty and beyond the eleventh, so it counts as 11
  // and is applied.
  std::ofstream(folder / "KR_W2K2.CSV") << "AA001,SMITJ1\r\n"
                                           "AA001,SMITJ1,AU,2000,jo@example.com,Jo,Smith,Jnr,YES,NO,NO,20140101\r\n"
                                           "AA001,SMITJ1,AU,2000,jo@example.com,Jo,SMITH,NO,NO,YES,,,\r\n";
  s.keys("5{Enter}").keys(" ").keys(" ");
  ASSERT_TRUE(s.run([](ui::App& app) { kr_w0(app); }).finished) << s.dump();
  // Flag 3 can come only from the third line, the one with YES in its list 3 column.
  EXPECT_EQ(rtrim(stored("SMITJ1").flags).find(":3:"), 0u) << stored("SMITJ1").flags;
  EXPECT_EQ(rtrim(stored("SMITJ1").comm[0]), "Ejo@example.com");

  const std::string cmd = "/usr/bin/python3 -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                          "[print(s.cell_value(r, 12)) for r in range(1, s.nrows)]\" " +
                          (folder / "kr_web_rep.xls").string() + " > " + (folder / "out.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The outcomes stand in file order, and the count reported is the number of values found on the
  // line.
  EXPECT_EQ(os::read_file(folder / "out.txt"), "Line has 2 columns, not 11.\nLine has 12 columns, not 11.\nOK. Lists set.\n");
}

}  // namespace
}  // namespace krev::interchange
