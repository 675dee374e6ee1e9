// Formats 2, 3 and 4 driven through the website screen with the keys a user presses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "interchange/kr_w0_website.h"
#include "names/test_folder.h"
#include "platform/keys/keys.h"
#include "platform/os/files.h"
#include "platform/table/table.h"

namespace krev::interchange {
namespace {

// Spells a Ctrl key in the script notation of s.keys: the key's code number between "{#" and "}".
std::string ctrl(char c) { return "{#" + std::to_string(keys::ctrl_letter(c)) + "}"; }

// Each test writes a website file into the sample folder, queues all the keys, runs kr_w0 to its
// end and then reads back the records, the report and the rewritten file. The keys are queued
// before the run, so their order must match the order in which the screens ask for them.
class WebsiteFiles : public names::testing::SampleFolder {
 protected:
  void SetUp() override {
    SampleFolder::SetUp();
    // The first letter of a communication line is its kind, "E" for e-mail. Both members have a
    // postcode and so one "@" in their address, the pairing that the keep-one-version browse
    // insists on. Their flags start as a bare ":", so a mark found there later came from the run.
    members({names::testing::member("SMITJ1", "Jo SMITH",
                                    {{"addr1", "1 Collins St"}, {"addr2", "Melbourne VIC @"}, {"pcode", "3000"},
                                     {"state", "VIC"}, {"comm1", "Ejo@example.com"}, {"flags", ":"}}),
             names::testing::member("BROWB1", "Bob BROWN",
                                    {{"addr1", "2 Johnston St"}, {"addr2", "Abbotsford VIC @"}, {"pcode", "3067"},
                                     {"state", "VIC"}, {"comm1", "Ebob@old.com"}, {"flags", ":"}})});
  }
  // Binary mode keeps the \r\n endings as given, which the byte-for-byte comparisons of the kept
  // copy need. The stream is a temporary, so the file is flushed and closed before the run starts.
  void file(const std::string& name, const std::string& text) { std::ofstream(folder / name, std::ios::binary) << text; }
  // N counts from 1 as the communication lines do, while the array counts from 0. The stored
  // fields are padded, hence the trim.
  std::string line(const names::NaRecord& r, int n) { return rtrim(r.comm[static_cast<size_t>(n - 1)]); }
  // The report's columns COLS (by number) of every row, read by an independent reader.
  std::string report(const std::string& cols) {
    // Columns count from 0, and the heading row is printed too, so each expected text begins with
    // the column names. A number cell would print as a float, so an expected "55.50" also shows
    // that the amount is stored as text.
    const std::string cmd =
        "/usr/bin/python3 -c \"import sys, xlrd; s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0); "
        "[print('|'.join(str(s.cell_value(r, int(c))) for c in sys.argv[2].split(','))) for r in range(s.nrows)]\" " +
        (folder / "kr_web_rep.xls").string() + " " + cols + " > " + (folder / "out.txt").string();
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return os::read_file(folder / "out.txt");
  }
  std::string typed_ahead() {
    // Drains the keyboard queue, so a second call returns an empty string.
    std::string ahead;
    while (s.app().kb.pending()) ahead += static_cast<char>(s.app().kb.read(0, false)->code);
    return ahead;
  }
  std::vector<std::string> notes_of(const std::string& mcode) {
    std::vector<std::string> out;
    table::Table t(folder / "krevnt.dbf", false, "nt_");
    // Goes by record number, so the notes come back in the order they were added; records marked
    // deleted are left out.
    for (uint32_t i = 1; i <= t.reccount(); ++i) {
      t.go_to(i);
      if (!t.deleted() && rtrim(t.get("mcode").text()) == mcode) out.push_back(rtrim(t.get("note").text()));
    }
    return out;
  }
};

// A byte order mark, quoted and bare fields, a heading line in the middle, doubled quotes and a
// state of "Other" all have to be coped with. The last field, the member code, is empty
// throughout, so the run has to find or make each code itself.
const std::string kMemberDetails =
    "\xEF\xBB\xBF" "\"jo@example.com\",\"jo\",\"smith\",\"3000\",\"Australia\",\"VIC\",\"\"\r\n"
    "anna@example.com,anna and bob,lee,3067,Australia,vic,\r\n"
    "email,fname,lname,pcode,ctry,state,mcode\r\n"
    "pat@example.com,\"Pat \"\"Paddy\"\"\",o'neil,3000,Australia,Other,\r\n"
    "bob@new.com,BOB,BROWN,3067,Australia,VIC,\r\n"
    "jo.smith@work.com,Jo,Smith,3067,Australia,VIC,\r\n";

TEST_F(WebsiteFiles, MemberDetailsAppliedThroughTheWebsiteScreen) {
  file("KR_WEBIN.CSV", kMemberDetails);
  // The heading line is dropped in the correction browse; the second Jo Smith is reviewed and
  // kept as a new member.
  s.keys("2w{Enter}").keys(ctrl('D') + ctrl('W')).keys(ctrl('W')).keys(" ").keys(" ");
  auto r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();

  const names::NaRecord jo = stored("SMITJ1");
  EXPECT_EQ(rtrim(jo.addr1), "1 Collins St");  // same name in the same place: the address stays
  EXPECT_NE(jo.flags.find(":W:"), std::string::npos) << jo.flags;
  // A code is four characters of surname, an initial and a number; a short surname is filled with
  // a dot, so LEE, A and 1 give LEE.A1.
  const names::NaRecord anna = stored("LEE.A1");
  EXPECT_EQ(rtrim(anna.name), "Anna & Bob LEE");
  EXPECT_EQ(line(anna, 1), "Eanna@example.com");
  EXPECT_EQ(rtrim(anna.ccode), "AU");
  EXPECT_EQ(rtrim(anna.pcode), "3067");
  const names::NaRecord bob = stored("BROWB1");
  EXPECT_EQ(line(bob, 1), "Ebob@new.com");
  EXPECT_EQ(rtrim(bob.addr1), "2 Johnston St");
  // Same name as SMITJ1 but postcode 3067 against 3000, so a separate member with the next number.
  EXPECT_EQ(rtrim(stored("SMITJ2").name), "Jo SMITH");
  EXPECT_EQ(line(stored("SMITJ2"), 1), "Ejo.smith@work.com");
  EXPECT_EQ(rtrim(stored("O'NEP1").name), "Pat \"paddy\" O'NEIL");

  // Rows come in member-code order, not file order. "Added." marks the member the user confirmed
  // in the review, "Added automatically." those that needed no answer.
  EXPECT_EQ(report("0,2,6"),
            "mcode|email|errors\n"
            "BROWB1|bob@new.com|OK. Modified.\n"
            "LEE.A1|anna@example.com|OK. Added automatically.\n"
            "O'NEP1|pat@example.com|OK. Added automatically.\n"
            "SMITJ1|jo@example.com|OK. Modified.\n"
            "SMITJ2|jo.smith@work.com|OK. Added.\n");
  // The file is kept as it came; the tidied lines replace it, quotes doubled.
  EXPECT_EQ(os::read_file(folder / "KR_WEBIN-20140120.CSV"), kMemberDetails);
  const std::string rewritten = os::read_file(folder / "KR_WEBIN.CSV");
  // The state "Other" has become VIC, in keeping with postcode 3000, and the new member's code is
  // filled in.
  EXPECT_NE(rewritten.find("\"pat@example.com\",\"Pat \"\"paddy\"\"\",\"O'NEIL\",\"3000\",\"Australia\",\"VIC\",\"O'NEP1\"\r\n"),
            std::string::npos) << rewritten;
  EXPECT_EQ(rewritten.find("fname"), std::string::npos);
  // A completed run leaves one key waiting for whatever reads the keyboard next; the cancelled run
  // in the next test leaves none.
  EXPECT_EQ(typed_ahead(), "R");
}

TEST_F(WebsiteFiles, CancelInTheReviewWritesBackTheLinesNotProcessed) {
  file("KR_WEBIN.CSV", kMemberDetails);
  // Esc leaves the review and C answers the question that follows with Cancel.
  s.keys("2{Enter}").keys(ctrl('D') + ctrl('W')).keys("{Esc}C").keys(" ");
  auto r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  // What was applied before the review stays applied. The open line is listed under SMITJ1, the
  // member it was compared with.
  EXPECT_EQ(report("0,6"),
            "mcode|errors\n"
            "BROWB1|OK. Modified.\n"
            "LEE.A1|OK. Added automatically.\n"
            "O'NEP1|OK. Added automatically.\n"
            "SMITJ1|OK. Modified.\n"
            "SMITJ1|Not processed.\n");
  // Just the unfinished line is left for another run, already tidied and carrying the code it was
  // matched to.
  EXPECT_EQ(os::read_file(folder / "KR_WEBIN.CSV"),
            "\"jo.smith@work.com\",\"Jo\",\"SMITH\",\"3067\",\"Australia\",\"VIC\",\"SMITJ1\"\r\n");
  EXPECT_EQ(os::read_file(folder / "KR_WEBIN-20140120.CSV"), kMemberDetails);
  // stored() gives a blank record for an unknown code, so an empty mcode means that no such member
  // was added.
  EXPECT_EQ(rtrim(stored("SMITJ2").mcode), "");
  EXPECT_EQ(typed_ahead(), "");
}

TEST_F(WebsiteFiles, EscInTheCorrectionBrowseAppliesNothing) {
  file("KR_WEBIN.CSV", kMemberDetails);
  s.keys("2{Enter}").keys("{Esc}");
  auto r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(rtrim(stored("LEE.A1").mcode), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "kr_web_rep.xls"));
  // The file holds every line, tidied, the heading line among them, in member-code order.
  const std::string rewritten = os::read_file(folder / "KR_WEBIN.CSV");
  // rfind with position 0 is a test for "starts with".
  EXPECT_EQ(rewritten.rfind("\"bob@new.com\"", 0), 0u) << rewritten;
  EXPECT_NE(rewritten.find("\"email\""), std::string::npos);
  EXPECT_EQ(os::read_file(folder / "KR_WEBIN-20140120.CSV"), kMemberDetails);
}

TEST_F(WebsiteFiles, EnquiriesBecomeMembersWithTheirQueriesAsNotes) {
  std::string query;
  // Builds about 950 characters. The quotes are doubled because the text goes inside a quoted CSV
  // field, and must come back single.
  for (int i = 0; i < 30; ++i) query += "Question " + std::to_string(i) + " about \"\"membership\"\", ";
  file("KR_WEBIN.CSV",
       "kim@example.com,\"" + query + "\",kim PARK,acme trading,sales manager,3067,Australia,03 9999 1111,\r\n"
       "jo@example.com,Hi there please call,Jo SMITH,,,3000,Australia,,\r\n");
  s.keys("3{Enter}").keys(" ").keys(" ");
  auto r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  const names::NaRecord kim = stored("PARKK1");
  EXPECT_EQ(rtrim(kim.name), "Kim PARK");
  EXPECT_EQ(rtrim(kim.addr1), "Sales Manager");
  EXPECT_EQ(rtrim(kim.addr2), "Acme Trading");
  // The file has no state column: VIC is worked out from postcode 3067.
  EXPECT_EQ(rtrim(kim.addr3), "VIC @");
  EXPECT_EQ(line(kim, 1), "A(3)9999-1111");  // the enquiry's phone, laid out
  EXPECT_EQ(line(kim, 2), "Ekim@example.com");
  const std::vector<std::string> notes = notes_of("PARKK1");
  // Notes hold at most 80 characters each, so 250 characters would fill about four and the whole
  // query needs at least twelve.
  ASSERT_GT(notes.size(), 6u);  // the query is far longer than 250 characters
  std::string whole;
  // The pieces were trimmed where they were cut, so a blank between them restores the text;
  // looking for question 29 proves that the tail was kept.
  for (const std::string& n : notes) whole += n + " ";
  EXPECT_NE(whole.find("Question 29 about \"membership\""), std::string::npos) << whole;
  EXPECT_EQ(rtrim(kim.notes), "Y");
  EXPECT_EQ(notes_of("SMITJ1"), std::vector<std::string>{"Hi there please call"});
  // Address parts are joined with "_", the form that the writer splits again. SMITJ1 shows the
  // address of the website's line, not the one on its record.
  EXPECT_EQ(report("0,6,7"),
            "mcode|addrs|errors\n"
            "PARKK1|Sales Manager_Acme Trading_VIC @|OK. Added automatically.\n"
            "SMITJ1|VIC @|OK. Modified.\n");
}

TEST_F(WebsiteFiles, SubscribersComeBackWithEveryRowReported) {
  // Fills a row up to 36 columns with empty fields. Values are not quoted, so none may contain a
  // comma.
  auto row = [](const std::vector<std::string>& v) {
    std::string out;
    for (size_t i = 0; i < 36; ++i) out += (i ? "," : "") + (i < v.size() ? v[i] : std::string());
    return out + "\r\n";
  };
  // type, unq_id, mcode, fname, lname, email, orgz, addr1, addr2, city, state, pcode, ccode,
  // phone, plan, biller, amt, fqucy, canc, invd_ymd, bal, next, method, pp_eml, ddreq, ddrec,
  // dd_ac_name, dd_bsb, dd_ac_num, cc_type, cc_name, cc_num
  file("KR_W2K1.CSV",
       row({"SUB", "AA001", "SMITJ1", "Jo", "Smith", "jo@example.com", "", "1 Collins St", "", "Melbourne", "VIC", "3000", "AU"}) +
       row({"SUB", "", "", "kay", "white", "kay@example.com", "", "5 High St", "", "Abbotsford", "vic", "3067", "au", "",
            "A", "", "55.50", "12", "", "20140301", "", "", "CC", "", "", "", "", "", "", "VISA", "Kay White", "4111111111111111"}) +
       row({"SUB", "", "", "Zed", "Zulu", "zed@", "", "", "", "", "", "", "QQ"}));
  // The row with the unknown country and the bad e-mail is dropped in the correction browse.
  s.keys("4{Enter}").keys(ctrl('D') + ctrl('W')).keys(" ").keys(" ");
  auto r = s.run([](ui::App& app) { kr_w0(app); });
  ASSERT_TRUE(r.finished) << s.dump();
  const names::NaRecord kay = stored("WHITK1");
  EXPECT_EQ(rtrim(kay.name), "Kay WHITE");
  EXPECT_EQ(rtrim(kay.addr1), "5 High St");
  EXPECT_EQ(rtrim(kay.addr2), "Abbotsford VIC @");
  EXPECT_EQ(rtrim(kay.ccode), "AU");
  // The dropped row adds no member, yet it still appears in the report below.
  EXPECT_EQ(rtrim(stored("ZULUZ1").mcode), "");
  // mcode, ccode, email, amt, inv_dmy, cc_num, errors
  EXPECT_EQ(report("1,8,10,12,14,21,23"),
            "mcode|ccode|email|amt|inv_dmy|cc_num|errors\n"
            "SMITJ1|AU|jo@example.com|||"
            "|OK. Member's own row, as on Krev.\n"
            "WHITK1|AU|kay@example.com|55.50|01mar14|************1111|OK. Added automatically.\n"
            "ZULUZ1|XX|zed@||||Not processed. Deleted in the error review.\n");
}

}  // namespace
}  // namespace krev::interchange
