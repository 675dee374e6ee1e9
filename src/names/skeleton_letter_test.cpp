/*
 * Checks the letter at three levels: the closing name alone, the lines built from records made in
 * memory, and the whole command driven by keystrokes through the N&A screen in a sample folder.
 * The line tests count on fixed positions, so an added or dropped line shifts the indexes after
 * it. The screen tests that run the command several times depend on the settings and the file that
 * the earlier run left.
 */
#include "names/skeleton_letter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "names/krevna0_na_screen.h"
#include "names/phone_screen.h"
#include "names/test_folder.h"
#include "platform/os/files.h"

namespace krev::names {
namespace {

using testing::member;

// "Dear Friends" keeps "Friends" because the longer prefix needs " at " after it, and a bare "Dear
// " leaves nothing.
TEST(SkeletonClosing, GreetingWithoutDearAndFriendsAt) {
  EXPECT_EQ(closing_name("Dear John"), "John");
  EXPECT_EQ(closing_name("Dear Friends at Acme Pty Ltd"), "Acme Pty Ltd");
  EXPECT_EQ(closing_name("Dear Friends"), "Friends");
  EXPECT_EQ(closing_name("Dear "), "");
}

LetterParty party(NaRecord r, std::optional<std::string> cname, std::optional<std::string> idd,
                  const std::string& greeting) {
  LetterParty p;
  p.rec = r;
  p.cname = std::move(cname);
  p.idd = std::move(idd);
  p.greeting = greeting;
  return p;
}

// Takes the padding off so that expected lines can be written without trailing blanks; the width
// therefore has to be checked before this.
std::vector<std::string> trimmed(const std::vector<std::string>& lines) {
  std::vector<std::string> out;
  for (const std::string& l : lines) out.push_back(rtrim(l));
  return out;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines)
    if (l == line) return true;
  return false;
}

// Runs skeleton_lines with a fixed date, time and stat-date and a describe that knows just SYD.
// The sender has a contact, a "@" with its postcode and a fax, so its block exercises the
// replacements.
class SkeletonLines : public ::testing::Test {
 protected:
  Vars vars = test::working_vars("20140601");
  std::vector<std::string> lines(const LetterParty& from, const LetterParty& to, bool same = false) {
    std::vector<std::string> l = skeleton_lines(from, to, same, "03jun14", "2:05pm", "01jul14", vars,
                                                [](const std::string& c) { return c == "SYD" ? "Sydney office" : ""; });
    // Checked on every call, ahead of the trimming that would hide a wrong width.
    for (const std::string& s : l) EXPECT_EQ(s.size(), 100u) << s;
    return trimmed(l);
  }
  LetterParty sender = party(member("OFFIC1", "Parvane Inc", {{"per_ent", "E"}, {"addr1", "1 Main St"},
                                                              {"addr2", "Sydney NSW @"}, {"pcode", "2000"},
                                                              {"comm1", "PMary JONES"}, {"comm2", "F(2)9999-0001"},
                                                              {"cen", "SYD"}}),
                             "Australia", "61", "Dear Friends at Parvane Inc");
};

// Covers the order within the blocks, the two marks "@" and "^", the rows of the screen copies and
// the country lines, which depend on both sides' codes.
TEST_F(SkeletonLines, SameCountryNoCountryLinesOtherCountryBoth) {
  const LetterParty home = party(member("SMITJ1", "John SMITH", {{"addr1", "2 Side St^Unit 4"}, {"comm1", "PAnn SMITH"},
                                                                 {"comm2", "PBob SMITH"}, {"comm3", "F(3)9000-0000"}}),
                                 "Australia", "61", "Dear John");
  // Each block here has 5 lines: the sender's are 2 to 6 and the addressee's 8 to 12. With the
  // date, greeting, closing line and the blank lines between them the letter proper has 17, so the
  // first screen copy begins at index 17.
  std::vector<std::string> l = lines(sender, home);
  EXPECT_EQ(l[0], "      03jun14, 2:05pm");
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[2], "from: Mary JONES");
  EXPECT_EQ(l[3], "from: Parvane Inc");
  EXPECT_EQ(l[4], "      1 Main St");
  EXPECT_EQ(l[5], "      Sydney NSW 2000");
  EXPECT_EQ(l[6], "      fax: +61 (2)9999-0001");
  EXPECT_EQ(l[7], "");
  EXPECT_EQ(l[8], "  to: Ann SMITH");  // two contact persons, then the name
  EXPECT_EQ(l[9], "  to: Bob SMITH");
  EXPECT_EQ(l[10], "  to: John SMITH");
  EXPECT_EQ(l[11], "      2 Side St Unit 4");
  EXPECT_EQ(l[12], "      fax: +61 (3)9000-0000");
  EXPECT_EQ(l[14], "Dear John");
  EXPECT_EQ(l[16], "Best wishes, Parvane Inc");
  EXPECT_FALSE(has(l, "      Australia"));
  // Two screen copies of 24 lines follow.
  EXPECT_EQ(l.size(), 17u + 48u);
  EXPECT_EQ(l[17 + 3].substr(0, 24), " mcode alias1-3   OFFIC1");
  EXPECT_EQ(l[17 + 5].substr(0, 29), "    ENTITY name   Parvane Inc");
  EXPECT_EQ(l[17 + 12], " ANDFEPGC comm1   PMary JONES");
  EXPECT_EQ(l[17 + 21], "          flags");
  // The cen and flag descriptions stand from column 70, here in the last two rows of the copy.
  EXPECT_EQ(l[17 + 22].substr(70), "---------cen & flags---------");
  EXPECT_EQ(l[17 + 23].substr(0, 25), "        hit_dmy   01jan13");
  EXPECT_EQ(l[17 + 23].substr(70), "Sydney office");
  // The second copy begins at 17 + 24 = 41, and its row 3 holds the codes.
  EXPECT_EQ(l[17 + 24 + 3].substr(0, 24), " mcode alias1-3   SMITJ1");

  const LetterParty abroad = party(member("BROWA1", "Ann BROWN", {{"ccode", "NZ"}, {"addr1", "@ Wellington"},
                                                                  {"pcode", "6011"}, {"comm1", "F(4)499-0000"}}),
                                   "New Zealand", "64", "Dear Ann");
  // The codes now differ, so both blocks gain a country line before the fax: the sender's fax
  // moves from 6 to 7 and the addressee's block starts at 9.
  l = lines(sender, abroad);
  EXPECT_EQ(l[6], "      Australia");
  EXPECT_EQ(l[7], "      fax: +61 (2)9999-0001");
  EXPECT_EQ(l[11], "      New Zealand");
  EXPECT_EQ(l[12], "      fax: +64 (4)499-0000");
}

// The SAME flag drops the second screen copy but not the second name block, so the 17 lines of the
// letter stay.
TEST_F(SkeletonLines, SenderAsAddresseeGivesOneCopyAndMissingCountryStandsAlone) {
  std::vector<std::string> l = lines(sender, sender, true);
  EXPECT_EQ(l.size(), 17u + 24u);
  // A country the table lacks: no country name and no dialling code, not another country's.
  const LetterParty lost = party(member("LOSTX1", "Lost Person", {{"ccode", "ZZ"}, {"addr1", "Somewhere"},
                                                                  {"comm1", "F12345678"}}),
                                 std::nullopt, std::nullopt, "Dear Lost");
  l = lines(sender, lost);
  EXPECT_EQ(l[6], "      Australia");
  EXPECT_EQ(l[10], "      Somewhere");
  EXPECT_EQ(l[11], "      fax: 12345678");
  // The last 24 lines are the addressee's copy, whose row 10 keeps its label with no country after
  // it.
  EXPECT_EQ(l[l.size() - 24 + 10], "        country");
}

// A sample folder with three members, SMITJ2 having a country code the table lacks. The clock is
// fixed at 14:05 so that the heading can be compared, and m_lkey chooses the member shown first.
class SkeletonScreen : public testing::SampleFolder {
 protected:
  void SetUp() override {
    SampleFolder::SetUp();
    members({member("OFFIC1", "Parvane Inc", {{"per_ent", "E"}, {"addr1", "1 Main St"}, {"comm1", "F(2)9999-0001"}}),
             member("SMITJ1", "John SMITH", {{"addr1", "2 Side St"}, {"comm1", "PAnn SMITH"}}),
             member("SMITJ2", "Jim SMITH", {{"ccode", "ZZ"}})});
    auto clock = std::make_shared<PhoneClock>();
    clock->now = [] { return ClockReading{Date::from_ymd(2014, 6, 3), 14 * 60 + 5}; };
    app().slots.set(clock);
    app().vars.set("m_lkey", "SMITJ1");
  }
  // Plays KEYS into the N&A screen. The application stays the same between calls, so m_sender and
  // m_skel_mark carry over to the next run.
  test::Session::Result run(const std::string& keys) {
    s.keys(keys);
    return s.run([](ui::App& a) { krevna0(a); });
  }
  fs::path file() { return folder / kSkeletonFile; }
  // Splits at LF alone, which leaves the CR on each line for the width check.
  std::vector<std::string> lines() {
    std::vector<std::string> out;
    std::istringstream in(os::read_file(file()));
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

// The first "s" is the command and "offic1" the sender, typed small and stored in capitals. Esc
// then leaves the viewer and "x" the screen.
TEST_F(SkeletonScreen, WrittenForTheSenderTypedAndShown) {
  test::Session::Result r = run("soffic1{Enter}{Esc}x");
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Write KrevSkel.txt, a skeleton fax/letter to SMITJ1, from "));
  EXPECT_TRUE(s.showed("e<X>it/<P>rint"));  // the letter in the viewer
  EXPECT_EQ(app().vars.text("m_sender"), "OFFIC1");
  const std::vector<std::string> l = lines();
  ASSERT_GT(l.size(), 20u);
  for (const std::string& line : l) EXPECT_EQ(line.size(), 101u) << line;  // 100 and the CR
  EXPECT_EQ(rtrim(l[0], " \r"), "      03jun14, 2:05pm");
  EXPECT_EQ(rtrim(l[2], " \r"), "from: Parvane Inc");
  EXPECT_EQ(rtrim(l[4], " \r"), "      fax: +61 (2)9999-0001");
  EXPECT_EQ(rtrim(l[6], " \r"), "  to: Ann SMITH");
  // The content filter and the member shown are as they were.
  EXPECT_EQ(app().vars.text("m_lkey"), "SMITJ1");

  // Esc in the sender field keeps the sender remembered.
  fs::remove(file());
  // The "x" typed into the field is given up by the first Esc; the second Esc leaves the viewer.
  // The file was removed before, so its presence shows that the letter was written again.
  r = run("sx{Esc}{Esc}x");
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(app().vars.text("m_sender"), "OFFIC1");
  EXPECT_TRUE(fs::exists(file()));
}

// A blank code and an unknown one both ring the bell and write no file. The sender is blanked
// before each run so that the first case has nothing remembered to use.
TEST_F(SkeletonScreen, NoSenderNoLetter) {
  for (const char* keys : {"s{Enter}x", "snobody{Enter}x"}) {
    app().vars.set("m_sender", "      ");
    const int bells = s.bells();
    test::Session::Result r = run(keys);
    ASSERT_TRUE(r.finished) << keys << s.dump();
    EXPECT_GT(s.bells(), bells) << keys;
    EXPECT_FALSE(fs::exists(file())) << keys;
  }
  // The code is stored as soon as the field is left, before it is looked up.
  EXPECT_EQ(app().vars.text("m_sender"), "NOBODY");  // kept as typed
}

TEST_F(SkeletonScreen, EditedLetterIsOverwrittenOnlyWhenTheUserSaysSo) {
  // Leaves a letter with a matching mark; the words appended next change its size, so the
  // following run has to ask.
  ASSERT_TRUE(run("soffic1{Enter}{Esc}x").finished);
  { std::ofstream(file(), std::ios::app) << "my own words\r\n"; }
  // Esc keeps the edited file.
  test::Session::Result r = run("s{Enter}{Esc}x");
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("KrevSkel.txt was changed since it was written."));
  EXPECT_NE(os::read_file(file()).find("my own words"), std::string::npos);
  // Yes writes the letter again; a letter not edited since is written without asking.
  r = run("s{Enter}y{Esc}x");
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_EQ(os::read_file(file()).find("my own words"), std::string::npos);
  // The rewrite renewed the mark, so no question comes and Esc goes to the viewer.
  r = run("s{Enter}{Esc}x");
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_FALSE(s.showed("KrevSkel.txt was changed"));
}

TEST_F(SkeletonScreen, MissingCountryIsReported) {
  app().vars.set("m_lkey", "SMITJ2");
  // Space dismisses the message about the country, which comes before the viewer, and Esc leaves
  // the viewer.
  test::Session::Result r = run("soffic1{Enter}{Space}{Esc}x");
  ASSERT_TRUE(r.finished) << s.dump();
  EXPECT_TRUE(s.showed("Country code ZZ of SMITJ2")) << s.dump();
  const std::string text = os::read_file(file());
  // A lookup that settled for another row of the country table would bring in a wrong name.
  EXPECT_EQ(text.find("Afghanistan"), std::string::npos);
  EXPECT_EQ(text.find("Andorra"), std::string::npos);
}

}  // namespace
}  // namespace krev::names
