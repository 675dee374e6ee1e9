/*
 * Checks name matching and code choice directly, then drives the website import end to end in a
 * sample folder. A run test stores its members, writes KR_WEBIN.TXT and queues the keys before it
 * starts kr_w0, since the run reads them; afterwards it looks at the stored members, their notes
 * and the report kr_web_rep.xls, which a script turns into out.txt. Some tests run the screen
 * twice on one folder, so the second run meets what the first left. The last test skips the screen
 * and calls the row writer kr_w1_na itself.
 */
#include "interchange/web_format1_apply.h"

#include <gtest/gtest.h>

#include <fstream>

#include "names/test_folder.h"
#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/table.h"

namespace krev::interchange {
namespace {

// The key script of a control letter as the browse reads it.
std::string ctrl(char c) { return "{#" + std::to_string(keys::ctrl_letter(c)) + "}"; }

// A hyphen joins its parts into one word, so SMITH is not found in "SMITH-JONES", while a last
// name of several words matches as a run of words. The two empty cases differ: an empty first name
// is ignored, but an empty last name matches nothing.
TEST(Format1Names, WholeWordsOnly) {
  const struct { std::string name, first, last; bool match; } cases[] = {
      {"Jo SMITH", "Jo", "SMITH", true},
      {"Majo SMITHSON", "Jo", "SMITH", false},
      {"Dr Jo SMITH", "jo", "smith", true},
      {"Jo SMITH-JONES", "Jo", "SMITH", false},
      {"SMITH", "", "SMITH", true},
      {"Jo VAN DER BERG", "Jo", "VAN DER BERG", true},
      {"Jo SMITH", "Jo", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(name_matches(c.name, c.first, c.last), c.match) << c.name;
}

// With 1 and 3 taken the gap at 2 is filled, not the place after the highest. SMITK1 differs
// within the first five characters, so it takes nothing away from the SMITJ series.
TEST(Format1Codes, FirstFreeSixthCharacter) {
  const struct { std::vector<std::string> taken; std::string code; } cases[] = {
      {{}, "SMITJ1"},
      {{"SMITJ1", "SMITJ2"}, "SMITJ3"},
      {{"SMITJ1", "SMITJ3"}, "SMITJ2"},
      {{"SMITK1", "SMITJ1"}, "SMITJ2"},
      {{"SMITJ1", "SMITJ2", "SMITJ3", "SMITJ4", "SMITJ5", "SMITJ6", "SMITJ7", "SMITJ8", "SMITJ9"}, "SMITJA"},
  };
  for (const auto& c : cases) EXPECT_EQ(free_code("SMITJ1", c.taken), c.code);
  // Nine digits and 24 letters make 33 codes; with those used up the answer is empty, which a
  // caller must tell apart from a code.
  std::vector<std::string> all;
  for (char ch : std::string("123456789ABCDEFGHJKLMNPQRSTUVWXYZ")) all.push_back(std::string("SMITJ") + ch);
  EXPECT_EQ(free_code("SMITJ1", all), "");
}

// Fixture for runs on the sample folder: member builds a record for the N&A table, while line and
// notes_of read back what a run stored, with trailing blanks taken off so that expected texts can
// be written short.
class Format1Run : public names::testing::SampleFolder {
 protected:
  // Gives the members one country, postcode and address, so that tests vary just the code, name
  // and communication lines. A subscriber from postcode 2000 is then at the member's place, one
  // from 3056 is not. COMM fills the lines from 1 up and must not hold more entries than the
  // record has lines.
  names::NaRecord member(const std::string& mcode, const std::string& name, std::vector<std::string> comm,
                         const std::string& aok = "Y") {
    names::NaRecord r;
    r.mcode = mcode;
    r.aok = aok;
    r.name = name;
    r.ccode = "AU";
    r.pcode = "2000";
    r.state = "NSW";
    r.addr1 = "1 George St";
    r.addr2 = "Sydney NSW @";
    std::string kinds;
    for (size_t i = 0; i < comm.size(); ++i) {
      r.comm[i] = comm[i];
      kinds += comm[i].empty() ? ' ' : comm[i][0];
    }
    r.comms = kinds;
    r.flags = ":";
    return r.fitted();
  }
  std::string line(const names::NaRecord& r, int n) { return rtrim(r.comm[static_cast<size_t>(n - 1)]); }
  // Opens the notes table afresh and collects one member's notes in record order, leaving out
  // deleted records. Comparing the result with a one-element list therefore also proves that no
  // second note was written.
  std::vector<std::string> notes_of(const std::string& mcode) {
    std::vector<std::string> out;
    table::Table t(folder / "krevnt.dbf", false, "nt_");
    // Record numbers start at 1, so the last one is reccount itself.
    for (uint32_t i = 1; i <= t.reccount(); ++i) {
      t.go_to(i);
      if (!t.deleted() && rtrim(t.get("mcode").text()) == mcode) out.push_back(rtrim(t.get("note").text()));
    }
    return out;
  }
};

TEST_F(Format1Run, MailAppliedThroughTheWebsiteScreen) {
  members({member("SMITJ1", "Jo SMITH", {"A02 9999 0000", "Ejo@example.com"}),
           member("MAJOS1", "Majo SMITHSON", {"EMajo@Example.com"}),
           member("BROWB1", "Bob BROWN", {"Ebob@example.com", "", "", "", "", "", "Ebob@example.com"}),
           member("GREEG1", "Gail GREEN", {"Eshared@example.com"}),
           member("GREEH1", "Hal GREEN", {"Eshared@example.com"})});
  // The escaped bytes are UTF-8 for an L with stroke and an o with acute. Both must come down to
  // plain letters before the code is made: LOPE from the last name, A from the first, then 1.
  std::ofstream(folder / "KR_WEBIN.TXT")
      << "Subject: daily report\n"
         "New subscribers:\n"
         "anna@example.com\nFirst name: anna\nLast name: \xC5\x81\xC3\xB3pez\nCountry: Australia\n"
         "Zip or postal code: 2000\nAustralian state: NSW\n"
         "jo@example.com\nFirst name: Jo\nLast name: Smith\nCountry: Australia\nZip or postal code: 2000\n"
         "Australian state: NSW\n"
         "Unsubscribes:\nmajo@example.com\nshared@example.com\nnobody@example.com\n"
         "Subscribers removed due to bounces:\nbob@example.com\n";
  // The w typed after the format number is the flag of this run and shows up on the added member
  // as :W:. The two blanks answer the key waits of a run that is carried through.
  s.keys("1w{Enter}").keys(" ").keys(" ");
  auto r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();

  // The new subscriber with the accented name is added under a plain name.
  const names::NaRecord anna = stored("LOPEA1");
  EXPECT_EQ(rtrim(anna.name), "Anna LOPEZ");
  EXPECT_EQ(rtrim(anna.aok), "Y");
  EXPECT_EQ(line(anna, 1), "Eanna@example.com");
  EXPECT_NE(anna.flags.find(":W:"), std::string::npos) << anna.flags;
  // The capitalised e-mail line is cleared all the same, and a note says so.
  const names::NaRecord majo = stored("MAJOS1");
  // The search leaves out the first letter so that neither Majo@ nor majo@ would slip through, and
  // covers the seven lines because the save may move them.
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(line(majo, i).find("ajo@"), std::string::npos) << line(majo, i);
  EXPECT_EQ(notes_of("MAJOS1"), std::vector<std::string>{"UNSUBSCRIBED: majo@example.com"});
  // Two members hold the shared e-mail: nothing is taken off.
  EXPECT_EQ(line(stored("GREEG1"), 1), "Eshared@example.com");
  // The bounce empties both of Bob's lines.
  const names::NaRecord bob = stored("BROWB1");
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(line(bob, i).find("bob@"), std::string::npos);
  EXPECT_EQ(notes_of("BROWB1").size(), 2u);
  // Jo Smith is already there; no SMITJ2 is made.
  EXPECT_EQ(rtrim(stored("SMITJ2").mcode), "");

  // The report, read by an independent reader.
  const std::string cmd = "/usr/bin/python3 -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                          "[print(s.cell_value(r, 0) + '|' + s.cell_value(r, 1) + '|' + s.cell_value(r, 8)) for r in range(s.nrows)]\" " +
                          (folder / "kr_web_rep.xls").string() + " > " + (folder / "out.txt").string();
  // A missing Python or xlrd gives a non-zero status and stops the test here, before out.txt is
  // compared.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // Additions come first in code order, then unsubscribes, then bounces. The mcode column is
  // filled for additions; for the other two the members are named in the errors text, where there
  // may be several or none.
  EXPECT_EQ(os::read_file(folder / "out.txt"),
            "action|mcode|errors\n"
            "NEW|LOPEA1|OK. Added automatically.\n"
            "NEW|SMITJ1|OK. Already on Krev.\n"
            "UNSUB||OK. Unsubscribed for MAJOS1.\n"
            "UNSUB||Which of GREEG1 GREEH1?\n"
            "UNSUB||No such email.\n"
            "BOUNCE||OK. Bounced for BROWB1, BROWB1.\n");
  // The run leaves an R in the keyboard queue, the key that asks for the reindex. The queue is
  // emptied into a string to show that nothing else was left with it.
  std::string ahead;
  while (s.app().kb.pending()) ahead += static_cast<char>(s.app().kb.read(0, false)->code);
  EXPECT_EQ(ahead, "R");
}

// The three subscribers have the name and postcode of a member but another e-mail, so no member is
// added and the new address has to find a place among the existing lines.
TEST_F(Format1Run, SameNameAndPlaceGetsTheNewEmailWithoutLosingALine) {
  members({member("SMITJ1", "Jo SMITH", {"A02 9999 0000", "", "Eold@example.com"}),
           member("WONGA1", "Amy WONG", {"A1", "A2", "A3", "A4", "A5", "A6", "F7"}),
           member("LEE.B1", "Bob LEE", {"A02 1111 1111", "", "", "", "", "", "F02 2222 2222"})});
  std::ofstream(folder / "KR_WEBIN.TXT")
      << "New subscribers:\n"
         "jo.new@example.com\nFirst name: Jo\nLast name: Smith\nCountry: Australia\nZip or postal code: 2000\n"
         "Australian state: NSW\n"
         "amy@example.com\nFirst name: Amy\nLast name: Wong\nCountry: Australia\nZip or postal code: 2000\n"
         "Australian state: NSW\n"
         "bob@example.com\nFirst name: Bob\nLast name: Lee\nCountry: Australia\nZip or postal code: 2000\n"
         "Australian state: NSW\n"
         "Unsubscribes:\nold@example.com\njo.new@example.com\n";
  s.keys("1{Enter}").keys(" ").keys(" ");
  auto r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  // Jo's old e-mail line took the new one; the phone stays.
  const names::NaRecord jo = stored("SMITJ1");
  // The seven lines are joined with bars and searched as one text, since the save sorts them and a
  // fixed line number would tie the test to that order. The bar after a value also proves that the
  // line ends there.
  std::string lines;
  for (int i = 1; i <= 7; ++i) lines += line(jo, i) + "|";
  EXPECT_NE(lines.find("A02 9999 0000|"), std::string::npos) << lines;
  EXPECT_EQ(lines.find("old@"), std::string::npos) << lines;
  // Amy has no free line: nothing of hers is overwritten.
  const names::NaRecord amy = stored("WONGA1");
  EXPECT_EQ(line(amy, 7), "F7");
  EXPECT_EQ(line(amy, 1), "A1");
  // Bob keeps his fax on line 7 and gets the e-mail on a free line.
  const names::NaRecord bob = stored("LEE.B1");
  lines.clear();
  for (int i = 1; i <= 7; ++i) lines += line(bob, i) + "|";
  EXPECT_NE(lines.find("F02 2222 2222|"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Ebob@example.com|"), std::string::npos) << lines;

  // Starting at row 1 leaves out the headings. The additions come in code order, so LEE.B1 is
  // first although the mail names Jo first; the dot fills up the three-letter last name.
  const std::string cmd = "/usr/bin/python3 -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                          "[print(s.cell_value(r, 1) + '|' + s.cell_value(r, 8)) for r in range(1, s.nrows)]\" " +
                          (folder / "kr_web_rep.xls").string() + " > " + (folder / "out.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The old e-mail's look-up row went with it, and the new one is found by the later unsubscribe.
  EXPECT_EQ(os::read_file(folder / "out.txt"),
            "LEE.B1|OK. Changed LEE.B1's email automatically.\n"
            "SMITJ1|OK. Changed SMITJ1's email automatically.\n"
            "WONGA1|Not processed. No free line for the email of WONGA1.\n"
            "|No such email.\n"
            "|OK. Unsubscribed for SMITJ1.\n");
}

// Name and e-mail both match but the postcode does not, so the member is taken to have moved: the
// address is replaced without opening the review window.
TEST_F(Format1Run, SameNameAndEmailElsewhereMovesTheMember) {
  members({member("SMITJ1", "Jo SMITH", {"Ejo@example.com"})});
  std::ofstream(folder / "KR_WEBIN.TXT")
      << "New subscribers:\n"
         "jo@example.com\nFirst name: Jo\nLast name: Smith\nCountry: Australia\nZip or postal code: 3056\n"
         "Australian state: VIC\n";
  s.keys("1{Enter}").keys(" ").keys(" ");
  auto r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  const names::NaRecord jo = stored("SMITJ1");
  EXPECT_EQ(rtrim(jo.pcode), "3056");
  // The mail gives no street, so the new address is just the state line, and the second old line
  // has to be emptied or Sydney would stay behind.
  EXPECT_EQ(rtrim(jo.addr1), "VIC @");
  EXPECT_EQ(rtrim(jo.addr2), "");
  EXPECT_EQ(line(jo, 1), "Ejo@example.com");
  // The address that was overwritten is kept in a note: country, postcode and the address lines
  // joined with "_".
  EXPECT_EQ(notes_of("SMITJ1"), std::vector<std::string>{"ADDRESS WAS: AU 2000 1 George St_Sydney NSW @"});
  EXPECT_EQ(rtrim(stored("SMITJ2").mcode), "");
}

// Two of the three entries have errors: the first lacks both names, the second has a double @.
// They stop in the correction screen before anything is applied, and the unsubscribe waits with
// them.
TEST_F(Format1Run, ErrorReviewCorrectsDropsOrAbandons) {
  members({member("SMITJ1", "Jo SMITH", {"Ejo@example.com"})});
  const std::string mail =
      "New subscribers:\n"
      "ann@example.com\nFirst name: \nLast name: \nCountry: Australia\nZip or postal code: 2000\n"
      "Australian state: NSW\n"
      "bad@@example.com\nFirst name: Bad\nLast name: Line\nCountry: Australia\nZip or postal code: 2000\n"
      "Unsubscribes:\njo@example.com\n";
  // The file is written once for both runs, so the abandoned first run must leave it in place.
  std::ofstream(folder / "KR_WEBIN.TXT") << mail;

  // Esc in the review: nothing is applied and no report is written.
  s.keys("1{Enter}{Esc}");
  auto r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Please correct data errors or delete (^D) the line."));
  EXPECT_EQ(line(stored("SMITJ1"), 1), "Ejo@example.com");
  // This differs from Cancel in the review window, after which a report is still written.
  EXPECT_FALSE(fs::exists(folder / "kr_web_rep.xls"));

  // The first line gets a name, the second is marked deleted.
  s.keys("1{Enter}{Down}" + ctrl('D') + "{Up}{Tab}{Tab}Ann{Tab}Lee" + ctrl('W')).keys(" ").keys(" ");
  // Down and Ctrl-D mark the second row, Up goes back and two Tabs reach the first name; Ctrl-W
  // ends the review and lets the run go on. The typed Lee is stored as LEE, like a last name from
  // the mail.
  r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  // The code shown in the review stays as it was (the user may change it there).
  EXPECT_EQ(rtrim(stored("A....1").name), "Ann LEE");
  EXPECT_EQ(line(stored("SMITJ1"), 1), "");
  const std::string cmd = "/usr/bin/python3 -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                          "[print(s.cell_value(r, 1) + '|' + s.cell_value(r, 3) + '|' + s.cell_value(r, 8)) for r in range(1, s.nrows)]\" " +
                          (folder / "kr_web_rep.xls").string() + " > " + (folder / "out.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The deleted line has no row in the report at all, rather than one marked as dropped.
  EXPECT_EQ(os::read_file(folder / "out.txt"),
            "A....1|ann@example.com|OK. Added automatically.\n"
            "|jo@example.com|OK. Unsubscribed for SMITJ1.\n");
}


// Two members are each half a match: SMITJ1 has the name with another e-mail, SMITJ2 has the
// e-mail with a longer first name. The choice is therefore left to the user. The subscriber's
// proposed code is SMITJ3, as 1 and 2 are taken.
TEST_F(Format1Run, ASubscriberResemblingTwoMembersIsDecidedInTheReviewWindow) {
  names::NaRecord joanne = member("SMITJ2", "Jo_Anne SMITH", {"Ejo@example.com"});
  members({member("SMITJ1", "Jo SMITH", {"Ejo@old.com"}), joanne});
  std::ofstream(folder / "KR_WEBIN.TXT")
      << "New subscribers:\n"
         "jo@example.com\nFirst name: Jo\nLast name: Smith\nCountry: Australia\nZip or postal code: 3056\n"
         "Australian state: VIC\n"
         "Unsubscribes:\njo@example.com\n";
  // The whole table is kept as bytes, so that a change to any field or an added record shows up in
  // the comparison.
  const std::string before = os::read_file(folder / "krevN&A.dbf");

  // Esc in the review window, then Cancel: nothing is written, not even the "_" of the
  // candidate found by e-mail; the entry and the later ones are left.
  s.keys("1{Enter}{Esc}{Enter}").keys(" ");
  auto r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Retry or Cancel?"));
  EXPECT_EQ(os::read_file(folder / "krevN&A.dbf"), before);
  const std::string cmd = "/usr/bin/python3 -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                          "[print(s.cell_value(r, 1) + '|' + s.cell_value(r, 8)) for r in range(1, s.nrows)]\" " +
                          (folder / "kr_web_rep.xls").string() + " > " + (folder / "out.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The run is stopped but its report is still written, and the unsubscribe is left too, although
  // it needed no decision.
  EXPECT_EQ(os::read_file(folder / "out.txt"), "SMITJ3|Not processed.\n|Not processed.\n");
  EXPECT_FALSE(s.app().kb.pending());  // no reindex after a cancelled run

  // Again: line 1 deleted, a phone given to SMITJ1 (row 3); SMITJ2 stays as it was.
  s.keys("1{Enter}" + ctrl('D') + "{Down}{Down}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}{Tab}0398765432{Enter}" + ctrl('W'))
      .keys(" ")
      .keys(" ");
  // Ctrl-D takes the subscriber's own row out, so nobody is added. Below it come the member found
  // by e-mail and then the one found by name, which is why two Downs lead to SMITJ1; seven Tabs
  // from there reach the phone.
  r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("mcode  │ALIAS  │CCODE │PCODE │NAME")) << s.dump();
  const names::NaRecord jo = stored("SMITJ1");
  EXPECT_EQ(line(jo, 1).substr(0, 1), "A");
  EXPECT_EQ(line(jo, 2), "Ejo@old.com");
  EXPECT_EQ(rtrim(stored("SMITJ2").name), "Jo_Anne SMITH");
  EXPECT_EQ(rtrim(stored("SMITJ3").mcode), "");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // The first row keeps the proposed code SMITJ3, though no such member was made. The unsubscribe
  // then finds the address with SMITJ2, whose row in the window was left unchanged.
  EXPECT_EQ(os::read_file(folder / "out.txt"), "SMITJ3|OK. Changed SMITJ1.\n|OK. Unsubscribed for SMITJ2.\n");
}

// Jon holds the code SMITJ2, so the subscriber's own row is offered as SMITJ3 and is added under
// that code.
TEST_F(Format1Run, TheWindowAddsTheSubscriberAndWritesTheEditedCandidate) {
  members({member("SMITJ1", "Jo_Ann SMITH", {"Ejo@example.com"}), member("SMITJ2", "Jon SMITH", {})});
  std::ofstream(folder / "KR_WEBIN.TXT")
      << "New subscribers:\n"
         "jo@example.com\nFirst name: Jo\nLast name: Smith\nCountry: Australia\nZip or postal code: 3056\n"
         "Australian state: VIC\n";
  // Row 2 is the member found by e-mail: its e-mail is emptied; line 1 is kept and added.
  s.keys("1{Enter}{Down}{Tab}{Tab}{Tab}{Tab}{Tab}{Ctrl-Y}{Enter}" + ctrl('W')).keys(" ").keys(" ");
  // Five Tabs reach the e-mail of row 2 and Ctrl-Y empties it; Ctrl-W then writes both rows. The
  // address thus passes to the new member instead of staying with two.
  auto r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  const names::NaRecord added = stored("SMITJ3");
  EXPECT_EQ(rtrim(added.name), "Jo SMITH");
  EXPECT_EQ(line(added, 1), "Ejo@example.com");
  EXPECT_EQ(rtrim(added.pcode), "3056");
  const names::NaRecord ann = stored("SMITJ1");
  EXPECT_EQ(rtrim(ann.name), "Jo-Ann SMITH");  // the row was applied, with its "-"
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(line(ann, i), "") << i;
  const std::string cmd = "/usr/bin/python3 -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
                          "[print(s.cell_value(r, 1) + '|' + s.cell_value(r, 8)) for r in range(1, s.nrows)]\" " +
                          (folder / "kr_web_rep.xls").string() + " > " + (folder / "out.txt").string();
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  // A member added from the window is reported as Changed, like an edited one, in the order of the
  // rows; "Added automatically" is the wording for one added without a question.
  EXPECT_EQ(os::read_file(folder / "out.txt"), "SMITJ3|OK. Changed SMITJ3, SMITJ1.\n");
}

// Calls the row writer without the screen. FAXF1 has free lines beside its fax and FULLF1 has
// none; LONGL1 and the unknown code NEWN1 bring names too long for their field.
TEST_F(Format1Run, TheWriterKeepsEveryOtherLine) {
  members({member("FAXF1", "Fay FAX", {"F02 2222 2222"}), member("FULLF1", "Full FULL", {"A1", "N2", "F3", "F4", "F5", "F6", "F7"}),
           member("LONGL1", "Lon LONG", {})});
  WebRun run;
  // The look-up has to be built after the members are stored, so that it knows their lines, and
  // before the first row is written, since the writer keeps it in step from then on.
  build_web_lookups(app(), run);
  struct Case {
    ReviewRow row;
    std::string trouble;
  };
  auto r = [](const std::string& code, const std::string& name, const std::string& addrs, const std::string& phone,
              const std::string& email) {
    ReviewRow x;
    x.mcode = code;
    x.name = name;
    x.addrs = addrs;
    x.phone = phone;
    x.email = email;
    x.ccode = "AU";
    x.pcode = "2000";
    return x;
  };
  // Address lines are separated by "_". Lonnie's row fills four, so the part of the name that does
  // not fit has nowhere to go and is cut at a word. Nell's row has one, so the rest of her
  // 36-character name takes the first address line and Sydney goes down to the second; that counts
  // as no trouble.
  const std::vector<Case> cases = {
      {r("FAXF1", "Fay FAX", "Sydney NSW @", "02 9999 0000", "fay@x.com"), ""},
      {r("FULLF1", "Full FULL", "Sydney NSW @", "", "full@x.com"), "no free line for the email of FULLF1."},
      {r("LONGL1", "Lonnie Longfellow-Smythe-Winterbottom", "a_b_c_Sydney NSW @", "", "l@x.com"),
       "name of LONGL1 cut before \"Longfellow-Smythe-Winterbottom\"."},
      {r("NEWN1", "Nell Newcombe-Abercrombie Fitzgerald", "Sydney NSW @", "02 9999 1111", "n@x.com"), ""},
  };
  for (const Case& c : cases) {
    // Each row gets a fresh string, because the writer adds to what is there. The answer is true
    // even when a part was left out, so a caller learns of that from the text alone.
    std::string trouble;
    EXPECT_TRUE(kr_w1_na(app(), run, ReviewRows{c.row}, 0, trouble));
    EXPECT_EQ(trouble, c.trouble) << c.row.mcode;
  }
  const names::NaRecord fay = stored("FAXF1");
  std::string lines;
  for (int i = 1; i <= 7; ++i) lines += line(fay, i) + "|";
  EXPECT_NE(lines.find("F02 2222 2222|"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Efay@x.com|"), std::string::npos) << lines;
  EXPECT_NE(lines.find("A02 9999 0000|"), std::string::npos) << lines;
  EXPECT_EQ(line(stored("FULLF1"), 7), "F7");
  const names::NaRecord lon = stored("LONGL1");
  EXPECT_EQ(rtrim(lon.name), "Lonnie");
  EXPECT_EQ(rtrim(lon.addr4), "Sydney NSW @");  // the fourth address line stays
  const names::NaRecord nell = stored("NEWN1");
  // The first 25 characters end at a word and stay in the name; the "^" before Fitzgerald marks
  // that address line as the rest of a name.
  EXPECT_EQ(rtrim(nell.name), "Nell Newcombe-Abercrombie");
  EXPECT_EQ(rtrim(nell.addr1), "^Fitzgerald");
  EXPECT_EQ(rtrim(nell.addr2), "Sydney NSW @");
  // The look-up follows the lines as the save sorted them.
  for (const EmailIndex::Row& x : run.emails.find("fay@x.com")) EXPECT_EQ(line(fay, x.line), "Efay@x.com");
  // NEWN1 was not in the table when the look-up was built, so this entry comes from the write
  // itself.
  EXPECT_EQ(run.emails.find("n@x.com").size(), 1u);
}

}  // namespace
}  // namespace krev::interchange
